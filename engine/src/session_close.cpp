// Closing a record: its render pool retired, then the record and all it holds dropped.
#include <algorithm>
#include <utility>

#include "folvex/engine/session.h"

namespace folvex_engine {

std::optional<folvex_render::raster::Retiring> Session::close(DocId id) {
  const auto it = std::ranges::find(documents, id, &Document::id);
  if (it == documents.end())
    return std::nullopt;
  // Retired rather than dropped with the record, so that the threads can be followed to their
  // end: each frees its parse of the file and its caches as it ends.
  folvex_render::raster::Retiring retiring = std::move(it->pool).retire();
  documents.erase(it);
  return retiring;
}

} // namespace folvex_engine
