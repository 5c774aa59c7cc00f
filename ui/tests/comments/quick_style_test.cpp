// The quick bar's tables and values: the group menus' orders, which style controls each tool
// shows, what the opacity and thickness sliders and the fill pop-up store; and the comment
// context menu's checkmark state and enabled entries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "folvex/ui/comments/context_menu.h"
#include "folvex/ui/comments/quick_style.h"
#include "../support/comments_test_support.h"

namespace {

using namespace folvex_ui::comments;
using folvex_ui_tests::comments_fixture::comment;

// Turns a group into its visible labels, so the tests compare both the order and the wording of a
// menu.
std::vector<std::string_view> menu_labels(std::size_t group) {
  std::vector<std::string_view> out;
  for (const CommentTool t : group_tools(group)) out.push_back(tool_label(t));
  return out;
}

TEST(QuickBar, GroupMenusListTheirToolsInOrderAndEveryToolOnce) {
  EXPECT_EQ(menu_labels(0), (std::vector<std::string_view>{"Add a sticky note", "Add a text box",
                                                           "Add a callout", "Attach file"}));
  EXPECT_EQ(menu_labels(1),
            (std::vector<std::string_view>{"Highlight", "Underline", "Strikethrough",
                                           "Squiggly underline", "Insert text", "Replace text"}));
  EXPECT_EQ(menu_labels(2),
            (std::vector<std::string_view>{"Draw", "Line", "Arrow", "Rectangle", "Oval",
                                           "Connected lines", "Polygon", "Cloud", "Eraser"}));
  // Groups count from 0 to 2, and a number past the last gives an empty list.
  EXPECT_TRUE(group_tools(3).empty());
  std::size_t listed = 0;
  for (std::size_t g = 0; g < tool_group_count; ++g)
    for (const CommentTool t : group_tools(g)) {
      // The two directions have to agree: a tool listed under a group must name that group as its
      // own. No tool can then appear in two menus.
      EXPECT_EQ(tool_group(t), g) << tool_id(t);
      ++listed;
    }
  // The menus hold 4 + 6 + 9 = 19 entries. With the labels checked above, a new tool that is in no
  // menu makes this count fail.
  EXPECT_EQ(listed, comment_tool_count);
  EXPECT_EQ(tool_icon(CommentTool::Replace), "replace");
  EXPECT_EQ(tool_icon(CommentTool::PolyLine), "spline");
}

TEST(QuickBar, EachToolShowsItsOwnStyleControls) {
  struct Case {
    CommentTool tool;
    bool fill, thickness;
  };
  // The eraser sits in the drawing group and still shows neither control, so the group alone does
  // not decide. Each tool here with a fill control has a thickness control too, but the line tools
  // show thickness without fill.
  const Case cases[] = {
      {CommentTool::Eraser, false, false}, {CommentTool::Note, false, false},
      {CommentTool::Highlight, false, false}, {CommentTool::Attach, false, false},
      {CommentTool::PolyLine, false, true}, {CommentTool::Ink, false, true},
      {CommentTool::Arrow, false, true},  {CommentTool::Square, true, true},
      {CommentTool::Circle, true, true},  {CommentTool::Polygon, true, true},
      {CommentTool::Cloud, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(tool_id(c.tool)));
    EXPECT_EQ(fill_tool(c.tool), c.fill);
    EXPECT_EQ(drawing_tool(c.tool), c.thickness);
  }
}

TEST(QuickBar, SlidersStoreOnTheirStepsWithinTheirRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(opacity_percent(0.33), 33);
  // 0.125 is exact in binary, so this is a true half, 12.5, and tests the rounding itself.
  EXPECT_EQ(opacity_percent(0.125), 13);  // halves away from zero
  // The slider moves in steps of 5: a drag to 37 stores 0.35.
  EXPECT_DOUBLE_EQ(stored_opacity(on_steps(37, 10, 100, 5)), 0.35);
  // A value under the slider's range is raised to its least, 10 percent.
  EXPECT_DOUBLE_EQ(stored_opacity(on_steps(2, 10, 100, 5)), 0.1);
  // This value skips the stepping, which shows that stored_opacity limits the range by itself. A
  // value that is not a number gives full opacity.
  EXPECT_DOUBLE_EQ(stored_opacity(250), 1.0);
  EXPECT_DOUBLE_EQ(stored_opacity(nan), 1.0);
  struct Width {
    float slid;
    double stored;
  };
  // Steps start at 0.5 and the nearest one wins: 0.74 is 0.24 above the start, less than half a
  // step, and goes back to 0.5, while 0.76 goes on to 1.0. Values beyond the ends stop at 0.5 and
  // 12.
  const Width widths[] = {{0.1f, 0.5}, {0.74f, 0.5}, {0.76f, 1.0}, {3.9f, 4.0},
                          {11.8f, 12.0}, {40, 12.0}};
  for (const Width& w : widths)
    EXPECT_DOUBLE_EQ(stored_width(on_steps(w.slid, 0.5f, 12, 0.5f)), w.stored) << w.slid;
}

TEST(QuickBar, TheFillPopUpKeepsOnlyFiniteColoursOfFillTools) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Rgb yellow{1.0, 0.94, 0.0};
  struct Case {
    CommentTool tool;
    // Holds a colour, the wish for no fill, or no choice made. The last two differ: the first of
    // them clears the fill, the other leaves it alone.
    FillChoice choice;
    std::optional<Rgb> before, after;
  };
  // A channel above 1 or below 0 is clamped, but one that is not finite rejects the colour and
  // clears the fill, even where yellow was set before. The line tool has no fill, so a valid
  // yellow is not stored for it.
  const Case cases[] = {
      {CommentTool::Square, yellow, std::nullopt, yellow},
      {CommentTool::Square, Rgb{1.5, -1, 0.5}, std::nullopt, Rgb{1, 0, 0.5}},
      {CommentTool::Square, Rgb{nan, 0, 0}, yellow, std::nullopt},
      {CommentTool::Cloud, Rgb{0, inf, 0}, yellow, std::nullopt},
      {CommentTool::Square, NoFill{}, yellow, std::nullopt},
      {CommentTool::Square, std::monostate{}, yellow, yellow},
      {CommentTool::Line, yellow, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(tool_id(c.tool)));
    ToolStyle s;
    // The earlier fill is set first so that clearing it and leaving it alone give different
    // results.
    s.fill = c.before;
    apply_fill(s, c.tool, c.choice);
    EXPECT_EQ(s.fill, c.after);
  }
}

// Builds a reply that points to its parent by name and carries a state. The index is the caller's
// concern and should match the place in the list.
Annotation reply_to(std::string parent, std::string state, std::uint64_t index) {
  Annotation r = comment("Text", {0, 0, 10, 10}, index);
  r.in_reply_to = std::move(parent);
  r.state = std::move(state);
  return r;
}

TEST(CommentMenu, TheLastCheckmarkReplyDecides) {
  Annotation note = comment("Text", {0, 0, 20, 20}, 0);
  note.name = "n1";
  struct Case {
    std::vector<std::string> states;
    bool ticked;
  };
  // Only Marked and Unmarked count, and the later of them wins. In the last row Rejected comes at
  // the end, but the latest of the two is Marked, so the tick stays.
  const Case cases[] = {
      {{}, false},
      {{"Marked"}, true},
      {{"Marked", "Completed"}, true},
      {{"Marked", "Unmarked"}, false},
      {{"Unmarked", "Accepted", "Marked", "Rejected"}, true},
  };
  for (const Case& c : cases) {
    std::vector<Annotation> records{note};
    for (const auto& s : c.states) records.push_back(reply_to("n1", s, records.size()));
    // This reply to another comment stands last and says Unmarked. It would clear every tick if
    // replies were not matched by their parent's name.
    records.push_back(reply_to("other", "Unmarked", records.size()));
    EXPECT_EQ(ticked(records, note), c.ticked) << c.states.size();
  }
  // The reply's parent name is empty, so a missing name treated as an empty one would match and
  // show a tick.
  Annotation unnamed = note;
  unnamed.name.reset();
  const std::vector<Annotation> marked{unnamed, reply_to("", "Marked", 1)};
  EXPECT_FALSE(ticked(marked, unnamed)) << "a comment without a name has no replies";
}

TEST(CommentMenu, EnabledEntriesFollowTheRightsAndTheLock) {
  Annotation note = comment("Text", {0, 0, 20, 20}, 0);
  note.name = "n1";
  Annotation locked = note;
  locked.locked = true;
  MenuStates all;
  // With comment rights and no lock everything is enabled. The other expectations start from this
  // full set or from an empty one.
  all.edit = all.reply = all.status = all.colour = all.checkmark = all.properties = true;
  all.remove = all.make_default = true;
  EXPECT_EQ(menu_states(note, true), all);
  MenuStates no_delete = all;
  // The lock takes away deletion only; replying, the status, the colour and the checkmark stay
  // enabled.
  no_delete.remove = false;
  EXPECT_EQ(menu_states(locked, true), no_delete);
  // Without comment rights only copying the text and making the look the default remain.
  MenuStates read_only;
  read_only.make_default = true;
  EXPECT_EQ(menu_states(note, false), read_only);
  // Rights are granted here, so the subtype alone switches the entry off.
  EXPECT_FALSE(menu_states(comment("Widget", {0, 0, 1, 1}, 3), true).make_default);

  // A reply selected in the panel gives the no-selection form of the menu.
  const std::vector<Annotation> records{note, reply_to("n1", "Accepted", 1)};
  CommentView view;
  // The selection names a page and an index, not an address, so it has to be looked up in the
  // records each time and may find a reply or nothing.
  view.selection = CommentRef{0, 1};
  EXPECT_EQ(menu_comment(records, view), nullptr);
  view.selection = CommentRef{0, 0};
  // The result points into the records passed in and is valid only as long as they are left
  // unchanged.
  EXPECT_EQ(menu_comment(records, view), &records[0]);
  view.selection = CommentRef{1, 0};
  EXPECT_EQ(menu_comment(records, view), nullptr) << "gone after an undo";
}

}  // namespace
