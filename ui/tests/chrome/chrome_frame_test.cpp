// The tab strip and the right rail in whole frames of the application without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folvex/platform/window_requests.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/chrome/tab_strip.h"
#include "../support/frame_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_testing::TempDir;

// Runs the application frame by frame and keeps what the last frame recorded. A test injects
// input, runs frames and then looks widgets up by label; nothing injected takes effect before the
// next frame.
struct Chrome {
  FrameHarness h;
  std::vector<w::WidgetNode> nodes;
  w::WindowRequests sent;
  std::optional<bool> maximized_next;  // the window's state the next frames report

  void frame() {
    h.frame([&](w::Frame& f) {
      nodes = f.tree().nodes();
      // Requests gather until the test clears them.
      const w::WindowRequests r = w::take_window_requests(f);
      // A move stays noted once it was asked for, while for maximising the latest request wins. A
      // test that wants to see only its own requests empties the record first.
      sent.move = sent.move || r.move;
      if (r.maximized) sent.maximized = r.maximized;
      // Reported again in each frame for as long as a value is set; without one the window's state
      // is left alone.
      if (maximized_next) w::set_maximized_state(f, *maximized_next);
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Returns the first match, or null. Without a role, plain text is passed over, so a caption with
  // the same words is not taken for the widget. The pointer leads into the nodes of the last frame
  // and must not be used after another frame has run.
  const w::WidgetNode* find(std::string_view label, std::optional<w::Role> role = std::nullopt) const {
    for (const auto& n : nodes)
      if (n.label == label && (role ? n.role == *role : n.role != w::Role::Label)) return &n;
    return nullptr;
  }
  // Goes by the widget's id and not by its place, so it needs no pointer and works on what the
  // last frame recorded. The second frame lets the nodes show what the click changed. A missing
  // widget fails the test but ends only this helper, so the lines after the call still run.
  void click(std::string_view label) {
    const auto* node = find(label);
    ASSERT_TRUE(node) << "no widget " << label;
    h.gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click));
    frames(2);
  }
  // The move comes first so that the button goes down where the pointer already is. Without a
  // press value the pointer only moves; false is a release.
  void pointer(w::Vec2 at, std::optional<bool> press = std::nullopt) {
    h.gui.inject(w::InputEvent::pointer_moved(at));
    if (press) h.gui.inject(w::InputEvent::pointer_button(at, w::PointerButton::Primary, *press));
  }
};

TEST(ChromeFrame, StripShowsHomeTabsOpenAndTheRightGroup) {
  TempDir dir;
  Chrome c;
  c.h.start();
  c.frame();
  ASSERT_TRUE(c.find("Home"));
  EXPECT_TRUE(c.find("Home")->states.selected);
  EXPECT_FALSE(c.find("Scroll tabs left"));  // no overflow without tabs
  ASSERT_TRUE(c.find("Open"));
  EXPECT_EQ(c.find("Open")->text, "Open a PDF (Ctrl+O)");
  EXPECT_TRUE(c.find("Keyboard shortcuts"));
  EXPECT_TRUE(c.find("Display theme: Light gray"));
  EXPECT_TRUE(c.find("Contact"));
  EXPECT_FALSE(c.find("Zoom in (Ctrl++)"));  // no rail on Home

  c.h.open(copy_of_minimal(dir, "first.pdf"));
  c.h.open(copy_of_minimal(dir, "second.pdf"));
  c.frames(2);
  ASSERT_TRUE(c.find("first.pdf") && c.find("second.pdf"));
  EXPECT_EQ(c.find("first.pdf")->role, w::Role::Tab);
  EXPECT_FALSE(c.find("first.pdf")->states.selected);
  // Opening a file makes it the active one, so the second is selected and the first is not.
  EXPECT_TRUE(c.find("second.pdf")->states.selected);
  EXPECT_TRUE(c.find("Zoom in (Ctrl++)"));
  EXPECT_TRUE(c.find("Zoom out (Ctrl+\u2212)"));

  c.click("first.pdf");
  EXPECT_EQ(c.h.app.active_view, 0u);
  c.click("Home");
  EXPECT_FALSE(c.h.app.active_view);
  EXPECT_FALSE(c.find("Zoom in (Ctrl++)"));

  // A clean tab's close box closes it at once.
  c.click("Close first.pdf");
  EXPECT_EQ(c.h.app.views.size(), 1u);
  // Looked up as a tab, so that another widget with the file's name does not count.
  EXPECT_FALSE(c.find("first.pdf", w::Role::Tab));

  c.click("Keyboard shortcuts");
  EXPECT_EQ(c.h.app.dialog, folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::Shortcuts));
  // Closed by hand, so that the dialog is not open during the clicks that follow.
  c.h.app.dialog.reset();
  // The label names the theme in use, and the click asks for the next one.
  c.click("Display theme: Light gray");
  EXPECT_EQ(c.h.executed.back(), "view.theme.dark");
  c.click("Contact");
  EXPECT_EQ(c.h.executed.back(), "help.discord");
}

TEST(ChromeFrame, TitlesWithLineBreaksShowOnOneLine) {
  TempDir dir;
  Chrome c;
  c.h.start();
  c.h.open(copy_of_minimal(dir, "plain.pdf"));
  // The line break and the tab each turn into one space in the label. Only the name is changed
  // here, so the second line of the tooltip still shows the file's own name.
  c.h.app.session.find(c.h.app.views[0].doc)->name = "Annual\nreport\t2024";
  c.h.app.session.find(c.h.app.views[0].doc)->unsaved = true;
  c.frames(2);
  const auto* tab = c.find("Annual report 2024 (edited)");
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->text, "Annual report 2024\nplain.pdf \u2014 unsaved changes");
  // An edited tab's close box asks first.
  c.click("Close Annual report 2024");
  EXPECT_TRUE(c.h.app.close_prompt);
  EXPECT_EQ(c.h.app.views.size(), 1u);
}

TEST(ChromeFrame, CombineTabActivatesAndClosesBackToTheLastDocument) {
  TempDir dir;
  Chrome c;
  c.h.start();
  // Open and current are two states: the tab exists while open is set, and its page is shown while
  // current is set. Only the first is set here, so the click has to bring the second.
  c.h.app.combine.open = true;
  c.frames(2);
  c.click("Combine files");
  EXPECT_TRUE(c.h.app.combine.current);
  c.click("Home");
  EXPECT_TRUE(c.h.app.combine.open);
  EXPECT_FALSE(c.h.app.combine.current);
  // Brought back to the front first, so that closing has to choose what to show next; with no
  // document open that is Home.
  c.click("Combine files");
  c.click("Close Combine files");
  EXPECT_FALSE(c.h.app.combine.open);
  EXPECT_FALSE(c.h.app.active_view);
}

TEST(ChromeFrame, ManyTabsOverflowAndTheChevronsStepTheRow) {
  TempDir dir;
  Chrome c;
  c.h.start();
  // Twelve files: one file opened again would only bring its own tab forward.
  for (int i = 0; i < 12; ++i)
    c.h.open(copy_of_minimal(dir, "a-document-with-a-rather-long-name-" + std::to_string(i) +
                                      ".pdf"));
  c.frames(3);
  ASSERT_TRUE(c.find("Scroll tabs left") && c.find("Scroll tabs right"));
  // The new active tab (the last) was scrolled into view: the row is not at its start.
  EXPECT_FALSE(c.find("Scroll tabs left")->states.disabled);
  int tabs = 0;
  for (const auto& n : c.nodes)
    if (n.role == w::Role::Tab && n.label.starts_with("a-document")) {
      ++tabs;
      EXPECT_LE(n.rect.width(), 180.5f);
    }
  // Tabs scrolled out of the row are not drawn, so not recorded.
  EXPECT_GT(tabs, 2);
  EXPECT_LT(tabs, 12);
  // The number of steps is bounded, so a row that never reaches its start fails the check below
  // and does not loop for ever.
  for (int i = 0; i < 20; ++i) {
    if (c.find("Scroll tabs left")->states.disabled) break;
    c.click("Scroll tabs left");
  }
  EXPECT_TRUE(c.find("Scroll tabs left")->states.disabled);
  EXPECT_FALSE(c.find("Scroll tabs right")->states.disabled);
}

TEST(ChromeFrame, EmptyStripSpaceMovesAndMaximisesTheWindow) {
  Chrome c;
  c.h.start();
  c.frame();
  ASSERT_TRUE(c.find("Open"));
  // A copy, because the nodes are replaced by the next frame. With no file open, the strip is
  // empty 100 points to the right of the button.
  const w::Rect open = c.find("Open")->rect;
  const w::Vec2 empty{open.max.x + 100, open.center().y};
  c.pointer(empty);
  c.frames(2);
  c.pointer(open.center());
  c.frames(2);
  // Shows that the pointer really reaches the strip, so that the missing requests checked later
  // mean something.
  ASSERT_TRUE(c.find("Open")->states.hovered);
  c.pointer(empty);
  c.frames(2);
  // Emptied so that only requests made from the press onwards count.
  c.sent = {};
  c.pointer(empty, true);
  c.frame();
  EXPECT_FALSE(c.sent.move);  // a press alone is no drag
  // The pointer travels in two steps with the button held down, as in a real drag; the request is
  // due by the end of the second.
  c.pointer({empty.x + 30, empty.y + 5});
  c.frames(2);
  c.pointer({empty.x + 60, empty.y + 5});
  c.frames(2);
  EXPECT_TRUE(c.sent.move);
  // Let go before the next part, or the drag would run into the double click.
  c.pointer({empty.x + 60, empty.y + 5}, false);
  c.frames(2);

  // A double click maximises; with the window maximised, another restores.
  auto double_click = [&](w::Vec2 at) {
    bool seen_on = false, seen_off = false;
    c.sent = {};
    c.pointer(at, true);
    c.frame();
    c.pointer(at, false);
    c.frame();
    c.pointer(at, true);
    c.frame();
    // Read after the second press and before its release, so the request has to come with the
    // press. With no request both flags stay false.
    if (c.sent.maximized) (*c.sent.maximized ? seen_on : seen_off) = true;
    c.pointer(at, false);
    c.frames(2);
    return std::pair{seen_on, seen_off};
  };
  // No window state is reported in this test, so the strip takes the window as not maximised and
  // asks for it to be maximised.
  EXPECT_EQ(double_click(empty), std::pair(true, false));
  // A double click on Home only acts on Home.
  c.frames(30);
  const auto [on, off] = double_click(c.find("Home")->rect.center());
  EXPECT_FALSE(on || off);
}

TEST(ChromeFrame, DoubleClickRestoresAMaximisedWindow) {
  Chrome c;
  // Set before the start, so that the very first frame already knows the window is maximised.
  c.maximized_next = true;
  c.h.start();
  c.frames(2);
  ASSERT_TRUE(c.find("Open"));
  const w::Rect open = c.find("Open")->rect;
  const w::Vec2 empty{open.max.x + 100, open.center().y};
  c.pointer(empty);
  c.frames(2);
  c.sent = {};
  for (bool press : {true, false, true, false}) {
    c.pointer(empty, press);
    c.frame();
  }
  c.frames(2);
  // The request must be there and be false; a request that was never made is empty and fails the
  // comparison.
  EXPECT_EQ(c.sent.maximized, false);
}

TEST(ChromeFrame, RailTogglesShowDotsAndCloseComments) {
  TempDir dir;
  Chrome c;
  c.h.start();
  c.h.open(copy_of_minimal(dir, "plain.pdf"));
  c.frames(2);
  for (const char* label : {"Comments", "Bookmarks", "Page thumbnails", "Form fields", "Layers",
                            "Attachments", "Signatures"})
    EXPECT_TRUE(c.find(label)) << label;
  EXPECT_FALSE(c.find("Accessibility Checker"));
  // Opened through the application and not by a click, so the one click below is known to close
  // it.
  c.h.app.choose_right_panel(folvex_ui::RightPanel::Comments);
  c.frames(2);
  ASSERT_TRUE(c.find("Comments"));
  c.click("Comments");
  EXPECT_FALSE(c.h.app.panels.right);
  // Closing by the toggle is also noted on its own, apart from which panel is open.
  EXPECT_TRUE(c.h.app.panels.comments_closed);
  c.click("Bookmarks");
  EXPECT_EQ(c.h.app.panels.right, folvex_ui::RightPanel::Bookmarks);
}

TEST(ChromeFrame, RailZoomsRotatesAndFits) {
  TempDir dir;
  Chrome c;
  c.h.start();
  c.h.open(copy_of_minimal(dir, "plain.pdf"));
  c.frames(2);
  auto& view = *c.h.app.active();
  // A fit would set the zoom anew in each frame and hide what the buttons do.
  view.fit = folvex_ui::canvas::Fit::None;
  view.zoom = 1.0f;
  c.click("Zoom in (Ctrl++)");
  // Each step is a quarter: 1.0 goes to 1.25, and two steps back end at 0.75.
  EXPECT_FLOAT_EQ(view.zoom, 1.25f);
  c.click("Zoom out (Ctrl+\u2212)");
  c.click("Zoom out (Ctrl+\u2212)");
  EXPECT_FLOAT_EQ(view.zoom, 0.75f);
  // The last quarter before a full turn, so the next one has to wrap to 0 and not go on to 360.
  view.rotation = 270;
  c.click("Rotate view clockwise (Ctrl+Shift++)");
  EXPECT_EQ(view.rotation, 0);
  view.fit = folvex_ui::canvas::Fit::None;
  c.click("Toggle fit page / fit width");
  // From no fit at all the toggle goes to the width first, and from there to the whole page.
  EXPECT_EQ(view.fit, folvex_ui::canvas::Fit::Width);
  c.click("Toggle fit page / fit width");
  EXPECT_EQ(view.fit, folvex_ui::canvas::Fit::Page);
  EXPECT_TRUE(c.find("Page display: Continuous scrolling"));
}

// Page 1 labelled "i", page 5 "1" (roman from the first page, decimal from the fifth), the
// labels written by qpdf from a JSON update of the catalog.
std::filesystem::path labelled_file(const TempDir& dir) {
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"}};
  // Objects 3 to 8 are the six pages named in the list of kids above; the two have to be changed
  // together.
  for (std::uint32_t p = 3; p <= 8; ++p)
    objects.emplace_back(p, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  const auto plain = dir.path() / "plain.pdf";
  folvex_testing::write_file(plain, folvex_testing::pdf_with_objects(objects));
  const auto update = dir.path() / "labels.json";
  // The update replaces the whole catalog, so the page tree is named again. Label ranges count
  // pages from 0: roman from index 0 and decimal from index 4, which gives i, ii, iii, iv, 1, 2.
  folvex_testing::write_file(update, R"({"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": false,
    "calledgetallpages": false, "maxobjectid": 8}, {"obj:1 0 R": {"value": {"/Type": "/Catalog",
    "/Pages": "2 0 R", "/PageLabels": {"/Nums": [0, {"/S": "/r"}, 4, {"/S": "/D"}]}}}}]})");
  const auto out = dir.path() / "labelled.pdf";
  const auto r = folvex_testing::run_tool({"qpdf", "--update-from-json=" + update.string(),
                                           plain.string(), out.string()},
                                          true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  return out;
}

TEST(ChromeFrame, PageFieldPrefersLabelsThenNumbers) {
  if (!folvex_testing::require_tool("qpdf")) return;
  TempDir dir;
  Chrome c;
  c.h.start();
  c.h.open(labelled_file(dir));
  c.frames(2);
  auto& view = *c.h.app.active();
  const auto* doc = c.h.app.session.find(view.doc);
  ASSERT_TRUE(doc);
  std::vector<std::string> labels;
  for (const auto& p : doc->info.pages) labels.push_back(p.label);
  // The labels are checked first, so that a file without them fails here and not as a puzzling
  // jump below.
  ASSERT_EQ(labels.size(), 6u);
  ASSERT_EQ(labels[0], "i");
  ASSERT_EQ(labels[4], "1");
  struct Case {
    std::string typed;
    std::optional<std::size_t> page;  // none: stays where it was
  };
  // A label wins over a page number: "1" is the fifth page, index 4. Case and surrounding spaces
  // do not matter. A leading plus asks for the plain number, so "+4" is index 3. Zero, a negative
  // number, a bare plus and a number past the end go nowhere.
  const std::vector<Case> cases = {{"1", 4}, {"I", 0}, {" 2 ", 5}, {"+4", 3},
                                   {"0", {}}, {"-3", {}}, {"+", {}}, {"99", {}}};
  for (const Case& k : cases) {
    // Each case starts again from index 2, which is no case's target, so a jump left over from the
    // case before cannot pass for a new one.
    view.go_to_page(2);
    const bool went = view.go_to_typed(k.typed, labels);
    EXPECT_EQ(went, k.page.has_value()) << k.typed;
    EXPECT_EQ(view.page, k.page.value_or(2)) << k.typed;
  }
}

}  // namespace
}  // namespace folvex_ui_tests
