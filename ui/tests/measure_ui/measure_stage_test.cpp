// The measure tool's rules on a real opened page, one call per frame: clicks placing vertices,
// the finishing keys and clicks, the limits, calibration, snapping to a drawn line and what the
// frame draws, and the view's defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"
#include "folvex/ui/measure_ui/app/measure_app.h"
#include "folvex/ui/measure_ui/stage.h"

namespace folvex_ui_tests {
namespace {

using folvex_measure::Point;
using folvex_ui::canvas::Vec2;
using folvex_ui::measure_ui::MeasureView;
using folvex_ui::measure_ui::StageIn;
using folvex_ui::measure_ui::StageOut;
using folvex_ui::measure_ui::Tool;

// One letter page drawing the diagonal from (100, 100) to (300, 300).
std::filesystem::path drawing_file(const folvex_testing::TempDir &dir) {
  // The diagonal gives the snapping test its targets: the ends (100, 100) and (300, 300), the
  // middle (200, 200) and the path itself. /Length below is taken from this string, so the drawing
  // can change without breaking the stream.
  const std::string content = "100 100 m 300 300 l S";
  const auto path = dir / "drawing.pdf";
  folvex_testing::write_file(
      path, folvex_testing::pdf_with_objects(
                {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                 {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                 {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
                 {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                         "\nendstream"}}));
  return path;
}

// What one frame gives the stage besides the pointer.
struct Keys {
  // Tests name just the flags they set, so {.enter = true} is a frame with nothing else pressed.
  // Designators have to follow this declaration order.
  bool click = false, double_click = false, shift = false;
  bool escape = false, enter = false, backspace = false, typing = false;
};

// The page drawn at one screen point per page point from (100, 50).
struct Stage {
  // The order of these members matters: the directory must exist before the app opens the file
  // written into it, and it is destroyed after the app.
  folvex_testing::TempDir dir;
  folvex_ui::FolvexApp app;
  // Passed to the stage by reference in each frame and kept between frames, so an edit queued by
  // one frame is still there for the test to examine. The fixture does not apply it.
  std::optional<folvex_engine::Edit> queued;
  // Snapping is off unless a test asks for it. A new view starts with it on, and a click near the
  // diagonal would then land on the line instead of where the test put it.
  explicit Stage(bool snapping = false) : app(opened_app(drawing_file(dir))) {
    view().measure.snap = snapping;
  }
  folvex_ui::canvas::DocView &view() { return app.views.at(0); }
  MeasureView &m() { return view().measure; }
  // Page y grows upwards and screen y downwards, hence 792 - y. Page point (100, 100) becomes
  // screen point (200, 742).
  static Vec2 at(double x, double y) {
    return {static_cast<float>(100 + x), static_cast<float>(50 + 792 - y)};
  }
  // Builds a fresh input for one frame. What lasts from one frame to the next is held in the
  // view's MeasureView and in `queued`.
  StageOut frame(Tool tool, std::optional<Vec2> pointer, Keys k = {}, bool permitted = true) {
    StageIn in;
    in.page = 0;
    // 712 - 100 = 612 and 842 - 50 = 792, the page's own size, so distances such as the 6 points
    // that close an area are the same on the screen and on the page.
    in.xform.rect = {100, 50, 712, 842};
    in.xform.size = {612, 792};
    in.document = app.session.find(view().doc);
    in.permitted = permitted;
    in.author = "Ada";
    in.pointer = pointer;
    // A double click is reported as a click too, so the stage sees both flags in one frame and has
    // to finish without placing an extra vertex.
    in.clicked = k.click || k.double_click;
    in.double_clicked = k.double_click;
    in.shift = k.shift;
    in.escape = k.escape;
    in.enter = k.enter;
    in.backspace = k.backspace;
    in.text_focus = k.typing;
    StageOut out;
    folvex_ui::measure_ui::measure_stage(m(), tool, in, queued, out);
    return out;
  }
  StageOut click(Tool tool, double x, double y) { return frame(tool, at(x, y), {.click = true}); }
  // The measurement the queued edit carries, or none.
  const folvex_measure::NewMeasurement *measured() const {
    // The result points into `queued` and holds until that edit is replaced or moved away. An edit
    // of another kind also gives null, so asserting on the result checks the kind of edit as well.
    if (!queued)
      return nullptr;
    const auto *e = std::get_if<folvex_engine::edits::AddMeasurement>(&queued->value);
    return e ? &e->measurement : nullptr;
  }
};

TEST(MeasureStage, DistanceIgnoresARepeatedSpotAndFinishesAtTheSecondDistinctPoint) {
  Stage s;
  s.click(Tool::Distance, 100, 100);
  s.click(Tool::Distance, 100, 100);
  EXPECT_EQ(s.m().vertices.size(), 1u);
  EXPECT_FALSE(s.queued);
  // 244 - 100 = 144 points, which the default scale of 72 points to 1 in reads as 2.00 in. This
  // second distinct point finishes the measurement without any key.
  s.click(Tool::Distance, 244, 100);
  const auto *made = s.measured();
  ASSERT_TRUE(made);
  EXPECT_EQ(s.queued->label(), "Measure distance");
  EXPECT_EQ(made->kind, folvex_measure::MeasureKind::Distance);
  ASSERT_EQ(made->points.size(), 2u);
  // Points pass through float screen coordinates on their way back to the page, so they are
  // compared with a tolerance.
  EXPECT_NEAR(made->points[1].x - made->points[0].x, 144, 1e-3);
  EXPECT_EQ(made->author, "Ada");
  EXPECT_EQ(made->color, (std::array<double, 3>{0, 0.47, 0.84}));
  // Worked out again from the edit's own kind, points and scale, which shows that the edit carries
  // all the reading needs without the view.
  const auto reading = folvex_measure::reading(made->kind, made->points, made->scale);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->text, "2.00 in");
  // Finished: nothing in progress, Enter does nothing more for a distance.
  EXPECT_TRUE(s.m().vertices.empty());
  EXPECT_FALSE(s.m().page);
}

TEST(MeasureStage, FinishingRulesOfEachKind) {
  struct Case {
    const char *name;
    Tool tool;
    std::vector<std::pair<double, double>> clicks;
    Keys last;               // the frame after the clicks, the pointer at the last click
    std::size_t points_made; // 0: no edit
    std::size_t left;        // vertices left in progress
    std::optional<std::string> message;
  };
  // Enter with too few points keeps the vertices and sets a message, except for a distance, where
  // Enter is ignored silently. While a text field has the focus the keys belong to it, so Enter,
  // Backspace and Escape leave the vertices alone.
  const std::vector<Case> cases = {
      {"area: Enter with two",
       Tool::Area,
       {{100, 100}, {200, 100}},
       {.enter = true},
       0,
       2,
       "This measurement needs at least 3 points."},
      {"perimeter: Enter with one",
       Tool::Perimeter,
       {{100, 100}},
       {.enter = true},
       0,
       1,
       "This measurement needs at least 2 points."},
      {"perimeter: Enter with three",
       Tool::Perimeter,
       {{100, 100}, {200, 100}, {200, 200}},
       {.enter = true},
       3,
       0,
       std::nullopt},
      {"perimeter: Enter while typing",
       Tool::Perimeter,
       {{100, 100}, {200, 100}},
       {.enter = true, .typing = true},
       0,
       2,
       std::nullopt},
      {"perimeter: double click",
       Tool::Perimeter,
       {{100, 100}, {200, 100}},
       {.double_click = true},
       2,
       0,
       std::nullopt},
      {"distance: Enter", Tool::Distance, {{100, 100}}, {.enter = true}, 0, 1, std::nullopt},
      {"area: Backspace",
       Tool::Area,
       {{100, 100}, {200, 100}},
       {.backspace = true},
       0,
       1,
       std::nullopt},
      {"area: Backspace while typing",
       Tool::Area,
       {{100, 100}, {200, 100}},
       {.backspace = true, .typing = true},
       0,
       2,
       std::nullopt},
      {"area: Escape", Tool::Area, {{100, 100}, {200, 100}}, {.escape = true}, 0, 0, std::nullopt},
      {"area: Escape typed into a field",
       Tool::Area,
       {{100, 100}, {200, 100}},
       {.escape = true, .typing = true},
       0,
       2,
       std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    for (const auto &[x, y] : c.clicks)
      s.click(c.tool, x, y);
    const auto [x, y] = c.clicks.back();
    // The pointer rests on the last vertex. In the double click case its click therefore falls on
    // a repeated spot and adds nothing: two vertices placed, two points in the edit.
    s.frame(c.tool, Stage::at(x, y), c.last);
    const auto *made = s.measured();
    EXPECT_EQ(made ? made->points.size() : 0u, c.points_made);
    EXPECT_EQ(s.m().vertices.size(), c.left);
    EXPECT_EQ(s.m().message, c.message);
  }
}

TEST(MeasureStage, ClosingAnAreaNeedsThreeVerticesAndAClickNearTheFirst) {
  Stage s;
  s.click(Tool::Area, 100, 100);
  s.click(Tool::Area, 200, 100);
  // With two vertices a click 4 points from the first adds a vertex.
  s.click(Tool::Area, 104, 100);
  // (104, 100) is within closing distance of the first vertex, but two vertices enclose nothing
  // yet, so the click is placed as the third.
  EXPECT_EQ(s.m().vertices.size(), 3u);
  EXPECT_FALSE(s.queued);
  // 6 points away (included) from the first closes without adding one.
  s.click(Tool::Area, 100, 106);
  const auto *made = s.measured();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->kind, folvex_measure::MeasureKind::Area);
  // Still three: the closing click stands for the first vertex, and its own position (100, 106) is
  // dropped.
  EXPECT_EQ(made->points.size(), 3u);
  EXPECT_EQ(s.queued->label(), "Measure area");
}

TEST(MeasureStage, TheVertexAfterTheLimitAddsNothingAndEnterStillFinishes) {
  Stage s;
  // Vertices run 1 point apart in rows of 500, with the rows 50 points apart, so no click repeats
  // the spot before it. The last one, i = 2047, lands at (57, 210), well inside the page.
  for (std::size_t i = 0; i < folvex_ui::measure_ui::max_vertices; ++i)
    s.click(Tool::Perimeter, 10 + static_cast<double>(i % 500),
            10 + static_cast<double>(i / 500) * 50);
  // Written as a number so that a changed max_vertices shows up here. The rest of the test needs a
  // full list, hence the assert.
  ASSERT_EQ(s.m().vertices.size(), 2048u);
  s.click(Tool::Perimeter, 600, 700);
  EXPECT_EQ(s.m().vertices.size(), 2048u);
  // The reading stays that of the vertices: the pointer is not a 2049th point of it.
  EXPECT_FALSE(s.m().message);
  ASSERT_TRUE(s.m().reading);
  // This frame has no pointer: Enter finishes from the placed vertices alone.
  s.frame(Tool::Perimeter, std::nullopt, {.enter = true});
  const auto *made = s.measured();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->points.size(), 2048u);
}

TEST(MeasureStage, BackspaceToNoVerticesKeepsThePageAndScale) {
  Stage s;
  s.click(Tool::Perimeter, 100, 100);
  s.frame(Tool::Perimeter, std::nullopt, {.backspace = true});
  EXPECT_TRUE(s.m().vertices.empty());
  // Page 0 is a held value here, unlike the empty page left by a finished measurement. Removing
  // the last vertex does not end the measurement.
  EXPECT_EQ(s.m().page, 0u);
  EXPECT_TRUE(s.m().scale);
}

TEST(MeasureStage, SwitchingTheKindDiscardsThePointsPlaced) {
  Stage s;
  s.click(Tool::Distance, 100, 100);
  // Neither pointer nor click in this frame, so the change of tool alone drops the vertex.
  s.frame(Tool::Area, std::nullopt);
  EXPECT_TRUE(s.m().vertices.empty());
  EXPECT_EQ(s.m().tool, Tool::Area);
}

TEST(MeasureStage, CalibrateFillsTheScaleEntryAndQueuesNothing) {
  Stage s;
  s.click(Tool::Calibrate, 100, 100);
  s.click(Tool::Calibrate, 110, 100);
  EXPECT_FALSE(s.queued);
  // The distance between the two clicks, 110 - 100 = 10 points, replaces the default of 72.
  EXPECT_NEAR(s.m().scale_points, 10, 1e-4);
  EXPECT_TRUE(s.m().vertices.empty());
}

TEST(MeasureStage, ADocumentThatForbidsAnnotationsShowsNoMeasuring) {
  Stage s;
  // The click lies on the page and would otherwise start a distance, so the refusal comes from
  // `permitted` alone. The unset page below shows that no measurement was begun.
  const StageOut out = s.frame(Tool::Distance, Stage::at(100, 100), {.click = true}, false);
  EXPECT_FALSE(out.crosshair);
  EXPECT_FALSE(s.m().page);
  EXPECT_TRUE(s.m().vertices.empty());
}

TEST(MeasureStage, SnapsToTheLinesEndsAndMiddleWithinTheSensitivity) {
  struct Case {
    const char *name;
    double x, y;
    bool snap;
    std::optional<folvex_measure::snap::SnapKind> kind;
    Point at;
  };
  using K = folvex_measure::snap::SnapKind;
  // The sensitivity is the default 6. (103, 98) is about 3.6 points from the end but 3.5 from the
  // line, and (201, 203) about 3.2 from the middle but 1.4 from the line: an end or middle within
  // reach wins over the nearer path. (150, 150.5) reaches neither and drops onto the line at
  // (150.25, 150.25). (120, 100) is about 14 points off the line.
  const std::vector<Case> cases = {
      {"near the start", 103, 98, true, K::Endpoint, {100, 100}},
      {"near the middle", 201, 203, true, K::Midpoint, {200, 200}},
      {"on the line", 150, 150.5, true, K::Path, {150.25, 150.25}},
      {"too far", 120, 100, true, std::nullopt, {120, 100}},
      {"snapping off", 103, 98, false, std::nullopt, {103, 98}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Stage s(c.snap);
    // Far from the diagonal, so this vertex is not snapped itself. Once it is placed, the next
    // frame draws two points: this one and the pointer's at index 1.
    s.click(Tool::Perimeter, 400, 100);
    const StageOut out = s.frame(Tool::Perimeter, Stage::at(c.x, c.y));
    EXPECT_TRUE(out.crosshair);
    ASSERT_TRUE(out.drawing);
    ASSERT_EQ(out.drawing->points.size(), 2u);
    const Vec2 want = Stage::at(c.at.x, c.at.y);
    EXPECT_NEAR(out.drawing->points[1].x, want.x, 0.01);
    EXPECT_NEAR(out.drawing->points[1].y, want.y, 0.01);
    if (c.kind) {
      ASSERT_TRUE(out.drawing->snapped);
      EXPECT_EQ(out.drawing->snapped->second, *c.kind);
    } else {
      EXPECT_FALSE(out.drawing->snapped);
    }
    // The reading is there before the second click, because the pointer counts as the next point.
    ASSERT_TRUE(out.drawing->reading);
  }
}

TEST(MeasureStage, ShiftConstrainsOnlyOnceAVertexExists) {
  Stage s;
  // No vertex yet: the pointer stays where it is, the click lands there.
  s.frame(Tool::Perimeter, Stage::at(100, 100), {.click = true, .shift = true});
  // Shift turns the pointer about the previous vertex, and here there is none to turn about.
  ASSERT_EQ(s.m().vertices.size(), 1u);
  EXPECT_NEAR(s.m().vertices[0].x, 100, 1e-3);
  EXPECT_NEAR(s.m().vertices[0].y, 100, 1e-3);
  // With one, a pointer at 10 degrees is turned onto the horizontal at the same distance.
  const double r = 100;
  // acos(-1) is pi, so this is 10 degrees in radians and the pointer sits near (198.5, 117.4).
  const double a = 10 * std::acos(-1.0) / 180;
  s.frame(Tool::Perimeter, Stage::at(100 + r * std::cos(a), 100 + r * std::sin(a)),
          {.click = true, .shift = true});
  ASSERT_EQ(s.m().vertices.size(), 2u);
  // Turned, not projected: dropping straight down would give x near 198.5, while keeping the
  // distance of 100 gives 200. The tolerance of 0.05 tells the two apart.
  EXPECT_NEAR(s.m().vertices[1].x, 200, 0.05);
  EXPECT_NEAR(s.m().vertices[1].y, 100, 0.05);
}

TEST(MeasureStage, OffThePageTheFixedPointsStayDrawnWithoutThePointersParts) {
  Stage s(true);
  s.click(Tool::Perimeter, 100, 100);
  s.click(Tool::Perimeter, 200, 100);
  // (20, 20) is left of and above the page, whose rectangle starts at (100, 50).
  const StageOut out = s.frame(Tool::Perimeter, Vec2{20, 20});
  EXPECT_FALSE(out.crosshair);
  ASSERT_TRUE(out.drawing);
  // The two placed vertices; a pointer on the page would have added a third point.
  EXPECT_EQ(out.drawing->points.size(), 2u);
  EXPECT_FALSE(out.drawing->snapped);
  EXPECT_FALSE(out.drawing->reading);
}

TEST(MeasureStage, AnEditReadsTheSnappingGeometryAgain) {
  Stage s(true);
  s.frame(Tool::Distance, Stage::at(50, 50));
  // Taken after the first read, so the last check counts just the read caused by the change.
  const auto generation = s.m().geometry_generation;
  EXPECT_TRUE(std::holds_alternative<folvex_measure::snap::Geometry>(s.m().geometry));
  s.m().geometry = std::string("stale"); // what the next read must replace
  s.frame(Tool::Distance, Stage::at(50, 50));
  // The planted string survives because the change counter has not moved: the geometry is kept
  // from frame to frame, not read in each one.
  EXPECT_TRUE(std::holds_alternative<std::string>(s.m().geometry));
  // An applied edit raises the change counter.
  ++const_cast<folvex_engine::Document *>(s.app.session.find(s.view().doc))->changes;
  // With the counter raised by hand, this frame reads the geometry once more: the string is gone
  // and the generation is exactly one higher.
  s.frame(Tool::Distance, Stage::at(50, 50));
  EXPECT_TRUE(std::holds_alternative<folvex_measure::snap::Geometry>(s.m().geometry));
  EXPECT_EQ(s.m().geometry_generation, generation + 1);
}

TEST(MeasureView, ANewViewStartsFromTheDefaults) {
  const MeasureView m;
  // PDF user space has 72 units to the inch by default, so a view that was never calibrated reads
  // a page at its own size.
  EXPECT_EQ(m.scale_points, 72.0);
  EXPECT_EQ(m.scale_units, 1.0);
  EXPECT_EQ(m.unit, "in");
  EXPECT_EQ(m.decimals, 2);
  EXPECT_TRUE(m.snap && m.snap_endpoints && m.snap_midpoints && m.snap_intersections &&
              m.snap_paths);
  EXPECT_EQ(m.sensitivity, 6.0);
  EXPECT_TRUE(m.entire_page);
  EXPECT_EQ(m.viewport_rect, (std::array<double, 4>{0, 0, 100, 100}));
  EXPECT_EQ(m.viewport_name, "Drawing scale");
  EXPECT_TRUE(m.label.empty());
  // The optionals are tested for holding a value, not for the value held: a page of 0 would count
  // as set and fail here.
  EXPECT_FALSE(m.page || m.reading || m.scale || m.message || m.tool);
}

TEST(MeasureView, ToolNamesAreExact) {
  const std::vector<std::pair<std::string, std::optional<Tool>>> cases = {
      {"distance", Tool::Distance},   {"perimeter", Tool::Perimeter}, {"area", Tool::Area},
      {"calibrate", Tool::Calibrate}, {"Area", std::nullopt},         {"", std::nullopt},
      {"volume", std::nullopt}};
  for (const auto &[name, tool] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(folvex_ui::measure_ui::tool_from_name(name), tool);
    // Known names must also survive the way back through tool_name, so the two functions cannot
    // drift apart.
    if (tool)
      EXPECT_EQ(folvex_ui::measure_ui::tool_name(*tool), name);
  }
}

} // namespace
} // namespace folvex_ui_tests

namespace folvex_ui_tests {
namespace {

// The "measure." commands through the application's command road.
TEST(MeasureCommands, ToolIdsChooseTheToolOthersOnlyRevealThePanel) {
  struct Case {
    const char *id;
    std::optional<Tool> tool; // none: the page tool stays "select"
  };
  const std::vector<Case> cases = {
      {"measure.distance", Tool::Distance}, {"measure.perimeter", Tool::Perimeter},
      {"measure.area", Tool::Area},         {"measure.calibrate", Tool::Calibrate},
      {"measure.scale", std::nullopt},      {"measure.info", std::nullopt},
      {"measure.snap", std::nullopt}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    folvex_testing::TempDir dir;
    auto app = opened_app(copy_of_minimal(dir, "one.pdf"));
    // The planted vertex shows whether the command resets the measurement in progress, and the
    // closed panel whether the command opens it.
    app.views.at(0).measure.vertices = {{1, 1}};
    app.panels.left_open = false;
    EXPECT_TRUE(app.execute(c.id));
    EXPECT_EQ(app.left_panel, folvex_ui::LeftPanel::tool("measure"));
    EXPECT_TRUE(app.panels.left_open);
    if (c.tool) {
      EXPECT_EQ(app.page_tool.kind, folvex_ui::PageTool::Kind::Measure);
      EXPECT_EQ(app.page_tool.measure, *c.tool);
      EXPECT_TRUE(app.views.at(0).measure.vertices.empty());
    } else {
      EXPECT_EQ(app.page_tool.kind, folvex_ui::PageTool::Kind::Select);
      // Commands that choose no tool leave a measurement in progress alone, so the scale or snap
      // settings can be reached halfway through one.
      EXPECT_EQ(app.views.at(0).measure.vertices.size(), 1u);
    }
    EXPECT_EQ(toast_text(app), "(no toast)");
  }
}

TEST(MeasureCommands, WithoutADocumentTheCommandOnlyRevealsThePanel) {
  auto app = folvex_ui::FolvexApp::make();
  // No view is open to measure on, so the choice of tool is skipped and Select stays.
  folvex_ui::measure_ui::command(app, "measure.distance");
  EXPECT_EQ(app.left_panel, folvex_ui::LeftPanel::tool("measure"));
  EXPECT_EQ(app.page_tool.kind, folvex_ui::PageTool::Kind::Select);
}

} // namespace
} // namespace folvex_ui_tests

namespace folvex_ui_tests {
namespace {

// A saved distance, then the export: the dialog proposes "measurements.csv" and the file holds
// the listing's CSV text.
TEST(MeasureExport, WritesTheListingsCsvToTheChosenFile) {
  Stage s;
  // Set before the finishing click, which builds the edit that has to carry the label into the
  // document.
  s.m().label = "wall";
  s.click(Tool::Distance, 100, 100);
  s.click(Tool::Distance, 244, 100);
  ASSERT_TRUE(s.queued);
  // The edit is moved out here, so `queued` and pointers from measured() must not be used for it
  // afterwards.
  ASSERT_TRUE(s.app.apply_edit(std::move(*s.queued)));
  const auto *doc = s.app.session.find(s.view().doc);
  ASSERT_TRUE(doc && doc->editor);
  const auto listing = folvex_measure::list(doc->editor->doc);
  ASSERT_EQ(listing.measurements.size(), 1u);
  EXPECT_EQ(listing.measurements[0].label, "wall");
  // Computed from the document's own listing before the export runs, as the text the file has to
  // match.
  const std::string want = folvex_measure::csv(listing.measurements);

  auto dialogs = hand_dialogs(s.app);
  folvex_ui::measure_ui::export_csv(s.app);
  // The answer can be given once the request for a path has arrived. settle then lets the export
  // finish before the toast and the file are checked.
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].default_name, "measurements.csv");
  const auto target = s.dir / "out.csv";
  dialogs->answer_paths({target});
  ASSERT_TRUE(settle(s.app));
  EXPECT_EQ(toast_text(s.app), "Saved measurements.");
  // Binary, so that line ends are compared exactly as they were written.
  std::ifstream in(target, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, want);
  // `want` comes from the same csv function, so equality alone would not notice a label missing
  // from both.
  EXPECT_NE(written.find("wall"), std::string::npos);
}

} // namespace
} // namespace folvex_ui_tests
