// Painting the object selection over its page.
#include "folvex/ui/object_ui/paint.h"

#include <imgui.h>

#include <algorithm>

namespace folvex_ui::object_ui {

namespace {

ImU32 accent(std::uint8_t alpha) {
  return IM_COL32(accent_rgb[0], accent_rgb[1], accent_rgb[2], alpha);
}

ImVec2 v(float x, float y) { return ImVec2(x, y); }

}  // namespace

void paint(ImDrawList* dl, const ObjectSelection& s, std::size_t page, const canvas::PageXform& xf,
           const folvex_render::inspect::DocInfo& summary) {
  if (!dl || s.page != page) return;
  // During a move the objects keep their rectangles and are drawn shifted by the raw screen drag.
  // From (100, 50) to (130, 40) they appear 30 to the right and 10 higher.
  const bool moving = s.gesture != Gesture::None && !s.marquee;
  const float sx = moving ? s.current.x - s.start.x : 0, sy = moving ? s.current.y - s.start.y : 0;
  constexpr float outline = 1.5f;
  for (const EditableObject& o : s.objects) {
    const canvas::Rect r = screen_box(o, xf, summary, page);
    dl->AddRectFilled(v(r.x0 + sx, r.y0 + sy), v(r.x1 + sx, r.y1 + sy), accent(13));
    // The toolkit centres strokes on the path: half the width out keeps the line outside.
    const canvas::Rect out = r.grown(outline / 2);
    dl->AddRect(v(out.x0 + sx, out.y0 + sy), v(out.x1 + sx, out.y1 + sy), accent(255), 0, 0,
                outline);
  }
  // A single object already has its own outline, so the thin frame around the group starts at two.
  if (s.objects.size() >= 2) {
    const canvas::Rect b = bounding_rect(s.objects, xf, summary, page).grown(4);
    dl->AddRect(v(b.x0 + sx, b.y0 + sy), v(b.x1 + sx, b.y1 + sy), accent(179), 0, 0, 1);
  }
  if (s.gesture != Gesture::None && s.marquee) {
    const canvas::Rect& p = xf.rect;
    // Clipped to the page just as end_marquee() does, so the area shown is the area that selects.
    const canvas::Rect m{std::max(std::min(s.start.x, s.current.x), p.x0),
                         std::max(std::min(s.start.y, s.current.y), p.y0),
                         std::min(std::max(s.start.x, s.current.x), p.x1),
                         std::min(std::max(s.start.y, s.current.y), p.y1)};
    // A marquee without width or height, or one lying wholly off the page and so inverted by the
    // clipping, isn't drawn.
    if (m.x1 > m.x0 && m.y1 > m.y0) {
      dl->AddRectFilled(v(m.x0, m.y0), v(m.x1, m.y1), accent(20));
      dl->AddRect(v(m.x0, m.y0), v(m.x1, m.y1), accent(255), 0, 0, 1);
    }
  }
}

}  // namespace folvex_ui::object_ui
