// The one import entry: which reader a file goes to, and what an import that changed nothing
// answers.
#include "support.h"

namespace {

using namespace folvex_xfdf_tests;

// A text field "a" of at most one character, and a read-only text field "b".
folvex_cos::document::Document checked_form() {
  return doc_of("<< /Fields [10 0 R 11 0 R] >>", {"[10 0 R 11 0 R]"},
                {{10, "<< /FT /Tx /T (a) /MaxLen 1 /Subtype /Widget /Rect [0 0 9 9] >>"},
                 {11, "<< /FT /Tx /T (b) /Ff 1 /Subtype /Widget /Rect [0 0 9 9] >>"}});
}

TEST(Import, FilesGoToTheirReaders) {
  // Detection looks at the very start of the bytes: a mark before %FDF or a lower-case %fdf gives
  // the unknown-format error, while an <xfdf> root may follow a mark and blanks. <XFDF> in
  // capitals is read as plain field data, so its child <b> names field b. Once a reader is chosen,
  // its own failure comes back behind "the file can't be read: ".
  const struct {
    std::string_view name;
    std::string text;
    std::string error; // empty: succeeds
  } cases[] = {
      {"empty", "", "this file isn't XFDF, FDF, XML or text form data"},
      {"lower-case fdf", "%fdf-1.2\n", "this file isn't XFDF, FDF, XML or text form data"},
      {"fdf after a byte order mark", "\xEF\xBB\xBF%FDF-1.2\n",
       "this file isn't XFDF, FDF, XML or text form data"},
      {"unopenable fdf", "%FDF-1.2\ngarbage",
       "the file can't be read: not a PDF file (no %PDF- header)"},
      {"xfdf after a mark and blanks", "\xEF\xBB\xBF \n<xfdf><fields><field name='b'><value>v"
                                       "</value></field></fields></xfdf>", ""},
      {"upper-case XFDF is field data", "<XFDF><b>v</b></XFDF>", ""},
      {"names that match nothing",
       "<xfdf><fields><field name='zz'><value>v</value></field></fields></xfdf>",
       "nothing in the file matches this document"},
      {"a doctype with an entity",
       "<?xml version='1.0'?><!DOCTYPE xfdf [<!ENTITY e 'v'>]><xfdf><fields><field name='b'>"
       "<value>&e;</value></field></fields></xfdf>",
       "the file can't be read: a document type declaration is not accepted"},
      {"every value refused",
       "<xfdf><fields><field name='a'><value>11</value></field><field name='a'><value>22</value>"
       "</field></fields></xfdf>",
       "the form refused every value in the file: \"a\", \"a\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new form: a successful import writes /V into b, and the failing cases
    // check that b has none.
    auto doc = checked_form();
    auto report = folvex_xfdf::import(doc, bytes_of(c.text));
    if (c.error.empty()) {
      ASSERT_TRUE(report) << report.error().message();
      EXPECT_EQ(report->filled, 1u);
      EXPECT_EQ(text_at(dict_at(doc, 11), "V"), "v") << "read-only fields are filled too";
      EXPECT_EQ(dict_at(doc, 11).int_value("Ff"), 1) << "and stay read-only";
    } else {
      // Both 11 and 22 are longer than the one character a takes. With nothing filled the import
      // is an error, and a is named once per refused value, not once per field.
      ASSERT_FALSE(report);
      EXPECT_EQ(report.error().message(), c.error);
      EXPECT_EQ(text_at(dict_at(doc, 11), "V"), "<none>");
    }
  }
}

// Column a comes twice. 12 breaks /MaxLen 1 and is refused, v goes into b and 5 into a, so filled
// is 2 with one refusal. One accepted value is enough here for the import to succeed.
TEST(Import, PartlyRefusedFilesReportTheRefusals) {
  auto doc = checked_form();
  auto report = folvex_xfdf::import(
      doc, bytes_of("a,b,a\n12,v,5\n"));
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(report->filled, 2u);
  EXPECT_EQ(report->refused, std::vector<std::string>{"a"});
  // Each refusal keeps the form's reason, which names the field.
  EXPECT_EQ(report->reasons, std::vector<std::string>{"\"a\" takes at most 1 characters"});
  EXPECT_EQ(report->refusal_reasons(), "\"a\" takes at most 1 characters");
  // A refusal doesn't block the field: the later 5 is still written after 12 was turned down.
  EXPECT_EQ(text_at(dict_at(doc, 10), "V"), "5");
}

TEST(Import, ValuesAreWrittenByKind) {
  // The fields multi and joined have the same flags and options, so the different results below
  // come from the imported text alone.
  auto doc = doc_of(
      "<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R] >>", {"[10 0 R 11 0 R 12 0 R 13 0 R]"},
      {{10, "<< /FT /Btn /T (box) /V /Yes /AS /Yes /Subtype /Widget /Rect [0 0 9 9] "
            "/AP << /N << /Yes 20 0 R /Off 20 0 R >> >> >>"},
       {11, "<< /FT /Ch /Ff 2097152 /T (multi) /Opt [(a) (b) (a, b)] /Subtype /Widget /Rect [0 0 9 9] >>"},
       {12, "<< /FT /Ch /Ff 2097152 /T (joined) /Opt [(a) (b) (a, b)] /Subtype /Widget /Rect [0 0 9 9] >>"},
       {13, "<< /FT /Tx /T (t) /Subtype /Widget /Rect [0 0 9 9] >>"},
       {20, "<< /Length 0 >>\nstream\n\nendstream"}});
  // "a, b, " is no option as a whole, so it is split into a and b and the empty end is dropped.
  // "a, b" equals the third option exactly, and that match wins over splitting.
  const std::string text = "<xfdf><fields>"
                           "<field name='box'><value>off</value></field>"
                           "<field name='multi'><value>a, b, </value></field>"
                           "<field name='joined'><value>a, b</value></field>"
                           "<field name='t'><value>1</value></field>"
                           "<field name='t'><value>2</value></field>"
                           "</fields></xfdf>";
  auto report = folvex_xfdf::import(doc, bytes_of(text));
  ASSERT_TRUE(report) << report.error().message();
  // The count is of values written, not of distinct fields: multi, joined and t twice make 4. The
  // box adds nothing.
  EXPECT_EQ(report->filled, 4u);
  EXPECT_EQ(dict_at(doc, 10).name("V"), std::optional<std::string_view>("Yes"))
      << "off in lower case is neither Off nor the box's on-state: the box is left as it was";
  ASSERT_EQ(report->left_out.size(), 1u);
  EXPECT_EQ(report->left_out[0].name, "box");
  // dict_at returns a copy, and get points into it. The copy needs a name so that the pointer
  // stays valid for the checks that follow.
  const auto multi_field = dict_at(doc, 11);
  const auto *multi = multi_field.get("V");
  ASSERT_TRUE(multi && multi->as_array());
  EXPECT_EQ(multi->as_array()->size(), 2u);
  EXPECT_EQ(text_at(dict_at(doc, 12), "V"), "a, b") << "a joined option is one option";
  // When a file names a field twice, the last value stays.
  EXPECT_EQ(text_at(dict_at(doc, 13), "V"), "2");
}

TEST(Import, ValuesAFieldCanNotTakeAreLeftOutAndNamed) {
  // A check box whose on-state is "On", a closed drop-down, an editable one (flag 19) and a
  // list box.
  auto doc = doc_of(
      "<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>",
      {"[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]"},
      {{10, "<< /FT /Btn /T (agree) /V /Off /AS /Off /Subtype /Widget /Rect [0 0 9 9] "
            "/AP << /N << /On 20 0 R /Off 20 0 R >> >> >>"},
       {11, "<< /FT /Ch /Ff 131072 /T (country) /Opt [(France) (Spain)] /V (France) "
            "/Subtype /Widget /Rect [0 0 9 9] >>"},
       {12, "<< /FT /Ch /Ff 393216 /T (town) /Opt [(Paris)] /Subtype /Widget /Rect [0 0 9 9] >>"},
       {13, "<< /FT /Ch /T (fruit) /Opt [[(apple) (Apple)]] /Subtype /Widget /Rect [0 0 9 9] >>"},
       {14, "<< /FT /Tx /T (name) /Subtype /Widget /Rect [0 0 9 9] >>"},
       {20, "<< /Length 0 >>\nstream\n\nendstream"}});
  // The name and value go into the XML unescaped, so callers must pass text without markup
  // characters.
  const auto field = [](std::string_view name, std::string_view value) {
    return "<field name='" + std::string(name) + "'><value>" + std::string(value) +
           "</value></field>";
  };
  const std::string text = "<xfdf><fields>" + field("pet", "cat") + field("country", "Narnia") +
                           field("agree", "Maybe") + field("town", "Lyon") +
                           field("fruit", "Apple") + field("name", "Ann") + "</fields></xfdf>";
  auto report = folvex_xfdf::import(doc, bytes_of(text));
  ASSERT_TRUE(report) << report.error().message();
  // Town and name are the two filled; the other four values are listed below with their reasons.
  EXPECT_EQ(report->filled, 2u);
  const std::vector<folvex_xfdf::Report::LeftOut> left = {
      {"pet", "the document has no field \"pet\""},
      {"country", "\"country\" has no option \"Narnia\""},
      {"agree", "\"agree\" takes Off or \"On\", not \"Maybe\""},
      {"fruit", "\"fruit\" has no option \"Apple\""}};  // its display text, not its value
  // The entries stand in the order of the file, not of the form: pet, country, agree, fruit. The
  // comparison covers names, reasons and order.
  EXPECT_EQ(report->left_out, left);
  // A value left out doesn't clear the field: the box keeps Off and the country keeps France.
  EXPECT_EQ(dict_at(doc, 10).name("V"), std::optional<std::string_view>("Off"));
  EXPECT_EQ(text_at(dict_at(doc, 11), "V"), "France");
  EXPECT_EQ(text_at(dict_at(doc, 12), "V"), "Lyon") << "an editable drop-down takes typed text";
  EXPECT_EQ(text_at(dict_at(doc, 14), "V"), "Ann");

  // The box's own on-state and Off go in.
  auto ticked = folvex_xfdf::import(doc, bytes_of("<xfdf><fields>" + field("agree", "On") +
                                                  "</fields></xfdf>"));
  // This second import runs on the same document, where agree is still Off, so reading On
  // afterwards proves that the value was written.
  ASSERT_TRUE(ticked) << ticked.error().message();
  EXPECT_TRUE(ticked->left_out.empty());
  EXPECT_EQ(dict_at(doc, 10).name("V"), std::optional<std::string_view>("On"));
}

} // namespace
