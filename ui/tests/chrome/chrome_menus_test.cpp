// The main menu reached from the mode bar, and the View menu: their entries in order with their
// shortcut texts, enabled states without a document, and the View menu's own actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/engine/commands.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
namespace table = folvex_engine::commands;
using folvex_ui::canvas::Fit;

// Drives the menus through real frames and reads the result back from the widget tree. The fixture
// starts the harness once per test; open_menu clicks "Menu" and rests the pointer on an entry,
// then window_of collects the entries sharing one parent and labels filters them by role. Looking
// up a node runs a frame of its own, so queries also advance the interface. Tests compare the
// drawn texts and states with expected lists, then click entries and check either the recorded
// command ids in executed or the active view's fields.
struct ChromeMenus : ::testing::Test, FrameHarness {
  ChromeMenus() { start(); }

  std::vector<w::WidgetNode> nodes() {
    std::vector<w::WidgetNode> out;
    frame([&](w::Frame& f) { out = f.tree().nodes(); });
    return out;
  }
  // Returns a copy of the first match in tree order, taken from a freshly drawn frame. Its rect
  // and states are a snapshot, so call it again after a click or a layout change.
  std::optional<w::WidgetNode> find(std::string_view label, w::Role role) {
    for (const auto& n : nodes())
      if (n.label == label && n.role == role) return n;
    return std::nullopt;
  }
  // The click goes to the widget's id and not to a screen position, so the pointer stays where
  // hover left it. A failed ASSERT here leaves only this helper; the calling test runs on.
  void click(std::string_view label, w::Role role) {
    const auto node = find(label, role);
    ASSERT_TRUE(node) << label;
    gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click));
    frame();
    frame();
  }
  // The pointer rests on the entry until its sub-menu shows `shows`.
  void hover(std::string_view label, std::string_view shows) {
    const auto node = find(label, w::Role::MenuItem);
    ASSERT_TRUE(node) << label;
    gui.inject(w::InputEvent::pointer_moved(node->rect.center()));
    // Each round costs two frames, one inside find and one explicit, so the sub-menu has up to
    // twelve frames to appear before the check below fails.
    for (int i = 0; i < 6 && !find(shows, w::Role::MenuItem); ++i) frame();
    ASSERT_TRUE(find(shows, w::Role::MenuItem)) << label << " did not open";
  }
  // The menu items drawn in the sub-menu window (the one holding `first`), in order.
  std::vector<w::WidgetNode> window_of(std::string_view first) {
    // Both loops read the same snapshot, so the parent id and its children belong to one frame. If
    // `first` occurs twice the last one decides, and if it is absent the result is empty. Children
    // of every role come back, which lets callers pick out headings as well as menu items.
    const auto all = nodes();
    std::optional<w::WidgetId> parent;
    for (const auto& n : all)
      if (n.label == first && n.role == w::Role::MenuItem) parent = n.parent;
    std::vector<w::WidgetNode> out;
    for (const auto& n : all)
      if (parent && n.parent == *parent) out.push_back(n);
    return out;
  }
  void open_menu(std::string_view sub, std::string_view shows) {
    click("Menu", w::Role::Button);
    hover(sub, shows);
  }
};

std::vector<std::string> labels(const std::vector<w::WidgetNode>& nodes,
                                w::Role role = w::Role::MenuItem) {
  std::vector<std::string> out;
  for (const auto& n : nodes)
    if (n.role == role) out.push_back(n.label);
  return out;
}

TEST_F(ChromeMenus, FileListsItsTableRowsInOrderAndGreysDocumentRowsOnHome) {
  std::vector<std::string> want;
  for (const auto& spec : table::COMMANDS)
    if (spec.menu == std::optional<std::string_view>("File")) want.emplace_back(spec.label);
  // Pins the table itself: a File row added or removed must change this number too, even though
  // the menu comparison below would still agree with the table.
  ASSERT_EQ(want.size(), 27u);
  open_menu("File", "Open…");
  const auto items = window_of("Open…");
  EXPECT_EQ(labels(items), want);
  for (const auto& n : items) {
    // Only five rows have their state checked: these four must be greyed, and "Open…" must be
    // enabled because document_row is false for it.
    const bool document_row = n.label == "Save" || n.label == "Save as…" ||
                              n.label == "Close file" || n.label == "Print…";
    if (document_row || n.label == "Open…") {
      EXPECT_EQ(n.states.disabled, document_row) << n.label;
    }
  }
}

TEST_F(ChromeMenus, ViewWithoutADocumentHoldsTheNineCommandsAndTwoSubMenus) {
  open_menu("View", "Marquee zoom");
  const auto items = window_of("Marquee zoom");
  EXPECT_EQ(labels(items),
            (std::vector<std::string>{"Find tools and commands…", "Marquee zoom", "Full screen mode",
                                      "Read mode", "Go to page…", "Reset panel layout",
                                      "Comments panel", "Form fields panel", "Signatures panel",
                                      "Display theme", "Side panels"}));
  // Without a document the View window has no section headings; the test with an open document
  // expects three.
  EXPECT_TRUE(labels(items, w::Role::Label).empty());
  hover("Display theme", "Dark gray");
  const auto themes = window_of("Dark gray");
  EXPECT_EQ(labels(themes), (std::vector<std::string>{"Use system setting", "Light gray", "Dark gray",
                                                     "Appearance settings…"}));
  // Exactly one theme may be marked: the comparison also fails if a second entry is selected
  // beside "Light gray".
  for (const auto& n : themes) EXPECT_EQ(n.states.selected, n.label == "Light gray") << n.label;
  click("Dark gray", w::Role::MenuItem);
  EXPECT_EQ(executed, std::vector<std::string>{"view.theme.dark"});
  EXPECT_FALSE(find("File", w::Role::MenuItem)) << "the whole menu closes";
}

TEST_F(ChromeMenus, ViewMenuZoomsRotatesAndStepsTheHistoryOfTheActiveView) {
  open(corpus_file("minimal-1.pdf"));
  open_menu("View", "Zoom in");
  // A reference, so the checks below read the view's current state after each click.
  auto& view = *app.active();
  const auto items = window_of("Zoom in");
  const std::vector<std::string> first = {"Actual size", "Zoom to page level", "Fit to width",
                                          "Fit to height", "Fit visible", "Zoom in", "Zoom out",
                                          "Rotate view clockwise",
                                          "Rotate view counterclockwise", "Previous view",
                                          "Next view", "Continuous scrolling", "Single page",
                                          "Two-page view"};
  auto shown = labels(items);
  // Keeps the first 14 entries, since more follow them. A shorter list would be padded with empty
  // strings and so still fail the comparison.
  shown.resize(first.size());
  EXPECT_EQ(shown, first);
  EXPECT_EQ(labels(items, w::Role::Label),
            (std::vector<std::string>{"Zoom", "Page navigation", "Page display"}));

  click("Actual size", w::Role::MenuItem);
  EXPECT_FLOAT_EQ(view.zoom, 1.0f);
  EXPECT_EQ(view.fit, Fit::None);
  click("Zoom in", w::Role::MenuItem);
  EXPECT_FLOAT_EQ(view.zoom, 1.25f);
  // Two steps down from 1.25 pass 1.0 and end at 0.75.
  click("Zoom out", w::Role::MenuItem);
  click("Zoom out", w::Role::MenuItem);
  EXPECT_FLOAT_EQ(view.zoom, 0.75f);
  ASSERT_TRUE(find("Zoom out", w::Role::MenuItem)) << "zoom steps leave the menu open";

  // One turn back from 0 wraps to 270 instead of going negative; the clockwise turn after it wraps
  // to 0 again.
  click("Rotate view counterclockwise", w::Role::MenuItem);
  EXPECT_EQ(view.rotation, 270);
  click("Rotate view clockwise", w::Role::MenuItem);
  EXPECT_EQ(view.rotation, 0);
  click("Rotate view clockwise", w::Role::MenuItem);
  EXPECT_EQ(view.rotation, 90);
  // Three more turns from 90 go through 180 and 270 back to 0.
  for (int i = 0; i < 3; ++i) click("Rotate view clockwise", w::Role::MenuItem);
  EXPECT_EQ(view.rotation, 0);
  EXPECT_EQ(view.scroll_request, (folvex_ui::canvas::ScrollRequest{view.page, 0}));

  click("Fit to height", w::Role::MenuItem);
  EXPECT_EQ(view.fit, Fit::Height);
  // Still greyed after the zoom, rotation and fit changes above: they add no step to go back to.
  const auto previous = find("Previous view", w::Role::MenuItem);
  ASSERT_TRUE(previous);
  EXPECT_TRUE(previous->states.disabled);

  click("Single page", w::Role::MenuItem);
  // The list holds this single id, so the zoom, rotation and fit clicks acted on the view without
  // being recorded here.
  EXPECT_EQ(executed, std::vector<std::string>{"view.layout.single"});
}

// The View menu and the right rail's page-display pop-up draw one section: its cover-page box is
// greyed outside the two-page layout and, clicked, asks for the command and closes the menu.
TEST_F(ChromeMenus, ViewMenuCoverPageBoxFollowsTheLayoutAndClosesTheMenu) {
  open(corpus_file("minimal-1.pdf"));
  constexpr std::string_view box = "Show cover page in two-page view";
  open_menu("View", "Zoom in");
  auto greyed = find(box, w::Role::CheckBox);
  ASSERT_TRUE(greyed);
  EXPECT_TRUE(greyed->states.disabled);

  // The layout is set directly while the menu is open; the next frame must redraw the box as
  // enabled.
  app.active()->layout = folvex_ui::canvas::PageLayout::TwoUp;
  frame();
  const auto live = find(box, w::Role::CheckBox);
  ASSERT_TRUE(live);
  EXPECT_FALSE(live->states.disabled);
  click(box, w::Role::CheckBox);
  EXPECT_EQ(executed, std::vector<std::string>{"view.layout.cover"});
  EXPECT_FALSE(find("Zoom in", w::Role::MenuItem)) << "the menu stays open after the box";
}

TEST_F(ChromeMenus, SidePanelsShowTheChosenTabAndNeverHideIt) {
  app.choose_right_panel(folvex_ui::RightPanel::Comments);
  open_menu("View", "Side panels");
  // The second level of nesting: "View" is already open, and resting on "Side panels" opens its
  // own window beside it.
  hover("Side panels", "Accessibility Checker");
  const auto tabs = window_of("Accessibility Checker");
  EXPECT_EQ(labels(tabs), (std::vector<std::string>{"Comments", "Bookmarks", "Pages", "Fields",
                                                   "Layers", "Attachments", "Signatures",
                                                   "Accessibility Checker", "Search", "Compare"}));
  for (const auto& n : tabs) EXPECT_EQ(n.states.selected, n.label == "Comments") << n.label;
  // Clicks the tab that is already chosen. A toggle would clear the right panel here; the entry
  // must leave it on Comments.
  click("Comments", w::Role::MenuItem);
  EXPECT_EQ(app.panels.right, folvex_ui::RightPanel::Comments);
}

}  // namespace
