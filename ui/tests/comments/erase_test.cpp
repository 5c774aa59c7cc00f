// The eraser's batch: only the page's unlocked top-level drawings near the path, highest index
// first, all holding one shared copy of the path, with a reach of six screen pixels.
#include <gtest/gtest.h>

#include "folvex/ui/comments/drawing.h"
#include "../support/comments_test_support.h"

namespace {

using namespace folvex_ui::comments;
namespace fx = folvex_ui_tests::comments_fixture;
namespace ed = folvex_engine::edits;

// A page where each comment has one reason to be erased or spared. The drawings 1, 3 and 5 lie in
// the strip from y 10 to 30, with the rectangle, the locked drawing and the reply in that same
// strip, so only the filters can keep those out. Drawing 8 lies far from the strip.
struct ErasePage {
  fx::DocInfo info;
  ErasePage() {
    // The second page carries a drawing over its full area, which would be within reach of every
    // path if pages were not told apart.
    info.pages = {fx::page_of(200, 100), fx::page_of(200, 100)};
    auto locked = fx::comment("Ink", {10, 10, 90, 30}, 6);
    locked.locked = true;
    auto reply = fx::comment("Ink", {10, 10, 90, 30}, 7);
    reply.in_reply_to = "a drawing";
    // The last number is the comment's index, which differs from its position in this list: index
    // 5 stands at position 3. An edit built from list positions would therefore fail the tests.
    info.annotations = {fx::comment("Ink", {10, 10, 30, 30}, 1),
                        fx::comment("Square", {10, 10, 90, 30}, 2),
                        fx::comment("Ink", {40, 10, 60, 30}, 3),
                        fx::comment("Ink", {70, 10, 90, 30}, 5),
                        locked,
                        reply,
                        fx::comment("Ink", {150, 60, 190, 90}, 8),
                        fx::comment("Ink", {0, 0, 200, 100}, 0, 1)};
  }
};

// Unpacks a batch into pointers that point into the edit, so the edit must outlive the result. An
// inner edit of another kind becomes a null entry, which callers check; an edit that is no batch
// records a failure and gives an empty list.
std::vector<const ed::EraseInk*> erases_of(const folvex_engine::Edit& edit) {
  std::vector<const ed::EraseInk*> out;
  const auto* batch = std::get_if<ed::Batch>(&edit.value);
  EXPECT_NE(batch, nullptr);
  if (!batch) return out;
  EXPECT_EQ(batch->label, "Erase");
  for (const auto& inner : batch->edits) out.push_back(std::get_if<ed::EraseInk>(&inner.value));
  return out;
}

TEST(CommentErase, OneBatchHighestIndexFirstSharingOnePath) {
  ErasePage page;
  const PageCx cx = fx::context_for(page.info, 0);
  const std::vector<PagePoint> path = {{0, 20}, {50, 21}, {100, 20}};
  const auto edit = erase(cx, path);
  ASSERT_TRUE(edit);
  const auto erases = erases_of(*edit);
  ASSERT_EQ(erases.size(), 3u) << "not the rectangle, the locked drawing, the reply or page 1";
  std::vector<std::uint64_t> indices;
  // The null check comes first because the lines after it read through the pointer. The path is
  // compared by address, since equal copies would pass a comparison by value.
  for (const auto* e : erases) {
    ASSERT_NE(e, nullptr);
    indices.push_back(e->index);
    EXPECT_EQ(e->page, 0u);
    EXPECT_DOUBLE_EQ(e->radius, 6.0);
    EXPECT_EQ(e->path.get(), erases.front()->path.get()) << "one path for the whole batch";
  }
  // The order is compared as well as the set, so the batch must run from the highest index down.
  EXPECT_EQ(indices, (std::vector<std::uint64_t>{5, 3, 1}));
  ASSERT_NE(erases.front()->path, nullptr);
  EXPECT_EQ(*erases.front()->path, (ed::ErasePath{{0, 20}, {50, 21}, {100, 20}}));
  // Copies and clones of the edit share it as well.
  const folvex_engine::Edit copy = edit->clone();
  EXPECT_EQ(erases_of(copy).front()->path.get(), erases.front()->path.get());
  // Three erases in the edit and three in its clone make six owners. The pointers collected here
  // do not count, and a further owner left behind by erase or clone would raise the number.
  EXPECT_EQ(erases.front()->path.use_count(), 6);
}

TEST(CommentErase, TheReachIsSixPixelsAndAtLeastOnePoint) {
  ErasePage page;
  struct Case {
    float scale;  // pixels per point
    double reach;
  };
  // The reach in points is six divided by the scale, with a floor of one: 6 / 2 = 3, while 6 / 12
  // = 0.5 is raised to 1.
  for (const Case c : {Case{1, 6}, Case{2, 3}, Case{12, 1}}) {
    SCOPED_TRACE(c.scale);
    const PageCx cx = fx::context_for(page.info, 0, c.scale);
    // A dot to the right of the drawing at 150…190, exactly the reach away.
    const std::vector<PagePoint> at_reach = {{190 + c.reach, 75}};
    const auto edit = erase(cx, at_reach);
    ASSERT_TRUE(edit);
    const auto erases = erases_of(*edit);
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0]->index, 8u);
    EXPECT_DOUBLE_EQ(erases[0]->radius, c.reach);
    // At y 75 the dot is level with the drawing, which spans 60 to 90, so the distance is purely
    // horizontal and 0.01 more is enough to miss.
    const std::vector<PagePoint> beyond = {{190 + c.reach + 0.01, 75}};
    EXPECT_FALSE(erase(cx, beyond));
  }
}

TEST(CommentErase, NothingNearHiddenOrNoPathMakesNoEdit) {
  ErasePage page;
  PageCx cx = fx::context_for(page.info, 0);
  // The segment stays 20 points or more from the nearest drawing, well past the reach of 6 at this
  // scale.
  const std::vector<PagePoint> away = {{120, 80}, {130, 50}};
  EXPECT_FALSE(erase(cx, away));
  EXPECT_FALSE(erase(cx, {}));
  const std::vector<PagePoint> across = {{0, 20}, {100, 20}};
  // The path across the strip would reach three drawings, so the hidden flag alone accounts for
  // the missing edit.
  cx.hidden = true;
  EXPECT_FALSE(erase(cx, across));
}

}  // namespace
