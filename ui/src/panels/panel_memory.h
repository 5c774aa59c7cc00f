#pragma once
// What the right panel keeps between frames for the life of the application: the bookmark
// filters (one per document) and the bookmark rows' expand states and facts.
#include <cstdint>
#include <map>
#include <string>

#include "folvex/ui/panels/bookmarks.h"

namespace folvex_ui::panels {

struct PanelMemory {
  std::map<std::uint64_t, std::string> filters;  // by document id
  BookmarkMemory bookmarks;
};

}  // namespace folvex_ui::panels
