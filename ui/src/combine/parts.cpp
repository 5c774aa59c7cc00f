// The grid's view of the combine order: parts, their cells, and back; and the range text a
// part's page list is written as.
#include <algorithm>
#include <fmt/format.h>

#include "folvex/ui/combine/combine_tab.h"

namespace folvex_ui::combine_ui {

// Writes 0-based pages as 1-based text: {0, 1, 2, 5, 4, 3, 7} becomes "1-3, 6-4, 8". The whole
// file in its own order gives an empty text, and so does an empty list.
std::string range_text(const std::vector<std::size_t>& pages, std::size_t page_count) {
  bool every = pages.size() == page_count;
  for (std::size_t i = 0; every && i < pages.size(); ++i) every = pages[i] == i;
  if (every) return {};
  std::string text;
  std::size_t i = 0;
  while (i < pages.size()) {
    // A maximal run whose every step is the same +1 or -1 as its first.
    std::size_t j = i;
    if (i + 1 < pages.size()) {
      // The subtraction is signed because going from page 4 to page 3 must give -1, which unsigned
      // values can't hold. A repeated page has step 0 and is written on its own.
      const auto step = static_cast<long long>(pages[i + 1]) - static_cast<long long>(pages[i]);
      if (step == 1 || step == -1)
        while (j + 1 < pages.size() &&
               static_cast<long long>(pages[j + 1]) - static_cast<long long>(pages[j]) == step)
          ++j;
    }
    if (!text.empty()) text += ", ";
    text += j == i ? fmt::format("{}", pages[i] + 1) : fmt::format("{}-{}", pages[i] + 1, pages[j] + 1);
    i = j + 1;
  }
  return text;
}

// A part without a page list stays one item; one with a list gives an item for each page, with its
// index in the part. A part whose list is empty gives no items, so `parts_of` can't bring it back.
std::vector<Item> items_of(const std::vector<Part>& parts) {
  std::vector<Item> items;
  for (const Part& part : parts) {
    if (!part.pages) {
      items.emplace_back(FileItem{part.id});
      continue;
    }
    for (std::size_t i = 0; i < part.pages->size(); ++i)
      items.emplace_back(PageItem{part.origin, part.id, i, (*part.pages)[i]});
  }
  return items;
}

// Turns neighbouring pages of one origin into one part, even when they came from different parts.
// File items are copied from `previous` by id, and an id not found there is dropped.
std::vector<Part> parts_of(const std::vector<Item>& items, const std::vector<Part>& previous,
                           const std::function<std::uint64_t()>& fresh) {
  std::vector<Part> parts;
  std::vector<std::uint64_t> used;
  std::vector<PageItem> run;
  const auto is_used = [&](std::uint64_t id) { return std::ranges::find(used, id) != used.end(); };
  const auto close_run = [&] {
    if (run.empty()) return;
    std::optional<std::uint64_t> id;
    // A run takes the first id among its pages that no earlier part holds. If part 5 is split by
    // another file's page, the first half keeps 5 and the second gets a fresh id, so page parts
    // don't share one.
    for (const PageItem& item : run)
      if (!is_used(item.id)) {
        id = item.id;
        break;
      }
    if (!id) id = fresh();
    used.push_back(*id);
    std::vector<std::size_t> pages;
    for (const PageItem& item : run) pages.push_back(item.page);
    parts.push_back(Part{std::move(pages), *id, run.front().origin});
    run.clear();
  };
  for (const Item& item : items) {
    if (const auto* file = std::get_if<FileItem>(&item)) {
      close_run();
      const auto found = std::ranges::find(previous, file->id, &Part::id);
      if (found == previous.end()) continue;
      used.push_back(found->id);
      parts.push_back(*found);
      continue;
    }
    const auto& page = std::get<PageItem>(item);
    if (!run.empty() && run.front().origin != page.origin) close_run();
    run.push_back(page);
  }
  // The last run has no item after it to close it.
  close_run();
  return parts;
}

}  // namespace folvex_ui::combine_ui
