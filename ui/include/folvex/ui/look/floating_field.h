#pragma once
// The floating editors typed onto a page: a transparent area in front of the pages at a screen
// point, sized to what it holds, and the look of a field on the paper (light in both themes,
// framed in the accent).
#include <cstdint>

namespace folvex_ui::widgets {

// Begins the area (a toolkit window named `id`) at (x, y); true when its content is drawn.
// end_floating_area follows in either case.
bool begin_floating_area(const char* id, float x, float y);
void end_floating_area();

// Field colours and frame for typing onto the paper, text in `text_rgba` (0xAABBGGRR packed as
// the toolkit packs colours); pop_paper_field undoes them.
void push_paper_field(std::uint32_t text_rgba);
void pop_paper_field();

}  // namespace folvex_ui::widgets
