// The page lists of expanded cards, made once per range text and page count.
#include "folvex/ui/combine_grid/page_list.h"

#include <algorithm>

#include "folvex/ui/combine/combine_tab.h"

namespace folvex_ui::combine_grid {

// A list is reused while the file's range text and page count are unchanged. One that is too long
// is stored too, so it is refused later without being built again; a range that gives no pages is
// not stored and is tried on the next call.
std::optional<PageList> pages_shown(PageLists& lists, const combine_ui::CombineFile& file) {
  if (file.access != combine_ui::Access::Open || file.problem) return std::nullopt;
  const auto within = [](const PageList& list) -> std::optional<PageList> {
    const std::size_t n = list.pages ? list.pages->size() : 0;
    if (n == 0 || n > max_shown_pages) return std::nullopt;
    return list;
  };
  if (const auto found = lists.find(file.id);
      found != lists.end() && found->second.range == file.range &&
      found->second.page_count == file.pages)
    return within(found->second);
  auto taken = file.pages_taken();
  if (!taken) return std::nullopt;
  // The copy has to be made before `taken` is moved from below. The first vector keeps the taken
  // order, the second is for sorted use.
  auto sorted = *taken;
  std::ranges::sort(sorted);
  PageList list{file.range, file.pages,
                std::make_shared<const std::vector<std::size_t>>(std::move(*taken)),
                std::make_shared<const std::vector<std::size_t>>(std::move(sorted))};
  lists.insert_or_assign(file.id, list);
  return within(list);
}

}  // namespace folvex_ui::combine_grid
