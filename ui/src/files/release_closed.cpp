// What closed documents leave behind: their render threads end on their own, and the memory
// the documents used goes back to the system once the last of them has.
#include <algorithm>
#include <utility>

#include "folvex/platform/memory.h"
#include "folvex/platform/window.h"
#include "folvex/ui/app.h"

namespace folvex_ui {

bool FolvexApp::release_closed() {
  if (std::exchange(return_memory_next_frame, false)) {
    // The records, views, textures and threads are gone, yet the allocator would keep their
    // pages for reuse: a program that read a long file would stay that large with nothing open.
    folvex_platform::memory::return_free_memory();
  }
  std::erase_if(closing_pools, [](folvex_render::raster::Retiring& r) { return r.running() == 0; });
  if (!closing_pools.empty()) return true;
  // A pool with no thread left hands back nothing to wait for, yet its view's textures went to
  // the renderer's spares all the same.
  if (!std::exchange(closed_since_release, false)) return false;
  // The renderer keeps removed page textures for pages to come; the closed document's will not.
  if (textures) textures->drop_spares();
  return_memory_next_frame = true;
  return true;
}

}  // namespace folvex_ui
