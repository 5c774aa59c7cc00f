#pragma once
// Which pages an operation reaches: all of them or a from–to range, optionally only the even or
// the odd page numbers; with its one-row chooser.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "folvex/engine/sources.h"
#include "folvex/platform/window_frame.h"

namespace folvex_ui::marks_ui {

struct PageRange {
  std::size_t from = 1;  // counted from 1
  std::size_t to = 1;    // counted from 1, inclusive
  folvex_engine::PageParity parity = folvex_engine::PageParity::All;  // of the page numbers
  bool all = true;       // every page; from and to are then ignored

  // The row: "All pages", "Pages from" [from] "to" [to], "Subset" and the parity list. A range
  // of exactly 1 to 1 counts as unset: `to` becomes the last page before its field is drawn.
  // Returns why the range typed can't be used (also shown under the row), if it can't.
  std::optional<std::string> ui(folvex_platform::window::Frame& frame, std::size_t page_count);
  // The zero-based pages chosen of a document of `page_count` pages, ascending; may be empty.
  std::vector<std::size_t> pages(std::size_t page_count) const;

  bool operator==(const PageRange&) const = default;
};

}  // namespace folvex_ui::marks_ui
