#pragma once
// The one text helper of custom-drawn controls: measures and draws a line in a theme font. The
// toolkit does not shape, so right-to-left stretches (left in logical order by bidi::visual) are
// reversed here and Arabic letters take their presentation forms by joining type.
#include <string>
#include <string_view>
#include <vector>

#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

struct ImDrawList;

namespace folvex_ui::text {

// The text ready for a painter that does not shape: the text itself when it holds no
// right-to-left letter, else `scratch` filled with the reordered, joined form.
std::string_view displayed(std::string_view text, std::string& scratch);
// Whether the text holds a right-to-left letter (then displayed() differs from it).
bool has_rtl(std::string_view text);
// The displayed form with where each character went: for every code point of the text, the
// index of the code point of `text` that shows it, and whether it belongs to a right-to-left
// stretch (its caret side is the left one).
struct Displayed {
  std::string text;
  std::vector<std::size_t> shown_at;
  std::vector<bool> rtl;
};
Displayed displayed_map(std::string_view text);

// Width of one line in points (already displayed text).
float width(theme::FontId font, std::string_view text);
float line_height(theme::FontId font);

// Draws one line with its top-left corner at (x, y); letter_spacing adds points after each
// character (drawn character by character then). Notes characters the atlas lacks.
void draw(ImDrawList* list, theme::FontId font, float x, float y, theme::Color color,
          std::string_view text, float letter_spacing = 0);

}  // namespace folvex_ui::text
