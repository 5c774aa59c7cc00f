// Moving added items by their placement and stored rectangle, and whole groups as one edit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "objects_fixture.h"

namespace {

namespace ob = folvex_edit::objects;
using objects_fixture::objects_page;
using objects_fixture::outcome;
using objects_fixture::StreamSpec;

// Whole numbers print without a decimal part, so 10.0 becomes "10" and the expected values can be
// written the way a PDF would show them. The comparison is therefore exact, with no tolerance.
std::string joined_numbers(const std::vector<double>& values) {
  std::string out;
  for (const double v : values) out += (out.empty() ? "" : " ") + fmt::format("{}", v);
  return out;
}

// The item's stored "MoveOrigin" and "Rect" and the operands of its placement cm.
struct StoredMove {
  // Empty when the item stores no "MoveOrigin".
  std::string origin;
  std::string rect;
  std::string placement;
  bool operator==(const StoredMove&) const = default;
};
std::ostream& operator<<(std::ostream& os, const StoredMove& m) {
  return os << "origin [" << m.origin << "] rect [" << m.rect << "] placement [" << m.placement
            << "]";
}

// Reads the item back from the document, so it shows what the edit really wrote. If the geometry
// can't be read or the index is past the list, the result is three empty strings, which match none
// of the expected moves, and no item is indexed.
StoredMove stored_move(const folvex_cos::document::Document& doc, std::size_t item) {
  const auto placed = ob::added_geometry(doc, 0);
  EXPECT_TRUE(placed) << placed.error().message();
  if (!placed || item >= placed->items.size()) return {};
  const auto& g = placed->items[item];
  StoredMove out;
  if (g.params.get("MoveOrigin") != nullptr)
    out.origin = joined_numbers(folvex_edit::added::nums(doc, g.params.get("MoveOrigin")));
  out.rect = joined_numbers(folvex_edit::added::nums(doc, g.params.get("Rect")));
  const auto& p = g.placement;
  out.placement = joined_numbers({p.a, p.b, p.c, p.d, p.e, p.f});
  return out;
}

TEST(TranslateAdded, WritesTheMoveOriginOnceAndShiftsRectAndPlacement) {
  struct Step {
    double dx;
    double dy;
    StoredMove want;
  };
  struct Case {
    const char* what;
    std::vector<StreamSpec> streams;
    std::vector<Step> steps;
  };
  using objects_fixture::text_box;
  // The offset is given in page units. The placement takes it mapped back through the matrix in
  // force before the item, so under a scale of 2 a move of 10 adds 5 to 72 and gives 77. The
  // rectangle takes it mapped back through the item's own matrix too: with 0 1 -1 0 a move to the
  // right is a move down in the item's space, so its y values drop by 10. The second of two moves
  // adds to both, 72 + 10 + 5 = 87, while the origin keeps the placement from before the first.
  const std::vector<Case> cases = {
      {"two moves in a row",
       {text_box("1 0 0 1 72 700", "0 0 100 20", "Hi")},
       {{10, -10, {"1 0 0 1 72 700", "10 -10 110 10", "1 0 0 1 82 690"}},
        {5, 5, {"1 0 0 1 72 700", "15 -5 115 15", "1 0 0 1 87 695"}}}},
      {"a quarter turn",
       {text_box("0 1 -1 0 300 400", "0 0 100 20", "Hi")},
       {{10, 0, {"0 1 -1 0 300 400", "0 -10 100 10", "0 1 -1 0 310 400"}}}},
      {"under a page scaled by 2",
       {{"2 0 0 2 0 0 cm", ""}, text_box("1 0 0 1 72 700", "0 0 100 20", "Hi")},
       {{10, 0, {"1 0 0 1 72 700", "5 0 105 20", "1 0 0 1 77 700"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = objects_page(c.streams);
    const auto before = ob::added_geometry(doc, 0);
    ASSERT_TRUE(before);
    // Copied before the first step and replaced after each one, so every step is measured against
    // the state the previous step left.
    auto bounds = before->items[0].bounds;
    for (const Step& step : c.steps) {
      ASSERT_EQ(outcome(ob::translate_added(doc, 0, {0}, step.dx, step.dy)), "success");
      EXPECT_EQ(stored_move(doc, 0), step.want);
      // The bounds read back are the old ones moved by the offset.
      const auto after = ob::added_geometry(doc, 0);
      ASSERT_TRUE(after);
      const std::array<double, 4> moved{bounds[0] + step.dx, bounds[1] + step.dy,
                                        bounds[2] + step.dx, bounds[3] + step.dy};
      // Bounds are in page units, so they shift by the plain offset even where the item is turned
      // or scaled and its stored numbers change differently.
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(after->items[0].bounds[i], moved[i], 1e-9);
      bounds = after->items[0].bounds;
    }
  }
}

TEST(TranslateAdded, ChangesOnlyThePlacementOperator) {
  const std::string ordinary = "BT /F1 12 Tf 72 600 Td (Stays) Tj ET";
  auto doc = objects_page({{ordinary, ""},
                           objects_fixture::text_box("1 0 0 1 72 700", "0 0 100 20", "Hi")});
  ASSERT_EQ(outcome(ob::translate_added(doc, 0, {0}, 10, -10)), "success");
  // One entry for each stream of the page in content order: the ordinary stream first, then the
  // text box.
  const auto elements = ob::checked_streams(doc, 0);
  ASSERT_TRUE(elements);
  ASSERT_EQ(elements->size(), 2u);
  // The ordinary stream must still be object 20 with the same bytes, so the move may not rewrite
  // or merge it.
  EXPECT_EQ((*elements)[0].element.as_ref(), (folvex_cos::object::ObjRef{20, 0}));
  EXPECT_EQ(std::string((*elements)[0].bytes.begin(), (*elements)[0].bytes.end()), ordinary);
  const std::string item((*elements)[1].bytes.begin(), (*elements)[1].bytes.end());
  // Everything after the placement operator, which has to survive byte for byte, spacing included.
  const std::string tail = " BT /F1 12 Tf 2 5 Td (Hi) Tj ET Q";
  // The sizes are unsigned, so a shorter item would make the subtraction below wrap round to a
  // huge offset.
  ASSERT_GT(item.size(), tail.size());
  EXPECT_EQ(item.substr(item.size() - tail.size()), tail);
  EXPECT_EQ(item.substr(0, 2), "q ");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(item.data());
  // The new operands may be formatted in more than one way, so the start of the stream is checked
  // by its operators and not by its bytes: q first, then cm.
  const auto ops = folvex_content::parse(std::span(bytes, item.size())).ops;
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[1].operator_, "cm");
  // The moved stream keeps its tag, so it is still an added item of the page.
  EXPECT_EQ(folvex_edit::added::list_added(doc).size(), 1u);
}

TEST(TranslateAdded, RefusesWithTheUsersMessage) {
  struct Case {
    const char* what;
    std::vector<StreamSpec> streams;
    std::vector<std::uint64_t> items;
    double dx;
    std::string want;
  };
  using objects_fixture::text_box;
  const auto item = text_box("1 0 0 1 72 700", "0 0 100 20", "Hi");
  // An empty selection succeeds even on a page with unbalanced q operators, which shows that the
  // contents are not looked at. The two cases without area have a matrix that cannot be inverted:
  // one in the page before the item, the other in the stored "MoveOrigin", where 0 * 0 - 0 * 0 =
  // 0. An offset could then not be mapped back into the item's space.
  const std::vector<Case> cases = {
      {"nothing to move reads nothing", {{"q q", ""}}, {}, 10, "success"},
      {"an item past the list", {item}, {1}, 10, "a selected added item no longer exists"},
      {"a CTM of zero scale", {{"0 0 0 0 0 0 cm", ""}, item}, {0}, 10,
       "an added item has no area"},
      {"a flat MoveOrigin",
       {text_box("1 0 0 1 72 700", "0 0 100 20", "Hi", "/MoveOrigin [0 0 0 0 72 700]")},
       {0},
       10,
       "an added item has no area"},
      {"a rectangle pushed out of range", {item}, {0}, 2e9, "the added item move is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = objects_page(c.streams);
    EXPECT_EQ(outcome(ob::translate_added(doc, 0, c.items, c.dx, 0)), c.want);
  }
}

// A page with two paragraphs, an image, a clipped image and an added text box, apart.
folvex_cos::document::Document group_page() {
  // The indices in the tests below follow from this layout. Paragraphs 0 and 1 and images 0 and 1
  // are in the first stream, image 1 being the clipped one, and the text box is added item 0.
  return objects_page({
      {"BT /F1 12 Tf 72 600 Td (First paragraph) Tj ET BT /F1 12 Tf 72 400 Td (Second) Tj ET "
       "q 40 0 0 40 300 600 cm /Im1 Do Q "
       "q 300 400 40 40 re W n 60 0 0 60 290 390 cm /Im1 Do Q",
       ""},
      objects_fixture::text_box("1 0 0 1 72 700", "0 0 100 20", "Boxed"),
  });
}

// The separator after each stream makes the result depend on where one stream ends and the next
// begins, so bytes that shift from one stream to another count as a change. The result is empty if
// the streams can't be read.
std::string page_bytes(const folvex_cos::document::Document& doc) {
  const auto elements = ob::checked_streams(doc, 0);
  std::string out;
  if (elements)
    for (const auto& e : *elements) out.append(e.bytes.begin(), e.bytes.end()) += '\x1e';
  return out;
}

TEST(MoveObjects, RefusesBadSelectionsAndLeavesTheDocumentAsItWas) {
  using T = ob::ObjectTarget;
  using K = ob::TargetKind;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<T> targets;
    std::array<double, 2> offset;
    std::string want;
  };
  // Some cases also fix the order of the checks. The 1,001 targets are all the same image, yet the
  // count is reported and not the repetition. An offset of 1e9 is itself accepted, but it would
  // carry image 1, which starts near 300, past the range, so the move is refused with a different
  // message than 2e9. The repeated image has another target between its two uses, so comparing
  // neighbours would not find it.
  const std::vector<Case> cases = {
      {"no target", {}, {10, 0}, "select between 1 and 1000 objects to move"},
      {"1,001 targets", std::vector<T>(1001, T{K::Image, 0}), {10, 0},
       "select between 1 and 1000 objects to move"},
      {"no offset", {{K::Image, 0}}, {0, 0}, "the move must be finite and non-zero"},
      {"a NaN offset", {{K::Image, 0}}, {nan, 1}, "the move must be finite and non-zero"},
      {"an offset past 1e9", {{K::Image, 0}}, {2e9, 0}, "the move must be finite and non-zero"},
      {"the same image twice", {{K::Image, 0}, {K::Paragraph, 0}, {K::Image, 0}}, {10, 0},
       "an object was selected more than once"},
      {"a stale paragraph", {{K::Paragraph, 9}}, {10, 0},
       "a selected object no longer exists; select the objects again"},
      {"the text box's own paragraph", {{K::Paragraph, 2}}, {10, 0},
       "a selected object no longer exists; select the objects again"},
      {"a move off the coordinate range", {{K::Image, 1}}, {1e9, 0},
       "the object move is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = group_page();
    const auto before = page_bytes(doc);
    EXPECT_EQ(outcome(ob::move_objects(doc, 0, c.targets, c.offset)), c.want);
    // Checked after each refusal, since an error that comes once some targets are already
    // rewritten would leave half a move behind.
    EXPECT_EQ(page_bytes(doc), before);
  }
}

TEST(MoveObjects, RefusesAnImageInsideATextObjectAndChangesNothing) {
  // /Im3 is drawn between BT and ET, which makes it image 1 and the one target that can't be
  // moved.
  auto doc = objects_page({{"BT /F1 12 Tf 72 600 Td (Words) Tj ET q 40 0 0 40 300 600 cm "
                            "/Im1 Do Q BT q 20 0 0 20 100 100 cm /Im3 Do Q ET",
                            ""},
                           objects_fixture::text_box("1 0 0 1 72 700", "0 0 100 20", "Boxed")});
  const auto before = page_bytes(doc);
  // The target that is refused comes last, after one movable object of each kind. The unchanged
  // bytes then show that nothing is written before the whole group is accepted.
  const std::vector<ob::ObjectTarget> targets = {{ob::TargetKind::AddedItem, 0},
                                                 {ob::TargetKind::Paragraph, 0},
                                                 {ob::TargetKind::Image, 0},
                                                 {ob::TargetKind::Image, 1}};
  EXPECT_EQ(outcome(ob::move_objects(doc, 0, targets, {10, -10})),
            "an image inside a text object cannot be moved in a group");
  EXPECT_EQ(page_bytes(doc), before);
}

TEST(MoveObjects, MovesEveryKindAndTheObjectsReadBackMoved) {
  struct Case {
    const char* what;
    std::array<double, 2> offset;
  };
  for (const Case& c : std::vector<Case>{{"both ways", {10, -10}}, {"half a point up", {0, 0.5}}}) {
    SCOPED_TRACE(c.what);
    auto doc = group_page();
    const auto before = ob::editable_objects(doc, 0);
    ASSERT_TRUE(before) << before.error().message();
    std::vector<ob::ObjectTarget> targets;
    // Images have no text, and an empty optional differs from any string, so this picks them too.
    // The four targets are the text box, the first paragraph and both images.
    for (const auto& object : *before)
      if (object.text != "Second") targets.push_back(object.target);
    ASSERT_EQ(targets.size(), 4u);
    ASSERT_EQ(outcome(ob::move_objects(doc, 0, targets, c.offset)), "success");
    const auto after = ob::editable_objects(doc, 0);
    ASSERT_TRUE(after) << after.error().message();
    ASSERT_EQ(after->size(), before->size());
    // Objects are paired by index, so the move must keep their order as well as their number.
    for (std::size_t i = 0; i < before->size(); ++i) {
      SCOPED_TRACE(i);
      const auto& was = (*before)[i];
      const auto& now = (*after)[i];
      // A target still names the same object after the move, so a selection can be used again
      // without listing the objects anew.
      EXPECT_EQ(now.target, was.target);
      EXPECT_EQ(now.text, was.text);
      // "Second" was not selected and must stay exactly where it was, although it shares a stream
      // with objects that moved.
      const bool moved = was.text != "Second";
      const double dx = moved ? c.offset[0] : 0;
      const double dy = moved ? c.offset[1] : 0;
      EXPECT_NEAR(now.rect[0], was.rect[0] + dx, 1e-6);
      EXPECT_NEAR(now.rect[1], was.rect[1] + dy, 1e-6);
      EXPECT_NEAR(now.rect[2], was.rect[2] + dx, 1e-6);
      EXPECT_NEAR(now.rect[3], was.rect[3] + dy, 1e-6);
    }
  }
}

// One thousand is the largest group allowed; the refusal test covers one more.
TEST(MoveObjects, AcceptsAThousandTargets) {
  std::string content;
  // Two rows of 500 images. The division comes first and drops the remainder, so i / 500 * 2 is 0
  // for the first 500 and 2 for the rest.
  for (int i = 0; i < 1000; ++i) content += fmt::format("q 1 0 0 1 {} {} cm /Im2 Do Q ", i % 500, i / 500 * 2);
  auto doc = objects_page({{content, ""}});
  std::vector<ob::ObjectTarget> targets;
  for (std::size_t i = 0; i < 1000; ++i) targets.push_back({ob::TargetKind::Image, i});
  ASSERT_EQ(outcome(ob::move_objects(doc, 0, targets, {3, 4})), "success");
  const auto after = ob::editable_objects(doc, 0);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 1000u);
  // The last image has i = 999 and starts at x = 999 % 500 = 499 and y = 2, so the move by 3, 4
  // takes it to 502, 6.
  EXPECT_NEAR(after->back().rect[0], 499 + 3, 1e-9);
  EXPECT_NEAR(after->back().rect[1], 2 + 4, 1e-9);
}

}  // namespace
