// The application's side of the thumbnail service: what is on show this frame (the staged
// files' first taken pages, the expanded files' pages, the preview's page), and the reports
// the automation channel reads.
#include <algorithm>

#include "combine/row_facts.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine_grid/page_list.h"
#include "folvex/ui/combine_grid/thumbs.h"

namespace folvex_ui {

namespace cg = combine_grid;
namespace cu = combine_ui;

namespace {

void sort_unique(std::vector<std::size_t>& pages) {
  if (pages.size() <= 20) {
    // Short lists are nearly always in order already.
    for (std::size_t i = 1; i < pages.size(); ++i)
      for (std::size_t j = i; j > 0 && pages[j - 1] > pages[j]; --j) std::swap(pages[j - 1], pages[j]);
  } else {
    std::ranges::sort(pages);
  }
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
}

// The first page a file takes, or none when its range takes none or does not read.
std::optional<std::size_t> first_taken(const cu::CombineFile& file) {
  if (file.range_check && file.range_check->first == file.range) {
    const auto& check = file.range_check->second;
    if (!check || check->first == 0) return std::nullopt;
    return check->second;
  }
  const auto taken = file.pages_taken();
  if (!taken || taken->empty()) return std::nullopt;
  return taken->front();
}

// Adds the rows from `from` on to what is on show.
void add_shown(cg::Shown& shown, FolvexApp& app, const cu::RowFacts& facts, std::size_t from) {
  auto& files = app.combine_files;
  for (std::size_t i = from; i < files.size() && i < facts.checks.size(); ++i) {
    auto& file = files[i];
    const auto& check = facts.checks[i];
    if (!check) continue;
    auto [at, made] = shown.try_emplace(file.origin);
    if (made) at->second.source = cg::source_of(file);
    const std::size_t before = at->second.pages.size();
    if (check->first > 0) at->second.pages.push_back(check->second);
    if (app.combine.expanded.contains(file.id))
      if (const auto list = cg::pages_shown(app.combine.page_lists, file))
        at->second.pages.insert(at->second.pages.end(), list->pages->begin(), list->pages->end());
    if (at->second.pages.size() != before) sort_unique(at->second.pages);
  }
}

}  // namespace

void FolvexApp::combine_thumbs_frame(canvas::TextureMaker& textures, double now) {
  // What is on show follows the rows' facts: made again only when rows other than new ones at
  // the end changed, or every frame while a card shows its pages (their lists are kept apart,
  // by the grid); rows appended are added.
  cu::RowFacts& facts = cu::row_facts_later_in_frame(*this);
  if (!combine.expanded.empty() || facts.shown_for != facts.rows_generation) {
    facts.shown.clear();
    facts.shown_rows = 0;
  }
  add_shown(facts.shown, *this, facts, facts.shown_rows);
  facts.shown_rows = combine_files.size();
  facts.shown_for = combine.expanded.empty() ? std::optional(facts.rows_generation) : std::nullopt;
  const cg::Shown& shown = facts.shown;
  std::optional<cg::PreviewTarget> target;
  if (!combine_active()) {
    combine.preview.reset();
  } else if (combine.preview && combine.preview->shown) {
    const auto file = std::ranges::find(combine_files, combine.preview->file, &cu::CombineFile::id);
    if (file != combine_files.end()) target = cg::PreviewTarget{cg::source_of(*file), *combine.preview->shown};
  }
  cg::serve(combine_thumbs, shown, target, now, textures);
}

std::vector<cg::ThumbState> FolvexApp::combine_thumbnails() const {
  std::vector<cg::ThumbState> states;
  for (const auto& file : combine_files) {
    const auto page = first_taken(file);
    states.push_back(page ? combine_thumbs.state(file.origin, *page) : cg::ThumbState{});
  }
  return states;
}

std::vector<std::size_t> FolvexApp::combine_expanded() const {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < combine_files.size(); ++i)
    if (combine.expanded.contains(combine_files[i].id)) positions.push_back(i);
  return positions;
}

std::optional<std::tuple<std::string, std::size_t, cg::ThumbState>> FolvexApp::combine_preview() const {
  if (!combine.preview || !combine.preview->shown) return std::nullopt;
  const auto file = std::ranges::find(combine_files, combine.preview->file, &cu::CombineFile::id);
  if (file == combine_files.end()) return std::nullopt;
  return std::tuple{file->name, *combine.preview->shown, combine_thumbs.state(cg::preview_origin, 0)};
}

}  // namespace folvex_ui
