// Drawing the measurement in progress over its page: segments, dots, the snap ring with the
// target's name, and the live reading beside the pointer.
#include <imgui.h>

#include "canvas/paint_basics.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/measure_ui/stage.h"

namespace folvex_ui::measure_ui {

namespace {
constexpr theme::Color drawing_colour{0, 120, 214, 255};
constexpr theme::Color ring_colour{46, 158, 92, 255};
constexpr float segment_width = 1.5f;
constexpr float dot_radius = 3.0f;
constexpr float ring_radius = 6.0f;
constexpr float ring_width = 1.0f;
constexpr float snap_label_size = 11.0f;
constexpr float reading_size = 12.0f;

void draw_text(ImDrawList *dl, theme::FontId id, canvas::Vec2 at, std::string_view text) {
  ImFont *font = theme::font(id);
  dl->AddText(font, id.size, ImVec2(at.x, at.y), canvas::col(drawing_colour), text.data(),
              text.data() + text.size());
}
} // namespace

void paint_measure(ImDrawList *dl, const Drawing &drawing) {
  using canvas::im;
  const ImU32 line = canvas::col(drawing_colour);
  const auto &pts = drawing.points;
  for (std::size_t i = 1; i < pts.size(); ++i)
    dl->AddLine(im(pts[i - 1]), im(pts[i]), line, segment_width);
  if (drawing.closed && pts.size() > 2)
    dl->AddLine(im(pts.back()), im(pts.front()), line, segment_width);
  for (const canvas::Vec2 &p : pts)
    dl->AddCircleFilled(im(p), dot_radius, line);
  if (drawing.snapped) {
    const auto &[at, kind] = *drawing.snapped;
    dl->AddCircle(im(at), ring_radius, canvas::col(ring_colour), 0, ring_width);
    // Anchored at its lower-left corner, 10 right and 10 up.
    const theme::FontId id{theme::Family::Proportional, snap_label_size};
    draw_text(dl, id, {at.x + 10, at.y - 10 - snap_label_size}, snap_label(kind));
  }
  if (drawing.reading) {
    const auto &[at, text] = *drawing.reading;
    draw_text(dl, theme::semibold(reading_size), {at.x + 12, at.y + 12}, text);
  }
}

} // namespace folvex_ui::measure_ui
