#pragma once
// Which pages an expanded grid card shows: the pages its range takes, kept per file until the
// range or the page count changes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace folvex_ui::combine_ui {
struct CombineFile;
}

namespace folvex_ui::combine_grid {

// A file shows its pages one by one only up to this many.
constexpr std::size_t max_shown_pages = 2000;

struct PageList {
  std::string range;  // the range text it was made from
  std::size_t page_count = 0;
  std::shared_ptr<const std::vector<std::size_t>> pages;   // in the order the range takes them
  std::shared_ptr<const std::vector<std::size_t>> sorted;  // the same, ascending
};
using PageLists = std::map<std::uint64_t, PageList>;

// The page list of a readable file without a problem, from `lists` while its range and page count
// are unchanged, else made again and kept there; none for another file, a range that does not
// read, or a list of no pages or more than `max_shown_pages`.
std::optional<PageList> pages_shown(PageLists& lists, const combine_ui::CombineFile& file);

}  // namespace folvex_ui::combine_grid
