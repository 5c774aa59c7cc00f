// XML field data and delimited text, both ways, and the merge of many forms into one table.
#include "support.h"

namespace {

using namespace folvex_xfdf_tests;
using folvex_xfdf::Format;

// Names and values are pasted in as PDF syntax, so callers write the delimiters themselves: "(a)"
// or "<FEFF...>". Field i becomes object 10 + i, which the import test relies on to find it again.
folvex_cos::document::Document named_fields(const std::vector<std::pair<std::string, std::string>> &fields) {
  std::string refs;
  Objects objects;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto num = static_cast<std::uint32_t>(10 + i);
    refs += std::to_string(num) + " 0 R ";
    objects.emplace_back(num, "<< /FT /Tx /T " + fields[i].first + " /V " + fields[i].second + " >>");
  }
  return doc_of("<< /Fields [" + refs + "] >>", {""}, objects);
}

TEST(Table, XmlTagsKeepTheNameWhereTheyCan) {
  // A character that a tag can't hold becomes "_", so "a b" gives a_b. A digit or "-" in front
  // gets "_" before it, and an empty name is just "_". A changed name is kept in xfdf:original;
  // t.u_v-w needs no change and has no such attribute. A carriage return is written as &#13;,
  // since XML parsers turn a bare one into a line feed.
  const auto doc = named_fields({{"(a b)", "(1 & 2)"},
                                 {"(2x)", "(<)"},
                                 {"(-y)", "()"},
                                 {"()", "(e)"},
                                 {"(t.u_v-w)", "(\"q\")"},
                                 {"<FEFF00E9003A>", "(\\r)"}});
  EXPECT_EQ(folvex_xfdf::export_data(doc, Format{Format::Kind::Xml}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<fields xmlns:xfdf=\"http://ns.adobe.com/xfdf-transition/\">\n"
            "<a_b xfdf:original=\"a b\">1 &amp; 2</a_b>\n"
            "<_2x xfdf:original=\"2x\">&lt;</_2x>\n"
            "<_-y xfdf:original=\"-y\"></_-y>\n"
            "<_ xfdf:original=\"\">e</_>\n"
            "<t.u_v-w>&quot;q&quot;</t.u_v-w>\n"
            "<\xC3\xA9_ xfdf:original=\"\xC3\xA9:\">&#13;</\xC3\xA9_>\n"
            "</fields>\n");
}

TEST(Table, DelimitedExportsHaveTwoLines) {
  // In CSV a comma, quote or line feed brings quotes, while a tab or carriage return doesn't.
  // Tab-separated text has no quoting: the tab in a name becomes a space and the line feed in a
  // value a carriage return, so each record stays on one line.
  const auto doc = named_fields({{"(a,b)", "(x\"y)"}, {"(c\td)", "(1\\r)"}, {"(e)", "(l\\nm)"}});
  EXPECT_EQ(folvex_xfdf::export_data(doc, Format{Format::Kind::Csv}),
            "\"a,b\",c\td,e\n\"x\"\"y\",1\r,\"l\nm\"\n");
  EXPECT_EQ(folvex_xfdf::export_data(doc, Format{Format::Kind::Text}),
            "a,b\tc d\te\nx\"y\t1\r\tl\rm\n");
  // Without fields the names line and the values line are both still written, as empty lines.
  const auto empty = named_fields({});
  EXPECT_EQ(folvex_xfdf::export_data(empty, Format{Format::Kind::Csv}), "\n\n");
  EXPECT_EQ(folvex_xfdf::export_data(empty, Format{Format::Kind::Xml}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<fields xmlns:xfdf=\"http://ns.adobe.com/xfdf-transition/\">\n</fields>\n");
}

TEST(Table, ImportsFillTheNamedFields) {
  // Of several rows after the names, the first is used: 1,2 and not 3,4. Quotes switch quoting on
  // and off anywhere, so "1"2"3" reads as 123. An empty row is a single empty cell, which clears a
  // and leaves b alone. In XML xfdf:original wins over the tag, and the <a> nested in <d> isn't
  // taken as field a.
  const struct {
    std::string_view name;
    std::string text;
    // The /V of a, b and c afterwards; an empty value removes /V.
    std::vector<std::pair<std::string, std::string>> values;
  } cases[] = {
      {"comma", "a,b\n1,\"x,\"\"y\"\"\nz\"\n", {{"a", "1"}, {"b", "x,\"y\"\nz"}, {"c", "-"}}},
      {"comma after blank lines", "\n\r\na,c\r\n1,2\n3,4\n", {{"a", "1"}, {"b", "-"}, {"c", "2"}}},
      {"quotes anywhere", "a\n\"1\"2\"3\"\n", {{"a", "123"}, {"b", "-"}, {"c", "-"}}},
      {"tab", "a\tb\tc\n1\t\t\n", {{"a", "1"}, {"b", "<none>"}, {"c", "<none>"}}},
      {"tab with CRLF", "\xEF\xBB\xBF" "a\tb\r\n1\t2\r\n", {{"a", "1"}, {"b", "2"}, {"c", "-"}}},
      {"tab then empty line", "a\tb\n\n", {{"a", "<none>"}, {"b", "-"}, {"c", "-"}}},
      {"tab test reads only the first line", "\na\tb\n1\t2\n",
       {{"a", "-"}, {"b", "-"}, {"c", "-"}}},
      {"xml", "  <fields xmlns:xfdf='x'><q xfdf:original='a'>1&amp;</q><b/><c>t<i/></c>"
              "<d><a>no</a></d></fields>", {{"a", "1&"}, {"b", "<none>"}, {"c", "t"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The fourth field has a real tab in its name. When the first line is empty no tab is found
    // there, the text is read as comma-separated, and "a\tb" is one name, matching this field
    // instead of a and b.
    auto doc = named_fields({{"(a)", "(-)"}, {"(b)", "(-)"}, {"(c)", "(-)"}, {"(a\tb)", "(-)"}});
    auto report = folvex_xfdf::import_table(doc, c.text);
    ASSERT_TRUE(report) << report.error().message();
    // Values are checked by position, as object 10 + i; the name in each pair serves as a label
    // for failures. The fourth field isn't checked.
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(text_at(dict_at(doc, static_cast<std::uint32_t>(10 + i)), "V"), c.values[i].second)
          << c.values[i].first;
  }
}

TEST(Table, ImportsWithoutValuesAreRefused) {
  auto doc = named_fields({{"(a)", "(-)"}});
  // Names without a values row are no table: "a\tb\n" is refused, though "a\tb\n\n" is accepted
  // above because its second line exists, even if empty.
  for (const std::string_view text : {"a\tb", "a\tb\n", "a,b", "", "\n\n"}) {
    SCOPED_TRACE(text);
    auto report = folvex_xfdf::import_table(doc, text);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().message(), "this file isn't XFDF, FDF, XML or text form data");
  }
  // The leading blank doesn't hide the XML, so the parser's own error is reported. Bytes count
  // from 0 with the blank included: <fields> is 1 to 8, <a> 9 to 11, and 14 is the name in the
  // closing tag.
  auto broken = folvex_xfdf::import_table(doc, " <fields><a></fields>");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "the file can't be read: Start-end tags mismatch at byte 14");
}

TEST(Table, XmlRoundTripKeepsNamesAndMultipleChoices) {
  auto doc = doc_of("<< /Fields [10 0 R 11 0 R] >>", {"[10 0 R 11 0 R]"},
                    {{10, "<< /FT /Tx /T (first name) /V (Ann) /Subtype /Widget /Rect [0 0 9 9] >>"},
                     {11, "<< /FT /Ch /Ff 2097152 /T (fruit) /V [(apple) (pear)] /Opt [(apple) "
                          "(pear) (plum)] /Subtype /Widget /Rect [0 0 9 9] >>"}});
  // "first name" can't be a tag, so its way back depends on xfdf:original. The two fruits leave as
  // one joined text.
  const std::string xml = folvex_xfdf::export_data(doc, Format{Format::Kind::Xml});
  // The second form has the same fields without values, so whatever is read from it below came
  // from the import.
  auto fresh = doc_of("<< /Fields [10 0 R 11 0 R] >>", {"[10 0 R 11 0 R]"},
                      {{10, "<< /FT /Tx /T (first name) /Subtype /Widget /Rect [0 0 9 9] >>"},
                       {11, "<< /FT /Ch /Ff 2097152 /T (fruit) /Opt [(apple) (pear) (plum)] "
                            "/Subtype /Widget /Rect [0 0 9 9] >>"}});
  auto report = folvex_xfdf::import(fresh, bytes_of(xml));
  ASSERT_TRUE(report) << report.error().message();
  EXPECT_EQ(report->filled, 2u);
  EXPECT_EQ(text_at(dict_at(fresh, 10), "V"), "Ann");
  const auto fruit = dict_at(fresh, 11);
  const auto *chosen = fruit.get("V");
  ASSERT_TRUE(chosen && chosen->as_array());
  // The joined text was split into its two options again and not stored as one string.
  EXPECT_EQ(chosen->as_array()->size(), 2u);
}

TEST(Table, TabRoundTripKeepsTheLinesOfMultiLineValues) {
  const std::string field = "<< /FT /Tx /Ff 4096 /T (notes) /Subtype /Widget /Rect [0 0 99 40] >>";
  const std::string other = "<< /FT /Tx /T (other) /Subtype /Widget /Rect [0 0 9 9] >>";
  // The doubled backslashes put PDF escapes into the literal string, so the document's parser
  // makes the actual line breaks. The three values cover LF, CRLF and CR.
  for (const std::string value : {"one\\ntwo\\n\\nfour", "one\\r\\ntwo", "one\\rtwo"}) {
    SCOPED_TRACE(value);
    // Cutting the last two characters removes the closing ">>", so that /V can be added before a
    // new one.
    auto doc = doc_of("<< /Fields [10 0 R 11 0 R] >>", {"[10 0 R 11 0 R]"},
                      {{10, field.substr(0, field.size() - 2) + "/V (" + value + ") >>"},
                       {11, other.substr(0, other.size() - 2) + "/V (x) >>"}});
    const std::string text = folvex_xfdf::export_data(doc, Format{Format::Kind::Text});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << "names and values, one line each";
    auto fresh =
        doc_of("<< /Fields [10 0 R 11 0 R] >>", {"[10 0 R 11 0 R]"}, {{10, field}, {11, other}});
    auto report = folvex_xfdf::import(fresh, bytes_of(text));
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->filled, 2u);
    // The lines come back, each break as a carriage return, as PDF text fields write them.
    std::string lines = text_at(dict_at(fresh, 10), "V");
    std::string expected = text_at(dict_at(doc, 10), "V");
    // Both texts are brought to plain line feeds before comparing, since the import may store
    // another kind of break than the source had.
    for (std::string *s : {&lines, &expected}) {
      std::string out;
      for (std::size_t i = 0; i < s->size(); ++i) {
        // The carriage return of a CRLF pair is skipped and its line feed kept, so the pair counts
        // as one break: "one\r\ntwo" becomes "one\ntwo".
        if ((*s)[i] == '\r' && i + 1 < s->size() && (*s)[i + 1] == '\n')
          continue;
        out.push_back((*s)[i] == '\r' ? '\n' : (*s)[i]);
      }
      *s = out;
    }
    EXPECT_EQ(lines, expected);
    // Makes sure that the comparison was about text that really has a break in it.
    EXPECT_NE(lines.find('\n'), std::string::npos);
  }
}

TEST(Table, MergeHasAColumnPerNameAndARowPerFile) {
  const std::vector<folvex_xfdf::FieldData> files = {
      {{"a", {"1"}}, {"b", {"x", "y"}}},
      {{"b", {"2\r"}}, {"c", {"q\""}}, {"b", {"later"}}},
  };
  // Columns stand in the order in which names first appear. A file without a name leaves its cell
  // empty, and of two b entries in one file the first is used, not "later". Several values are
  // joined with ", " and so need quotes. Unlike export_data, this writer also quotes a carriage
  // return.
  EXPECT_EQ(folvex_xfdf::merge_csv(files), "a,b,c\n1,\"x, y\",\n,\"2\r\",\"q\"\"\"\n");
  // With no files there is just the names line, and it is empty.
  EXPECT_EQ(folvex_xfdf::merge_csv({}), "\n");
}

TEST(Table, DataValuesReadFdfPdfAndXfdfOnly) {
  const auto doc = named_fields({{"(a)", "(1)"}});
  const std::string pdf = folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>"},
       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
       {3, "<< /FT /Btn /T (box) >>"}});
  const folvex_xfdf::FieldData box = {{"box", {"Off"}}};
  // The PDF header is still found after 500 other bytes. The box has no /V and is reported as Off.
  auto late = folvex_xfdf::data_values(bytes_of(std::string(500, 'j') + pdf));
  ASSERT_TRUE(late) << late.error().message();
  EXPECT_EQ(*late, box);
  auto xfdf = folvex_xfdf::data_values(bytes_of(
      "\xEF\xBB\xBF <xfdf><fields><field name='a'><value>1</value></field></fields></xfdf>"));
  ASSERT_TRUE(xfdf);
  EXPECT_EQ(*xfdf, (folvex_xfdf::FieldData{{"a", {"1"}}}));
  // Delimited text and XML field data, which import accepts, are turned down here with the
  // unknown-format message.
  for (const std::string_view other : {"a,b\n1,2\n", "<fields><a>1</a></fields>", "<x", ""}) {
    SCOPED_TRACE(other);
    auto values = folvex_xfdf::data_values(bytes_of(other));
    ASSERT_FALSE(values);
    EXPECT_EQ(values.error().message(), "this file isn't XFDF, FDF, XML or text form data");
  }
  // The %PDF- header settles the format, so the damaged content gives Unreadable instead of the
  // unknown-format answer.
  auto broken = folvex_xfdf::data_values(bytes_of("%PDF-1.4 nothing here"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind, folvex_xfdf::DataError::Kind::Unreadable);
}

} // namespace
