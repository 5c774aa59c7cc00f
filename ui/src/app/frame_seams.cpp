// The frame's neighbours. The docking workspace is drawn by its dock frame and the page view by
// the canvas, the prompts and dialogs by the dialog host, the tab strip and the right rail by the
// window chrome, the right panel by the panels; until their own work lands, the mode bar and the
// other bodies draw nothing (their panels keep their fill).
#include "app/frame_seams.h"

#include <imgui.h>

#include "folvex/platform/clipboard_image.h"
#include "folvex/ui/canvas/app/document_area.h"
#include "folvex/ui/canvas/app/zoom_snap.h"
#include "folvex/ui/canvas/copied_text.h"
#include "folvex/ui/canvas/shortcuts.h"
#include "folvex/ui/chrome/mode_bar.h"
#include "folvex/ui/chrome/right_rail.h"
#include "folvex/ui/chrome/tab_strip.h"
#include "folvex/ui/combine/page.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/docking/app/show.h"
#include "folvex/ui/home/home.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/panels/right_panel.h"

namespace folvex_ui::seams {

void tab_strip(FolvexApp& app, Frame& frame, Rect region, float tab_height, float button) {
  chrome::tab_strip(app, frame, region, tab_height, button);
}
void mode_bar(FolvexApp& app, Frame& frame, Rect region) { chrome::mode_bar(app, frame, region); }
void right_rail(FolvexApp& app, Frame& frame, Rect region) { chrome::right_rail(app, frame, region); }
void right_panel(FolvexApp& app, Frame& frame, Rect region) {
  panels::right_panel(app, frame, region);
}
void workspace(FolvexApp& app, Frame& frame) { docking::show(app, frame); }
// The page view fills the region from the cursor that the region's panel left at its corner.
void document_area(FolvexApp& app, Frame& frame, std::size_t view, Rect) {
  if (app.texture_maker) canvas::document_area(app, view, frame, *app.texture_maker);
}
void combine_page(FolvexApp& app, Frame& frame, Rect region) {
  combine_ui::page(app, frame, region);
}
void home(FolvexApp& app, Frame& frame, Rect region) { home::show(app, frame, region); }
void dialogs(FolvexApp& app, Frame& frame) { dialogs::show(app, frame); }
bool show_progress(FolvexApp& app, Frame& frame) { return app.show_progress(frame); }
void canvas_shortcuts(FolvexApp& app, Frame& frame) {
  canvas::DocView* view = app.active();
  if (!view) return;
  // A form field with the keyboard (a check box or radio has no text field) keeps the arrows
  // and the other page keys for itself.
  const bool typing = (ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput) ||
                      view->form.focus.has_value();
  const auto copied = canvas::shortcuts(*view, frame, typing);
  if (!copied) return;
  // The selection is the document's content: its security settings may keep it in.
  if (auto refused = app.copy_refusal(view->doc)) {
    app.notify_tr(*refused);
    return;
  }
  const std::string text = canvas::copied_text(*copied);
  // The system clipboard gives up an earlier snapshot for it; our text fields paste from there.
  if (const auto put = folvex_platform::clipboard_image::set_text(text); !put)
    app.notify_error(zoom_snap::clipboard_message(put.error()));
}

}  // namespace folvex_ui::seams
