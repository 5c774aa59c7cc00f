/*
 * Checks the workspace model: the split tree, the floating windows and the list of hidden panels
 * with the places they return to. Most tests start from the default workspace, change it through
 * apply or set_visible, and compare its written JSON, which covers all three parts at once. The
 * same form is read back to test parsing and validation, which are separate steps: text can be
 * read without error and still be refused by validate. The last groups cover the exchange with the
 * application's side panels, and random or malformed input.
 */
#include <gtest/gtest.h>

#include "folvex/ui/docking/workspace.h"

namespace {

using namespace folvex_ui::docking;
namespace json = folvex_platform::json;
using model::Zone;

// Compared as exact text, so the key order and number style matter: keys come in alphabetical
// order, and sizes keep a decimal (272.0) while tab indices do not.
constexpr std::string_view default_json =
    R"({"hidden":[],"layout":{"floating":[],"root":{"Split":{"axis":"Horizontal","first":)"
    R"({"Tabs":{"active":0,"panels":["tools"]}},"second":{"Split":{"axis":"Horizontal","first":)"
    R"({"Tabs":{"active":0,"panels":["canvas"]}},"second":{"Tabs":{"active":0,"panels":)"
    R"(["inspector"]}},"size":{"FixedSecond":330.0}}},"size":{"FixedFirst":272.0}}}}})";

std::string text(const Workspace& w) { return json::write(write_workspace(w)); }
// The arrangement without the shown tabs and the order of the windows: a panel shown again
// becomes its group's shown tab, and a window made again comes after the others.
std::string shape(Workspace w) {
  // w is a copy, so resetting the tabs and sorting the windows leaves the caller's workspace
  // alone.
  for (auto& f : w.layout.floating) f.active = 0;
  // A panel occurs in only one place, so the first panel is a unique sort key. It needs windows
  // that hold at least one panel.
  std::ranges::sort(w.layout.floating, {}, [](const auto& f) { return f.panels.front(); });
  if (w.layout.root) {
    // An explicit list replaces recursion. The pointers stay valid because the walk changes no
    // children, only tab indices.
    std::vector<Node*> pending{&*w.layout.root};
    while (!pending.empty()) {
      Node* n = pending.back();
      pending.pop_back();
      if (auto* s = n->split()) {
        pending.push_back(&*s->first);
        pending.push_back(&*s->second);
      } else if (auto* t = n->tabs()) {
        // Stacks have no shown tab and are left as they are, so their open flags and heights still
        // count in the comparison.
        t->active = 0;
      }
    }
  }
  return text(w);
}
// Turns a result into text, so that a failed expectation prints the refusal instead of a bare
// false.
std::string outcome(const UiResult& r) { return r ? "ok" : r.error().message(); }

// On a parse error the test is marked as failed and an empty workspace is returned, so the
// remaining rows of a table still run.
Workspace read(std::string_view t) {
  auto w = read_workspace_text(t);
  EXPECT_TRUE(w) << (w ? "" : w.error().message());
  return w ? *w : Workspace{};
}

TEST(Workspace, DefaultValidatesAndWritesItsForm) {
  const Workspace w = Workspace::make_default();
  EXPECT_EQ(outcome(w.validate()), "ok");
  EXPECT_EQ(text(w), default_json);
  EXPECT_EQ(read(default_json), w);
  // Missing fields take the default arrangement's values, and an empty array reads the same as an
  // empty object.
  EXPECT_EQ(read("{}"), w);
  EXPECT_EQ(read("[]"), w);
  EXPECT_EQ(read(R"({"hidden":[]})"), w);
}

TEST(Workspace, PanelNamesAndRules) {
  EXPECT_EQ(parse_panel("tools"), Panel::tools);
  EXPECT_EQ(parse_panel("Tools").error().message(), "Unknown panel: Tools");
  // The name is not trimmed: the message has two spaces because the leading one belongs to the
  // name.
  EXPECT_EQ(parse_panel(" canvas").error().message(), "Unknown panel:  canvas");
  EXPECT_EQ(permissions(Panel::canvas), (model::Permissions{false, false, false, false}));
  EXPECT_EQ(permissions(Panel::tools), (model::Permissions{true, true, true, true}));
  // The first pair is the minimum width and height, the second the maximum. The tools pane can
  // thus be 240 to 520 wide, while its height has only a nominal upper bound.
  EXPECT_EQ(panel_limits(Panel::tools), (SizeLimits{{240, 120}, {520, 1e6f}}));
  EXPECT_EQ(panel_limits(Panel::inspector), (SizeLimits{{260, 120}, {520, 1e6f}}));
  EXPECT_EQ(panel_limits(Panel::canvas), (SizeLimits{{160, 160}, {1e6f, 1e6f}}));
}

TEST(Workspace, ValidateTexts) {
  const std::string loc_tab = R"({"placement":{"Tab":{}},"anchor":"tools"})";
  struct Case {
    const char* name;
    std::string json;
    std::string want;
  };
  // Every row can be read and is judged by validate alone. Rows that leave out "layout" get the
  // default one, which already holds the tools and the canvas; that is why hiding the tools there
  // counts as a duplicate. A hidden panel whose anchor is gone is valid, because showing it can
  // fall back to an edge of the document view. A bad size in a saved place is refused even though
  // the panel is not drawn.
  const Case cases[] = {
      {"no document view", R"({"layout":{"root":{"Tabs":{"panels":["tools"],"active":0}},"floating":[]}})",
       "The panel layout must contain its document view and bounded hidden panels"},
      {"document view floating",
       R"({"layout":{"root":{"Tabs":{"panels":["tools"],"active":0}},"floating":[{"panels":["canvas"],"active":0,"rect":[0,0,9,9]}]}})",
       "The document view cannot float"},
      {"document view sharing tabs",
       R"({"layout":{"root":{"Tabs":{"panels":["canvas","tools"],"active":0}},"floating":[]}})",
       "The document view cannot share a tab group"},
      {"document view in a stack",
       R"({"layout":{"root":{"Stack":{"entries":[{"panel":"canvas","open":true}]}},"floating":[]}})",
       "The document view cannot be collapsed"},
      {"hidden document view", R"({"hidden":[["canvas",{"placement":{"Tab":{}}}]]})",
       "A hidden panel has an invalid or duplicate identity"},
      {"hidden yet present", R"({"hidden":[["tools",{"placement":{"Tab":{}}}]]})",
       "A hidden panel has an invalid or duplicate identity"},
      {"hidden twice",
       R"({"layout":{"root":{"Tabs":{"panels":["canvas"],"active":0}},"floating":[]},"hidden":[["tools",{"placement":{"Split":"Left"},"anchor":"canvas"}],["tools",{"placement":{"Split":"Left"},"anchor":"canvas"}]]})",
       "A hidden panel has an invalid or duplicate identity"},
      {"hidden over the document view",
       R"({"layout":{"root":{"Tabs":{"panels":["canvas"],"active":0}},"floating":[]},"hidden":[["tools",{"placement":{"Tab":{}},"anchor":"canvas"}]]})",
       "A hidden panel cannot restore over the document view"},
      {"hidden whose place is gone",
       R"({"layout":{"root":{"Tabs":{"panels":["canvas"],"active":0}},"floating":[]},"hidden":[["tools",{"placement":{"Tab":{}},"anchor":"inspector"}]]})",
       "ok"},
      {"hidden with bad geometry",
       R"({"layout":{"root":{"Tabs":{"panels":["canvas"],"active":0}},"floating":[]},"hidden":[["tools",{"placement":{"Split":"Left"},"anchor":"canvas","size":{"Ratio":1.5}}]]})",
       "docking geometry is not finite and bounded"},
      {"layout error", R"({"layout":{"root":{"Tabs":{"panels":["canvas"],"active":4}},"floating":[]}})",
       "active docking tab is out of bounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(read(c.json).validate()), c.want);
  }
}

// The workspace's fields are public, so a caller can break the arrangement between two calls.
// apply has to notice that even when the action itself would change nothing.
TEST(Workspace, ApplyChecksFieldsChangedDirectlyAfterASuccess) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain function pointer.
    void (*change)(Workspace&);
    std::string want;
  };
  const Case cases[] = {
      {"panel twice",
       [](Workspace& w) { w.layout.root->split()->first->tabs()->panels.push_back(Panel::canvas); },
       "panel occurs in more than one docking location"},
      {"hidden document view",
       [](Workspace& w) { w.hidden.emplace_back(Panel::canvas, Location{}); },
       "A hidden panel has an invalid or duplicate identity"},
      {"tab out of bounds",
       [](Workspace& w) { w.layout.root->split()->first->tabs()->active = 3; },
       "active docking tab is out of bounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w = Workspace::make_default();
    ASSERT_EQ(outcome(w.apply(Action::Activate{Panel::tools})), "ok");  // changes nothing
    // Two successes come first: an apply that relied on its earlier check would miss the edit made
    // next.
    ASSERT_EQ(outcome(w.apply(Action::Activate{Panel::tools})), "ok");
    c.change(w);
    const Workspace before = w;
    EXPECT_EQ(outcome(w.apply(Action::Activate{Panel::tools})), c.want);
    // The refusal leaves the broken edit in place; apply neither repairs nor reverts it.
    EXPECT_EQ(w, before);
  }
}

TEST(Workspace, HideAndShowComesBackWithItsSize) {
  Workspace w = Workspace::make_default();
  ASSERT_EQ(outcome(w.set_visible(Panel::tools, false)), "ok");
  EXPECT_FALSE(w.layout.contains(Panel::tools));
  ASSERT_EQ(w.hidden.size(), 1u);
  // Hiding again must not overwrite the saved place, or the tools could not return to their 272
  // below.
  EXPECT_EQ(outcome(w.set_visible(Panel::tools, false)), "ok");  // already hidden
  ASSERT_EQ(outcome(w.set_visible(Panel::tools, true)), "ok");
  EXPECT_TRUE(w.hidden.empty());
  EXPECT_EQ(text(w), default_json);
  EXPECT_EQ(outcome(w.set_visible(Panel::tools, true)), "ok");
  EXPECT_EQ(text(w), default_json);
}

// One comparison at the end covers all four refusals, since a change made by any of them would
// still show there.
TEST(Workspace, DocumentViewCannotBeHiddenAndRefusalsChangeNothing) {
  Workspace w = Workspace::make_default();
  EXPECT_EQ(outcome(w.set_visible(Panel::canvas, false)),
            "this panel does not allow the requested docking operation");
  EXPECT_EQ(outcome(w.apply(Action::Float{Panel::canvas, {1, 1, 100, 100}})),
            "this panel does not allow the requested docking operation");
  EXPECT_EQ(outcome(w.apply(Action::Move{Panel::tools, Panel::canvas, Placement::tab()})),
            "this panel does not allow the requested docking operation");
  EXPECT_EQ(outcome(w.apply(Action::Float{Panel::tools, {1, 1, 0, 100}})),
            "docking geometry is not finite and bounded");
  EXPECT_EQ(text(w), default_json);
}

TEST(Workspace, ShowingWithoutASavedPlaceUsesTheDocumentViewsEdges) {
  Workspace w;
  w.layout.root = Node::group({Panel::canvas});
  ASSERT_EQ(outcome(w.set_visible(Panel::tools, true)), "ok");
  ASSERT_EQ(outcome(w.set_visible(Panel::inspector, true)), "ok");
  // Traced: the canvas alone becomes tools | canvas at one half, then the canvas's half is divided
  // again for the inspector. The tools get half of the width and the other two a quarter each. The
  // order of the two calls decides this nesting.
  EXPECT_EQ(w.layout.root,
            split(SplitSize::ratio(0.5f), Node::group({Panel::tools}),
                  split(SplitSize::ratio(0.5f), Node::group({Panel::canvas}),
                        Node::group({Panel::inspector}))));
}

TEST(Workspace, FloatingPanelsReturnToTheirWindow) {
  const model::WindowRect rect{40, 50, 300, 400};
  // Alone in its window: back in a window at the same rectangle.
  Workspace w = Workspace::make_default();
  ASSERT_EQ(outcome(w.apply(Action::Float{Panel::tools, rect})), "ok");
  const std::string floating = text(w);
  ASSERT_EQ(outcome(w.set_visible(Panel::tools, false)), "ok");
  ASSERT_EQ(outcome(w.set_visible(Panel::tools, true)), "ok");
  // The text includes the window's rectangle, so a window at some other position would fail.
  EXPECT_EQ(text(w), floating);

  // Sharing a window with a panel that has since been docked: back in a window of its own.
  Workspace s = Workspace::make_default();
  ASSERT_EQ(outcome(s.apply(Action::Float{Panel::tools, rect})), "ok");
  ASSERT_EQ(outcome(s.apply(Action::Move{Panel::inspector, Panel::tools, Placement::tab()})), "ok");
  ASSERT_EQ(outcome(s.set_visible(Panel::tools, false)), "ok");
  // This empties the shared window, which disappears. The tools now have no window to rejoin, only
  // the rectangle saved when they were hidden.
  ASSERT_EQ(outcome(s.apply(Action::Move{Panel::inspector, Panel::canvas,
                                         Placement::split(Zone::Right)})),
            "ok");
  ASSERT_EQ(outcome(s.set_visible(Panel::tools, true)), "ok");
  ASSERT_EQ(s.layout.floating.size(), 1u);
  EXPECT_EQ(s.layout.floating[0].panels, std::vector<Panel>{Panel::tools});
  EXPECT_EQ(s.layout.floating[0].rect, rect);
}

// Every arrangement reachable by moving the side panels: hiding and showing each side panel
// brings back the same workspace.
TEST(Workspace, HideShowRoundTripsFromEveryArrangement) {
  const model::WindowRect rect{10, 20, 300, 400};
  std::vector<Action> moves;
  // Each side panel gets 11 moves: four zones against the canvas, four against the other side
  // panel, two ways of joining its tabs, and floating. That makes 22 in all.
  for (const Panel p : {Panel::tools, Panel::inspector}) {
    const Panel other = p == Panel::tools ? Panel::inspector : Panel::tools;
    for (const Zone z : {Zone::Left, Zone::Right, Zone::Top, Zone::Bottom}) {
      moves.push_back(Action::Move{p, Panel::canvas, Placement::split(z)});
      moves.push_back(Action::Move{p, other, Placement::split(z)});
    }
    moves.push_back(Action::Move{p, other, Placement::tab()});
    moves.push_back(Action::Move{p, other, Placement::tab(other)});
    moves.push_back(Action::Float{p, rect});
  }
  // Stacks: turn a group holding one side panel into a stack by hiding it from a stack location.
  std::vector<Workspace> arrangements{Workspace::make_default()};
  // Two rounds reach the arrangements that take two moves. There are at most 1 + 22 = 23 after the
  // first round and 23 + 23 × 22 = 529 after the second, duplicates included.
  for (std::size_t depth = 0; depth < 2; ++depth) {
    // Fixed before the loop, which appends to the same vector and would otherwise keep visiting
    // its own additions.
    const std::size_t count = arrangements.size();
    for (std::size_t i = 0; i < count; ++i) {
      for (const auto& m : moves) {
        // A copy rather than a reference, because push_back may reallocate the vector.
        Workspace w = arrangements[i];
        // Moves that are refused, such as those whose target is unsuitable, add no arrangement.
        if (w.apply(m)) arrangements.push_back(std::move(w));
      }
    }
  }
  // Stacks are written straight into the tree instead of being reached by moves, so validate
  // confirms each one before it is used.
  Workspace stacked = Workspace::make_default();
  stacked.layout.root->split()->first->v =
      Node::Stack{{{Panel::tools, false, 90.0f}}};
  ASSERT_EQ(outcome(stacked.validate()), "ok");
  arrangements.push_back(stacked);
  stacked.layout.root->split()->first->v =
      Node::Stack{{{Panel::tools, true, std::nullopt}, {Panel::inspector, false, 50.0f}}};
  // The inspector is now in the stack. The inner split that also held it has to give way to the
  // canvas alone, or the panel would occur twice.
  stacked.layout.root->split()->second = Node::group({Panel::canvas});
  ASSERT_EQ(outcome(stacked.validate()), "ok");
  arrangements.push_back(stacked);

  for (const auto& start : arrangements) {
    for (const Panel p : {Panel::tools, Panel::inspector}) {
      Workspace w = start;
      // shape is used instead of text because a panel that is shown again becomes the active tab,
      // and its window may be created anew at the end of the list.
      const std::string before = shape(w);
      SCOPED_TRACE(before);
      ASSERT_EQ(outcome(w.set_visible(p, false)), "ok");
      // Checked while the panel is hidden, so the saved place has to be valid too.
      EXPECT_EQ(outcome(w.validate()), "ok");
      ASSERT_EQ(outcome(w.set_visible(p, true)), "ok");
      EXPECT_EQ(shape(w), before);
    }
  }
}

TEST(Workspace, ShowingWhenThePlaceIsGoneFallsBackToTheEdge) {
  Workspace w = Workspace::make_default();
  // The inspector hidden beside the document view alone, then the tools pane takes that side.
  ASSERT_EQ(outcome(w.apply(Action::Move{Panel::tools, Panel::inspector, Placement::tab()})), "ok");
  ASSERT_EQ(outcome(w.set_visible(Panel::inspector, false)), "ok");
  // The inspector's former group held only the tools after the last step. Hiding them removes the
  // group and leaves the canvas alone.
  ASSERT_EQ(outcome(w.set_visible(Panel::tools, false)), "ok");
  ASSERT_EQ(outcome(w.set_visible(Panel::inspector, true)), "ok");
  // The inspector comes back on the canvas's right at one half, not at its old 330, since the
  // split with that size no longer exists.
  EXPECT_EQ(w.layout.root, split(SplitSize::ratio(0.5f), Node::group({Panel::canvas}),
                                 Node::group({Panel::inspector})));
}

TEST(Workspace, RevealsAndVisibility) {
  Workspace w = Workspace::make_default();
  ASSERT_EQ(outcome(w.apply(Action::Move{Panel::inspector, Panel::tools, Placement::tab()})), "ok");
  SidePanels app;
  app.reveals = {Panel::tools, Panel::inspector};
  ASSERT_EQ(w.layout.root->split()->first->tabs()->active, 1u);
  // Reveals are applied in order and the list is emptied. The tools make index 0 active, then the
  // inspector makes it 1 again.
  drain_reveals(w, app);
  EXPECT_TRUE(app.reveals.empty());
  EXPECT_EQ(w.layout.root->split()->first->tabs()->active, 1u);  // inspector came last

  ASSERT_EQ(outcome(w.set_visible(Panel::inspector, false)), "ok");
  const std::string hidden = text(w);
  app.reveals = {Panel::inspector};
  drain_reveals(w, app);
  EXPECT_EQ(text(w), hidden);  // a reveal of a hidden panel does not show it

  SidePanels side;
  side.right = folvex_ui::RightPanel::Comments;
  side.mode = folvex_ui::Mode::Read;
  side.saved_right = folvex_ui::RightPanel::Pages;
  // Here w.layout has the tools but no inspector. Publishing clears both the current and the saved
  // right panel, so no remembered tab can bring the inspector back.
  publish_visibility(side, w.layout);
  EXPECT_TRUE(side.left_open);
  EXPECT_FALSE(side.right);
  EXPECT_FALSE(side.saved_right);
  EXPECT_TRUE(side.comments_closed);

  // The inspector is present again while no right panel is chosen, so Comments is picked and a
  // reveal is queued. The tools were already open and get no reveal.
  publish_visibility(side, Workspace::make_default().layout);
  EXPECT_EQ(side.right, folvex_ui::RightPanel::Comments);
  EXPECT_FALSE(side.comments_closed);
  EXPECT_EQ(side.reveals, std::vector<Panel>{Panel::inspector});
}

TEST(Workspace, RandomWorkspacesRoundTripThroughTheirForm) {
  // The sizes test number formatting: 1.5 and 333.25 are exact in binary, while 0.3 is not and
  // must still read back as the same float.
  const std::vector<Action> moves{
      Action::Move{Panel::tools, Panel::canvas, Placement::split(Zone::Bottom)},
      Action::Move{Panel::inspector, Panel::tools, Placement::tab()},
      Action::Float{Panel::inspector, {1.5f, 2, 333.25f, 120}},
      Action::Close{Panel::tools},
      Action::Close{Panel::inspector},
      Action::ResizeSplit{{}, SplitSize::ratio(0.3f)},
      Action::Move{Panel::inspector, Panel::canvas, Placement::split(Zone::Top)},
      Action::Open{Panel::tools, Panel::inspector},
  };
  // A fixed seed gives the same sequences in every run, so a failure can be repeated. It carries
  // on from round to round, which makes the rounds differ.
  unsigned seed = 24;
  for (int round = 0; round < 300; ++round) {
    Workspace w = Workspace::make_default();
    for (int step = 0; step < 6; ++step) {
      // Unsigned arithmetic wraps by definition. The index is taken from the upper bits because
      // the lowest three bits of such a generator repeat every 8 steps, and there are 8 moves.
      seed = seed * 1103515245u + 12345u;
      (void)w.apply(moves[(seed >> 16) % moves.size()]);
    }
    ASSERT_EQ(outcome(w.validate()), "ok");
    // Equality covers the hidden panels and their saved places as well as the visible layout.
    EXPECT_EQ(read(text(w)), w);
  }
}

TEST(Workspace, HostileTextIsRefusedCleanly) {
  std::string deep;
  // "second" is written before "first" so that each level ends exactly where the next one opens.
  // The brackets are never closed.
  for (int i = 0; i < 100000; ++i)
    deep += R"({"Split":{"axis":"Horizontal","size":{"Ratio":0.5},"second":{"Tabs":{"panels":[],"active":0}},"first":)";
  deep = R"({"layout":{"floating":[],"root":)" + deep;
  // The depth limit is reported, not the missing brackets, so reading stops long before the end of
  // the text and does not recurse 100000 levels.
  EXPECT_EQ(read_workspace_text(deep).error().message(),
            "docking layout exceeds its size or depth limit");
  EXPECT_EQ(read_workspace_text("{\"layout\": 5}").error().message(),
            "invalid type: integer 5, expected struct Layout");
  EXPECT_EQ(read_workspace_text("[1,2,3]").error().message(),
            "invalid length 3, expected fewer elements in array");
  // Only the position's wording is checked, not the column or the parser's own message.
  EXPECT_NE(read_workspace_text("{").error().message().find(" at line 1 column "),
            std::string::npos);
}

}  // namespace
