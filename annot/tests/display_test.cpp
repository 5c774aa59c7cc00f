// The page list, installing appearances and the display copy with generated appearances.
#include <gtest/gtest.h>

#include "folvex/annot/basics.h"
#include "folvex/annot/display.h"
#include "folvex/cos/document.h"
#include "folvex/testing/testing.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::ObjRef;


// A catalog (1), a page tree (2), one page (3) with the given Annots, and objects from 10 on.
Document one_page(std::string annots, std::vector<std::string> objects) {
  // Numbers 4 to 9 stay unused, so a test's own objects can't collide with the page structure.
  std::vector<std::pair<std::uint32_t, std::string>> all = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>"}};
  // The first string becomes object 10, the second 11 and so on; the Annots text has to refer to
  // them by these numbers.
  for (std::size_t i = 0; i < objects.size(); ++i)
    all.emplace_back(static_cast<std::uint32_t>(10 + i), objects[i]);
  return open_objects(all);
}

// Looks objects up with generation 0, the generation the fixtures use in their references.
folvex_cos::object::Dict dict_at(const Document &doc, std::uint32_t num) {
  return folvex_annot::annot_dict(doc, ObjRef{num, 0});
}

TEST(Display, NothingToGenerateGivesNone) {
  // The square already has a normal appearance, so there is nothing to add.
  const auto doc = one_page("[10 0 R]", {"<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /AP << /N 11 0 R >> >>",
                                         "<< /Length 0 >> stream\n\nendstream"});
  // An empty result means no copy was needed, so the caller can go on using the document it has.
  EXPECT_FALSE(folvex_annot::with_missing_appearances(doc));
  EXPECT_FALSE(folvex_annot::with_missing_appearances(Document::new_empty()));
}

TEST(Display, GeneratesIntoTheCopyOnly) {
  // Eight references and one inline dictionary. The inline square has no object number, and object
  // 16 is a line without its L entry, so it can't be drawn.
  const auto doc = one_page(
      "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R << /Subtype /Square /Rect [0 0 1 1] >>]",
      {"<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] >>",
       "<< /Type /Annot /Subtype /Circle /Rect [0 0 10 10] /C [1 0 0] /AP << /D 20 0 R /X 1 >> >>",
       "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",
       "<< /Type /Annot /Subtype /Popup /Rect [0 0 10 10] >>",
       "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>",
       "<< /Type /Annot /Rect [0 0 10 10] >>",
       "<< /Type /Annot /Subtype /Line /Rect [0 0 10 10] /C [0] >>",
       "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /AS /On >>"});
  // The source is const, and what is generated goes into the returned copy.
  const auto copy = folvex_annot::with_missing_appearances(doc);
  ASSERT_TRUE(copy);
  // The document itself is untouched.
  EXPECT_TRUE(doc.edits.empty());
  EXPECT_FALSE(dict_at(doc, 10).contains("AP"));
  // The square got AP /N, the circle its /N with /D dropped and /X kept, the note lost /AS.
  const auto square = dict_at(*copy, 10);
  // Must hold before the next line, which dereferences the entry.
  ASSERT_TRUE(square.contains("AP"));
  const auto normal = square.get("AP")->as_dict()->reference("N");
  ASSERT_TRUE(normal);
  // The reference has to resolve in the copy, where the new stream was added.
  EXPECT_TRUE(copy->get(normal->num)->as_stream());
  const auto circle = *dict_at(*copy, 11).get("AP")->as_dict();
  EXPECT_TRUE(circle.contains("N"));
  // The circle had an AP but no N, which counts as missing. The old pressed-down picture would not
  // match the generated one, so D goes, while the unknown key X is kept.
  EXPECT_FALSE(circle.contains("D"));
  EXPECT_TRUE(circle.contains("X"));
  const auto note = dict_at(*copy, 17);
  EXPECT_TRUE(note.contains("AP"));
  // AS selects one of several named states; the new N is a single stream, so a leftover state name
  // would have nothing to select.
  EXPECT_FALSE(note.contains("AS"));
  // Links, pop-ups, widgets, annotations without a subtype and unbuildable ones stay as they are.
  for (const std::uint32_t num : {12u, 13u, 14u, 15u, 16u}) {
    // Adds the object number to a failure message, since the same check runs for five objects.
    SCOPED_TRACE(num);
    EXPECT_FALSE(dict_at(*copy, num).contains("AP"));
  }
  // The inline square is not touched either.
  const auto entries = folvex_annot::annots(*copy, ObjRef{3, 0});
  // The eight references plus the inline square; the count also makes sure that back() is that
  // square.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_FALSE(entries.back().as_dict()->contains("AP"));
}

TEST(Display, SetAppearanceKeepsThePictureTurnAndRefusesUnbuildableComments) {
  // Object 11 is the old appearance with a quarter turn in its Matrix, 14 the picture, and 13 a
  // bare number instead of a dictionary.
  auto doc = one_page("[10 0 R 12 0 R 13 0 R]",
                      {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /QvPicture 14 0 R /QvPictureImage true "
                       "/AP << /N 11 0 R /R 11 0 R >> >>",
                       "<< /Matrix [0 1 -1 0 0 0] /Length 0 >> stream\n\nendstream",
                       "<< /Type /Annot /Subtype /Sound /Rect [0 0 10 10] >>",
                       "7",
                       "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace /DeviceGray /Length 1 >> stream\nx\nendstream"});
  ASSERT_TRUE(folvex_annot::set_appearance(doc, ObjRef{10, 0}));
  const auto ap = *dict_at(doc, 10).get("AP")->as_dict();
  // The rollover appearance showed the old look, so it is dropped when N is replaced.
  EXPECT_FALSE(ap.contains("R"));
  const auto stream = doc.get(ap.reference("N")->num);
  ASSERT_TRUE(stream->as_stream());
  // The turn is carried over from the old appearance's Matrix; without it the picture would lose
  // its rotation. The M key here only wraps the array so that it can be parsed.
  EXPECT_EQ(*stream->as_stream()->dict.get("Matrix"), *dict_of("<< /M [0 1 -1 0 0 0] >>").get("M"));
  const auto refused = folvex_annot::set_appearance(doc, ObjRef{12, 0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Sound comments can't be restyled yet (their appearance can't be regenerated)");
  // Object 13 is the number 7, so there is no annotation to draw and the call fails.
  EXPECT_FALSE(folvex_annot::set_appearance(doc, ObjRef{13, 0}));
}

TEST(Display, PageListSurvivesCyclesAndNeedsACatalog) {
  // Node 2 is listed among its own Kids and again under node 4. Object 5 is a page that has Kids
  // of its own, and objects 4 and 6 have no Parent.
  const auto doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                         {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 2 0 R 5 0 R] >>"},
                         {3, "<< /Type /Page /Parent 2 0 R >>"},
                         {4, "<< /Type /Pages /Kids [2 0 R 6 0 R] >>"},
                         {5, "<< /Type /Page /Kids [7 0 R] >>"},
                         {6, "<< /Type /Page >>"},
                         {7, "<< /Type /Page >>"}});
  const auto pages = folvex_annot::page_refs(doc);
  ASSERT_TRUE(pages);
  // The walk is depth first: 3, then 6 through node 4, then 5. Node 2 is not entered again, and
  // page 7 is absent because a page's Kids are not followed.
  EXPECT_EQ(*pages, (std::vector<ObjRef>{{3, 0}, {6, 0}, {5, 0}}));
  // Pages is an inline empty dictionary here, not a reference to a page tree node.
  const auto no_tree = open_objects({{1, "<< /Type /Catalog /Pages << >> >>"}});
  ASSERT_FALSE(folvex_annot::page_refs(no_tree));
  EXPECT_EQ(folvex_annot::page_refs(no_tree).error().message(), "the document has no page tree");
  // Without a page list the display copy is simply not made; the caller gets an empty result and
  // no error.
  EXPECT_FALSE(folvex_annot::with_missing_appearances(no_tree));
}

} // namespace
} // namespace folvex_annot_tests
