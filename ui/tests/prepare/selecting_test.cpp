// Handling selected widgets: the corner a press grabs, moved and resized rectangles, a marquee
// given up, and deleting the selected fields.
#include <gtest/gtest.h>

#include "folvex/ui/prepare/selecting.h"

namespace {

namespace pr = folvex_ui::prepare;
using folvex_ui::canvas::Rect;
using folvex_ui::canvas::Vec2;

// Corners are given as two flags, whether the left and whether the top edge moves; {false, false}
// is therefore the bottom-right corner, not a miss.
TEST(PrepareCorners, TheFirstCornerWithinSixPointsWinsInItsOrder) {
  const Rect r{100, 100, 200, 150};
  struct Case {
    Vec2 at;
    std::optional<std::pair<bool, bool>> want;  // moves_left, moves_top
  };
  // The reach includes its limit: x = 206 is 6 past the right edge and grabs, 207 is 7 past and
  // doesn't. The middle, (150, 125), is far from all four corners.
  const Case cases[] = {
      {{100, 100}, {{true, true}}},   {{206, 100}, {{false, true}}},  // 6 points: within reach
      {{95, 150}, {{true, false}}},   {{200, 150}, {{false, false}}},
      {{207, 100}, std::nullopt},     {{150, 125}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = pr::corner_at(r, c.at);
    // Ends the test on a mismatch, so that *c.want below is read only when it holds a value.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.at.x << "," << c.at.y;
    if (got) EXPECT_EQ(std::pair(got->moves_left, got->moves_top), *c.want);
  }
  // A widget smaller than the reach: the top-left corner is tested first.
  const auto tiny = pr::corner_at({0, 0, 4, 4}, {4, 4});
  // The press is exactly on the bottom-right corner, but the top-left one is 4 away on each axis,
  // within reach, and is tested earlier.
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(tiny->moves_left && tiny->moves_top);
}

TEST(PrepareCorners, MovesKeepTheSizeAndACornerPastTheOppositeOneFlips) {
  const Rect r{100, 100, 200, 150};
  using K = pr::Drag::Kind;
  // y grows downwards: -10 takes the top from 100 to 90. Both edges of each axis shift alike, so
  // the size stays 100 by 50.
  EXPECT_EQ(pr::dragged(r, {K::Move}, {40, -10}), (Rect{140, 90, 240, 140}));
  // A marquee drag selects and must leave the widgets' rectangles as they are.
  EXPECT_EQ(pr::dragged(r, {K::Marquee}, {40, -10}), r);
  // With both flags left false, the right and bottom edges follow the pointer: 200 + 10 = 210 and
  // 150 + 5 = 155.
  pr::Drag right_bottom{K::Resize};
  EXPECT_EQ(pr::dragged(r, right_bottom, {10, 5}), (Rect{100, 100, 210, 155}));
  pr::Drag top_left{K::Resize};
  // The left edge goes to 100 + 150 = 250, past the right one at 200, and the top to 100 + 80 =
  // 180, past the bottom at 150. The edges are put back in order, so the result never has a
  // negative size.
  top_left.moves_left = top_left.moves_top = true;
  // Dragged 150 right and 80 down: the old bottom-right corner is now the top-left one.
  EXPECT_EQ(pr::dragged(r, top_left, {150, 80}), (Rect{200, 150, 250, 180}));
}

TEST(PrepareDelete, OneFieldIsOneDeleteAndSeveralABatchNamedByTheirCount) {
  pr::PrepareView none;
  // With nothing selected there is no edit to make.
  EXPECT_FALSE(pr::delete_selected(none));
  // Fields are deleted by name, so two widgets of "a" make one DeleteField and no batch.
  pr::PrepareView two_widgets;
  two_widgets.select({"a", 0}, false);
  two_widgets.select({"a", 1}, true);
  const auto one = pr::delete_selected(two_widgets);
  ASSERT_TRUE(one);
  const auto* del = std::get_if<folvex_engine::edits::DeleteField>(&one->value);
  ASSERT_TRUE(del);
  EXPECT_EQ(del->name, "a");
  // The selection is cleared along with the delete, so it doesn't go on naming a field that is to
  // be removed.
  EXPECT_FALSE(two_widgets.primary);
  pr::PrepareView three;
  // The first extend finds nothing selected and makes "b" the primary; "a" and "c" become further
  // ones.
  for (const char* n : {"b", "a", "c"}) three.select({n, 0}, true);
  // A fourth target but still three names, which is why the label says 3.
  three.select({"a", 1}, true);
  const auto batch = pr::delete_selected(three);
  ASSERT_TRUE(batch);
  const auto* b = std::get_if<folvex_engine::edits::Batch>(&batch->value);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->label, "Delete 3 fields");
  std::vector<std::string> names;
  for (const auto& e : b->edits) names.push_back(std::get<folvex_engine::edits::DeleteField>(e.value).name);
  // The batch keeps the order of selection, primary first, not the alphabet's.
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(PrepareMarquee, CancellingPutsBackTheSelectionFromBeforeIt) {
  pr::PrepareView v;
  v.select({"x", 0}, false);
  // The first saved target comes back as the primary and the rest as further ones; "x", selected
  // since, is dropped.
  v.before_marquee = std::vector<pr::Target>{{"a", 0}, {"b", 2}};
  v.drag = pr::Drag{pr::Drag::Kind::Marquee};
  pr::cancel_marquee(v);
  EXPECT_FALSE(v.drag);
  EXPECT_TRUE(v.hold_until_release);
  EXPECT_EQ(v.primary, (pr::Target{"a", 0}));
  EXPECT_EQ(v.further, (std::vector<pr::Target>{{"b", 2}}));
  // An empty saved selection is restored too: it leaves nothing selected, which differs from
  // having no saved selection.
  v.before_marquee = std::vector<pr::Target>{};
  pr::cancel_marquee(v);
  EXPECT_FALSE(v.primary);
}

TEST(PrepareSelection, APrimaryChosenForADragKeepsTheOthersSelected) {
  pr::PrepareView v;
  v.select({"a", 0}, false);
  v.select({"b", 0}, true);
  // Unlike a plain select, make_primary drops nothing: "a" gives up its place and moves to the
  // further ones.
  v.make_primary({"b", 0});
  EXPECT_EQ(v.primary, (pr::Target{"b", 0}));
  EXPECT_EQ(v.further, (std::vector<pr::Target>{{"a", 0}}));
  // add never takes a target out, whereas an extending select would toggle "a" off here.
  v.add({"a", 0});  // already selected: no duplicate
  v.add({"c", 0});
  EXPECT_EQ(v.names(), (std::vector<std::string>{"b", "a", "c"}));
}

// A field with just a name and a number of default widgets, which is what these cases of
// take_new_field depend on.
folvex_forms::Field field_of(std::string name, std::size_t widgets) {
  folvex_forms::Field f;
  f.name = std::move(name);
  f.widgets.resize(widgets);
  return f;
}

TEST(PrepareNewField, TheAddedFieldOrTheJoinedGroupsLastWidgetIsSelected) {
  const std::vector<folvex_forms::Field> fields{field_of("Group1", 3), field_of("Text1", 1)};
  pr::PrepareView v;
  v.select({"Group1", 0}, false);
  v.select({"other", 0}, true);
  // awaiting_new holds the number of fields before the add. There are 2 now, more than 1, so the
  // last field is taken and the old selection replaced.
  v.awaiting_new = 1;  // one field before: the last one is new
  pr::take_new_field(v, fields);
  EXPECT_EQ(v.primary, (pr::Target{"Text1", 0}));
  EXPECT_TRUE(v.further.empty());
  EXPECT_FALSE(v.awaiting_new);
  // As many fields as before: a radio button joined the primary's group.
  v.select({"Group1", 0}, false);
  // The count is still 2, so no field was added. Group1 has 3 widgets and its newest is index 2;
  // the primary must be in the group for this to find it.
  v.awaiting_new = 2;
  pr::take_new_field(v, fields);
  EXPECT_EQ(v.primary, (pr::Target{"Group1", 2}));
  // Nothing waiting (a refused add cleared it): an edit leaves the selection alone.
  v.select({"Text1", 0}, false);
  pr::take_new_field(v, fields);
  EXPECT_EQ(v.primary, (pr::Target{"Text1", 0}));
}

TEST(PrepareSelectAll, SelectsThePagesWidgetsInFieldOrder) {
  folvex_forms::Field a, b;
  a.name = "a";
  b.name = "b";
  folvex_forms::Widget on0, on1, nowhere;
  on0.page = 0;
  on1.page = 1;
  // Targets carry the index in the field's own widget list, not a count on the page: on page 0 the
  // match in "a" is index 1. The widget without a page is passed over.
  a.widgets = {on1, on0, nowhere};
  b.widgets = {on0};
  const std::vector<folvex_forms::Field> fields{a, b};
  folvex_ui::prepare::PrepareView v;
  v.select({"x", 0}, false);
  folvex_ui::prepare::select_all(v, fields, 0);
  EXPECT_EQ(v.primary, (folvex_ui::prepare::Target{"a", 1}));
  EXPECT_EQ(v.further, (std::vector<folvex_ui::prepare::Target>{{"b", 0}}));
  // A page without widgets clears the earlier selection instead of keeping it.
  folvex_ui::prepare::select_all(v, fields, 5);  // no widget there
  EXPECT_FALSE(v.primary);
  EXPECT_TRUE(v.further.empty());
}

}  // namespace
