#pragma once
// What the side panels keep between frames for the life of the application: the bookmark
// filters (one per document), the bookmark rows' expand states and facts, and the stamp
// palette's previews.
#include <cstdint>
#include <map>
#include <string>

#include "folvex/ui/panels/bookmarks.h"
#include "panels/stamp_previews.h"

namespace folvex_ui::panels {

struct PanelMemory {
  std::map<std::uint64_t, std::string> filters;  // by document id
  BookmarkMemory bookmarks;
  StampPreviews stamp_previews;
};

}  // namespace folvex_ui::panels
