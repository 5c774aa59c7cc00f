// The comment layer of the page body, given gestures as the page area reports them: selecting,
// moving and resizing with the select tool, drawing with the comment tools, and their gates.
#include <gtest/gtest.h>

#include <variant>

#include "../support/comments_test_support.h"
#include "canvas/comment_stage.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
namespace cm = folvex_ui::comments;
namespace ed = folvex_engine::edits;
namespace fx = comments_fixture;
using cm::CommentTool;

// Page points compared to what screen points (floats) map to.
testing::AssertionResult near(const cm::PagePoint& a, const cm::PagePoint& b) {
  // The bound is per axis and strict; the tolerance absorbs float rounding on the way from screen
  // to page.
  if (std::abs(a[0] - b[0]) < 1e-3 && std::abs(a[1] - b[1]) < 1e-3) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ") is not (" << b[0] << ", " << b[1] << ")";
}

// One 200 × 200 page shown at one pixel per point from (0, 0), with a rectangle, a highlight
// and a locked drawing.
struct StageFixture {
  // The tests refer to these comments by their position in the list: 0 is the rectangle, 1 the
  // highlight, 2 the locked drawing. Inserting one earlier would shift the expected selections and
  // edit indices.
  fx::DocInfo info;
  cm::CommentPrefs prefs = cm::CommentPrefs::make_default();
  DocView view;
  StageFixture() {
    info.pages.push_back(fx::page_of(200, 200));
    info.annotations.push_back(fx::comment("Square", {20, 120, 60, 160}, 0));
    auto mark = fx::comment("Highlight", {100, 100, 160, 110}, 1);
    // Corner order is upper left, upper right, lower left, lower right, in page space with y
    // running up.
    mark.quads = {{100, 110, 160, 110, 100, 100, 160, 100}};
    info.annotations.push_back(mark);
    auto ink = fx::comment("Ink", {20, 20, 60, 60}, 2);
    ink.locked = true;
    info.annotations.push_back(ink);
  }
  // Builds a new context for one tool and one permission state. It holds a pointer to this
  // fixture's preferences, so it must not outlive the fixture.
  CommentStageCx cx(cm::ActiveTool tool = {}, bool editable = true) const {
    CommentStageCx c;
    c.page = fx::context_for(info, 0);
    c.page.tool = tool;
    c.page.prefs = &prefs;
    c.page.editable = editable;
    return c;
  }
  static cm::ActiveTool comment(CommentTool t) { return {cm::ActiveTool::Kind::Comment, t}; }
  // Screen points of page points (y up on a 200-point page).
  static Vec2 at(float x, float y) { return {x, 200 - y}; }

  // Runs one frame through both steps in turn, sharing one output, so the returned edit may come
  // from either. The consumed flag reports the comment step alone.
  std::optional<folvex_engine::Edit> step(const CommentStageCx& c, const PointerFrame& f,
                                          bool* consumed = nullptr) {
    CommentStageOut out;
    const bool used = comment_step(view, c, f, out);
    text_markup_step(view, c, f, out);
    if (consumed) *consumed = used;
    return std::move(out.edit);
  }
  // A drag as the page area reports it: the start frame, one frame on the way, the release.
  std::optional<folvex_engine::Edit> drag(const CommentStageCx& c, Vec2 from, Vec2 to,
                                          bool* started_consumed = nullptr) {
    // The start frame already has the pointer halfway along while the press origin stays at the
    // start. A stage that took the pointer for the place of the press would therefore hit the
    // wrong spot.
    PointerFrame f;
    f.hovered = f.any_down = f.drag_started = f.dragged = true;
    f.press_origin = from;
    f.pointer = Vec2{(from.x + to.x) / 2, (from.y + to.y) / 2};
    step(c, f, started_consumed);
    f.drag_started = false;
    f.pointer = to;
    step(c, f);
    f.dragged = f.any_down = false;
    f.drag_stopped = true;
    // The edit of the release frame is what the caller gets; anything returned by the two frames
    // before it is dropped. The pointer still rests at the end point here.
    return step(c, f);
  }
  // Clicks one after another; the edit of the last.
  std::optional<folvex_engine::Edit> clicks(const CommentStageCx& c, std::initializer_list<Vec2> ps) {
    // Edits of earlier clicks are overwritten, so a drawing that finished too soon would show up
    // as a missing edit at the end.
    std::optional<folvex_engine::Edit> last;
    for (const Vec2 p : ps) last = click(c, p);
    return last;
  }
  // A click is a single frame with no drag flags. A count of 2 stands for the second release of a
  // double click; the first one is not sent, so tests that need it must click before.
  std::optional<folvex_engine::Edit> click(const CommentStageCx& c, Vec2 p, std::uint32_t count = 1) {
    PointerFrame f;
    f.hovered = f.clicked = true;
    f.pointer = f.press_origin = p;
    f.release_count = count;
    return step(c, f);
  }
};

// The cases pin a minimum of 2 measured as a straight distance: 1.2 by 1.2 is about 1.7 long and
// stays a selection, although its sides add up to 2.4. A travel of exactly 2 already moves.
TEST(CommentStage, AMoveGivesTheOffsetOfTheDragAndAShortOneOnlySelects) {
  struct Case {
    float dx, dy;
    bool moves;
  };
  for (const Case& k : {Case{1.9f, 0, false}, Case{1.2f, 1.2f, false}, Case{2.0f, 0, true},
                        Case{30.0f, -10.0f, true}}) {
    SCOPED_TRACE(testing::Message() << k.dx << ", " << k.dy);
    StageFixture s;
    bool consumed = false;
    // This is the middle of the rectangle. Nothing is selected beforehand, so the press itself has
    // to select it.
    const Vec2 from = s.at(40, 140);
    const auto edit = s.drag(s.cx(), from, {from.x + k.dx, from.y + k.dy}, &consumed);
    EXPECT_TRUE(consumed) << "the press on a comment is the comment layer's";
    EXPECT_EQ(s.view.comments.selection, (cm::CommentRef{0, 0}));
    EXPECT_FALSE(s.view.comments.gesture);
    ASSERT_EQ(edit.has_value(), k.moves);
    if (!edit) continue;
    const auto* m = std::get_if<ed::MoveComment>(&edit->value);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, 0u);
    EXPECT_NEAR(m->dx, k.dx, 1e-4);
    EXPECT_NEAR(m->dy, -k.dy, 1e-4) << "page space runs up";
  }
}

// The corner opposite the dragged one, (20, 120), stays put. A width of 4 is still accepted and
// 3.5 is not. Dragging to (10, 110) crosses the fixed corner, and the result is normalised to
// 10..20 by 110..120 instead of having negative sides.
TEST(CommentStage, ACornerHandleResizesAndTooSmallAResultDoesNothing) {
  struct Case {
    const char* name;
    Vec2 to;  // where the top-right handle (60, 160) is dragged
    std::optional<folvex_engine::Rect> rect;
  };
  const Case cases[] = {
      {"grown", StageFixture::at(80, 180), folvex_engine::Rect{20, 120, 80, 180}},
      {"exactly 4 wide", StageFixture::at(24, 140), folvex_engine::Rect{20, 120, 24, 140}},
      {"3.5 wide", StageFixture::at(23.5f, 140), std::nullopt},
      {"past the opposite corner", StageFixture::at(10, 110), folvex_engine::Rect{10, 110, 20, 120}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    StageFixture s;
    // Selected before the press, unlike in the move test, where the press does the selecting.
    s.view.comments.selection = cm::CommentRef{0, 0};
    // The handle lies 2 outside the comment on the outline; 7 reach the handle's own point.
    const auto edit = s.drag(s.cx(), s.at(60, 160), k.to);
    if (!k.rect) {
      EXPECT_FALSE(edit);
      continue;
    }
    ASSERT_TRUE(edit);
    const auto* r = std::get_if<ed::ResizeComment>(&edit->value);
    // A move by the same drag would also yield an edit, so the kind is checked before the numbers;
    // the label tells which edit came instead.
    ASSERT_TRUE(r) << edit->label();
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r->rect[i], (*k.rect)[i], 1e-4) << i;
  }
}

TEST(CommentStage, TextMarkupHasNoHandlesAndADragOnItIsLeftToTextSelection) {
  StageFixture s;
  s.view.comments.selection = cm::CommentRef{0, 1};
  // Starts as the opposite of the expected value, so that a step that never reports cannot pass.
  bool consumed = true;
  // The press is on the highlight's upper right corner, where the rectangle of the resize test
  // would have been resized.
  EXPECT_FALSE(s.drag(s.cx(), s.at(160, 110), s.at(180, 130), &consumed));
  EXPECT_FALSE(consumed);
  EXPECT_FALSE(s.view.comments.gesture);
  // A click still selects it.
  s.view.comments.selection.reset();
  s.click(s.cx(), s.at(130, 105));
  EXPECT_EQ(s.view.comments.selection, (cm::CommentRef{0, 1}));
}

TEST(CommentStage, ALockedCommentIsStillDraggedTheRefusalComesWhenApplied) {
  StageFixture s;
  // The press is inside the locked drawing. The stage builds the move without regard to the lock,
  // so code that applies edits cannot take the stage's output as permission.
  const auto edit = s.drag(s.cx(), s.at(40, 40), s.at(70, 70));
  ASSERT_TRUE(edit);
  EXPECT_TRUE(std::holds_alternative<ed::MoveComment>(edit->value));
}

TEST(CommentStage, HiddenCommentsAreNeverHit) {
  StageFixture s;
  auto c = s.cx();
  // The flag is set on this local context, which both the drag and the click below use; the
  // comment under the pointer is the one the move test hits.
  c.page.hidden = true;
  bool consumed = true;
  EXPECT_FALSE(s.drag(c, s.at(40, 140), s.at(80, 100), &consumed));
  EXPECT_FALSE(consumed);
  s.click(c, s.at(40, 140));
  EXPECT_FALSE(s.view.comments.selection);
}

TEST(CommentStage, WithoutTheRightToChangeCommentsTheToolsDoNothingButSelectionWorks) {
  StageFixture s;
  // The fixture is shared by the three tools, so a gesture left behind by one would also disturb
  // the next. The drag crosses empty page, away from the comments.
  for (const CommentTool t : {CommentTool::Ink, CommentTool::Square, CommentTool::Eraser}) {
    bool consumed = true;
    EXPECT_FALSE(s.drag(s.cx(StageFixture::comment(t), false), s.at(100, 50), s.at(150, 80), &consumed));
    EXPECT_FALSE(consumed) << "the page keeps its text selection";
    EXPECT_FALSE(s.view.comments.gesture) << "no preview";
  }
  s.click(s.cx(StageFixture::comment(CommentTool::Note), false), s.at(150, 50));
  EXPECT_FALSE(s.view.comments.composer);
  // Selecting works; moving does not start.
  EXPECT_FALSE(s.drag(s.cx({}, false), s.at(40, 140), s.at(80, 100)));
  // The press still selects even though the drag that follows yields no edit; permission gates the
  // change, not the hit.
  EXPECT_EQ(s.view.comments.selection, (cm::CommentRef{0, 0}));
  // No handles are hit either: the press on the corner starts no resize.
  EXPECT_FALSE(s.drag(s.cx({}, false), s.at(60, 160), s.at(90, 190)));
}

// The line is dropped at a length of 1.99 and made at 2.5. For the square one thin side is enough
// to drop it: it is 50 wide but just 1 high.
TEST(CommentStage, DragToolsDrawFromThePressToTheRelease) {
  struct Case {
    CommentTool tool;
    Vec2 from, to;
    bool makes;
  };
  const Case cases[] = {
      {CommentTool::Ink, StageFixture::at(100, 30), StageFixture::at(150, 80), true},
      {CommentTool::Line, StageFixture::at(100, 30), StageFixture::at(101.99f, 30), false},
      {CommentTool::Line, StageFixture::at(100, 30), StageFixture::at(102.5f, 30), true},
      {CommentTool::Square, StageFixture::at(100, 30), StageFixture::at(150, 31), false},
      {CommentTool::Circle, StageFixture::at(100, 30), StageFixture::at(150, 80), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(cm::tool_id(k.tool));
    StageFixture s;
    // Selected first so that the clearing can be seen. It is expected for the dropped drawings
    // too, since it does not wait for an edit.
    s.view.comments.selection = cm::CommentRef{0, 0};
    const auto edit = s.drag(s.cx(StageFixture::comment(k.tool)), k.from, k.to);
    EXPECT_FALSE(s.view.comments.selection) << "a new drawing clears the selection";
    EXPECT_EQ(edit.has_value(), k.makes);
    if (edit) EXPECT_TRUE(std::holds_alternative<ed::AddComment>(edit->value));
  }
}

TEST(CommentStage, TheArrowPointsAtTheReleaseAndTheDrawingStaysOnThePage) {
  StageFixture s;
  // The release at screen (250, 300) is beyond the right and bottom edges. It is held to (200,
  // 200) on the screen, which is (200, 0) on the page because y turns over.
  const auto edit = s.drag(s.cx(StageFixture::comment(CommentTool::Arrow)), s.at(100, 30),
                           {250, 300});  // released outside the page
  ASSERT_TRUE(edit);
  const auto& shape = std::get<ed::AddComment>(edit->value).request.shape;
  const auto& line = std::get<folvex_annot::shapes::Line>(shape.value);
  EXPECT_EQ(line.start, folvex_annot::LineEnding::None);
  EXPECT_EQ(line.end, folvex_annot::LineEnding::OpenArrow);
  EXPECT_EQ(line.to, (folvex_annot::shapes::Xy{200, 0})) << "clamped to the page's corner";
}

TEST(CommentStage, VertexToolsCloseOnTheFirstVertexOrFinishWithEnter) {
  // Counts the vertices of either shape; a request of another kind makes the last get throw, which
  // fails the test.
  const auto vertices = [](const folvex_engine::Edit& e) -> std::size_t {
    const auto& shape = std::get<ed::AddComment>(e.value).request.shape;
    if (const auto* p = std::get_if<folvex_annot::shapes::Polygon>(&shape.value)) return p->vertices.size();
    return std::get<folvex_annot::shapes::Polyline>(shape.value).vertices.size();
  };
  const Vec2 a = StageFixture::at(100, 50), b = StageFixture::at(150, 50), c = StageFixture::at(150, 100);
  {
    SCOPED_TRACE("a two-vertex polygon is not closed on its first vertex");
    StageFixture s;
    const auto t = s.cx(StageFixture::comment(CommentTool::Polygon));
    // With two vertices the click near the first cannot close the shape and becomes a third
    // vertex. It is not taken for a repeat either, as the vertex placed just before it is b, not
    // a.
    EXPECT_FALSE(s.clicks(t, {a, b, {a.x + 1, a.y}}));
    ASSERT_TRUE(s.view.comments.gesture);
    EXPECT_EQ(std::get<cm::Gesture::Draw>(s.view.comments.gesture->value).points.size(), 3u);
  }
  {
    SCOPED_TRACE("three vertices close 6 pixels from the first");
    StageFixture s;
    const auto t = s.cx(StageFixture::comment(CommentTool::Cloud));
    // The fourth click closes the shape and is not stored itself, which is why three vertices
    // remain.
    const auto edit = s.clicks(t, {a, b, c, {a.x + 6, a.y}});
    ASSERT_TRUE(edit);
    EXPECT_EQ(vertices(*edit), 3u);
    EXPECT_FALSE(s.view.comments.gesture);
  }
  for (const CommentTool tool : {CommentTool::PolyLine, CommentTool::Polygon}) {
    SCOPED_TRACE(std::string("Enter after two vertices: ") + std::string(cm::tool_id(tool)));
    StageFixture s;
    auto t = s.cx(StageFixture::comment(tool));
    s.clicks(t, {a, b, {b.x + 1, b.y}});  // the same spot again adds nothing
    t.enter = true;
    // A frame without any pointer activity, so Enter alone has to finish the drawing. Two vertices
    // suffice for an open line; a polygon with two is thrown away, leaving neither an edit nor a
    // gesture.
    const auto edit = s.step(t, PointerFrame{});
    EXPECT_FALSE(s.view.comments.gesture) << "Enter ends the drawing either way";
    ASSERT_EQ(edit.has_value(), tool == CommentTool::PolyLine);
    if (edit) EXPECT_EQ(vertices(*edit), 2u);
  }
  {
    SCOPED_TRACE("a double click adds its point and finishes");
    StageFixture s;
    const auto t = s.cx(StageFixture::comment(CommentTool::PolyLine));
    s.clicks(t, {a, b, c});
    // The double click falls on c, which is already the last vertex, so the count stays at three.
    // In a real double click the first click places the point and the second finishes.
    const auto edit = s.click(t, c, 2);
    ASSERT_TRUE(edit);
    EXPECT_EQ(vertices(*edit), 3u);
  }
}

// These tools produce a composer instead of an edit, so the returned edits are ignored. For a
// callout the press becomes the tip and the release the text's position; the accepted drag of 40
// by 30 is 50 units long.
TEST(CommentStage, ClickToolsOpenTheComposerAndACalloutNeedsEightUnits) {
  StageFixture s;
  s.click(s.cx(StageFixture::comment(CommentTool::Caret)), s.at(120, 60));
  ASSERT_TRUE(s.view.comments.composer);
  EXPECT_EQ(s.view.comments.composer->kind, cm::ComposerKind::Insert);
  EXPECT_TRUE(near(s.view.comments.composer->position, {120, 60}));
  // Cleared so that the check after the short drag cannot see the caret's composer.
  s.view.comments.composer.reset();
  const auto callout = s.cx(StageFixture::comment(CommentTool::Callout));
  s.drag(callout, s.at(100, 50), s.at(107.9f, 50));
  EXPECT_FALSE(s.view.comments.composer) << "7.9 units is too short";
  s.drag(callout, s.at(100, 50), s.at(140, 80));
  ASSERT_TRUE(s.view.comments.composer);
  EXPECT_EQ(s.view.comments.composer->kind, cm::ComposerKind::Callout);
  EXPECT_TRUE(near(s.view.comments.composer->tip, {100, 50}));
  EXPECT_TRUE(near(s.view.comments.composer->position, {140, 80}));
}

TEST(CommentStage, ADoubleClickOpensTheCommentsTextForEditing) {
  StageFixture s;
  // Set before the context is built from the document info.
  s.info.annotations[0].contents = "Square one";
  s.click(s.cx(), s.at(40, 140), 2);
  ASSERT_TRUE(s.view.comments.composer);
  EXPECT_EQ(s.view.comments.composer->kind, cm::ComposerKind::EditText);
  EXPECT_EQ(s.view.comments.composer->text, "Square one");
  // The editor is placed at the comment's upper right corner, not at the click at (40, 140).
  EXPECT_EQ(s.view.comments.composer->position, (cm::PagePoint{60, 160}));
  // Not where comments may not change.
  s.view.comments.composer.reset();
  s.click(s.cx({}, false), s.at(40, 140), 2);
  EXPECT_FALSE(s.view.comments.composer);
}

TEST(CommentStage, AfterEscapeTheStepTakesThePointerAndDoesNothing) {
  StageFixture s;
  // With the flag set, a press that would otherwise select and move the rectangle is reported as
  // consumed, yet leaves no selection and no edit.
  s.view.comments.suppress_pointer = true;
  bool consumed = false;
  EXPECT_FALSE(s.drag(s.cx(), s.at(40, 140), s.at(80, 100), &consumed));
  EXPECT_TRUE(consumed);
  EXPECT_FALSE(s.view.comments.selection);
}

// Selection by the secondary button works with a drawing tool active as well. The recorded spot is
// in page points, so screen y 60 comes back as 140.
TEST(CommentStage, ASecondaryClickRecordsTheSpotAndSelectsWhatIsUnderIt) {
  StageFixture s;
  PointerFrame f;
  f.hovered = f.secondary_clicked = true;
  f.pointer = s.at(40, 140);
  s.step(s.cx(StageFixture::comment(CommentTool::Ink)), f);
  EXPECT_EQ(s.view.comments.selection, (cm::CommentRef{0, 0}));
  ASSERT_TRUE(s.view.comments.context_point);
  EXPECT_TRUE(near(s.view.comments.context_point->second, {40, 140}));
  // This point lies outside all three comments, so the selection made above must go.
  f.pointer = s.at(190, 10);
  s.step(s.cx(), f);
  EXPECT_FALSE(s.view.comments.selection) << "empty space clears the selection";
}

}  // namespace
}  // namespace folvex_ui_tests
