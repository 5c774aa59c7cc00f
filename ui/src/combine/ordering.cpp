// Ordering the staged list: sorting by a column, moving files to a gap, and the grid's parts
// written back into files.
#include <algorithm>
#include <map>

#include "combine/row_facts.h"
#include "folvex/ui/app.h"

namespace folvex_ui {

namespace cu = combine_ui;

namespace {

// 0: cannot be combined as it stands; 1: has warnings; 2: clean.
int warning_rank(cu::CombineFile& file) {
  if (file.problem || !file.checked_range()) return 0;
  return file.warnings.empty() ? 2 : 1;
}

std::weak_ordering by_key(const cu::CombineFile& a, const cu::CombineFile& b, cu::SortKey key,
                          int rank_a, int rank_b) {
  const auto size = [](const cu::CombineFile& f) { return f.bytes ? f.bytes->size() : 0; };
  switch (key) {
    case cu::SortKey::Name: return cu::natural(a.name, b.name);
    case cu::SortKey::Pages: return a.pages <=> b.pages;
    case cu::SortKey::Size: return size(a) <=> size(b);
    case cu::SortKey::Modified: return *a.modified <=> *b.modified;
    case cu::SortKey::Warnings: return rank_a <=> rank_b;
  }
  return std::weak_ordering::equivalent;
}

using Ranked = std::pair<cu::CombineFile, int>;

// The sort's order of two files, each with its warning rank.
struct SortOrder {
  cu::SortKey key;
  bool ascending;
  bool operator()(const Ranked& x, const Ranked& y) const {
    const cu::CombineFile& a = x.first;
    const cu::CombineFile& b = y.first;
    if (key == cu::SortKey::Modified && (!a.modified || !b.modified)) {
      // Files without a time come last whatever the direction, among themselves by name.
      if (a.modified) return true;
      if (b.modified) return false;
      return cu::natural(a.name, b.name) < 0;
    }
    const auto order = by_key(a, b, key, x.second, y.second);
    if (order != 0) return ascending ? order < 0 : order > 0;
    return cu::natural(a.name, b.name) < 0;
  }
};

std::vector<Ranked> ranked(std::vector<cu::CombineFile>& files) {
  std::vector<Ranked> out;
  out.reserve(files.size());
  for (auto& file : files) {
    const int rank = warning_rank(file);
    out.emplace_back(std::move(file), rank);
  }
  return out;
}

void put_back(std::vector<cu::CombineFile>& files, std::vector<Ranked>& ranked) {
  files.clear();
  for (auto& [file, rank] : ranked) files.push_back(std::move(file));
}

}  // namespace

void FolvexApp::combine_sort(cu::SortKey key, bool ascending) {
  auto files = ranked(combine_files);
  std::ranges::stable_sort(files, SortOrder{key, ascending});
  put_back(combine_files, files);
  combine.sort = cu::SortState{key, ascending};
}

void FolvexApp::combine_sort_appended(std::size_t from) {
  if (!combine.sort) return;
  const SortOrder order{combine.sort->first, combine.sort->second};
  auto files = ranked(combine_files);
  const auto middle = files.begin() + static_cast<std::ptrdiff_t>(std::min(from, files.size()));
  // A sorted list and the new files sorted among themselves, merged with the list's first on a
  // tie, are what a stable sort of the whole list gives; a list that is no longer in its order
  // (a re-assessment changed a warning) is sorted whole.
  if (std::is_sorted(files.begin(), middle, order)) {
    std::stable_sort(middle, files.end(), order);
    std::inplace_merge(files.begin(), middle, files.end(), order);
  } else {
    std::ranges::stable_sort(files, order);
  }
  put_back(combine_files, files);
}

void FolvexApp::combine_move_to_gap(const std::set<std::uint64_t>& ids, std::size_t gap) {
  std::vector<std::uint64_t> order, moving, staying;
  std::size_t before = 0;
  for (std::size_t i = 0; i < combine_files.size(); ++i) {
    const std::uint64_t id = combine_files[i].id;
    order.push_back(id);
    const bool moves = ids.contains(id);
    if (moves && i < gap) ++before;
    (moves ? moving : staying).push_back(id);
  }
  const std::size_t at = std::min(gap > before ? gap - before : 0, staying.size());
  std::vector<std::uint64_t> wanted(staying.begin(), staying.begin() + static_cast<std::ptrdiff_t>(at));
  wanted.insert(wanted.end(), moving.begin(), moving.end());
  wanted.insert(wanted.end(), staying.begin() + static_cast<std::ptrdiff_t>(at), staying.end());
  if (wanted == order) return;
  combine_record();
  std::map<std::uint64_t, std::size_t> place;
  for (std::size_t i = 0; i < wanted.size(); ++i) place[wanted[i]] = i;
  std::ranges::stable_sort(combine_files, {}, [&](const cu::CombineFile& f) { return place[f.id]; });
  combine.selection = std::set<std::uint64_t>(moving.begin(), moving.end());
  combine.sort.reset();
}

std::vector<cu::Part> FolvexApp::combine_parts() {
  std::vector<cu::Part> parts;
  for (const auto& file : combine_files) {
    cu::Part part{std::nullopt, file.id, file.origin};
    if (file.access == cu::Access::Open && !file.problem)
      if (auto pages = file.pages_taken(); pages && !pages->empty()) part.pages = std::move(*pages);
    parts.push_back(std::move(part));
  }
  return parts;
}

void FolvexApp::combine_put_parts(std::vector<cu::Part> parts) {
  // Range texts change here, at times without a recorded step: the facts look again.
  cu::forget_look(*this);
  std::vector<cu::CombineFile> old = std::exchange(combine_files, {});
  std::set<std::uint64_t> expanded_origins;
  for (const auto& file : old)
    if (combine.expanded.contains(file.id)) expanded_origins.insert(file.origin);
  for (const auto& part : parts) {
    auto found = std::ranges::find(old, part.id, &cu::CombineFile::id);
    if (found == old.end()) found = std::ranges::find(old, part.origin, &cu::CombineFile::origin);
    if (found == old.end()) continue;
    cu::CombineFile copy = found->clone();
    copy.id = part.id;
    if (part.pages) {
      const auto taken = copy.pages_taken();
      if (!taken || *taken != *part.pages) {
        copy.range = cu::range_text(*part.pages, copy.pages);
        copy.range_check.reset();
      }
    }
    if (expanded_origins.contains(copy.origin)) combine.expanded.insert(copy.id);
    combine_files.push_back(std::move(copy));
  }
  std::erase_if(combine.selection, [&](std::uint64_t id) {
    return std::ranges::find(combine_files, id, &cu::CombineFile::id) == combine_files.end();
  });
}

}  // namespace folvex_ui
