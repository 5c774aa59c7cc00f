// Moving a group of page objects through the session, and the page query that offers them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "edit_test_support.h"
#include "folvex/engine/session.h"

namespace move_objects_test {
namespace {

using folvex_engine::Session;
namespace edits = folvex_engine::edits;
namespace ob = folvex_edit::objects;

// A paragraph, an image and a text box the program added earlier, in its stored form.
folvex_cos::bytes::SharedBuffer group_file() {
  const std::string page = "BT /F1 12 Tf 72 600 Td (Plain words) Tj ET q 40 0 0 40 300 600 cm "
                           "/Im1 Do Q";
  const std::string item = "q 1 0 0 1 72 700 cm BT /F1 12 Tf 2 5 Td (Boxed) Tj ET Q";
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 5 0 R] "
          "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
          "/XObject << /Im1 6 0 R >> >> >>"},
      {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", page.size(), page)},
      {5, fmt::format("<< /Length {} /QvMark /Added /QvAdded << /Kind /Text /Rect [0 0 100 20] "
                      "/Text (Boxed) /Size 12 /Font /Helvetica >> >>\nstream\n{}\nendstream",
                      item.size(), item)},
      {6, std::string("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                      "/DeviceGray /BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream")},
  });
  return std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
}

TEST(MoveObjects, MovesTheSelectionThroughTheSessionAndUndoes) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const auto input = group_file();
  const auto id = folvex_engine_tests::open_bytes(session, input);
  const auto before = session.find(id)->editable_objects(0);
  ASSERT_TRUE(before) << before.error();
  ASSERT_EQ(before->size(), 3u);
  EXPECT_EQ((*before)[0].target, (ob::ObjectTarget{ob::TargetKind::AddedItem, 0}));
  EXPECT_EQ((*before)[0].rect, (std::array<double, 4>{72, 700, 172, 720}));
  EXPECT_EQ((*before)[1].text, "Plain words");
  EXPECT_EQ((*before)[2].rect, (std::array<double, 4>{300, 600, 340, 640}));

  std::vector<ob::ObjectTarget> all;
  for (const auto& object : *before) all.push_back(object.target);
  const auto done = session.apply(id, edits::MoveObjects{all, 0, 10, -10});
  ASSERT_TRUE(done) << done.error().message();
  const auto after = session.find(id)->editable_objects(0);
  ASSERT_TRUE(after) << after.error();
  ASSERT_EQ(after->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR((*after)[i].rect[0], (*before)[i].rect[0] + 10, 1e-6);
    EXPECT_NEAR((*after)[i].rect[1], (*before)[i].rect[1] - 10, 1e-6);
  }
  folvex_engine_tests::save_checked(session, id);
  folvex_engine_tests::expect_undo_restores(session, id, input, 1);
}

// The move reads the moved page back to check itself; the record keeps that reading for the first
// look at the page, and only while the document stays in the moved state.
TEST(MoveObjects, TheMovesOwnReadingServesOnlyItsPageInItsState) {
  Session session;
  const auto id = folvex_engine_tests::open_bytes(session, group_file());
  const auto before = session.find(id)->editable_objects(0);
  ASSERT_TRUE(before) << before.error();
  std::vector<ob::ObjectTarget> all;
  for (const auto& object : *before) all.push_back(object.target);
  ASSERT_TRUE(session.apply(id, edits::MoveObjects{all, 0, 10, -10}));
  const folvex_engine::Document& doc = *session.find(id);
  ASSERT_TRUE(doc.kept_objects);
  EXPECT_EQ(doc.kept_objects->changes, doc.changes);
  const auto fresh = ob::editable_objects(doc.editor->doc, 0);
  ASSERT_TRUE(fresh) << fresh.error().message();
  EXPECT_EQ(doc.kept_objects->objects, *fresh);
  EXPECT_EQ(doc.editable_objects(0), *fresh);
  EXPECT_EQ(doc.editable_objects(3).error(), "page 3 does not exist");

  // Undone, the page reads as before the move again, not as the move left it.
  ASSERT_TRUE(session.undo(id));
  EXPECT_EQ(session.find(id)->editable_objects(0), *before);
  ASSERT_TRUE(session.redo(id));
  const auto redone = session.find(id)->editable_objects(0);
  ASSERT_TRUE(redone) << redone.error();
  EXPECT_EQ(*redone, *fresh);
}

TEST(MoveObjects, ReportsTheLibrarysRefusalsAsTheirText) {
  Session session;
  const auto id = folvex_engine_tests::open_bytes(session, group_file());
  const auto stale = session.apply(
      id, edits::MoveObjects{{{ob::TargetKind::Paragraph, 4}}, 0, 10, 0});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(),
            "a selected object no longer exists; select the objects again");
  const auto none = session.apply(id, edits::MoveObjects{{}, 0, 10, 0});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "select between 1 and 1000 objects to move");
  const auto missing = session.find(id)->editable_objects(3);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "page 3 does not exist");
}

}  // namespace
}  // namespace move_objects_test
