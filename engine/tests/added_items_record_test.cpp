// A document's record lists the added text boxes and pictures its pages carry, read from their
// stored form in a file written by hand.
#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "folvex/engine/session.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;

std::string pdf_with_added_box() {
  const std::string box = "BT /QvHelv 12 Tf 72 708 Td (Hello) Tj ET";
  return folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R] /Resources "
           "<< /Font << /QvHelv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"},
       {4, fmt::format("<< /Length {} /QvMark /Added /QvAdded << /Kind /Text /Text (Hello) "
                       "/Rect [72 705.6 272 720] /Font /Helvetica /Size 12 >> >>\nstream\n{}\n"
                       "endstream",
                       box.size(), box)}});
}

TEST(AddedItemsRecord, OpeningListsTheStoredBoxes) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(pdf_with_added_box()));
  const auto &added = session.find(id)->added;
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].page, 0u);
  EXPECT_EQ(added[0].stream, (folvex_cos::object::ObjRef{4, 0}));
  const auto *text = std::get_if<folvex_edit::added::Text>(&added[0].content.value);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "Hello");
  EXPECT_EQ(text->rect, (folvex_edit::added::Rect{72, 705.6, 272, 720}));
  EXPECT_TRUE(session.find(id)->marks.empty());  // an added box is not a page mark
}

} // namespace
} // namespace folvex_engine_tests
