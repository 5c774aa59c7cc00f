// The mode bar in the frame: the mode tabs with Read mode's put-aside right panel, the quick
// buttons with and without a document tab, the command-search field and the "Menu" pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folvex/ui/chrome/mode_bar.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::Mode;
using folvex_ui::RightPanel;
using folvex_ui::docking::Panel;

// Checks the mode bar by drawing frames at a chosen display size and reading the widget tree. Bar
// is a plain struct and not a fixture, so a test builds its own and can build several, as the
// narrow-width test does. Tests find a widget by label, click it through its id, then compare
// app.panels, the executed command ids or the drawn rectangles. Looking a widget up runs a frame
// as well. The exact positions assume the default width of 1440 and a bar reaching from y 38 to
// 86.
struct Bar : FrameHarness {
  explicit Bar(w::Vec2 display = {1440, 920}) : FrameHarness(display) { start(); }

  std::vector<w::WidgetNode> nodes() {
    std::vector<w::WidgetNode> out;
    frame([&](w::Frame& f) { out = f.tree().nodes(); });
    return out;
  }
  // Without a role the first widget with that label wins, whatever its kind. Pass a role where a
  // label can occur twice, such as "Edit", which is both a mode tab and a menu entry.
  std::optional<w::WidgetNode> find(std::string_view label, std::optional<w::Role> role = {}) {
    for (const auto& n : nodes())
      if (n.label == label && (!role || n.role == *role)) return n;
    return std::nullopt;
  }
  // A click request on the widget, carried out in the next frame, and one more frame to settle.
  void click(std::string_view label, std::optional<w::Role> role = {}) {
    const auto node = find(label, role);
    ASSERT_TRUE(node) << label;
    gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click));
    frame();
    frame();
  }
};

TEST(ModeBar, ReadModePutsTheRightPanelAsideAndAllToolsGivesItBack) {
  Bar b;
  b.app.choose_right_panel(RightPanel::Comments);
  b.click("Read", w::Role::Tab);
  EXPECT_EQ(b.app.panels.mode, Mode::Read);
  // The chosen tab moves from right to saved_right; both are checked so that it is neither lost
  // nor kept in two places.
  EXPECT_EQ(b.app.panels.right, std::nullopt);
  EXPECT_EQ(b.app.panels.saved_right, RightPanel::Comments);
  // Read again changes nothing of the right panel.
  b.click("Read", w::Role::Tab);
  EXPECT_EQ(b.app.panels.saved_right, RightPanel::Comments);
  b.app.panels.reveals.clear();
  b.click("All tools", w::Role::Tab);
  EXPECT_EQ(b.app.panels.mode, Mode::AllTools);
  EXPECT_EQ(b.app.panels.right, RightPanel::Comments);
  EXPECT_EQ(b.app.panels.saved_right, std::nullopt);
}

TEST(ModeBar, ModeChangesOutsideReadModeLeaveTheRightPanelAlone) {
  Bar b;
  // A typed empty value to compare app.panels.right with.
  const std::optional<RightPanel> none;
  struct Case {
    Mode mode;
    std::optional<std::string> group;
  };
  folvex_ui::FolvexApp& app = b.app;
  // Read entered with no tab chosen gives nothing back, and queues no inspector.
  folvex_ui::chrome::choose_mode(app, Mode::Read);
  // Drops what entering Read mode queued, so the list checked below holds only what the change to
  // Edit adds.
  app.panels.reveals.clear();
  folvex_ui::chrome::choose_mode(app, Mode::Edit);
  EXPECT_EQ(app.panels.right, none);
  // Only the tools panel is revealed, as no right tab was given back. The last step of this test
  // has a right tab chosen and expects the inspector after the tools.
  EXPECT_EQ(app.panels.reveals, std::vector<Panel>{Panel::tools});
  EXPECT_EQ(app.left_panel.group, std::optional<std::string>("edit"));
  app.choose_right_panel(RightPanel::Bookmarks);
  // Each mode selects its own group of the left panel, and AllTools clears the group. Bookmarks
  // must survive every change, including the ones through a mode without a group.
  for (const Case& c : {Case{Mode::Convert, "export"}, Case{Mode::Sign, "fill_sign"},
                        Case{Mode::AllTools, std::nullopt}, Case{Mode::Edit, "edit"}}) {
    folvex_ui::chrome::choose_mode(app, c.mode);
    EXPECT_EQ(app.panels.mode, c.mode);
    EXPECT_EQ(app.left_panel.group, c.group);
    EXPECT_TRUE(app.panels.left_open);
    EXPECT_EQ(app.panels.right, RightPanel::Bookmarks);
  }
  // A tab chosen while reading stays after leaving, and the one put aside is forgotten.
  folvex_ui::chrome::choose_mode(app, Mode::Read);
  // Entering Read put Bookmarks aside, so two tabs now compete on leaving: the saved Bookmarks and
  // the newly chosen Layers. Layers must win.
  app.choose_right_panel(RightPanel::Layers);
  app.panels.reveals.clear();
  folvex_ui::chrome::choose_mode(app, Mode::Convert);
  EXPECT_EQ(app.panels.right, RightPanel::Layers);
  EXPECT_EQ(app.panels.reveals, (std::vector<Panel>{Panel::tools, Panel::inspector}));
}

TEST(ModeBar, QuickButtonsWorkOnlyWithADocumentTab) {
  Bar b;
  // The accessible labels carry the shortcut, so lookups need the full text.
  for (std::string_view tip : {"Print (Ctrl+P)", "Save (Ctrl+S)", "Document properties (Ctrl+D)"}) {
    const auto node = b.find(tip, w::Role::Button);
    ASSERT_TRUE(node) << tip;
    EXPECT_TRUE(node->states.disabled) << tip;
    // Clicks the greyed button on purpose: the request must neither run a command nor raise a
    // toast.
    b.click(tip, w::Role::Button);
  }
  EXPECT_TRUE(b.executed.empty());
  EXPECT_FALSE(b.app.toast) << toast_text(b.app);

  b.open(corpus_file("minimal-1.pdf"));
  const auto print = b.find("Print (Ctrl+P)", w::Role::Button);
  ASSERT_TRUE(print);
  EXPECT_FALSE(print->states.disabled);
  b.click("Document properties (Ctrl+D)", w::Role::Button);
  EXPECT_EQ(b.executed, std::vector<std::string>{"file.properties"});
}

TEST(ModeBar, TheSearchFieldOpensThePaletteAndTheRightEndKeepsItsPlaces) {
  Bar b;
  const auto field = b.find("Find tools and commands", w::Role::Button);
  ASSERT_TRUE(field);
  EXPECT_FLOAT_EQ(field->rect.width(), 260);
  EXPECT_FLOAT_EQ(field->rect.height(), 32);
  // The bar starts at y 38. With 8 above it, the 32 high field spans 46 to 78, which leaves 8
  // below it in the 48 high bar.
  EXPECT_FLOAT_EQ(field->rect.min.y, 38 + 8);
  const auto print = b.find("Print (Ctrl+P)");
  const auto save = b.find("Save (Ctrl+S)");
  const auto info = b.find("Document properties (Ctrl+D)");
  ASSERT_TRUE(print && save && info);
  // The right end is checked from the edge inwards: Print ends at 1430, then Save and Document
  // properties follow leftwards with gaps of 4. The search field ends 12 before the last of them,
  // the same gap plus 8.
  EXPECT_FLOAT_EQ(print->rect.max.x, 1440 - 10);
  EXPECT_FLOAT_EQ(save->rect.max.x, print->rect.min.x - 4);
  EXPECT_FLOAT_EQ(info->rect.max.x, save->rect.min.x - 4);
  EXPECT_FLOAT_EQ(field->rect.max.x, info->rect.min.x - 4 - 8);
  b.click("Find tools and commands", w::Role::Button);
  EXPECT_TRUE(b.app.palette_open);
}

TEST(ModeBar, TabsFollowTheMenuButtonAndTheDivider) {
  Bar b;
  const auto nodes = b.nodes();
  std::vector<std::string> tabs;
  float last = 0;
  for (const auto& n : nodes) {
    // Tabs elsewhere in the window share the role, so only those starting at the top edge of the
    // bar count.
    if (n.role != w::Role::Tab || n.rect.min.y != 38) continue;
    tabs.push_back(n.label);
    EXPECT_FLOAT_EQ(n.rect.height(), 48);
    // Strictly greater: each tab must start after the previous one ends, so touching tabs fail
    // too.
    EXPECT_GT(n.rect.min.x, last);
    last = n.rect.max.x;
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"All tools", "Read", "Edit", "Convert", "E-Sign"}));
  const auto menu = b.find("Menu", w::Role::Button);
  ASSERT_TRUE(menu);
  EXPECT_FLOAT_EQ(menu->rect.min.x, 10);
  EXPECT_FLOAT_EQ(menu->rect.height(), 30);
  const auto all = b.find("All tools", w::Role::Tab);
  // 2 of spacing, 6 before the divider, the divider, 10 after it.
  EXPECT_FLOAT_EQ(all->rect.min.x, menu->rect.max.x + 2 + 6 + 1 + 10);
}

TEST(ModeBar, MenuOpensTheFiveSubMenusAndASecondClickClosesIt) {
  Bar b;
  b.click("Menu", w::Role::Button);
  std::vector<std::string> entries;
  // The pointer rests on no entry, so only the top level is listed.
  for (const auto& n : b.nodes())
    if (n.role == w::Role::MenuItem) entries.push_back(n.label);
  EXPECT_EQ(entries, (std::vector<std::string>{"File", "Edit", "Pages", "View", "Help"}));
  b.click("Menu", w::Role::Button);
  EXPECT_FALSE(b.find("File", w::Role::MenuItem));
}

// Narrower bars (as long translations make them): the search field narrows, the quick buttons
// move into the "…" menu, the field becomes an icon and last the mode tabs join the menu; no two
// controls overlap, and what the menu lists still works.
TEST(ModeBar, ANarrowBarMovesWhatDoesNotFitIntoItsMenu) {
  constexpr std::string_view modes[] = {"All tools", "Read", "Edit", "Convert", "E-Sign"};
  // full_field means the full width of 260, field at least 160, quick that the buttons are on the
  // bar, and all_tabs that no mode tab is hidden. At 640, for example, the field is narrowed but
  // still a field, while the quick buttons are already in the menu.
  struct Case {
    float width;
    bool full_field, field, quick;
    bool all_tabs;
  };
  for (const Case c : {Case{1440, true, true, true, true}, Case{720, false, true, true, true},
                       Case{640, false, true, false, true}, Case{540, false, false, false, true},
                       Case{400, false, false, false, false}}) {
    SCOPED_TRACE(c.width);
    Bar b({c.width, 520});
    const auto nodes = b.nodes();
    std::vector<w::WidgetNode> bar;
    // Takes widgets lying wholly within the bar's height. Groups are left out because a container
    // would count as overlapping its own children.
    for (const auto& n : nodes)
      if (n.rect.min.y >= 38 && n.rect.max.y <= 86 && n.role != w::Role::Group) bar.push_back(n);
    for (std::size_t i = 0; i < bar.size(); ++i) {
      EXPECT_GE(bar[i].rect.min.x, 0) << bar[i].label;
      EXPECT_LE(bar[i].rect.max.x, c.width) << bar[i].label;
      for (std::size_t j = i + 1; j < bar.size(); ++j) {
        const w::Rect &p = bar[i].rect, &q = bar[j].rect;
        // Compares horizontal extents only. Touching edges are allowed: spans 0 to 10 and 10 to 20
        // do not overlap, as 10 < 10 is false.
        EXPECT_FALSE(p.min.x < q.max.x && q.min.x < p.max.x) << bar[i].label << " / " << bar[j].label;
      }
    }
    const auto search = b.find("Find tools and commands", w::Role::Button);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->rect.width() == 260, c.full_field);
    EXPECT_EQ(search->rect.width() >= 160, c.field);
    EXPECT_EQ(b.find("Print (Ctrl+P)").has_value(), c.quick);
    // The overflow button exists exactly when the quick buttons are gone from the bar.
    EXPECT_EQ(b.find("More commands").has_value(), !c.quick);
    std::vector<std::string_view> hidden;
    for (const std::string_view m : modes)
      if (!b.find(m, w::Role::Tab)) hidden.push_back(m);
    EXPECT_EQ(hidden.empty(), c.all_tabs);
    // The two widest cases end here, having no overflow menu to open.
    if (c.quick) continue;
    b.click("More commands");
    std::vector<std::string> entries;
    for (const auto& n : b.nodes())
      if (n.role == w::Role::MenuItem) entries.push_back(n.label);
    // Hidden tabs come first in bar order, then the quick commands in their left-to-right order on
    // the bar. In the menu their labels have no shortcut text.
    std::vector<std::string> expected(hidden.begin(), hidden.end());
    for (const char* quick : {"Document properties", "Save", "Print"}) expected.emplace_back(quick);
    EXPECT_EQ(entries, expected);
    // Without a document the quick commands are greyed; a hidden mode tab is chosen from here.
    EXPECT_TRUE(b.find("Save", w::Role::MenuItem)->states.disabled);
    // Reached only at width 400. The last hidden tab has to be "E-Sign", since choosing it must
    // give Mode::Sign.
    if (!hidden.empty()) {
      b.click(hidden.back(), w::Role::MenuItem);
      EXPECT_EQ(b.app.panels.mode, Mode::Sign);
    }
  }
}

}  // namespace

