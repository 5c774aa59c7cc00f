// The page organiser: insertion gaps, grid geometry, zoom steps and toolbar texts as tables;
// then whole frames of the application with input injected through the binding: page drags
// queue "Move page" (checked by pdftotext and qpdf after saving), the toolbar's operations
// (checked by pdfinfo), the selection menu, the keys, and a document without the right to
// reorganise.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>

#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/organize.h"
#include "../support/canvas_test_support.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
using namespace folvex_ui::canvas;

// Checks the organiser's pure functions first, with tables of numbers, then drives the whole
// application through Organiser. That fixture opens a generated ten-page file, injects input, runs
// frames and keeps the widget tree of the latest frame, from which the tests find buttons and page
// cells. A change of state therefore shows in those lookups only after another frame. Each
// generated page has its own width and word, so the page order can be read from the session in
// memory and, after saving, by command-line PDF tools.
TEST(OrganizeGeometry, DropGapPicksTheNearestCellAndItsSide) {
  // Cells carry the page indices 4 and 5. A point left of the nearest cell's middle gives that
  // cell's index, any other point the index plus one: x = 20 against the middle 50 gives gap 4, x
  // = 70 gives 5. Gap 6 is thus the place after page 5.
  const std::vector<GridCell> row{{4, {0, 0, 100, 100}}, {5, {100, 0, 200, 100}}};
  struct Case {
    const char* what;
    std::vector<GridCell> cells;
    Vec2 at;
    std::optional<std::size_t> want;
  };
  const std::vector<Case> cases{
      {"no cells", {}, {10, 10}, std::nullopt},
      {"left of the middle", row, {20, 50}, 4},
      {"right of the middle", row, {70, 50}, 5},
      {"on the middle", row, {50, 50}, 5},
      {"margin below the left half", row, {110, 160}, 5},
      {"equal distances: the earlier cell", {{0, {0, 0, 10, 10}}, {1, {20, 0, 30, 10}}}, {15, 5}, 1},
      {"far right of the last cell", row, {5000, 50}, 6},
      {"not a number goes after", row, {std::nanf(""), 50}, 5},
      {"an inverted cell is never nearest", {{0, {50, 50, 0, 0}}, {1, {500, 0, 600, 100}}}, {25, 25}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(drop_gap(c.cells, c.at), c.want);
  }
}

TEST(OrganizeGeometry, ColumnsRowsAndButtons) {
  const Vec2 cell = grid_cell_size(1.0f);
  EXPECT_EQ(cell, (Vec2{190, 250}));
  // A view narrower than a cell still gets one column, and the left edge goes negative: (100 -
  // 190) / 2 = -45.
  const GridLayout narrow = grid_layout(10, cell, 100, 0, 0, 600);
  EXPECT_EQ(narrow.cols, 1u);
  EXPECT_FLOAT_EQ(narrow.left, -45);  // wider than the view, centred
  // 840 / 190 leaves room for 4 whole columns, 760 wide, so the left margin is (840 - 760) / 2 =
  // 40. Ten pages then need 3 rows of 250, 750 high.
  const GridLayout four = grid_layout(10, cell, 840, 0, 0, 600);
  EXPECT_EQ(four.cols, 4u);
  EXPECT_EQ(four.rows, 3u);
  EXPECT_FLOAT_EQ(four.left, 40);
  EXPECT_FLOAT_EQ(four.height, 750);
  const GridLayout empty = grid_layout(0, cell, 840, 0, 0, 600);
  EXPECT_EQ(empty.rows, 0u);
  EXPECT_FLOAT_EQ(empty.height, 0);
  EXPECT_EQ(empty.end_row, 0u);
  // Rows in view and one more each side.
  const GridLayout tall = grid_layout(4000, cell, 840, 0, 2520, 3120);
  // The view from 2520 to 3120 touches rows 10 to 12 of height 250. One extra row on each side
  // makes 9 to 13, and end_row is exclusive, hence 14.
  EXPECT_EQ(tall.first_row, 9u);
  EXPECT_EQ(tall.end_row, 14u);
  const Rect c{40, 20, 230, 270};
  // The button sits halfway down the box that holds the sheet: the box starts 16 below the cell's
  // top and is 194 high, so 20 + 16 + 97 = 133.
  EXPECT_EQ(gap_button_centre(c, false), (Vec2{40, 133}));  // 113 below the top
  EXPECT_EQ(gap_button_centre(c, true), (Vec2{230, 133}));
  EXPECT_FLOAT_EQ(c.height() - 56, 194);  // the hover line
  // A tall page is fitted to the box height, a landscape one to its width.
  const Rect tall_sheet = sheet_rect(c, 612, 1008);
  // The box is 146 × 194. For 612 × 1008 the height is the tighter limit (194 / 1008 is less than
  // 146 / 612); for the 792 × 612 sheet below it is the width.
  EXPECT_FLOAT_EQ(tall_sheet.height(), 194);
  EXPECT_NEAR(tall_sheet.width() / tall_sheet.height(), 612.0f / 1008, 1e-4);
  EXPECT_FLOAT_EQ(tall_sheet.y0, 36);
  EXPECT_FLOAT_EQ((tall_sheet.x0 + tall_sheet.x1) / 2, 135);
  EXPECT_FLOAT_EQ(sheet_rect(c, 792, 612).width(), 146);
}

TEST(OrganizeGeometry, DropTargetsCountThePagesNotMoved) {
  using V = std::vector<std::size_t>;
  // The target is the gap less the moved pages that lie before it: gap 6 with pages 2 and 3 taken
  // out is 4. If a block without holes would land where it already is, there is no target; pages 1
  // and 3 at gap 2 still count as a move, because they get gathered.
  EXPECT_EQ(drop_target(V{2, 3}, 6), 4u);
  EXPECT_EQ(drop_target(V{1, 3}, 2), 1u);
  EXPECT_EQ(drop_target(V{4}, 4), std::nullopt);  // just before itself
  EXPECT_EQ(drop_target(V{4}, 5), std::nullopt);  // just after itself
  EXPECT_EQ(drop_target(V{2, 3}, 3), std::nullopt);
  EXPECT_EQ(drop_target(V{4}, 0), 0u);
  EXPECT_EQ(drop_target(V{0}, 10), 9u);
}

TEST(OrganizeGeometry, ZoomStepsAndLimits) {
  std::vector<std::string> up, down;
  float z = 1.0f;
  // Each step multiplies the clamped value and not the rounded text: 1.25, 1.5625, 1.953, 2.441,
  // then 3.05 cut to 3. Going down, 0.512 / 1.25 = 0.41 is raised to 0.5.
  for (int i = 0; i < 5; ++i) up.push_back(grid_zoom_text(z = *clamp_grid_zoom(z * grid_zoom_step)));
  z = 1.0f;
  for (int i = 0; i < 4; ++i) down.push_back(grid_zoom_text(z = *clamp_grid_zoom(z / grid_zoom_step)));
  EXPECT_EQ(up, (std::vector<std::string>{"125%", "156%", "195%", "244%", "300%"}));
  EXPECT_EQ(down, (std::vector<std::string>{"80%", "64%", "51%", "50%"}));
  EXPECT_EQ(clamp_grid_zoom(0.2f), 0.5f);
  EXPECT_EQ(clamp_grid_zoom(3.125f), 3.0f);
  // Infinity is refused like NaN and not cut to the upper limit, so callers must be ready for an
  // empty result.
  EXPECT_EQ(clamp_grid_zoom(std::numeric_limits<float>::infinity()), std::nullopt);
  EXPECT_EQ(clamp_grid_zoom(std::nanf("")), std::nullopt);
}

TEST(OrganizeGeometry, ToolbarStatusAndTargets) {
  using V = std::vector<std::size_t>;
  EXPECT_EQ(organize_status(0, 1, V{}), "Page 1 of 1");
  EXPECT_EQ(organize_status(4, 10, V{}), "Page 5 of 10");
  EXPECT_EQ(organize_status(4, 10, V{3}), "1 page selected");
  EXPECT_EQ(organize_status(4, 10, V{2, 5, 7}), "3 pages selected");
  // With nothing selected the current page is the target. A selection replaces it and comes back
  // sorted, whatever order it was made in.
  EXPECT_EQ(organize_targets(4, V{}), (V{4}));
  EXPECT_EQ(organize_targets(4, V{7, 2}), (V{2, 7}));
  // Both moves gather the selection next to its first page: one place before 2 is 1, one place
  // after is 3. There is no earlier target once page 0 is selected and no later one once the last
  // page is, even if other selected pages still have room.
  EXPECT_EQ(move_earlier_target(V{2, 5, 7}), 1u);
  EXPECT_EQ(move_later_target(V{2, 5, 7}, 10), 3u);
  EXPECT_EQ(move_earlier_target(V{0}), std::nullopt);
  EXPECT_EQ(move_later_target(V{0}, 1), std::nullopt);
  EXPECT_EQ(move_later_target(V{3, 9}, 10), std::nullopt);
  EXPECT_EQ(page_count_text(1), "1 page");
  EXPECT_EQ(page_count_text(2), "2 pages");
}

// Ten pages, page i (zero-based) 200 + 10 i points wide and carrying the word "Word<i>".
std::string ten_pages() {
  std::vector<std::pair<std::uint32_t, std::string>> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  std::string kids;
  for (std::uint32_t i = 0; i < 10; ++i) {
    // Pages take the even object numbers 10 to 28 and their contents the odd ones 11 to 29, clear
    // of objects 1 to 3.
    const std::uint32_t page = 10 + 2 * i, content = page + 1;
    kids += std::to_string(page) + " 0 R ";
    const std::string text = "BT /F1 24 Tf 20 150 Td (Word" + std::to_string(i) + ") Tj ET";
    objects.push_back({page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(200 + 10 * i) +
                                 " 300] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                                 std::to_string(content) + " 0 R >>"});
    objects.push_back({content, "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream"});
  }
  // The page tree is added last because its Kids list is complete only after the loop; each object
  // carries its own number, so the order in the list need not follow it.
  objects.push_back({2, "<< /Type /Pages /Kids [" + kids + "] /Count 10 >>"});
  return folvex_testing::pdf_with_objects(objects);
}

struct Organiser {
  FrameHarness h{{1200, 900}};
  RecordingTextures textures;
  std::vector<w::WidgetNode> nodes;
  folvex_testing::TempDir dir;

  // The texture maker is set before start(). The frames at the end fill `nodes`, so a test can
  // look up widgets as soon as the fixture exists.
  explicit Organiser(const std::string& pdf = ten_pages()) {
    folvex_testing::write_file(dir / "ten.pdf", pdf);
    h.app.texture_maker = &textures;
    h.start();
    h.open(dir / "ten.pdf");
    view().organize = true;
    frames(4);
  }
  DocView& view() { return *h.app.active(); }
  void frame() {
    h.frame([&](w::Frame& f) { nodes = f.tree().nodes(); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The pointer leads into `nodes`, which the next frame() replaces. Use it at once and look the
  // widget up again after running frames.
  const w::WidgetNode* find(std::string_view label) const {
    for (const auto& n : nodes)
      if (n.label == label) return &n;
    return nullptr;
  }
  // Goes through the accessibility action, so no pointer position is involved. A failed assertion
  // returns from this helper only, and the calling test carries on. The frames afterwards let the
  // operation take effect and refresh `nodes`.
  void click(std::string_view label) {
    const auto* node = find(label);
    ASSERT_TRUE(node) << "no widget " << label;
    ASSERT_FALSE(node->states.disabled) << label;
    h.gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click));
    frames(3);
  }
  // Labels count pages from one, the parameter from zero. A missing cell is recorded as a failure
  // and gives an empty rectangle, so the test continues with it.
  Rect cell(std::size_t page) const {
    for (const auto& n : nodes)
      if (n.role == w::Role::CheckBox && n.label == "Page " + std::to_string(page + 1))
        return {n.rect.min.x, n.rect.min.y, n.rect.max.x, n.rect.max.y};
    ADD_FAILURE() << "no cell for page " << page + 1;
    return {};
  }
  // A press on one cell, moves a frame at a time, a release at `to`.
  void drag(std::size_t from_page, Vec2 to) {
    const Vec2 from = cell(from_page).centre();
    h.gui.inject(w::InputEvent::pointer_moved({from.x, from.y}));
    h.gui.inject(w::InputEvent::pointer_button({from.x, from.y}, w::PointerButton::Primary, true));
    // The press gets a frame of its own before the pointer moves, and each of the six moves gets
    // one too, so the organiser sees a gradual drag that ends exactly at `to` before the release.
    frame();
    for (int i = 1; i <= 6; ++i) {
      const float t = i / 6.0f;
      h.gui.inject(w::InputEvent::pointer_moved({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
      frame();
    }
    h.gui.inject(w::InputEvent::pointer_button({to.x, to.y}, w::PointerButton::Primary, false));
    frame();
  }
  // The page widths in order: which original page stands where (200 + 10 i wide).
  std::vector<int> order() {
    std::vector<int> out;
    // A page 250 wide gives (250 - 200) / 10 = 5, with rounding to absorb float error. Turning a
    // page must not swap its bounds for this to work; an inserted blank page repeats the number of
    // the page whose width it takes.
    for (const auto& p : h.app.session.find(view().doc)->info.pages)
      out.push_back(static_cast<int>(std::lround((p.bounds[2] - p.bounds[0] - 200) / 10)));
    return out;
  }
  // A failed save is recorded but the path is returned all the same, with nothing written. The
  // name is fixed, so a second save in one test overwrites the first.
  std::filesystem::path save() {
    auto bytes = h.app.session.save_bytes(view().doc);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
    const auto path = dir / "saved.pdf";
    if (bytes) folvex_testing::write_file(path, std::string((*bytes)->begin(), (*bytes)->end()));
    return path;
  }
};

std::string page_text(const std::filesystem::path& pdf, std::size_t page) {
  const std::string n = std::to_string(page + 1);
  auto out = folvex_testing::run_tool({"pdftotext", "-q", "-f", n, "-l", n, pdf.string(), "-"}).output;
  // Removes line ends and the form feed pdftotext puts after a page, so the result is the bare
  // word. The cast matters because std::isspace is undefined for negative char values.
  std::erase_if(out, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  return out;
}

void expect_clean(const std::filesystem::path& pdf) {
  // qpdf --check also exits with a non-zero code for mere warnings, so those fail the test as
  // well.
  const auto r = folvex_testing::run_tool({"qpdf", "--check", pdf.string()}, true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(OrganizeFrames, DraggingPagesMovesThemAsPdftotextReadsAfterSaving) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Organiser o;
  // Drags in quick succession must not make a double click that leaves the organiser.
  ImGui::GetIO().MouseDoubleClickTime = 0.01f;
  ASSERT_EQ(o.order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Pages 2 and 3 selected, dragged by page 3, dropped left of page 6's middle.
  o.view().selected_pages = {2, 3};
  const Rect six = o.cell(6);
  o.drag(3, {six.x0 + 20, six.centre().y});
  o.frames(3);
  // The drop is at gap 6 with two moved pages before it, so the block starts at 4. The selection
  // follows the pages to their new indices 4 and 5.
  EXPECT_EQ(o.order(), (std::vector<int>{0, 1, 4, 5, 2, 3, 6, 7, 8, 9}));
  EXPECT_EQ(o.view().selected_pages, (std::vector<std::size_t>{4, 5}));
  EXPECT_FALSE(o.view().grid_drag);
  const auto saved = o.save();
  const std::vector<int> want{0, 1, 4, 5, 2, 3, 6, 7, 8, 9};
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(page_text(saved, i), "Word" + std::to_string(want[i])) << "page " << i + 1;
  expect_clean(saved);

  // A page dropped just before or just after itself moves nothing.
  const auto before = o.order();
  // With the selection cleared, the drag takes only the page under the pointer. Gap 7 gives target
  // 7 and gap 8 gives 8 - 1 = 7, page 7's own place both times.
  o.view().selected_pages.clear();
  for (const bool after : {false, true}) {
    const Rect r = o.cell(7);
    o.drag(7, {after ? r.x1 - 20 : r.x0 + 20, r.centre().y});
    o.frames(3);
    EXPECT_EQ(o.order(), before) << (after ? "after" : "before");
    EXPECT_EQ(o.view().selected_pages, (std::vector<std::size_t>{7})) << "the dragged page is selected";
  }
  // Pages 1 and 3 dropped before page 2 are gathered at 1.
  o.view().selected_pages = {1, 3};
  const Rect two = o.cell(2);
  o.drag(1, {two.x0 + 10, two.centre().y});
  o.frames(3);
  // Indices 1 and 3 hold the words 1 and 5 by now. Gap 2 less the one moved page before it gives
  // target 1, so they stand together there and word 4 follows.
  EXPECT_EQ(o.order(), (std::vector<int>{0, 1, 5, 4, 2, 3, 6, 7, 8, 9}));
  EXPECT_EQ(o.view().selected_pages, (std::vector<std::size_t>{1, 2}));
}

TEST(OrganizeFrames, ToolbarRotatesMovesInsertsAndSelects) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Organiser o;
  o.view().selected_pages = {2, 5, 7};
  o.click("Rotate clockwise");
  const auto saved = o.save();
  const auto info = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "10", saved.string()}).output;
  std::vector<int> rotations;
  // The first group is the page number, the second the rotation in degrees; only the second is
  // collected, in page order.
  const std::regex rot(R"(Page +(\d+) rot: +(\d+))");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), rot); it != std::sregex_iterator(); ++it)
    rotations.push_back(std::stoi((*it)[2]));
  EXPECT_EQ(rotations, (std::vector<int>{0, 0, 90, 0, 0, 90, 0, 90, 0, 0}));

  o.view().selected_pages = {2, 5, 7};
  o.click("Move earlier");
  // The first selected page is at 2, so the three are gathered at 1 in their own order and the
  // unselected page 1 follows them.
  EXPECT_EQ(o.order(), (std::vector<int>{0, 2, 5, 7, 1, 3, 4, 6, 8, 9}));
  o.view().selected_pages = {1, 2, 3};
  o.click("Move later");  // the block moves back one place: target 2
  EXPECT_EQ(o.order(), (std::vector<int>{0, 1, 2, 5, 7, 3, 4, 6, 8, 9}));

  o.view().selected_pages = {3, 8};
  o.click("Insert a blank page after the selection");
  const auto& pages = o.h.app.session.find(o.view().doc)->info.pages;
  ASSERT_EQ(pages.size(), 11u);
  // The blank page goes after the last selected page, 8, and takes its size: 280 × 300. Page 3,
  // though also selected, gets none after it.
  EXPECT_FLOAT_EQ(pages[9].bounds[2] - pages[9].bounds[0], pages[8].bounds[2] - pages[8].bounds[0]);
  EXPECT_FLOAT_EQ(pages[9].bounds[3] - pages[9].bounds[1], 300);
  EXPECT_FLOAT_EQ(pages[8].bounds[2] - pages[8].bounds[0], 280);

  o.click("Select pages");
  o.click("Odd pages");
  // Odd refers to the numbers shown, which start at one, so the indices are even. Choosing them
  // also moves the current page to the first one selected, while None below leaves it at 5.
  EXPECT_EQ(o.view().selected_pages, (std::vector<std::size_t>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(o.view().page, 0u);
  o.view().page = 5;
  o.click("Select pages");
  o.click("None");
  EXPECT_TRUE(o.view().selected_pages.empty());
  EXPECT_EQ(o.view().page, 5u);
}

TEST(OrganizeFrames, ZoomButtonsStepAndClamp) {
  Organiser o;
  o.click("Larger pages");
  EXPECT_FLOAT_EQ(o.view().grid_zoom, 1.25f);
  ASSERT_TRUE(o.find("Reset page size"));
  o.view().grid_zoom = 2.5f;
  o.frame();
  o.click("Larger pages");
  // 2.5 × 1.25 would be 3.125, which is cut to the limit of 3. At the limit the button is
  // disabled, which `nodes` shows after the extra frame.
  EXPECT_FLOAT_EQ(o.view().grid_zoom, 3.0f);
  o.frame();
  EXPECT_TRUE(o.find("Larger pages")->states.disabled);
  o.click("Reset page size");
  EXPECT_FLOAT_EQ(o.view().grid_zoom, 1.0f);
  // A pending zoom is taken up by the next frames and goes through the same limits, so 0.2 ends as
  // 0.5.
  o.view().pending_grid_zoom = 0.2f;
  o.frames(2);
  EXPECT_FLOAT_EQ(o.view().grid_zoom, 0.5f);
}

void press(Organiser& o, std::initializer_list<w::Key> keys) {
  // All keys go down before any comes up and no frame runs in between, so they reach the
  // application together. The caller has to run the frames.
  for (const w::Key k : keys) o.h.gui.inject(w::InputEvent::key_event(k, true));
  for (const w::Key k : keys) o.h.gui.inject(w::InputEvent::key_event(k, false));
}

TEST(OrganizeFrames, KeysDeleteEscapeAndTheClipboard) {
  Organiser o;
  const auto& toasts = o.h.app;
  // Every page selected: Delete queues nothing.
  o.view().selected_pages = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  press(o, {w::Key::Delete});
  o.frames(3);
  EXPECT_EQ(o.order().size(), 10u);
  EXPECT_EQ(o.view().selected_pages.size(), 10u);
  // Escape and Delete in one frame: the deletion is asked for the targets, then the selection goes.
  o.view().selected_pages = {4};
  press(o, {w::Key::Escape, w::Key::Delete});
  o.frames(3);
  EXPECT_TRUE(o.view().selected_pages.empty());
  // The page is gone (the first word left at its place is page 5's).
  EXPECT_EQ(o.order(), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
  // Copy and paste in one frame leave the paste request: with nothing copied it says so.
  o.h.gui.inject(w::InputEvent::clipboard(w::InputEvent::Kind::Copy));
  o.h.gui.inject(w::InputEvent::clipboard(w::InputEvent::Kind::Paste));
  o.frames(2);
  EXPECT_EQ(toast_text(toasts), "Copy or cut pages first");
}

TEST(OrganizeFrames, WithoutTheRightToReorganiseTheGroupIsDisabled) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "open.pdf", ten_pages());
  const auto r = folvex_testing::run_tool({"qpdf", (dir / "open.pdf").string(), "--encrypt", "", "owner", "256",
                                           "--assemble=n", "--modify=none", "--", (dir / "locked.pdf").string()},
                                          true);
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string locked;
  {
    std::ifstream in(dir / "locked.pdf", std::ios::binary);
    // The encrypted bytes are read in binary mode and handed over as a string, because Organiser
    // writes its own copy into its own directory.
    locked.assign(std::istreambuf_iterator<char>(in), {});
  }
  Organiser o(locked);
  o.frame();
  for (const char* label : {"Rotate clockwise", "Delete pages (Delete)", "Move later", "Select pages"}) {
    ASSERT_TRUE(o.find(label)) << label;
    EXPECT_TRUE(o.find(label)->states.disabled) << label;
  }
  EXPECT_FALSE(o.find("Insert a file at the end")) << "no insertion buttons";
  // Zooming changes the view and not the document, so it stays available when the operations on
  // pages are disabled.
  EXPECT_FALSE(o.find("Larger pages")->states.disabled);
  // A cell cannot be dragged.
  o.drag(1, o.cell(5).centre());
  o.frames(2);
  EXPECT_EQ(o.order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(OrganizeFrames, AChangeOfTheDocumentCancelsADrag) {
  Organiser o;
  // The drag is set directly, with no pointer input. Its page indices refer to the order before
  // the change, so keeping it could move the wrong pages.
  o.view().grid_drag = std::vector<std::size_t>{2, 3};
  o.view().document_changed(o.h.app.session.find(o.view().doc)->info);
  EXPECT_FALSE(o.view().grid_drag);
}

TEST(OrganizeFrames, TheInsertionButtonsAskForAFileAtTheirPlace) {
  Organiser o;
  ASSERT_TRUE(o.find("Insert a file before page 3"));
  ASSERT_TRUE(o.find("Insert a file at the end"));
  // The cells report their page and whether it is selected.
  o.view().selected_pages = {2};
  o.frame();
  for (const auto& n : o.nodes) {
    if (n.label == "Page 3") {
      EXPECT_TRUE(n.states.toggled);
    }
    if (n.label == "Page 4") {
      EXPECT_FALSE(n.states.toggled);
    }
  }
  // A double click leaves the organiser on that page.
  const Vec2 at = o.cell(6).centre();
  o.h.gui.inject(w::InputEvent::pointer_moved({at.x, at.y}));
  // Both presses and releases are queued at one point with no frame in between, so they are close
  // enough in time to count as a double click.
  for (int i = 0; i < 2; ++i) {
    o.h.gui.inject(w::InputEvent::pointer_button({at.x, at.y}, w::PointerButton::Primary, true));
    o.h.gui.inject(w::InputEvent::pointer_button({at.x, at.y}, w::PointerButton::Primary, false));
  }
  o.frames(6);
  EXPECT_FALSE(o.view().organize);
  EXPECT_EQ(o.view().page, 6u);
}

}  // namespace
