#pragma once
// The tools pane: the catalogue of every tool, one tool's detail (its items, its options, the
// stamp palette) and the pane's header row. The pane keeps nothing of its own: what it shows is
// the application's `left_panel`, `tools_expanded` and `panels.left_open`; a command chosen in
// a detail runs through `run_command` once the pane is drawn.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/catalog.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::panels {

namespace catalog = folvex_engine::catalog;

// Draws the pane into `region` (inside the tools pane's frame margins) for one frame.
void left_panel(FolvexApp& app, folvex_platform::window::Frame& frame,
                folvex_platform::window::Rect region, const theme::Tokens& tokens);

// The pane's title row: a back arrow when asked, the title, the close button at the right end.
struct HeaderClicks {
  bool back_clicked = false;
  bool close_clicked = false;
};
HeaderClicks panel_header(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                          std::string_view title, bool show_back);

// The catalogue rows with "View more" / "View less"; a row click opens that tool's detail.
void all_tools(folvex_platform::window::Frame& frame, LeftPanel& left_panel, bool& tools_expanded,
               const theme::Tokens& tokens);

// One tool's detail: header, planned notice, the tool's own blocks and its items.
void tool_detail(FolvexApp& app, folvex_platform::window::Frame& frame,
                 const catalog::ToolSection& tool, const theme::Tokens& tokens);

// The 22 standard stamps in three sections, then the user's own stamps; a click picks one.
void stamp_palette(FolvexApp& app, folvex_platform::window::Frame& frame,
                   const theme::Tokens& tokens);

// --- What the rows show, worked out from the catalogue data -------------------------------------

// The catalogue's rows: the pane's first sections, or all of them once expanded.
std::span<const catalog::ToolSection> shown_tools(bool expanded);
// What this version does with an item or a tool, whatever the catalogue once planned: Ready
// when its commands all do their work, Partly when some do, Planned when none does; Optional
// for the AI tools, which need a provider the user configures.
enum class Readiness { Ready, Partly, Planned, Optional };
Readiness item_readiness(const catalog::ToolItem& item);
// Counted over every item, also those a detail does not list as rows.
Readiness tool_readiness(const catalog::ToolSection& tool);
// A tool row's tooltip, translated.
std::string tool_tooltip(const catalog::ToolSection& tool);
// The right-hand text a hovered tool that does nothing yet shows ("Planned"); none for other
// tools and for a tool with a badge.
std::optional<std::string> tool_hover_text(const catalog::ToolSection& tool);
// The notice at the top of the detail of a tool that is not wholly ready; none for others.
std::optional<std::string> planned_notice(const catalog::ToolSection& tool);
// An item row's tooltip: its label, and whether it works in this version.
std::string item_tooltip(const catalog::ToolItem& item);
// Whether a detail draws the item as a row: "Add a stamp" and "Measure objects" draw none, and
// "Fill & Sign" leaves its signature and initials items to "Sign yourself".
bool listed_item(std::string_view tool_key, const catalog::ToolItem& item);

// An item row's status pill: its text and colours.
struct Pill {
  std::string text;
  theme::Color fill;
  theme::Color ink;
};
Pill item_pill(Readiness readiness, const theme::Tokens& tokens);

// "1 mark", "{n} marks", or nothing for none.
std::string redaction_count_text(std::size_t marks);
// What a redaction mark covers, as its record keeps it: the text under it on one line, or
// "Area" for a mark drawn over an area (one that keeps no text).
std::string redaction_mark_text(const std::optional<std::string>& contents);
// A row of the Redact pane's list: "Page {n}: " and what the mark covers; `page` is zero-based.
std::string redaction_row_text(std::uint64_t page, const std::optional<std::string>& contents);

// Where a row's label must stop: 6 points before the right-hand pill or text that starts at
// `right_text_left`, or 6 points before the row's right edge when there is none.
float label_right(float row_right, std::optional<float> right_text_left);

// --- A selected picture's crop, as its four side fields edit it (left, bottom, right, top) ------

// A side's field value to start from: its fraction as a whole percentage, halves away from zero.
float crop_percent(double fraction);
// The crop after the fields went from `before` to `after`: a side whose field changed takes the
// field's value ÷ 100, the others keep their exact fractions (a saved 0.125 stays 0.125). None
// when no changed side's value differs from its current fraction: nothing to send.
std::optional<std::array<double, 4>> crop_after_change(const std::array<double, 4>& current,
                                                       const std::array<float, 4>& before,
                                                       const std::array<float, 4>& after);

// --- The stamp palette's data --------------------------------------------------------------------

enum class StampGroup : std::uint8_t { StandardBusiness, SignHere, Dynamic };

struct StampLook {
  StandardStamp kind;
  std::string_view label;  // drawn as stored, in every language
  std::array<std::uint8_t, 3> colour;
};

StampGroup stamp_group(StandardStamp kind);
const StampLook& stamp_look(StandardStamp kind);
// The palette's sections in order, each with its English title and its stamps.
struct StampSection {
  std::string_view title;
  StampGroup group;
  std::vector<StandardStamp> stamps;
};
std::vector<StampSection> stamp_sections();
// The preview box of a stamp row: 8 points in, 5 down, 28 high, min(row width − 16, 200) wide.
folvex_platform::window::Rect stamp_box(folvex_platform::window::Rect row);

}  // namespace folvex_ui::panels
