// The end-of-frame exchange between every document tab and its document's render pool.
#include <chrono>
#include <functional>

#include <imgui.h>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void FolvexApp::finish_render_frame(canvas::TextureMaker& textures, float pixels_per_point) {
  if (pixels_per_point > 0) canvas_seen.pixels_per_point = pixels_per_point;
  // The Combine tab's thumbnails first, whether or not the tab is in front: a pool that
  // finished or a card that went away is dealt with at once.
  combine_thumbs_frame(textures, ImGui::GetCurrentContext() ? ImGui::GetTime() : steady_seconds());
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (active_view && *active_view == i) continue;
    auto* doc = session.find(views[i].doc);
    if (!doc) continue;
    canvas::PoolSource pool(doc->pool);
    views[i].give_up_render(pool);
  }
  if (!active_view || *active_view >= views.size()) return;
  auto& view = views[*active_view];
  auto* doc = session.find(view.doc);
  if (!doc) return;
  canvas::PoolSource pool(doc->pool);
  // A finished render wakes the window at once, so the frames between need not poll the pool
  // for it; a slow poll still runs the placeholders' clocks.
  std::function<void()> wake = textures.waker();
  const bool woken = static_cast<bool>(wake);
  pool.set_result_waker(std::move(wake));
  view.prepare_render_queue(pool, doc->info.pages, pixels_per_point);
  view.receive(textures, pool);
  view.trim_page_texts();
  if (!view.sent_requests.empty())
    textures.request_redraw(woken ? std::chrono::milliseconds(250) : std::chrono::milliseconds(30));
}

}  // namespace folvex_ui
