// What the comment tools make: shapes from drawings at their size limits, the new-comment edit in
// the tool's style, text box sizes, and which tool makes which comment.
#include <gtest/gtest.h>

#include "folvex/fonts/text.h"
#include "folvex/ui/comments/drawing.h"
#include "../support/comments_test_support.h"

namespace {

using namespace folvex_ui::comments;
namespace fx = folvex_ui_tests::comments_fixture;
namespace s = folvex_annot::shapes;
using folvex_annot::LineEnding;
using folvex_annot::Shape;

// Each row hands a tool and the dragged points to drawn_shape and compares the whole optional, so
// a row that wants nullopt fails as soon as a shape comes back.
TEST(CommentDrawing, ShapesAtTheirSizeLimits) {
  using T = CommentTool;
  struct Case {
    const char* name;
    T tool;
    std::vector<PagePoint> points;
    std::optional<Shape> want;
  };
  // The limit is 2 page points and counts at exactly 2: from x 10 to 11.9 nothing is made, from 10
  // to 12 a rectangle is. Width and height are tested separately, so 20 wide by 1.9 high still
  // gives nothing, while a line goes by its length. The oval dragged from (30, 40) to (10, 10)
  // must come out as {10, 10, 30, 40}, with its corners sorted; a line keeps its direction, which
  // puts the arrowhead at the release. The arrow's middle point (5, 5) is dropped, while ink keeps
  // all its points.
  const std::vector<Case> cases = {
      {"square 1.9 wide", T::Square, {{10, 10}, {11.9, 30}}, std::nullopt},
      {"square 2.0 wide", T::Square, {{10, 10}, {12, 30}}, Shape{s::Rectangle{{10, 10, 12, 30}}}},
      {"square 1.9 high", T::Square, {{10, 10}, {30, 11.9}}, std::nullopt},
      {"oval dragged up-left", T::Circle, {{30, 40}, {10, 10}}, Shape{s::Oval{{10, 10, 30, 40}}}},
      {"line 1.99 long", T::Line, {{10, 10}, {11.99, 10}}, std::nullopt},
      {"line 2.0 long", T::Line, {{10, 10}, {10, 12}},
       Shape{s::Line{{10, 10}, {10, 12}, LineEnding::None, LineEnding::None}}},
      {"arrow points at the release", T::Arrow, {{10, 10}, {5, 5}, {50, 60}},
       Shape{s::Line{{10, 10}, {50, 60}, LineEnding::None, LineEnding::OpenArrow}}},
      {"ink of one point", T::Ink, {{10, 10}}, std::nullopt},
      {"ink", T::Ink, {{10, 10}, {12, 14}, {15, 11}},
       Shape{s::Drawing{{{{10, 10}, {12, 14}, {15, 11}}}}}},
      {"polygon of two (Enter)", T::Polygon, {{10, 10}, {50, 10}}, std::nullopt},
      {"polygon", T::Polygon, {{10, 10}, {50, 10}, {30, 40}},
       Shape{s::Polygon{false, {{10, 10}, {50, 10}, {30, 40}}}}},
      {"cloud", T::Cloud, {{10, 10}, {50, 10}, {30, 40}},
       Shape{s::Polygon{true, {{10, 10}, {50, 10}, {30, 40}}}}},
      {"polyline of two (Enter)", T::PolyLine, {{10, 10}, {50, 10}},
       Shape{s::Polyline{LineEnding::None, LineEnding::None, {{10, 10}, {50, 10}}}}},
      {"polyline of one", T::PolyLine, {{10, 10}}, std::nullopt},
      {"nothing drawn", T::Square, {}, std::nullopt},
      {"not a drawing tool", T::Note, {{10, 10}, {50, 50}}, std::nullopt},
      {"the eraser draws nothing", T::Eraser, {{10, 10}, {50, 50}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison covers line endings and the cloud flag too, so a polygon returned for the
    // cloud tool would fail here.
    EXPECT_EQ(drawn_shape(c.tool, c.points), c.want);
  }
}

TEST(CommentDrawing, ANewCommentCarriesTheToolsStyleAndTheAuthor) {
  CommentPrefs prefs;
  prefs.author = "Ann Example";
  prefs.styles = default_styles();
  // This has to follow the filling of the styles, because the returned entry is written through at
  // once. Only the fill changes; the other values expected below stay those of the default square.
  prefs.entry_for(CommentTool::Square)->fill = Rgb{0.1, 0.2, 0.3};
  const Shape box{s::Rectangle{{10, 10, 50, 50}}};
  const auto edit = new_comment(3, prefs, CommentTool::Square, box, "  kept as typed ");
  const auto* add = std::get_if<folvex_engine::edits::AddComment>(&edit.value);
  // The edit is a variant, and the checks that follow read through this pointer, hence the ASSERT,
  // which ends the test on null.
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->request.page, 3u);
  EXPECT_EQ(add->request.shape, box);
  EXPECT_EQ(add->request.color, (Rgb{0.89, 0.13, 0.13}));
  EXPECT_EQ(add->request.fill, (Rgb{0.1, 0.2, 0.3}));
  EXPECT_EQ(add->request.width, 2.0);
  EXPECT_EQ(add->request.opacity, 1.0);
  // Two leading blanks and one trailing blank survive, so the contents must not be trimmed on the
  // way into the request.
  EXPECT_EQ(add->request.contents, "  kept as typed ");
  EXPECT_EQ(add->request.author, "Ann Example");
  EXPECT_EQ(edit.label(), "Add rectangle");
  // A tool without an entry draws in the fallback style.
  prefs.styles.clear();
  // The shape is still the rectangle although the tool is Ink: the style is looked up by the tool
  // and does not depend on the shape passed with it.
  const auto plain = new_comment(0, prefs, CommentTool::Ink, box, "");
  const auto& request = std::get<folvex_engine::edits::AddComment>(plain.value).request;
  EXPECT_EQ(request.color, (Rgb{1.0, 0.82, 0.0}));
  EXPECT_EQ(request.width, 1.0);
  EXPECT_FALSE(request.fill);
}

TEST(CommentDrawing, TextBoxesFitTheirTextWithinTheirWidthBounds) {
  // The point given is the top left corner of the box. Page y grows upwards, so the top is element
  // 3 and the box extends down from 500. Empty text still counts as one line: 12 * 1.2 + 6 = 20.4
  // high, at the least width of 40.
  const PageRect empty = text_box_rect({10, 500}, "", 12);
  EXPECT_DOUBLE_EQ(empty[0], 10);
  EXPECT_DOUBLE_EQ(empty[2] - empty[0], 40);
  EXPECT_DOUBLE_EQ(empty[3], 500);
  EXPECT_NEAR(empty[3] - empty[1], 20.4, 1e-9);

  // Words are added until the line measures at least 500 points, well over the 300 a box may be
  // wide, so the upper width bound has to take effect.
  std::string line;
  while (folvex_fonts::helvetica_width(line, 12) < 500) line += "Lorem ipsum ";
  const PageRect wide = text_box_rect({0, 100}, line, 12);
  EXPECT_DOUBLE_EQ(wide[2] - wide[0], 300);
  // The expected count is wrapped at 296, four less than the width of the box. Another wrap width
  // could give a different number of lines and with it another height.
  const auto lines = folvex_fonts::wrap(line, 12, 296).size();
  EXPECT_GE(lines, 2u) << "the long line wraps";
  // Each line adds 1.2 times the font size, 14.4 here, and the 6 is added once for the whole box.
  EXPECT_NEAR(wide[3] - wide[1], 12 * 1.2 * static_cast<double>(lines) + 6, 1e-9);

  // Two short lines: as wide as the wider plus padding, two lines high.
  const PageRect two = text_box_rect({0, 100}, "Short\nA longer second line", 10);
  EXPECT_NEAR(two[2] - two[0], folvex_fonts::helvetica_width("A longer second line", 10) + 8,
              1e-9);
  // The newline starts a line of its own although both texts would fit side by side: 10 * 1.2 * 2
  // + 6 = 30.
  EXPECT_NEAR(two[3] - two[1], 10 * 1.2 * 2 + 6, 1e-9);
}

TEST(CommentDrawing, WhichToolMakesAndWhichCommentsResize) {
  using T = CommentTool;
  struct Case {
    const char* subtype;
    std::optional<std::string> intent;
    // An empty value means that no comment tool makes such a comment. It says nothing about
    // resizing: a stamp has no tool and can still be resized.
    std::optional<T> tool;
    bool resizable;
  };
  // The subtype alone does not decide. FreeText gives the text box, the callout or no tool,
  // depending on its intent, and the callout intent also takes resizing away. Polygon becomes
  // Cloud through its intent in the same way.
  const std::vector<Case> cases = {
      {"Text", {}, T::Note, false},
      {"FreeText", {}, T::FreeText, true},
      {"FreeText", "FreeTextCallout", T::Callout, false},
      {"FreeText", "FreeTextTypeWriter", std::nullopt, true},
      {"Highlight", {}, T::Highlight, false},
      {"Underline", {}, T::Underline, false},
      {"StrikeOut", {}, T::StrikeOut, false},
      {"Squiggly", {}, T::Squiggly, false},
      {"Ink", {}, T::Ink, true},
      {"Line", {}, T::Line, false},
      {"Square", {}, T::Square, true},
      {"Circle", {}, T::Circle, true},
      {"Polygon", {}, T::Polygon, false},
      {"Polygon", "PolygonCloud", T::Cloud, false},
      {"PolyLine", {}, T::PolyLine, false},
      {"Caret", {}, T::Caret, false},
      {"FileAttachment", {}, T::Attach, false},
      {"Stamp", {}, std::nullopt, true},
      {"Redact", {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subtype << " " << c.intent.value_or(""));
    auto a = fx::comment(c.subtype, {0, 0, 1, 1}, 0);
    // The intent has to be set before the two calls below, since both are checked on rows that
    // differ only by it.
    a.intent = c.intent;
    EXPECT_EQ(tool_for(a), c.tool);
    EXPECT_EQ(resizable(a), c.resizable);
  }
}

// Each coordinate is limited by itself: (5, 300) in a rectangle from (10, 20) to (110, 220)
// becomes (10, 220), and a point already inside comes back unchanged.
TEST(CommentDrawing, ClampToKeepsThePointInTheRectangle) {
  const folvex_ui::canvas::Rect page{10, 20, 110, 220};
  EXPECT_EQ(clamp_to(page, {5, 300}), (folvex_ui::canvas::Vec2{10, 220}));
  EXPECT_EQ(clamp_to(page, {50, 60}), (folvex_ui::canvas::Vec2{50, 60}));
  EXPECT_EQ(clamp_to(page, {200, 0}), (folvex_ui::canvas::Vec2{110, 20}));
}

}  // namespace
