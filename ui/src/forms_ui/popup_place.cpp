// Where a pop-up under a form widget opens so that all of it is seen.
#include <algorithm>

#include "folvex/ui/forms_ui/form_view.h"

namespace folvex_ui::forms_ui {

PopupAt popup_at(const ScreenRect &widget, float width, float height, const ScreenRect &room,
                 float gap) {
  PopupAt at{widget.x0, widget.y1 + gap};
  const float below = room.y1 - (widget.y1 + gap), above = (widget.y0 - gap) - room.y0;
  // Below when it fits there; else above when it fits there; else on the side with more room,
  // its top kept inside the area so the header (the month, the field's name) stays reachable.
  if (height > below && (height <= above || above > below))
    at.y = std::max(widget.y0 - gap - height, room.y0);
  // Moved left as far as needed to show its right edge, never past the area's left edge.
  at.x = std::max(std::min(at.x, room.x1 - width), room.x0);
  return at;
}

} // namespace folvex_ui::forms_ui
