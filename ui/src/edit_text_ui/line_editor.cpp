// The line editor's bookkeeping of what the document already has, and its field's geometry and
// contrast background.
#include "folvex/ui/edit_text_ui/line_editor.h"

#include <algorithm>
#include <cmath>

#include "folvex/edit/paragraphs.h"

namespace folvex_ui::edit_text_ui {

namespace {

// The standard sRGB decoding to linear light: dark values use the straight segment, the rest the
// power curve. Byte 10 (0.039) falls below the threshold, byte 11 (0.043) above it.
double line_linear_channel(std::uint8_t byte) {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double line_luminance(const std::array<std::uint8_t, 3>& c) {
  return 0.2126 * line_linear_channel(c[0]) + 0.7152 * line_linear_channel(c[1]) +
         0.0722 * line_linear_channel(c[2]);
}

// The WCAG contrast ratio, the same whichever colour comes first: 1 for equal luminances, 1.05 /
// 0.05 = 21 for black against white.
double line_contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// Call this only once the document has taken the values, since changes() measures against them.
// Clearing fit_read and laid makes the overlay measure the page's lines and lay out the text
// again.
void LineEditor::applied() {
  applied_text = text;
  applied_look = look;
  applied_underline = underline;
  applied_line_spacing = line_spacing;
  applied_char_spacing = char_spacing;
  applied_h_scale = h_scale;
  fit_read = false;
  laid = false;
  focus = true;
}

bool LineEditor::differs() const { return changes().has_value(); }

// Sets only the style fields that differ from the applied ones. The text is sent along even when
// just the style changed, and the result is empty when neither differs.
std::optional<folvex_engine::edits::EditTextBlock> LineEditor::changes() const {
  folvex_edit::text::BlockStyle style;
  if (look.size != applied_look.size) style.size = look.size;
  if (look.color != applied_look.color) style.color = look.color;
  // Family, bold and italic go together: the page font is replaced by one standard face.
  if (look.face != applied_look.face) style.face = look.face;
  if (underline != applied_underline) style.underline = underline;
  // 0 stands for the line's own spacing, which is not a value to write.
  if (line_spacing > 0 && line_spacing != applied_line_spacing) style.line_spacing = line_spacing;
  if (char_spacing != applied_char_spacing) style.char_spacing = char_spacing;
  if (h_scale != applied_h_scale) style.h_scale = h_scale;
  if (look.align != applied_look.align) style.align = look.align;
  if (text == applied_text && style == folvex_edit::text::BlockStyle{}) return std::nullopt;
  return folvex_engine::edits::EditTextBlock{std::move(style), text, page, line};
}

LineEditor open_line(const folvex_edit::text::TextBlock& block, std::size_t page,
                     std::size_t line, const canvas::Rect& grown_screen_box) {
  LineEditor e;
  e.page = page;
  e.line = line;
  // Current and applied values start out equal, so opening a paragraph and leaving it again makes
  // no edit.
  e.text = e.applied_text = block.text;
  e.look = e.applied_look = look_of(block);
  e.screen_box = grown_screen_box;
  for (std::size_t i = 0; i < 4; ++i) e.page_box[i] = static_cast<float>(block.bbox[i]);
  e.multi_line = block.lines.size() >= 2;
  e.font_size = field_font_size(grown_screen_box.width(), block.bbox[2] - block.bbox[0],
                                block.size);
  e.focus = true;
  return e;
}

float field_font_size(float grown_width, double user_width, double size) {
  // Screen pixels per unit of page width: a 300 pixel box over 200 units gives 1.5, so a 12 point
  // font shows at 18 pixels before the limits. The lower bounds prevent division by zero and a
  // zero scale.
  const double per_point = std::max(grown_width / std::max(std::abs(user_width), 1.0), 0.01);
  const double pixels = per_point * size;
  // A NaN size (a damaged font matrix) shows at the smallest size rather than none.
  if (!(pixels == pixels)) return least_field_font;
  return static_cast<float>(std::clamp(pixels, double{least_field_font}, double{most_field_font}));
}

// A paragraph of several lines keeps its box's width. A single line may grow to the nearer of the
// page's and the view's right edge, less the gap, but its limit is never below its own width.
float field_width_limit(const canvas::Rect& grown, bool multi_line, float page_right,
                        float view_right) {
  const float w = grown.width();
  if (multi_line) return w;
  return std::max(w, std::min(page_right, view_right) - field_edge_gap - grown.x0);
}

float field_width(float grown_width, float width_limit, float widest_line) {
  const float w = std::max(grown_width, least_field_width);
  // A box already at or past the limit is not narrowed; only growth for long text is capped.
  if (w >= width_limit) return w;
  return std::min(std::max(w, widest_line + 8), width_limit);
}

std::array<std::uint8_t, 3> colour_bytes(const std::array<double, 3>& c) {
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    // A NaN fails the comparison with itself and becomes 0, because neither clamp nor lround would
    // give a usable byte for it.
    const double v = c[i] == c[i] ? std::clamp(c[i], 0.0, 1.0) : 0.0;
    out[i] = static_cast<std::uint8_t>(std::lround(v * 255));
  }
  return out;
}

// Picks whichever of white and dark grey contrasts more with the text, white on a tie. The 38s
// must match the overlay's dark_grey, or the choice is made for a background that isn't drawn.
bool white_background(const std::array<std::uint8_t, 3>& text) {
  const double l = line_luminance(text);
  const double dark = line_luminance({38, 38, 38});
  return line_contrast(1.0, l) >= line_contrast(dark, l);
}

}  // namespace folvex_ui::edit_text_ui
