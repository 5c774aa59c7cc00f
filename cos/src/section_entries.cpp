#include "section_entries.h"

#include <algorithm>

namespace folvex_cos::document {

namespace {

using Item = XrefIndex::Item;

// Merges two lists sorted by number; where both hold a number, `pick` chooses the entry.
template <class Pick>
SortedEntries merged(SortedEntries a, SortedEntries b, Pick pick) {
  if (b.empty()) return a;
  if (a.empty()) return b;
  SortedEntries out;
  out.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first < b[j].first) {
      out.push_back(a[i++]);
    } else if (b[j].first < a[i].first) {
      out.push_back(b[j++]);
    } else {
      out.emplace_back(a[i].first, pick(a[i].second, b[j].second));
      ++i;
      ++j;
    }
  }
  out.insert(out.end(), a.begin() + static_cast<std::ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(j), b.end());
  return out;
}

}  // namespace

std::vector<Item> SectionEntries::take_sorted() {
  if (!ascending_) {
    // Stable, so that of equal numbers the first read comes first and is the one kept.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.first < b.first; });
    auto last = std::unique(items_.begin(), items_.end(),
                            [](const Item& a, const Item& b) { return a.first == b.first; });
    items_.erase(last, items_.end());
  }
  std::vector<Item> out = std::move(items_);
  clear();
  return out;
}

SortedEntries with_hybrid(SortedEntries table, SortedEntries stream) {
  return merged(std::move(table), std::move(stream), [](const XrefEntry& t, const XrefEntry& s) {
    return t.kind == XrefEntry::Kind::Free ? s : t;
  });
}

SortedEntries with_older(SortedEntries newer, SortedEntries older) {
  return merged(std::move(newer), std::move(older),
                [](const XrefEntry& n, const XrefEntry&) { return n; });
}

SortedEntries with_older(const SortedEntries& newer, std::span<const Item> older) {
  SortedEntries out;
  out.reserve(newer.size() + older.size());
  auto from = older.begin();
  for (const Item& item : newer) {
    const auto at = std::lower_bound(from, older.end(), item.first,
                                     [](const Item& o, std::uint32_t num) { return o.first < num; });
    out.insert(out.end(), from, at);
    out.push_back(item);
    from = at != older.end() && at->first == item.first ? at + 1 : at;
  }
  out.insert(out.end(), from, older.end());
  return out;
}

}  // namespace folvex_cos::document
