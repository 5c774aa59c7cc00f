// The rectangles each arranging operation gives the selected widgets, and when it gives none.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "folvex/ui/prepare/arrange.h"

namespace {

namespace pr = folvex_ui::prepare;
using Box = std::array<double, 4>;
using pr::Arrange;

folvex_forms::Field arrange_field(std::string name, std::vector<Box> rects) {
  folvex_forms::Field f;
  f.name = std::move(name);
  for (const Box &r : rects) {
    folvex_forms::Widget w;
    w.page = 0;
    w.rect = r;
    f.widgets.push_back(w);
  }
  return f;
}

// The (field, widget, rectangle) of each widget the batch moves, in its order.
struct Moved {
  std::string name;
  std::size_t widget;
  Box rect;
  bool operator==(const Moved &) const = default;
};

std::vector<Moved> moves_of(const folvex_engine::Edit &edit, std::string_view label) {
  const auto *batch = std::get_if<folvex_engine::edits::Batch>(&edit.value);
  EXPECT_TRUE(batch);
  if (!batch) return {};
  EXPECT_EQ(batch->label, label);
  std::vector<Moved> out;
  for (const auto &e : batch->edits) {
    const auto *c = std::get_if<folvex_engine::edits::ChangeFieldProperties>(&e.value);
    EXPECT_TRUE(c && c->props && c->props->rect);
    if (!c || !c->props || !c->props->rect) continue;
    out.push_back({c->name, c->props->rect->first, c->props->rect->second});
  }
  return out;
}

TEST(Arrange, EachOperationPlacesTheOthersAgainstTheReference) {
  // Reference 100 wide and 20 high; "b" 30 × 14 below and to the right of it.
  const std::vector<folvex_forms::Field> fields = {
      arrange_field("ref", {{100, 500, 200, 520}}),
      arrange_field("b", {{150, 400, 180, 414}}),
  };
  struct Case {
    Arrange op;
    std::string_view label;
    Box want;
  };
  const Case cases[] = {
      {Arrange::Left, "Align fields", {100, 400, 130, 414}},
      {Arrange::Right, "Align fields", {170, 400, 200, 414}},
      {Arrange::Top, "Align fields", {150, 506, 180, 520}},
      {Arrange::Bottom, "Align fields", {150, 500, 180, 514}},
      {Arrange::CenterHorizontally, "Align fields", {135, 400, 165, 414}},
      {Arrange::CenterVertically, "Align fields", {150, 503, 180, 517}},
      // Width keeps the left edge, height the top edge.
      {Arrange::SameWidth, "Match field sizes", {150, 400, 250, 414}},
      {Arrange::SameHeight, "Match field sizes", {150, 394, 180, 414}},
      {Arrange::SameSize, "Match field sizes", {150, 394, 250, 414}},
  };
  const std::vector<pr::Target> others = {{"b", 0}};
  for (const Case &c : cases) {
    const auto edit = pr::arrange(fields, {"ref", 0}, others, c.op);
    ASSERT_TRUE(edit) << c.label << " " << static_cast<int>(c.op);
    EXPECT_EQ(moves_of(*edit, c.label), (std::vector<Moved>{{"b", 0, c.want}}))
        << static_cast<int>(c.op);
  }
}

TEST(Arrange, DistributingSpreadsAllWithEqualGapsAndTheEndsStay) {
  // Width 20 at x0 0, 200 and 50 (the reference): span 220, gap 80, so x0 0, 100, 200.
  const std::vector<folvex_forms::Field> fields = {
      arrange_field("a", {{0, 10, 20, 30}}),
      arrange_field("c", {{200, 70, 220, 90}}),
      arrange_field("ref", {{50, 150, 70, 160}}),
  };
  const std::vector<pr::Target> others = {{"a", 0}, {"c", 0}};
  const auto across = pr::arrange(fields, {"ref", 0}, others, Arrange::DistributeHorizontally);
  ASSERT_TRUE(across);
  // The first and last end where they were and drop out.
  EXPECT_EQ(moves_of(*across, "Distribute fields"),
            (std::vector<Moved>{{"ref", 0, {100, 150, 120, 160}}}));
  // Top to bottom: heights 10, 20, 20 over the span 160 − 10, gaps 50; "c" moves up to 100.
  const auto down = pr::arrange(fields, {"ref", 0}, others, Arrange::DistributeVertically);
  ASSERT_TRUE(down);
  EXPECT_EQ(moves_of(*down, "Distribute fields"),
            (std::vector<Moved>{{"c", 0, {200, 80, 220, 100}}}));
}

TEST(Arrange, EqualLeftEdgesKeepTheSelectionOrderTheReferenceLast) {
  // Four widgets, three with x0 = 0: selection order b, a, then the reference.
  const std::vector<folvex_forms::Field> fields = {
      arrange_field("a", {{0, 0, 10, 10}}),
      arrange_field("b", {{0, 20, 30, 30}}),
      arrange_field("ref", {{0, 40, 20, 50}}),
      arrange_field("d", {{200, 0, 210, 10}}),
  };
  const std::vector<pr::Target> others = {{"b", 0}, {"a", 0}, {"d", 0}};
  const auto edit = pr::arrange(fields, {"ref", 0}, others, Arrange::DistributeHorizontally);
  ASSERT_TRUE(edit);
  // Span 210, widths 70, gap 140 / 3: b stays at 0, a at 30 + gap, ref after it.
  const double gap = 140.0 / 3;
  EXPECT_EQ(moves_of(*edit, "Distribute fields"),
            (std::vector<Moved>{{"a", 0, {30 + gap, 0, 40 + gap, 10}},
                                {"ref", 0, {40 + 2 * gap, 40, 60 + 2 * gap, 50}}}));
}

TEST(Arrange, NoEditWhenNothingWouldMoveOrTheInputDoesNotAllowIt) {
  const std::vector<folvex_forms::Field> fields = {
      arrange_field("ref", {{100, 500, 200, 520}}),
      arrange_field("near", {{100.0000005, 400, 130.0000005, 414}}),
      arrange_field("two", {{10, 10, 20, 20}, {300, 10, 320, 20}}),
  };
  const std::vector<pr::Target> near = {{"near", 0}};
  // Within a millionth of a point counts as aligned.
  EXPECT_FALSE(pr::arrange(fields, {"ref", 0}, near, Arrange::Left));
  EXPECT_TRUE(pr::arrange(fields, {"ref", 0}, near, Arrange::Right));
  // The reference or every other entry gone, or a widget index past the field's widgets.
  EXPECT_FALSE(pr::arrange(fields, {"gone", 0}, near, Arrange::Right));
  EXPECT_FALSE(pr::arrange(fields, {"ref", 1}, near, Arrange::Right));
  const std::vector<pr::Target> missing = {{"gone", 0}, {"two", 2}};
  EXPECT_FALSE(pr::arrange(fields, {"ref", 0}, missing, Arrange::Right));
  // Distribute needs three widgets in all; a missing entry does not count.
  const std::vector<pr::Target> one_other = {{"two", 1}, {"gone", 0}};
  EXPECT_FALSE(pr::arrange(fields, {"ref", 0}, one_other, Arrange::DistributeHorizontally));
  // A skipped entry leaves the rest: the second widget of "two" is aligned alone.
  const std::vector<pr::Target> partly = {{"gone", 0}, {"two", 1}};
  const auto edit = pr::arrange(fields, {"ref", 0}, partly, Arrange::Left);
  ASSERT_TRUE(edit);
  EXPECT_EQ(moves_of(*edit, "Align fields"), (std::vector<Moved>{{"two", 1, {100, 10, 120, 20}}}));
}

} // namespace
