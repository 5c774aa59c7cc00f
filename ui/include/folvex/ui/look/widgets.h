#pragma once
// The application's custom-drawn controls, drawn from the theme tokens: pill buttons, icon
// pills, ghost buttons, mode tabs, menu entries, section titles, list text, the logo mark and
// the row of links to the maker's pages.
#include <optional>
#include <string>
#include <string_view>

#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::widgets {

using folvex_platform::window::Frame;
using quarn_ui::buttons::Response;

// A clickable area of exactly `size` at the cursor, recorded in the widget tree as `label`
// (click requests act on it); its identity comes from `kind` and `key`.
Response clickable(Frame& frame, std::string_view kind, std::string_view key,
                   std::string_view label, folvex_platform::window::Vec2 size,
                   folvex_platform::window::Role role = folvex_platform::window::Role::Button);
// (label width + 26) × 28, a full pill; primary: accent with a white label.
Response pill_button(Frame& frame, std::string_view label, bool primary);
// The width pill_button gives a label (to lay a row of them out from the right).
float pill_width(std::string_view label);
// (label width + 46) × 30 with a 15-point icon.
Response icon_pill(Frame& frame, std::string_view icon, std::string_view label, bool primary);
// (label width + 38) × height, filled only under the pointer.
Response ghost_button_sized(Frame& frame, std::string_view icon, std::string_view label,
                            float height);
// (label width + 22) × 48; selected: semibold with an underline in `text`.
Response mode_tab(Frame& frame, std::string_view label, bool selected);
// The toolkit's button with the shortcut right-aligned in the weak text colour.
Response menu_item(Frame& frame, std::string_view label, std::string_view shortcut);
// An English title, translated and upper-cased, in semibold 10.5 with letter spacing.
void section_title(Frame& frame, std::string_view english_title);
// The text in display order as one line at most max_width wide, cut with "…" when longer.
std::string fitted_text(std::string_view text, theme::FontId font, float max_width);
// One line at most max_width wide, cut with "…"; left edge x, vertical centre y. Takes no space.
void row_text(std::string_view text, theme::FontId font, theme::Color color, float x, float y,
              float max_width);
// The logo mark fitted into size × size.
Response folvex_mark(Frame& frame, float size);
// The three link pills; the command id of the one clicked this frame.
std::optional<std::string_view> community_links(Frame& frame);

// Lays items out left to right and starts a new line when the next item would pass `right` (a
// screen x); call `place` before each item with the width the item will take.
class FlowRow {
 public:
  explicit FlowRow(float right) : right_(right) {}
  void place(float width);

 private:
  float right_;
  bool first_ = true;
};

}  // namespace folvex_ui::widgets
