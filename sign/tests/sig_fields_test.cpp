// The signature fields of a form and the text and number readers of entries.
#include <gtest/gtest.h>

#include "folvex/sign/pdf.h"
#include "folvex/testing/documents.h"

namespace sig_fields_test {

using namespace folvex_sign;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Builds small documents from object text and checks what pdf::sig_fields, pdf::text and pdf::nums
// read from them. The field tests cover the walk from /Fields down through /Kids, with its joined
// names, inherited types and widgets. The last test covers single entries, whose references are
// resolved in a document passed separately from the dictionary.
std::vector<std::string> names_of(const folvex_cos::document::Document &doc) {
  std::vector<std::string> out;
  for (const pdf::Field &f : pdf::sig_fields(doc))
    out.push_back(f.name);
  return out;
}

TEST(SigFields, FieldTrees) {
  struct Case {
    std::string name;
    // The text of the catalog's /AcroForm entry: a dictionary, a reference, or empty for a
    // document without a form.
    std::string acroform;
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    std::vector<std::string> fields;
  };
  // An empty /T still adds a part to the name, giving "A..b", while a missing /T adds none, giving
  // "A.b". A child's own /FT overrides the inherited one, so "other", a text field, is left out.
  // Object 10 of "Once" lists itself as a kid, and the walk must still end.
  const Case cases[] = {
      // An empty partial name is one, as qpdf and pdftk join it.
      {"a node with an empty name between A and b",
       "<< /Fields [10 0 R] >>",
       {{10, "<< /T (A) /Kids [11 0 R] >>"},
        {11, "<< /Kids [12 0 R] /T () >>"},
        {12, "<< /T (b) /FT /Sig >>"}},
       {"A..b"}},
      {"a node without /T between A and b",
       "<< /Fields [10 0 R] >>",
       {{10, "<< /T (A) /Kids [11 0 R] >>"},
        {11, "<< /Kids [12 0 R] /FT /Sig >>"},
        {12, "<< /T (b) /Parent 11 0 R >>"}},
       {"A.b"}},
      {"type inherited, own name needed",
       "<< /Fields [10 0 R] >>",
       {{10, "<< /FT /Sig /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /T (named) >>"},
        {12, "<< /T (other) /FT /Tx >>"}},
       {"named"}},
      {"a reference met twice is walked once",
       "<< /Fields [10 0 R 10 0 R] >>",
       {{10, "<< /FT /Sig /T (Once) /Kids [10 0 R] >>"}},
       {"Once"}},
      {"no form", "", {}, {}},
      {"fields not an array", "<< /Fields 10 0 R >>", {{10, "<< >>"}}, {}},
      {"form behind a reference",
       "10 0 R",
       {{10, "<< /Fields [11 0 R] >>"}, {11, "<< /FT /Sig /T (R) >>"}},
       {"R"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc = folvex_testing::form_document(c.acroform, {""}, c.objects);
    EXPECT_EQ(names_of(doc), c.fields);
  }
}

TEST(SigFields, WidgetsAndReferences) {
  // As the form reader lists them: a field merged with its widget is its only widget, a field
  // with widget kids has those that are references, and a field written inline is none.
  const auto doc = folvex_testing::form_document(
      "<< /Fields [10 0 R 13 0 R << /FT /Sig /T (Inline) >>] >>", {"[10 0 R 11 0 R]"},
      {{10, "<< /FT /Sig /T (Sig) /Subtype /Widget /Rect [1 2 3 4] /Kids [12 0 R] >>"},
       {11, "<< /Subtype /Widget /Parent 13 0 R /Rect [9 9 9 9] >>"},
       {12, "<< /Subtype /Widget /Parent 13 0 R /Rect [5 6 7 8] >>"},
       {13, "<< /FT /Sig /T (Kids) /Kids [11 0 R << /Subtype /Widget >> 12 0 R] >>"}});
  const auto fields = pdf::sig_fields(doc);
  // The inline field is left out. The assertion also guards the indexes below.
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].name, "Sig");
  EXPECT_EQ(fields[0].reference, (folvex_cos::object::ObjRef{10, 0}));
  // Object 10 also has a /Kids entry, which adds nothing because the field is a widget itself.
  ASSERT_EQ(fields[0].widgets.size(), 1u);
  EXPECT_EQ(fields[0].widgets[0].first, fields[0].reference); // the field is its own widget
  EXPECT_EQ(fields[1].name, "Kids");
  // Of three kids the inline one in the middle is skipped, so index 1 is object 12.
  ASSERT_EQ(fields[1].widgets.size(), 2u);
  EXPECT_EQ(fields[1].widgets[0].first, (folvex_cos::object::ObjRef{11, 0}));
  // Object 12 is missing from the page's /Annots, so the widget must have been found through
  // /Kids.
  EXPECT_EQ(pdf::nums(doc, fields[1].widgets[1].second, "Rect"), (std::vector<double>{5, 6, 7, 8}));
}

TEST(SigFields, TextAndNumbers) {
  // Supplies the targets of the references; the dictionary under test comes from another document.
  const auto doc = folvex_testing::open_objects(
      {{1, "<< /Type /Catalog >>"}, {2, "(  indirect )"}, {3, "[1 /X 2.5 4 0 R]"}, {4, "-3"}});
  // Returns the dictionary by value, since the document it is parsed from ends with the call.
  const auto dict = [](std::string_view text) {
    auto d = folvex_testing::open_objects({{1, std::string(text)}});
    return *d.get(1)->as_dict();
  };
  const Dict d = dict("<< /Sp (   ) /W (  word  ) /N /Caf#C3#A9 /Z (\\000 x \\000) /I 2 0 R /No 5 "
                      "/A 3 0 R /E [] /Mixed [1 /X 2.5] >>");
  // Strings are trimmed of spaces and of NUL bytes, so Z gives "x". A name counts as text, with
  // its #C3#A9 decoded to UTF-8. Blank, non-text and missing entries all give nullopt.
  const std::pair<std::string, std::optional<std::string>> texts[] = {
      {"Sp", std::nullopt}, {"W", "word"},        {"N", "Caf\xC3\xA9"},     {"Z", "x"},
      {"I", "indirect"},    {"No", std::nullopt}, {"Missing", std::nullopt}};
  for (const auto &[key, want] : texts) {
    SCOPED_TRACE(key);
    EXPECT_EQ(pdf::text(doc, d, key), want);
  }
  EXPECT_EQ(pdf::nums(doc, d, "Mixed"), (std::vector<double>{1, 2.5}));
  // Follows two references: A leads to the array in object 3, whose last element leads to -3 in
  // object 4. The name /X is skipped without spoiling the rest.
  EXPECT_EQ(pdf::nums(doc, d, "A"), (std::vector<double>{1, 2.5, -3}));
  // An empty array is an empty list, unlike an entry that is missing or is no array, which gives
  // nullopt.
  EXPECT_EQ(pdf::nums(doc, d, "E"), std::vector<double>{});
  EXPECT_EQ(pdf::nums(doc, d, "No"), std::nullopt);
  EXPECT_EQ(pdf::nums(doc, d, "Missing"), std::nullopt);
}

} // namespace sig_fields_test
