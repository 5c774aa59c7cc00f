// The frame's neighbours. The docking workspace is drawn by its dock frame; until their own work
// lands, the chrome, the side panels, the bodies and the dialogs draw nothing (their panels keep
// their fill).
#include "frame_seams.h"

#include <imgui.h>

#include "folvex/ui/canvas/shortcuts.h"
#include "folvex/ui/docking/show.h"

namespace folvex_ui::seams {

void tab_strip(FolvexApp&, Frame&, Rect, float, float) {}
void mode_bar(FolvexApp&, Frame&, Rect) {}
void right_rail(FolvexApp&, Frame&, Rect) {}
void right_panel(FolvexApp&, Frame&, Rect) {}
void workspace(FolvexApp& app, Frame& frame) { docking::show(app, frame); }
void document_area(FolvexApp&, Frame&, std::size_t, Rect) {}
void combine_page(FolvexApp&, Frame&, Rect) {}
void home(FolvexApp&, Frame&, Rect) {}
void dialogs(FolvexApp&, Frame&) {}
bool show_progress(FolvexApp&, Frame&) { return false; }
void canvas_shortcuts(FolvexApp& app, Frame& frame) {
  canvas::DocView* view = app.active();
  if (!view) return;
  const bool typing = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
  if (const auto copied = canvas::shortcuts(*view, frame, typing)) ImGui::SetClipboardText(copied->c_str());
}

}  // namespace folvex_ui::seams
