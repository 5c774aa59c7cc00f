// The comment preferences: the 19 default styles, their stored form in the settings document
// read back with its clamps and skips, and the author taken from the environment.
#include <gtest/gtest.h>

#include <map>

#include "folvex/ui/comments/prefs.h"

namespace {

using namespace folvex_ui::comments;
namespace json = folvex_platform::json;

// Text that does not parse records a failure and gives a default value, so the caller can go on
// without reading an empty result.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text, 64);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// The lookup goes through the preferences, so a tool missing from the list gives the fallback
// style. The style is returned by value because the preferences live only in this function.
ToolStyle style_in(const std::vector<StyleEntry>& styles, CommentTool tool) {
  CommentPrefs prefs;
  prefs.styles = styles;
  return prefs.style_for(tool);
}

TEST(CommentPrefs, NineteenDefaultStylesInTheirOrder) {
  const auto styles = default_styles();
  std::vector<std::string_view> ids;
  for (const auto& e : styles) ids.push_back(tool_id(e.tool));
  // The order matters beyond this test: the written form follows it, and the round trip test below
  // reaches the cloud by its position 5.
  const std::vector<std::string_view> want = {
      "comment.eraser", "comment.replace", "comment.attach",    "comment.polygon",
      "comment.polyline", "comment.cloud", "comment.callout",   "comment.caret",
      "comment.note",   "comment.freetext", "comment.highlight", "comment.underline",
      "comment.strikeout", "comment.squiggly", "comment.ink",   "comment.line",
      "comment.arrow",  "comment.square",   "comment.circle"};
  EXPECT_EQ(ids, want);
  EXPECT_EQ(style_in(styles, CommentTool::Highlight), (ToolStyle{{1.0, 0.94, 0.0}, {}, 1.0, 1.0}));
  EXPECT_EQ(style_in(styles, CommentTool::FreeText), (ToolStyle{{0, 0, 0}, {}, 1.0, 0.0}));
  EXPECT_EQ(style_in(styles, CommentTool::Squiggly), (ToolStyle{{0.18, 0.62, 0.36}, {}, 1.0, 1.0}));
  EXPECT_EQ(style_in(styles, CommentTool::Eraser), (ToolStyle{{0.0, 0.4, 0.87}, {}, 1.0, 2.0}));
  // An empty list has no entry for Ink, which leads to the fallback and not to Ink's default
  // style.
  EXPECT_EQ(style_in({}, CommentTool::Ink), fallback_style);
  const auto prefs = CommentPrefs::make_default();
  // One remembered tool for each of the three groups, in group order: notes and text, text markup,
  // drawing.
  EXPECT_EQ(prefs.last_in_group,
            (std::array{CommentTool::Note, CommentTool::Highlight, CommentTool::Ink}));
  EXPECT_FALSE(prefs.keep_tool);
}

// Stored entries are laid over the default list one after the other, and each field is judged by
// itself. A bad field keeps the value it had, and a number out of range is moved to the nearest
// bound.
TEST(CommentPrefs, StoredStylesAreReadOverTheDefaults) {
  using T = CommentTool;
  struct Case {
    const char* name;
    const char* stored;
    T tool;
    ToolStyle want;
  };
  const ToolStyle square = default_style(T::Square);
  // Takes the style by value and changes that copy, so one row cannot alter the base style of the
  // next.
  const auto with = [](ToolStyle s, auto change) {
    change(s);
    return s;
  };
  // Opacity is held between 0.1 and 1 and width between 0.5 and 12, while the text box keeps its
  // width of 0, which the lower bound would raise to 0.5. Rows with two entries for the square
  // show that they apply in order: the green fill is set first, then null clears it, whereas the
  // string "green" leaves it. Null and an unreadable fill are thus different cases. Tool ids need
  // their full form, so "square" without its prefix is skipped.
  const std::vector<Case> cases = {
      {"opacity 5 comes back as 1.0", R"([{"tool":"comment.square","opacity":5}])", T::Square,
       square},
      {"opacity 0.01 as the least", R"([{"tool":"comment.square","opacity":0.01}])", T::Square,
       with(square, [](ToolStyle& s) { s.opacity = 0.1; })},
      {"width 0.1 as 0.5", R"([{"tool":"comment.square","width":0.1}])", T::Square,
       with(square, [](ToolStyle& s) { s.width = 0.5; })},
      {"width 40 as 12", R"([{"tool":"comment.square","width":40}])", T::Square,
       with(square, [](ToolStyle& s) { s.width = 12; })},
      {"the text box's own width 0 stays", R"([{"tool":"comment.freetext","width":0}])",
       T::FreeText, default_style(T::FreeText)},
      {"fill null clears it",
       R"([{"tool":"comment.square","fill":[0,1,0]},{"tool":"comment.square","fill":null}])",
       T::Square, square},
      {"a fill that is no colour leaves it",
       R"([{"tool":"comment.square","fill":[0,1,0]},{"tool":"comment.square","fill":"green"}])",
       T::Square, with(square, [](ToolStyle& s) { s.fill = Rgb{0, 1, 0}; })},
      {"colour channels clamped", R"([{"tool":"comment.square","color":[2,-1,0.5]}])", T::Square,
       with(square, [](ToolStyle& s) { s.color = {1, 0, 0.5}; })},
      {"a colour of two channels is ignored", R"([{"tool":"comment.square","color":[1,0]}])",
       T::Square, square},
      {"an unknown tool is skipped",
       R"([{"tool":"comment.magic","width":9},{"tool":"square","width":9},{"width":9}, 7])",
       T::Square, square},
      {"the first entry of a tool is changed",
       R"([{"tool":"comment.ink","color":[0,0,0],"opacity":0.5,"width":3}])", T::Ink,
       ToolStyle{{0, 0, 0}, {}, 0.5, 3}},
      {"not an array: the defaults", R"({"tool":"comment.square","width":9})", T::Square,
       square},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto styles = read_styles(parsed(c.stored));
    // The count stays at 19 for every row: unknown tools add no entry, and tools left out of the
    // stored text keep theirs.
    EXPECT_EQ(styles.size(), 19u);
    EXPECT_EQ(style_in(styles, c.tool), c.want);
  }
}

TEST(CommentPrefs, StoredStylesAreWrittenWithSortedKeysAndReadBackAlike) {
  auto styles = default_styles();
  const std::string text = json::write(stored_styles(styles));
  // The keys come out in alphabetical order, and an unset fill is written as null and not left
  // out.
  EXPECT_TRUE(text.starts_with(
      R"([{"color":[0.0,0.4,0.87],"fill":null,"opacity":1.0,"tool":"comment.eraser","width":2.0},)"))
      << text;
  // The whole list is compared, so the order of the entries and every number have to survive the
  // trip.
  EXPECT_EQ(read_styles(parsed(text)), styles);
  // Position 5 is the cloud. The new values lie inside the clamps, since reading would otherwise
  // change them and the lists would differ.
  styles[5].style.fill = Rgb{0.25, 0.5, 0.75};
  styles[5].style.opacity = 0.4;
  styles[5].style.width = 7.5;
  EXPECT_EQ(read_styles(parsed(json::write(stored_styles(styles)))), styles);
  // JSON has no number for NaN, so the field must be written as null for the text to stay valid.
  styles[5].style.opacity = std::numeric_limits<double>::quiet_NaN();
  const auto written = stored_styles(styles);
  EXPECT_TRUE(written.array()->at(5).find("opacity")->is_null());
}

// The environment of one case, read through a plain function.
std::map<std::string, std::string> case_env;
// A plain function cannot carry captured state, so it reads the map kept outside it. The pointer
// it returns is good only until that map changes; a name that is not set gives null.
const char* case_lookup(const char* name) {
  const auto found = case_env.find(name);
  return found == case_env.end() ? nullptr : found->second.c_str();
}

TEST(CommentPrefs, TheAuthorIsTheFirstReadableNameOfTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string want;
  };
  // Blank means more than ASCII space and tab: the bytes c2 a0 are a non-breaking space. The byte
  // ff cannot occur in UTF-8, so that name is passed over whole, not repaired. Blanks matter only
  // for the choice, and " ann " is returned with them.
  const std::vector<Case> cases = {
      {"USER first", {{"USER", "ann"}, {"USERNAME", "bob"}}, "ann"},
      {"USER of blanks gives USERNAME", {{"USER", " \t "}, {"USERNAME", "bob"}}, "bob"},
      {"a non-breaking space is blank too",
       {{"USER", "\xc2\xa0"}, {"LOGNAME", "log"}}, "log"},
      {"broken UTF-8 is skipped", {{"USER", "an\xff"}, {"LOGNAME", "log"}}, "log"},
      {"the value is used untrimmed", {{"USERNAME", " ann "}}, " ann "},
      {"an empty value is skipped", {{"USER", ""}, {"LOGNAME", "log"}}, "log"},
      {"none set", {}, "Guest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The map must be in place before the call, because the lookup reads it while the author is
    // being chosen.
    case_env = c.env;
    EXPECT_EQ(default_author(case_lookup), c.want);
  }
  // Leaves no names behind for whatever uses the lookup next.
  case_env.clear();
}

}  // namespace
