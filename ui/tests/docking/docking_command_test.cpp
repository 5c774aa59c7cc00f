/*
 * Feeds JSON texts to the docking command and checks three things: its answer, the workspace it
 * leaves and the side-panel state it publishes. run() starts from a fresh default workspace, so
 * cases cannot influence each other. It also checks the contract common to all its cases: a
 * success answers with the changed workspace under "docking", and a refusal leaves the workspace's
 * written form as it was. The tests then look only at what is particular to their command, except
 * where state has to pass from one command to the next and command is called directly.
 */
#include <gtest/gtest.h>

#include "folvex/ui/docking/command.h"

namespace {

using namespace folvex_ui::docking;
namespace json = folvex_platform::json;

// Text that does not parse fails the test but still yields a default value, because a fatal
// assertion cannot be used in a function that returns something. The caller's own expectation then
// runs as well.
json::Value args(std::string_view text) {
  auto v = json::parse(text, 64);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// The state after the call, whether it succeeded or not. After a refusal, workspace still has the
// default arrangement.
struct Outcome {
  std::string result;  // "ok" or the error text
  Workspace workspace;
  SidePanels app;
};

// Runs one command on the default workspace with both side panels shown.
Outcome run(std::string_view text, bool reset = false, SidePanels app = {true, folvex_ui::RightPanel::Comments}) {
  // command edits the workspace and the side panels in place, so both live in the result; app is
  // the caller's copy.
  Outcome r{"", Workspace::make_default(), app};
  // Taken before the call, since the same object is changed by it.
  const std::string before = json::write(write_workspace(r.workspace));
  const auto answer = command(r.app, r.workspace, reset, args(text));
  if (answer) {
    r.result = "ok";
    // r.workspace is already the changed one here, so an answer written from the state before the
    // command would fail.
    EXPECT_EQ(json::write(*answer),
              json::write(json::Value(json::Object{{"docking", write_workspace(r.workspace)}})));
  } else {
    r.result = answer.error().message();
    EXPECT_EQ(json::write(write_workspace(r.workspace)), before) << "a refusal changes nothing";
  }
  return r;
}

// The rows also pin the order of the checks. A bogus operation without a panel is told that the
// panel is required; only once the panel is given does the text list the valid operations. Names
// are case-sensitive: "Open" and "Tools" are both refused.
TEST(DockingCommand, RefusalTexts) {
  struct Case {
    const char* args;
    std::string want;
  };
  // Near-identical inputs can stop at different stages. A rect width of 2000000 fails the
  // command's own number check, while a width of 0 passes it and is refused as geometry. A null
  // height is accepted as a value and fails only because no stack holds the tools. A null "before"
  // counts as given, so it is refused for a left move. In the last row "action" wins over
  // "operation": closing the canvas is refused although the operation says open.
  const Case cases[] = {
      {R"([])", "operation is required"},
      {R"({"operation": 5})", "operation is required"},
      {R"({"operation": "bogus"})", "panel is required"},
      {R"({"operation": "bogus", "panel": "tools"})",
       "operation must be open, close, activate, float, move, moveFloating, resizeSplit, "
       "setStackOpen or resizeStack"},
      {R"({"operation": "Open", "panel": "tools"})",
       "operation must be open, close, activate, float, move, moveFloating, resizeSplit, "
       "setStackOpen or resizeStack"},
      {R"({"operation": "close", "panel": "Tools"})", "Unknown panel: Tools"},
      {R"({"operation": "close", "panel": "canvas"})",
       "this panel does not allow the requested docking operation"},
      {R"({"operation": "resizeSplit"})", "path is required"},
      {R"({"operation": "resizeSplit", "path": []})", "size is required"},
      {R"({"operation": "resizeSplit", "path": [1], "size": {"Ratio": 0.3}})",
       "invalid type: integer 1, expected a boolean"},
      {R"({"operation": "resizeSplit", "path": [], "size": {"Half": 1}})",
       "unknown variant `Half`, expected one of `Ratio`, `FixedFirst`, `FixedSecond`"},
      {R"({"operation": "resizeSplit", "path": [false], "size": {"Ratio": 0.3}})",
       "docking destination is no longer present"},
      {R"({"operation": "move", "panel": "inspector"})", "target is required"},
      {R"({"operation": "move", "panel": "inspector", "target": "doc"})", "Unknown panel: doc"},
      {R"({"operation": "move", "panel": "inspector", "target": "canvas", "zone": "middle"})",
       "zone must be center, left, right, top or bottom"},
      {R"({"operation": "move", "panel": "inspector", "target": "canvas", "zone": "left", "before": null})",
       "before only applies to a center move"},
      {R"({"operation": "move", "panel": "inspector", "target": "tools", "before": 3})",
       "before must be a panel ID or null"},
      {R"({"operation": "move", "panel": "inspector", "target": "canvas"})",
       "this panel does not allow the requested docking operation"},
      {R"({"operation": "float", "panel": "tools", "rect": [10, 10, 300]})",
       "rect must be [x,y,width,height]"},
      {R"({"operation": "float", "panel": "tools"})", "rect must be [x,y,width,height]"},
      {R"({"operation": "float", "panel": "tools", "rect": [10, 10, 300, 2000000]})",
       "rect values must be finite and bounded"},
      {R"({"operation": "float", "panel": "tools", "rect": [10, "10", 300, 400]})",
       "rect values must be finite and bounded"},
      {R"({"operation": "float", "panel": "tools", "rect": [10, 10, 0, 400]})",
       "docking geometry is not finite and bounded"},
      {R"({"operation": "moveFloating", "panel": "tools", "rect": [1, 1, 30, 40]})",
       "source panel is not present in the docking layout"},
      {R"({"operation": "setStackOpen", "panel": "tools", "open": 1})", "open must be a boolean"},
      {R"({"operation": "setStackOpen", "panel": "tools", "open": true})",
       "source panel is not present in the docking layout"},
      {R"({"operation": "resizeStack", "panel": "tools"})", "height is required"},
      {R"({"operation": "resizeStack", "panel": "tools", "height": -1})",
       "height must be finite and bounded"},
      {R"({"operation": "resizeStack", "panel": "tools", "height": "5"})",
       "height must be finite and bounded"},
      {R"({"operation": "resizeStack", "panel": "tools", "height": 1000001})",
       "height must be finite and bounded"},
      {R"({"operation": "resizeStack", "panel": "tools", "height": null})",
       "source panel is not present in the docking layout"},
      {R"({"action": {"Close": {}}})", "missing field `panel`"},
      {R"({"action": "Close"})", "invalid type: unit variant, expected struct variant"},
      {R"({"action": {"Close": {"panel": "canvas"}}, "operation": "open"})",
       "this panel does not allow the requested docking operation"},
  };
  // The rows have no names, so the trace shows the JSON of the one that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args).result, c.want);
  }
}

// Each command starts from the default arrangement: tools, then the canvas and the inspector in an
// inner split.
TEST(DockingCommand, Operations) {
  const Workspace def = Workspace::make_default();
  // Open of a shown panel only activates it.
  EXPECT_EQ(run(R"({"operation": "open", "panel": "tools"})").workspace, def);

  const Outcome left = run(R"({"operation": "move", "panel": "inspector", "target": "canvas", "zone": "left"})");
  ASSERT_EQ(left.result, "ok");
  // Taking the inspector out removes its split and the fixed 330 with it, leaving tools and
  // canvas. The canvas's place is then halved, with the inspector first. The root split is
  // untouched and keeps its 272.
  EXPECT_EQ(left.workspace.layout.root,
            split(SplitSize::fixed_first(272), Node::group({Panel::tools}),
                  split(SplitSize::ratio(0.5f), Node::group({Panel::inspector}),
                        Node::group({Panel::canvas}))));

  const Outcome join = run(R"({"operation": "move", "panel": "inspector", "target": "tools"})");
  ASSERT_EQ(join.result, "ok");
  // Without a zone the move joins the target's tabs. The inspector is appended at index 1 and
  // becomes the shown tab.
  EXPECT_EQ(*join.workspace.layout.root->split()->first,
            Node::group({Panel::tools, Panel::inspector}, 1));
  const Outcome before = run(R"({"operation": "move", "panel": "inspector", "target": "tools", "before": "tools"})");
  ASSERT_EQ(before.result, "ok");
  // Named before the tools, the inspector takes index 0, and the shown tab follows it there.
  EXPECT_EQ(*before.workspace.layout.root->split()->first,
            Node::group({Panel::inspector, Panel::tools}, 0));
  const Outcome at_end = run(R"({"operation": "move", "panel": "inspector", "target": "tools", "before": null})");
  // A null "before" means the end of the group, the same as leaving it out.
  EXPECT_EQ(at_end.workspace, join.workspace);

  const Outcome floated = run(R"({"operation": "float", "panel": "tools", "rect": [10, 10, 300, 400]})");
  ASSERT_EQ(floated.result, "ok");
  ASSERT_EQ(floated.workspace.layout.floating.size(), 1u);
  EXPECT_EQ(floated.workspace.layout.floating[0].rect, (model::WindowRect{10, 10, 300, 400}));

  const Outcome resized = run(R"({"operation": "resizeSplit", "path": [], "size": {"Ratio": 0.3}})");
  ASSERT_EQ(resized.result, "ok");
  // The empty path names the root split. Its size changes kind too, from a fixed 272 to a ratio.
  EXPECT_EQ(resized.workspace.layout.root->split()->size, SplitSize::ratio(0.3f));

  // The "action" form and the "operation" form of a close agree, and the close is published.
  const Outcome closed = run(R"({"operation": "close", "panel": "tools"})");
  ASSERT_EQ(closed.result, "ok");
  EXPECT_FALSE(closed.app.left_open);
  EXPECT_EQ(closed.workspace.hidden.size(), 1u);
  EXPECT_EQ(run(R"({"action": {"Close": {"panel": "tools"}}})").workspace, closed.workspace);

  const Outcome closed_inspector = run(R"({"operation": "close", "panel": "inspector"})");
  EXPECT_FALSE(closed_inspector.app.right);
  // run() starts with Comments chosen on the right, so this close also marks the comments as
  // closed.
  EXPECT_TRUE(closed_inspector.app.comments_closed);
}

TEST(DockingCommand, FollowsTheSidePanelsAndResets) {
  // The tools pane is closed in the application state: the command first hides it.
  SidePanels app{false, folvex_ui::RightPanel::Bookmarks};
  // The default workspace still holds the tools while the state says they are closed, so the two
  // disagree until the command brings them in line.
  const Outcome r = run(R"({"operation": "activate", "panel": "inspector"})", false, app);
  ASSERT_EQ(r.result, "ok");
  EXPECT_FALSE(r.workspace.layout.contains(Panel::tools));
  ASSERT_EQ(r.workspace.hidden.size(), 1u);

  // Opening it again restores it and publishes it.
  Workspace w = r.workspace;
  SidePanels state = r.app;
  state.left_open = true;  // the application shows the pane again
  // Called directly because run() would start again from the default workspace and lose the hidden
  // tools.
  auto answer = command(state, w, false, args(R"({"operation": "open", "panel": "tools"})"));
  ASSERT_TRUE(answer);
  // Full equality: the tools are back on the left at 272 and nothing stays hidden.
  EXPECT_EQ(w, Workspace::make_default());

  // A reset with no inspector tab selected leaves the inspector hidden with its place saved.
  SidePanels no_inspector{true, std::nullopt};
  // With reset set, a JSON null is enough and no operation is required.
  const Outcome reset = run("null", true, no_inspector);
  ASSERT_EQ(reset.result, "ok");
  EXPECT_FALSE(reset.workspace.layout.contains(Panel::inspector));
  ASSERT_EQ(reset.workspace.hidden.size(), 1u);
  EXPECT_EQ(reset.workspace.hidden[0].first, Panel::inspector);
  const Outcome reset_all = run("null", true);
  // Both side panels are shown in run()'s default state, so nothing is hidden after the reset.
  EXPECT_EQ(reset_all.workspace, Workspace::make_default());
}

}  // namespace
