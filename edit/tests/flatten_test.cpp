// Flattening chosen annotations into their pages and pruning the form-field tree.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "edit_pages.h"
#include "folvex/edit/flatten.h"
#include "folvex/edit/placement.h"

namespace {

namespace fl = folvex_edit::flatten;
using folvex_cos::object::ObjRef;

const fl::FlattenChoice comments_only{fl::FlattenChoice::Kinds{true, false}};
const fl::FlattenChoice fields_only{fl::FlattenChoice::Kinds{false, true}};

// An appearance form with the given box.
std::string appearance_form(std::string_view bbox, std::string_view draw = "0 0 1 rg 0 0 5 5 re f") {
  return fmt::format("<< /Type /XObject /Subtype /Form /BBox [{}] /Length {} >>\nstream\n{}\n"
                     "endstream",
                     bbox, draw.size(), draw);
}

// The numbers of the references in the page's Annots array, in order.
std::vector<std::uint32_t> annot_numbers(const folvex_cos::document::Document& doc,
                                         std::uint32_t page = 3) {
  std::vector<std::uint32_t> out;
  const auto object = doc.get(page);
  const auto* annots = object->as_dict()->get("Annots");
  if (annots == nullptr) return out;
  const auto resolved = doc.resolve(*annots);
  for (const auto& element : *resolved->as_array())
    if (const auto ref = element.as_ref()) out.push_back(ref->num);
  return out;
}

std::vector<std::uint32_t> kid_numbers(const folvex_cos::document::Document& doc,
                                       std::uint32_t field, std::string_view key = "Kids") {
  std::vector<std::uint32_t> out;
  const auto object = doc.get(field);
  const auto* dict = object->dict_or_stream_dict();
  if (dict == nullptr || dict->get(key) == nullptr) return out;
  const auto kids = doc.resolve(*dict->get(key));
  for (const auto& kid : *kids->as_array())
    if (const auto ref = kid.as_ref()) out.push_back(ref->num);
  return out;
}

TEST(FlattenWhich, DrawsVisibleCommentsAndTakesTheirPopupsAndRepliesAlong) {
  auto doc = folvex_testing::form_document(
      "", {"[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R]"},
      {{10, "<< /Type /Annot /Subtype /Text /Rect [200 300 100 350] /AP << /N 30 0 R >> "
            "/Popup 11 0 R >>"},
       {11, "<< /Type /Annot /Subtype /Popup /Rect [0 0 10 10] /Parent 10 0 R >>"},
       {12, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /F 2 /IRT 10 0 R >>"},
       {13, "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /F 2 /AP << /N 30 0 R >> >>"},
       {14, "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /F 32.0 /AP << /N 30 0 R >> >>"},
       {15, "<< /Type /Annot /Subtype /Square /Rect [10 10 60 35] /F 4 /AP << /N 30 0 R >> >>"},
       {16, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /AP << /N 30 0 R >> >>"},
       {17, "<< /Type /Annot /Subtype /Square /AP << /N 30 0 R >> >>"},
       {30, appearance_form("0 0 100 50")}},
      "/Resources << /XObject << /QvFl0 30 0 R >> >> /Contents 40 0 R");
  const auto drawn = fl::flatten_which(doc, {0}, comments_only);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(*drawn, 2u);  // the note and the printable square; 17 has no Rect
  EXPECT_EQ(annot_numbers(doc), (std::vector<std::uint32_t>{13, 14, 16}));
  // QvFl0 is the page's own: the first appearance is QvFl1, sharing stream 30 with QvFl2.
  const std::string content = edit_pages::content_of(doc);
  EXPECT_NE(content.find("q 1 0 0 1 100 300 cm /QvFl1 Do Q\nq 0.5 0 0 0.5 10 10 cm /QvFl2 Do Q\n"),
            std::string::npos)
      << content;
  const auto page = doc.get(3);
  const auto* xobjects = page->as_dict()->get("Resources")->as_dict()->get("XObject")->as_dict();
  EXPECT_EQ(xobjects->reference("QvFl1"), (ObjRef{30, 0}));
  EXPECT_EQ(xobjects->reference("QvFl2"), (ObjRef{30, 0}));
  // The page's own content is wrapped before the drawing is appended.
  const auto* contents = page->as_dict()->get("Contents")->as_array();
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->size(), 4u);
  EXPECT_EQ((*contents)[1].as_ref(), (ObjRef{40, 0}));
}

TEST(FlattenWhich, LeavesPagesWithoutAnnotationArraysAndRefusesMissingPages) {
  auto doc = folvex_testing::form_document("", {"", "5"}, {});
  EXPECT_EQ(fl::flatten_which(doc, {0, 1}, comments_only), 0u);
  EXPECT_EQ(doc.get(4)->as_dict()->get("Annots")->as_int(), 5);
  EXPECT_EQ(fl::flatten_which(doc, {0, 2}, comments_only).error(),
            folvex_edit::EditError::no_page(2));
}

TEST(FlattenWhich, RemovesDirectAnnotationsAndRewritesAnAnnotsArrayObject) {
  // Page 1 holds a comment written directly into its Annots; page 2's Annots is an array object.
  auto doc = folvex_testing::form_document(
      "", {"[<< /Subtype /Square /Rect [0 0 20 20] /AP << /N 30 0 R >> >> 16 0 R]", "15 0 R"},
      {{15, "[17 0 R]"},
       {16, "<< /Subtype /Link /Rect [0 0 5 5] >>"},
       {17, "<< /Subtype /Circle /Rect [0 0 20 20] /AP << /N 30 0 R >> >>"},
       {30, appearance_form("0 0 20 20")}});
  EXPECT_EQ(fl::flatten_which(doc, {0, 1}, comments_only), 2u);
  EXPECT_EQ(annot_numbers(doc), (std::vector<std::uint32_t>{16}));
  EXPECT_EQ(doc.get(3)->as_dict()->get("Annots")->as_array()->size(), 1u);
  EXPECT_EQ(doc.get(4)->as_dict()->reference("Annots"), (ObjRef{15, 0}));
  EXPECT_TRUE(doc.get(15)->as_array()->empty());
}

TEST(FlattenWhich, FlattensFieldsAndPrunesTheFieldTree) {
  // A text field and a check box (AS /Off) whose widgets are the fields themselves, a radio
  // group with a widget on each page, a field whose widget has no appearance yet, a comment.
  const std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {20, "<< /Fields [21 0 R 22 0 R 23 0 R 27 0 R] /CO [21 0 R 27 0 R 23 0 R] /XFA (template) "
           "/NeedAppearances false >>"},
      {21, "<< /FT /Tx /T (name) /V (Ada) /Subtype /Widget /Rect [0 0 100 20] "
           "/AP << /N 30 0 R >> >>"},
      {22, "<< /FT /Btn /T (agree) /V /Off /AS /Off /Subtype /Widget /Rect [0 30 10 40] "
           "/AP << /N << /On 31 0 R /Off 32 0 R >> >> >>"},
      {23, "<< /FT /Btn /Ff 49152 /T (pick) /Kids [24 0 R 25 0 R] >>"},
      {24, "<< /Subtype /Widget /Parent 23 0 R /Rect [0 50 10 60] /AP << /N 31 0 R >> >>"},
      {25, "<< /Subtype /Widget /Parent 23 0 R /Rect [0 50 10 60] /AP << /N 31 0 R >> >>"},
      {26, "<< /Subtype /Widget /Parent 27 0 R /Rect [0 70 10 80] >>"},
      {27, "<< /FT /Tx /T (later) /V (shown by the viewer) /Kids [26 0 R] >>"},
      {28, "<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 30 0 R >> >>"},
      {30, appearance_form("0 0 100 20")},
      {31, appearance_form("0 0 10 10")},
      {32, appearance_form("0 0 20 20")},
  };
  auto doc = folvex_testing::form_document(
      "20 0 R", {"[21 0 R 22 0 R 24 0 R 26 0 R 28 0 R]", "[25 0 R]"}, objects);
  const auto drawn = fl::flatten_which(doc, {0}, fields_only);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(*drawn, 3u);
  EXPECT_EQ(annot_numbers(doc), (std::vector<std::uint32_t>{26, 28}));
  // The check box is drawn with its Off appearance, scaled into its Rect.
  EXPECT_EQ(doc.get(3)->as_dict()->get("Resources")->as_dict()->get("XObject")->as_dict()->
                reference("QvFl1"),
            (ObjRef{32, 0}));
  EXPECT_NE(edit_pages::content_of(doc).find("q 0.5 0 0 0.5 0 30 cm /QvFl1 Do Q"),
            std::string::npos);
  EXPECT_EQ(kid_numbers(doc, 20, "Fields"), (std::vector<std::uint32_t>{23, 27}));
  EXPECT_EQ(kid_numbers(doc, 23), (std::vector<std::uint32_t>{25}));
  // The calculation order keeps only the fields that stay.
  EXPECT_EQ(kid_numbers(doc, 20, "CO"), (std::vector<std::uint32_t>{27, 23}));
  EXPECT_FALSE(doc.get(20)->as_dict()->contains("XFA"));
  EXPECT_TRUE(doc.get(20)->as_dict()->contains("NeedAppearances"));

  ASSERT_TRUE(fl::flatten_which(doc, {1}, fields_only));
  EXPECT_EQ(kid_numbers(doc, 20, "Fields"), (std::vector<std::uint32_t>{27}));
  EXPECT_EQ(kid_numbers(doc, 20, "CO"), (std::vector<std::uint32_t>{27}));
}

TEST(FlattenWhich, FillSignTakesOnlyWhatItsToolsMade) {
  auto doc = folvex_testing::form_document(
      "", {"[10 0 R 11 0 R 12 0 R]"},
      {{10, "<< /Subtype /FreeText /IT /FreeTextTypeWriter /Rect [0 0 10 10] "
            "/AP << /N 30 0 R >> >>"},
       {11, "<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 30 0 R >> >>"},
       {12, "<< /Subtype /Widget /QvFillSign true /Rect [0 0 10 10] /AP << /N 30 0 R >> >>"},
       {30, appearance_form("0 0 10 10")}});
  EXPECT_EQ(fl::flatten_which(doc, {0}, {fl::FlattenChoice::FillSign{}}), 1u);
  EXPECT_EQ(annot_numbers(doc), (std::vector<std::uint32_t>{11, 12}));
}

// A tagged page: the widget 10 and the square 11 are named by the Form element 21 and the Annot
// element 22 (by their /StructParent), the widget 12 by nothing; the page's marked content 0
// belongs to the paragraph 20. The page's array of parents is its own object or written in the
// parent tree's node.
TEST(FlattenWhich, DrawingsInATaggedPageBecomeTheContentOfTheElementsThatNamedThem) {
  struct Case {
    const char* name;
    std::string page_parents;  // the value of key 0 in the parent tree
    std::optional<std::uint32_t> array_object;
  };
  const std::vector<Case> cases = {{"an array object", "7 0 R", 7},
                                   {"an array in the node", "[20 0 R]", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::uint32_t, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /StructParents 0 "
            "/Annots [10 0 R 11 0 R 12 0 R] >>"},
        {5, "<< /Type /StructTreeRoot /K [20 0 R 21 0 R 22 0 R] /ParentTree 6 0 R >>"},
        {6, "<< /Nums [0 " + c.page_parents + " 1 21 0 R 2 22 0 R] >>"},
        {7, "[20 0 R]"},
        {10, "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 100 50] /StructParent 1 "
             "/AP << /N 30 0 R >> >>"},
        {11, "<< /Type /Annot /Subtype /Square /Rect [0 0 100 50] /StructParent 2 "
             "/AP << /N 30 0 R >> >>"},
        {12, "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [0 0 100 50] /AP << /N 30 0 R >> >>"},
        {20, "<< /S /P /Pg 3 0 R /K 0 >>"},
        {21, "<< /S /Form /Pg 3 0 R /K [<< /Type /OBJR /Obj 10 0 R >>] >>"},
        {22, "<< /S /Annot /K 23 0 R >>"},
        {23, "<< /Type /OBJR /Obj 11 0 R >>"},
        {30, appearance_form("0 0 100 50")}};
    auto doc = folvex_testing::open_objects(objects);
    ASSERT_EQ(fl::flatten_which(doc, {0}, fl::FlattenChoice{fl::FlattenChoice::Kinds{true, true}}),
              3u);
    const std::string content = edit_pages::content_of(doc);
    EXPECT_NE(content.find("/Form <</MCID 1>> BDC\nq 1 0 0 1 0 0 cm /QvFl0 Do Q\nEMC\n"
                           "/Annot <</MCID 2>> BDC\nq 1 0 0 1 0 0 cm /QvFl1 Do Q\nEMC\n"
                           "/Artifact BMC\nq 1 0 0 1 0 0 cm /QvFl2 Do Q\nEMC\n"),
              std::string::npos)
        << content;
    const auto form = doc.get(21);
    ASSERT_NE(form->as_dict(), nullptr);
    ASSERT_NE(form->as_dict()->get("K"), nullptr);
    const auto* form_kids = form->as_dict()->get("K")->as_array();
    ASSERT_TRUE(form_kids != nullptr && form_kids->size() == 1);
    EXPECT_EQ((*form_kids)[0].as_int(), 1);
    // Without a page of its own, the element names the page in a marked-content reference.
    const auto annot = doc.get(22);
    const auto* annot_kids = annot->as_dict()->get("K")->as_array();
    ASSERT_TRUE(annot_kids != nullptr && annot_kids->size() == 1);
    const auto* reference = (*annot_kids)[0].as_dict();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->name("Type"), "MCR");
    EXPECT_EQ(reference->reference("Pg"), (ObjRef{3, 0}));
    EXPECT_EQ(reference->int_value("MCID"), 2);
    // The page's parents list the elements at their new identifiers.
    const auto node = doc.get(6);
    const auto* nums = node->as_dict()->get("Nums")->as_array();
    const auto parents =
        c.array_object ? doc.get(*c.array_object) : doc.resolve((*nums)[1]);
    ASSERT_NE(parents->as_array(), nullptr);
    const std::vector<folvex_cos::object::Object> expected = {
        folvex_cos::object::Object(ObjRef{20, 0}), folvex_cos::object::Object(ObjRef{21, 0}),
        folvex_cos::object::Object(ObjRef{22, 0})};
    EXPECT_EQ(*parents->as_array(), expected);
  }
}

TEST(PruneFields, ExaminesKidsSharedBetweenParentsOnce) {
  // Sixty levels, each naming the next level twice: following every path would take 2^60
  // visits. The one widget at the bottom is removed, so every level goes.
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  for (std::uint32_t level = 0; level < 60; ++level)
    objects.emplace_back(100 + level,
                         fmt::format("<< /T (f{}) /Kids [{} 0 R {} 0 R] >>", level, 101 + level,
                                     101 + level));
  objects.emplace_back(160, "<< /Subtype /Widget /Parent 159 0 R >>");
  auto doc = folvex_testing::form_document("<< /Fields [100 0 R] >>", {"[160 0 R]"}, objects);
  fl::prune_fields::Answers answers;
  EXPECT_FALSE(fl::prune_fields::keep(doc, {100, 0}, {{160, 0}}, 0, answers));
  EXPECT_TRUE(kid_numbers(doc, 159).empty());
  // Past the depth limit every node stays, removed or not.
  EXPECT_TRUE(fl::prune_fields::keep(doc, {160, 0}, {{160, 0}}, 65, answers));
}

TEST(FlattenedNumbers, WriteThreeDecimalsAtMost) {
  struct Case {
    double value;
    const char* want;
  };
  for (const Case& c : {Case{2, "2"}, Case{12.3456, "12.346"}, Case{-0.25, "-0.25"},
                        Case{0.0004, "0"}, Case{-0.0004, "0"}, Case{0.0625, "0.062"},
                        Case{0.1875, "0.188"}, Case{1234567.891, "1234567.891"},
                        Case{0.1 + 0.2, "0.3"}}) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(folvex_edit::n(c.value), c.want);
  }
}

}  // namespace
