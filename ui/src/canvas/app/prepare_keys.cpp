// Escape, Delete and Backspace while preparing a form.
#include "canvas/app/area_results.h"

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/prepare/selecting.h"

namespace folvex_ui::canvas {

namespace w = folvex_platform::window;

void prepare_keys(FolvexApp& app, DocView& view, w::Frame& frame) {
  prepare::PrepareView& pv = view.prepare;
  // The page body takes Escape during a marquee; Delete waits until it ends.
  if (pv.drag && pv.drag->kind == prepare::Drag::Kind::Marquee) return;
  if (!pv.primary) return;
  if (frame.key_pressed(w::Key::Delete) || frame.key_pressed(w::Key::Backspace)) {
    if (auto edit = prepare::delete_selected(pv))
      app.queued_edits.insert_or_assign(view.doc.value, QueuedEdit{std::move(*edit)});
  } else if (frame.key_pressed(w::Key::Escape)) {
    pv.clear();
  }
}

}  // namespace folvex_ui::canvas
