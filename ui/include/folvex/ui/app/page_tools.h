#pragma once
// The tools the page canvas routes pointer input by, and the comment preferences the shell
// writes: names of the comment, measure, Fill & Sign and form-field tools and of the standard
// stamps, read from command ids and option values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_ui {

namespace comments {

enum class CommentTool : std::uint8_t {
  Note, FreeText, Highlight, Underline, StrikeOut, Squiggly, Ink, Line, Arrow, Square, Circle,
  Polygon, PolyLine, Cloud, Callout, Caret, Replace, Attach, Eraser,
};
constexpr std::size_t comment_tool_count = 19;

// "comment.note" … "comment.eraser".
std::string_view tool_id(CommentTool tool);
// The tool named by a command id that begins with "comment.", or none.
std::optional<CommentTool> tool_from_command(std::string_view id);
// The tool group 0, 1 or 2 whose last choice the preferences remember.
std::size_t tool_group(CommentTool tool);

constexpr std::size_t max_author_chars = 200;

// The style a comment tool makes its comments in.
struct ToolStyle {
  CommentTool tool = CommentTool::Note;
  std::array<double, 4> color{1.0, 0.82, 0.0, 1.0};  // red, green, blue, alpha
  double opacity = 1.0;
  bool operator==(const ToolStyle&) const = default;
};

struct CommentPrefs {
  std::string author;
  std::array<std::optional<CommentTool>, 3> last_tool;  // per tool group
  std::vector<ToolStyle> styles;                         // tools without one use ToolStyle{}

  // The author from USER, else USERNAME, else LOGNAME, else "Guest".
  static CommentPrefs make_default();
};

}  // namespace comments

namespace measure_ui {
enum class Tool : std::uint8_t { Distance, Perimeter, Area, Calibrate };
std::optional<Tool> tool_from_name(std::string_view name);
}  // namespace measure_ui

namespace fill_sign {
enum class FillTool : std::uint8_t { Text, Check, Cross, Dot, Line, Date, Signature, Initials };
// The tool named by "sign.fill." and its name, or none.
std::optional<FillTool> fill_tool_from_command(std::string_view id);
}  // namespace fill_sign

namespace prepare {
enum class FieldTool : std::uint8_t {
  Text, Checkbox, Radio, Combo, List, Button, Date, Signature, Image,
};
// The tool named by "form.add." and its name, or none.
std::optional<FieldTool> field_tool_from_command(std::string_view id);
}  // namespace prepare

// The 22 standard stamps in their fixed order.
enum class StandardStamp : std::uint8_t {
  Approved, Completed, Confidential, Draft, Final, ForComment, ForPublicRelease, InformationOnly,
  NotApproved, NotForPublicRelease, PreliminaryResults, Void, Accepted, InitialHere, Rejected,
  SignHere, Witness, DynApproved, DynConfidential, DynReceived, DynReviewed, DynRevised,
};
constexpr std::size_t standard_stamp_count = 22;
// The stamp's name without the private prefix: "DynApproved".
std::string_view stamp_name(StandardStamp stamp);
// The first stamp, in order, whose name equals the text in any ASCII letter case.
std::optional<StandardStamp> stamp_from_name(std::string_view name);

}  // namespace folvex_ui
