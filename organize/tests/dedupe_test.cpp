// Merging identical resources: which objects merge, which survive, chains of merges, and the
// object hash.
#include <gtest/gtest.h>

#include <string>

#include "folvex/organize/dedupe.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

using folvex_organize::dedupe::dedupe_resources;

// Lists each object with its current generation, which makes the whole document a candidate for
// merging, the catalog and pages included.
std::vector<ObjRef> every_object(const Document &doc) {
  std::vector<ObjRef> out;
  for (const auto num : doc.object_numbers())
    out.push_back({num, doc.generation(num)});
  return out;
}

TEST(DedupeTest, MergesEqualResourcesAndKeepsOthers) {
  const std::string image = "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 "
                            "/ColorSpace /DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\nA\nendstream";
  // The two fonts differ in entry order and in how /Encoding is written: hex 45 is the letter E,
  // so <45> and (E) are the same string. Resource dictionaries 30 and 31 are equal only after 11
  // has become 10 and 21 has become 20.
  Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /Resources 30 0 R >>"},
       {4, "<< /Type /Page /Parent 2 0 R /Resources 31 0 R >>"},
       {30, "<< /XObject << /Im 10 0 R >> /Font << /F 20 0 R >> >>"},
       {31, "<< /Font << /F 21 0 R >> /XObject << /Im 11 0 R >> >>"},
       {10, image},
       {11, image},
       {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding (E) >>"},
       {21, "<< /BaseFont /Helvetica /Subtype /Type1 /Type /Font /Encoding <45> >>"},
       {40, "<< /Title (same) >>"},
       {41, "<< /Title (same) >>"}});
  const auto merged = dedupe_resources(doc, every_object(doc), false);
  // The image, the font (entry order and string form do not count), then the resource
  // dictionaries that became equal; the unreferenced dictionaries stay.
  EXPECT_EQ(merged, 3u);
  // Pages 3 and 4 also end up with equal entries once both name object 30, yet the count of 3
  // leaves no room for merging them.
  const auto slot = doc.edits.find(11);
  ASSERT_NE(slot, doc.edits.end());
  EXPECT_EQ(slot->second.kind, folvex_cos::document::Slot::Kind::Free);
  // Freeing raises the generation from 0 to 1, so an old 11 0 R no longer matches the slot.
  EXPECT_EQ(slot->second.gen, 1);
  EXPECT_TRUE(doc.get(21)->is_null());
  EXPECT_FALSE(doc.get(41)->is_null());
  // The lower number survives, so page 4 moves from 31 to 30.
  EXPECT_EQ(doc.get(4)->as_dict()->reference("Resources"), std::optional(ObjRef{30, 0}));
  folvex_testing::TempDir dir;
  expect_qpdf_clean(save(doc, dir));
}

TEST(DedupeTest, ChainsThroughFontFilesAndSeesThroughScalarReferences) {
  Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
       {10, "<< /Length 3 /Length1 100 >>\nstream\nabc\nendstream"},
       {11, "<< /Length 3 /Length1 12 0 R >>\nstream\nabc\nendstream"},
       {12, "100"},
       {20, "<< /Type /FontDescriptor /FontName /X /FontFile2 11 0 R >>"},
       {21, "<< /Type /FontDescriptor /FontName /X /FontFile2 10 0 R >>"},
       {30, "<< /Type /Font /FontDescriptor 20 0 R >>"},
       {31, "<< /Type /Font /FontDescriptor 21 0 R >>"},
       {40, "<< /Length 3 /Filter /FlateDecode >>\nstream\nabc\nendstream"}});
  // The three merges depend on each other: stream 11 equals 10 once 12 0 R is read as 100, then
  // descriptor 21 equals 20, then font 31 equals 30.
  EXPECT_EQ(dedupe_resources(doc, every_object(doc), false), 3u);
  EXPECT_TRUE(doc.get(11)->is_null());
  EXPECT_TRUE(doc.get(21)->is_null());
  EXPECT_TRUE(doc.get(31)->is_null());
  EXPECT_FALSE(doc.get(40)->is_null()) << "another filter: not the same stream";
  // The surviving descriptor is the one that named the merged stream, so survivors need their
  // references rewritten too.
  EXPECT_EQ(doc.get(20)->as_dict()->reference("FontFile2"), std::optional(ObjRef{10, 0}));
}

TEST(DedupeTest, TheTargetsObjectsSurviveAndAnEmptyListChangesNothing) {
  Document doc = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
       {5, "<< /Type /Font /BaseFont /Courier >>"},
       {9, "<< /Type /Font /BaseFont /Courier >>"},
       {10, "<< /Type /Font /BaseFont /Courier >>"},
       {11, "<< /F 10 0 R >>"}});
  const auto edits = doc.edits.size();
  EXPECT_EQ(dedupe_resources(doc, {}, true), 0u);
  EXPECT_EQ(doc.edits.size(), edits);
  const std::vector<ObjRef> added = {{10, 0}, {11, 0}};
  // Objects 5, 9 and 10 are all equal, but of these only 10 is in the list. It merges into 5, the
  // lowest number, which gives one merge instead of two.
  EXPECT_EQ(dedupe_resources(doc, added, true), 1u);
  EXPECT_FALSE(doc.get(9)->is_null()) << "not given: never merged away";
  // Object 11 is not merged itself; its reference follows 10 to the survivor.
  EXPECT_EQ(doc.get(11)->as_dict()->reference("F"), std::optional(ObjRef{5, 0}));
}

} // namespace
} // namespace folvex_organize_tests
