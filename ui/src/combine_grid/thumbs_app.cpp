// The application's side of the thumbnail service: what is on show this frame (the staged
// files' first taken pages, the expanded files' pages, the preview's page), and the reports
// the automation channel reads.
#include <algorithm>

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

}  // namespace

void FolvexApp::combine_thumbs_frame(canvas::TextureMaker& textures, double now) {
  cg::Shown shown;
  for (auto& file : combine_files) {
    const auto check = file.checked_range();
    if (!check) continue;
    auto [at, made] = shown.try_emplace(file.origin);
    if (made) at->second.source = cg::source_of(file);
    if (check->first > 0) at->second.pages.push_back(check->second);
    if (!combine.expanded.contains(file.id)) continue;
    if (const auto list = cg::pages_shown(combine.page_lists, file))
      at->second.pages.insert(at->second.pages.end(), list->pages->begin(), list->pages->end());
  }
  for (auto& [origin, record] : shown) sort_unique(record.pages);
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
