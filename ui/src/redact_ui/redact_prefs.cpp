// Redaction marks from the preferences.
#include "folvex/ui/redact_ui/redact_prefs.h"

#include <algorithm>
#include <utility>

namespace folvex_ui::redact_ui {

// The code set takes precedence over the custom text. When it yields no overlay the result is
// empty; custom_text is not used as a fallback.
std::string RedactPrefs::overlay_text() const {
  if (!use_overlay)
    return {};
  if (use_code)
    return code_set.overlay(codes).value_or(std::string());
  return custom_text;
}

// Only builds the edit from the current preferences; the document is unchanged until the caller
// applies it.
folvex_engine::Edit RedactPrefs::mark(std::uint64_t page, std::vector<Quad> quads,
                                      std::string author, std::string text) const {
  folvex_annot::NewAnnotation request;
  request.page = page;
  request.fill = fill;
  request.color = mark_outline;
  request.opacity = 1.0;
  request.width = 1.0;
  request.author = std::move(author);
  request.contents = std::move(text);
  folvex_annot::shapes::Redaction shape;
  shape.quads.assign(quads.begin(), quads.end());
  shape.overlay = overlay_text();
  shape.font_size = overlay.font_size;
  shape.text_color = overlay.text_colour;
  shape.align = overlay.alignment;
  shape.font = overlay.font;
  shape.repeat = overlay.repeat;
  request.shape = {std::move(shape)};
  return folvex_engine::Edit{folvex_engine::edits::AddComment{std::move(request)}};
}

// Takes any two opposite corners. (10, 50) and (30, 20) give 10,50, 30,50, 10,20, 30,20: the
// larger y first, left before right. This is not an order around the outline.
Quad rect_quad(double xa, double ya, double xb, double yb) {
  const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
  const double y0 = std::min(ya, yb), y1 = std::max(ya, yb);
  return {x0, y1, x1, y1, x0, y0, x1, y0};
}

} // namespace folvex_ui::redact_ui
