// A stamp preview's shapes: the Sign Here arrow, or the tinted rounded box with its outline, and
// the label cut to fit.
#include <imgui.h>

#include <string>

#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/left_panel.h"
#include "panels/stamp_previews.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

constexpr float box_radius = 5, outline_width = 1.5f;
constexpr float arrow_point = 0.45f;  // of the box's height: where the arrow's head ends
constexpr float label_padding = 4;    // kept free at each end of a cut label
constexpr float dynamic_lift = 4, byline_above_bottom = 6;
constexpr float tint_strength = 0.1f;

using theme::packed;

// The label centred on `centre_x` within `room` points, cut with "…" when longer.
void centred_stamp_label(ImDrawList& dl, const std::string& label, theme::FontId font,
                         theme::Color color, float centre_x, float middle_y, float room) {
  const std::string shown = widgets::fitted_text(label, font, room - 2 * label_padding);
  const float tw = text::width(font, shown);
  text::draw(&dl, font, centre_x - tw / 2, middle_y - font.size / 2, color, shown);
}

}  // namespace

void paint_stamp_preview(ImDrawList& dl, StandardStamp kind, w::Rect box) {
  const StampLook& look = stamp_look(kind);
  const StampGroup group = stamp_group(kind);
  const theme::Color colour{look.colour[0], look.colour[1], look.colour[2], 255};
  const float h = box.height(), mid = (box.min.y + box.max.y) / 2;
  const std::string label(look.label);
  const theme::FontId font = stamp_label_font;
  if (group == StampGroup::SignHere) {
    const float head = box.min.x + arrow_point * h;
    const ImVec2 points[] = {{box.min.x, mid},
                             {head, box.min.y},
                             {box.max.x, box.min.y},
                             {box.max.x, box.max.y},
                             {head, box.max.y}};
    dl.AddConvexPolyFilled(points, 5, packed(colour));
    // Centred on the arrow's body, right of its head.
    centred_stamp_label(dl, label, font, theme::Color::white(), (head + box.max.x) / 2, mid,
                        box.max.x - head);
    return;
  }
  const ImVec2 a(box.min.x, box.min.y), b(box.max.x, box.max.y);
  dl.AddRectFilled(a, b, packed(quarn_ui::scaled(colour, tint_strength)), box_radius);
  const float half = outline_width / 2;
  dl.AddRect(ImVec2(a.x + half, a.y + half), ImVec2(b.x - half, b.y - half), packed(colour),
             box_radius, 0, outline_width);
  const float centre_x = (box.min.x + box.max.x) / 2;
  if (group == StampGroup::Dynamic) {
    centred_stamp_label(dl, label, font, colour, centre_x, mid - dynamic_lift, box.width());
    centred_stamp_label(dl, "By name at time, date", stamp_byline_font, colour, centre_x,
                        box.max.y - byline_above_bottom, box.width());
    return;
  }
  centred_stamp_label(dl, label, font, colour, centre_x, mid, box.width());
}

}  // namespace folvex_ui::panels
