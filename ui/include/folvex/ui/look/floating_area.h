#pragma once
// The borderless, transparent area the editors laid over a page float in.
namespace folvex_ui::widgets {

// An area of the foreground whose top-left corner is the screen point, as large as what it
// holds, that never takes the focus by appearing. True when its content is to be drawn;
// end_floating_area follows in every case.
bool begin_floating_area(const char* id, float x, float y);
void end_floating_area();

}  // namespace folvex_ui::widgets
