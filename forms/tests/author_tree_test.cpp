// The field tree: deleting fields from pages, parents and /Fields; duplicating a field onto
// further pages, splitting a merged one; appending to /Annots and /Fields; free names.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/forms/author.h"
#include "support.h"

namespace author_tree_tests {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::stored_text;
namespace author = folvex_forms::author;

// An entry of the stored dictionary as compact PDF text; "" when missing.
std::string entry(const Document &doc, ObjRef ref, std::string_view key) {
  // The object must exist, but it need not be a dictionary: a number or an array gives "" just as
  // a missing key does. The value is not resolved, so an indirect array comes back as "20 0 R";
  // the tests use this to tell a kept reference from an array written in its place. The generation
  // in ref plays no part.
  const Dict *d = doc.get(ref.num)->dict_or_stream_dict();
  const auto *v = d ? d->get(key) : nullptr;
  return v ? folvex_forms_tests::pdf_text(*v) : std::string();
}

TEST(DeleteField, UnlinksFromPagesParentsAndFields) {
  struct Case {
    const char *what;
    std::string acroform;
    std::vector<std::string> annots;
    folvex_forms_tests::Objects objects;
    std::string name;
    std::vector<std::pair<ObjRef, std::string>> expected; // stored objects afterwards
  };
  // The catalog is object 1, the page tree 2 and the pages 3 onwards. Arrays behind a reference
  // are treated in two ways: an indirect /Annots is edited in place and the page keeps its
  // reference, whereas an indirect /Kids is replaced by a direct array in the parent and the old
  // array object keeps its contents. A parent that loses its last kid stays, with an empty /Kids.
  // A direct form dictionary is rewritten inside the catalog with its other entries kept.
  const Case cases[] = {
      {"kid of a parent",
       "<< /Fields [10 0 R] >>",
       {"[11 0 R 12 0 R]"},
       {{10, "<< /T (addr) /Kids 20 0 R >>"},
        {20, "[11 0 R]"},
        {11, "<< /FT /Tx /T (street) /Parent 10 0 R /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] >>"},
        {12, "<< /Subtype /Link /Rect [0 0 9 9] >>"}},
       "addr.street",
       {{{3, 0}, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[12 0 R]>>"},
        {{10, 0}, "<</T(addr)/Kids[]>>"},
        {{20, 0}, "[11 0 R]"}}},
      {"top-level merged field, indirect /Annots",
       "10 0 R",
       {"21 0 R"},
       {{10, "<< /Fields [11 0 R 13 0 R] >>"},
        {21, "[12 0 R 11 0 R]"},
        {11, "<< /FT /Tx /T (a) /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] >>"},
        {12, "<< /Subtype /Link /Rect [0 0 9 9] >>"},
        {13, "<< /FT /Tx /T (b) >>"}},
       "a",
       {{{3, 0}, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots 21 0 R>>"},
        {{21, 0}, "[12 0 R]"},
        {{10, 0}, "<</Fields[13 0 R]>>"}}},
      {"widgets on two pages, direct form dictionary",
       "<< /Fields [10 0 R] /DA (x) >>",
       {"[11 0 R]", "[12 0 R]"},
       {{10, "<< /FT /Tx /T (a) /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /Parent 10 0 R /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] >>"},
        {12, "<< /Parent 10 0 R /Subtype /Widget /P 4 0 R /Rect [0 0 9 9] >>"}},
       "a",
       {{{3, 0}, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[]>>"},
        {{4, 0}, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[]>>"},
        {{1, 0}, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]/DA(x)>>>>"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form_doc(c.acroform, c.annots, c.objects);
    ASSERT_TRUE(author::delete_field(doc, c.name));
    // The comparison covers the whole object, so an entry that was lost, added or moved fails too,
    // not just a link left behind.
    for (const auto &[ref, text] : c.expected)
      EXPECT_EQ(stored_text(doc, ref), text) << ref.num;
    // Reading the form again must not bring the name back through any link that the deletion left.
    for (const auto &f : folvex_forms::fields_with_adopted(doc).fields)
      EXPECT_NE(f.name, c.name);
  }
  // This document has no form at all, and the answer is still the ordinary one for an unknown
  // name.
  Document doc = form_doc("", {""}, {});
  EXPECT_EQ(author::delete_field(doc, "x").error().message(), "there is no field named \"x\"");
}

// A three-page form whose field "a" is one merged dictionary on the first page beside a link.
Document merged_form() {
  // The pages are objects 3, 4 and 5, and each has /Annots in another shape: a direct array, none,
  // and a reference to array 20. The widget carries what a copy must not share with it, an
  // appearance stream and a /StructParent.
  return form_doc("<< /Fields [10 0 R] >>", {"[12 0 R 10 0 R]", "", "20 0 R"},
                  {{10, "<< /FT /Tx /T (a) /V (hi) /Type /Annot /Subtype /Widget /P 3 0 R "
                        "/Rect [10 20 110 40] /F 4 /MK << /BG [1 1 1] >> /StructParent 7 "
                        "/AP << /N 11 0 R >> >>"},
                   {11, "<< >> stream\nendstream"},
                   {12, "<< /Subtype /Link /Rect [0 0 9 9] >>"},
                   {20, "[12 0 R]"}});
}

TEST(DuplicateField, SplitsAMergedFieldAndCopiesItsWidget) {
  Document doc = merged_form();
  // Page indices count from 0, so this asks for the second page twice and the third once. Three
  // copies and the split-off original make the four widgets counted below.
  const auto added = author::duplicate_field(doc, "a", {1, 2, 1});
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(*added, 3u); // repeated indices are not merged
  // The field keeps its field entries; the widget keys went to the split-off widget, listed
  // first in /Kids and standing where the field stood in its page's /Annots.
  const auto kids = entry(doc, {10, 0}, "Kids");
  EXPECT_EQ(stored_text(doc, {10, 0}).find("/Rect"), std::string::npos);
  EXPECT_EQ(stored_text(doc, {10, 0}).find("/MK"), std::string::npos);
  // The space after /P matters: without it the search would also match a key such as /Parent.
  EXPECT_EQ(stored_text(doc, {10, 0}).find("/P "), std::string::npos);
  EXPECT_EQ(entry(doc, {10, 0}, "V"), "(hi)");
  const auto fields = folvex_forms::fields_with_adopted(doc);
  ASSERT_EQ(fields.fields.size(), 1u);
  const auto &f = fields.fields[0];
  ASSERT_EQ(f.widgets.size(), 4u);
  const ObjRef split = f.widgets[0].id;
  // The number of the new widget is not known beforehand, so it is read from the listing. Cutting
  // after the first space turns a text like "[30 0 R 31 0 R]" into "[30 ", which is then compared
  // with that number.
  EXPECT_EQ(kids.substr(0, kids.find(' ') + 1), "[" + std::to_string(split.num) + " ");
  // The first page was not asked for, so it gains no copy: the split-off widget takes the field's
  // place after the link and the array keeps its length.
  EXPECT_EQ(entry(doc, {3, 0}, "Annots"), "[12 0 R " + std::to_string(split.num) + " 0 R]");
  EXPECT_EQ(entry(doc, split, "StructParent"), "7");
  // Starts at 1 because widget 0 is the split-off original, which rightly keeps its /StructParent.
  for (std::size_t i = 1; i < f.widgets.size(); ++i) {
    SCOPED_TRACE(i);
    const auto &w = f.widgets[i];
    EXPECT_EQ(entry(doc, w.id, "Rect"), "[10 20 110 40]");
    EXPECT_EQ(entry(doc, w.id, "Parent"), "10 0 R");
    // This key ties one annotation to its place in the structure tree. A copy with the same number
    // would claim the original's place.
    EXPECT_EQ(entry(doc, w.id, "StructParent"), "");
    EXPECT_NE(entry(doc, w.id, "AP"), "<</N 11 0 R>>"); // redrawn
  }
  // Page 3's indirect /Annots array got the copy appended under its reference.
  EXPECT_EQ(entry(doc, {5, 0}, "Annots"), "20 0 R");
  // A search for the text at position 0 only, which makes it a prefix test: the link is still
  // first and something follows it.
  EXPECT_EQ(stored_text(doc, {20, 0}).rfind("[12 0 R ", 0), 0u);
  // Every requested page shows it now: nothing more is added, nothing changes.
  const auto before = stored_text(doc, {10, 0});
  // A page is passed over if it showed the field before the call. That is why index 1 given twice
  // made two copies earlier, yet makes none now.
  EXPECT_EQ(author::duplicate_field(doc, "a", {1, 2}), 0u);
  EXPECT_EQ(stored_text(doc, {10, 0}), before);
}

TEST(DuplicateField, RefusalsBeforeAnyChange) {
  Document doc = merged_form();
  const auto before = stored_text(doc, {10, 0});
  // Index 5 is reported as page 6, since messages count from 1. The valid index 1 comes first in
  // the list, so the unchanged field shows that the indices are all checked before the split
  // begins.
  EXPECT_EQ(author::duplicate_field(doc, "a", {1, 5}).error().message(), "page 6 does not exist");
  EXPECT_EQ(stored_text(doc, {10, 0}), before);
  EXPECT_EQ(author::duplicate_field(doc, "b", {1}).error().message(),
            "there is no field named \"b\"");
  Document bare = form_doc("<< /Fields [10 0 R] >>", {""}, {{10, "<< /FT /Tx /T (w) >>"}});
  EXPECT_EQ(author::duplicate_field(bare, "w", {0}).error().message(), "w has no widget");
}

TEST(AddToPage, AnnotsOfEveryForm) {
  struct Case {
    const char *what;
    std::string annots;
    std::string page_annots; // the page's /Annots afterwards
    std::string object_20;   // the object 20 afterwards
  };
  // A reference is followed and its array extended only if there is an array behind it. With the
  // number 7 there, the page gets a direct array of its own and object 20 is left alone.
  const Case cases[] = {
      {"none", "", "[9 0 R]", "7"},
      {"direct", "[8 0 R]", "[8 0 R 9 0 R]", "7"},
      {"reference to a number", "20 0 R", "[9 0 R]", "7"},
      {"reference to an array", "21 0 R", "21 0 R", "7"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form_doc("", {c.annots}, {{20, "7"}, {21, "[8 0 R]"}});
    ASSERT_TRUE(author::add_to_page(doc, {3, 0}, {9, 0}));
    EXPECT_EQ(entry(doc, {3, 0}, "Annots"), c.page_annots);
    EXPECT_EQ(stored_text(doc, {20, 0}), c.object_20);
    if (c.annots == "21 0 R")
      EXPECT_EQ(stored_text(doc, {21, 0}), "[8 0 R 9 0 R]");
  }
  // Unlike /Annots, an indirect /Fields is not extended in place: the form dictionary receives a
  // direct copy with the new entry, and array 11 stays as it was.
  Document doc = form_doc("10 0 R", {""}, {{10, "<< /Fields 11 0 R >>"}, {11, "[5 0 R]"}});
  author::add_to_fields(doc, {10, 0}, {9, 0});
  EXPECT_EQ(stored_text(doc, {10, 0}), "<</Fields[5 0 R 9 0 R]>>");
  EXPECT_EQ(stored_text(doc, {11, 0}), "[5 0 R]");
}

TEST(FreeName, FirstNumberNoFieldUses) {
  const auto named = [](std::vector<std::string> names) {
    std::vector<folvex_forms::Field> out;
    for (auto &n : names) {
      folvex_forms::Field f;
      f.name = std::move(n);
      out.push_back(std::move(f));
    }
    return out;
  };
  EXPECT_EQ(author::free_name("Text", named({"Text1", "Text2.a"})), "Text3");
  // A number counts only if the name ends after it or a period follows, so Text10 does not take 1,
  // nor does Text1x in the next case. Letter case counts as well.
  EXPECT_EQ(author::free_name("Text", named({"Text10"})), "Text1");
  EXPECT_EQ(author::free_name("Text", named({"text1", "Text1x"})), "Text1");
  // The base must stand at the start of the full name: "a.Check Box2" lies under another parent
  // and leaves 2 free.
  EXPECT_EQ(author::free_name("Check Box", named({"Check Box1", "a.Check Box2"})), "Check Box2");
  // Numbers with leading zeros, zero itself and numbers past 64 bits take nothing; a parent
  // prefix takes its number once however many fields share it.
  EXPECT_EQ(author::free_name("Text", named({"Text01", "Text0", "Text18446744073709551617"})),
            "Text1");
  EXPECT_EQ(author::free_name("Text", named({"Text1.a", "Text1.b", "Text2.c.d", "Text3"})),
            "Text4");
  EXPECT_EQ(author::free_name("A.B", named({"A.B1", "A.B1.x", "A.B2"})), "A.B3");
  std::vector<std::string> many;
  // Uses every number up to 2000 but one. The gap at 1500 must be found although larger numbers
  // are taken, and once it is filled the next free one is 2001.
  for (int n = 1; n <= 2000; ++n)
    if (n != 1500)
      many.push_back(fmt::format("Text{}", n));
  EXPECT_EQ(author::free_name("Text", named(many)), "Text1500");
  many.push_back("Text1500");
  EXPECT_EQ(author::free_name("Text", named(many)), "Text2001");
}

} // namespace author_tree_tests
