// The eraser: one undo step that rubs the path out of every unlocked drawing it passes near.
#include <algorithm>
#include <functional>
#include <memory>

#include "folvex/ui/comments/drawing.h"

namespace folvex_ui::comments {

std::optional<folvex_engine::Edit> erase(const PageCx& cx, std::span<const PagePoint> path) {
  namespace ed = folvex_engine::edits;
  if (cx.hidden || path.empty()) return std::nullopt;
  PageRect box{path[0][0], path[0][1], path[0][0], path[0][1]};
  for (const auto& p : path) {
    box = {std::min(box[0], p[0]), std::min(box[1], p[1]), std::max(box[2], p[0]),
           std::max(box[3], p[1])};
  }
  // The eraser reaches a fixed distance on the screen, never less than a point on the page.
  const double reach = std::max(static_cast<double>(eraser_pixels) / cx.screen_scale(), 1.0);
  const PageRect near{box[0] - reach, box[1] - reach, box[2] + reach, box[3] + reach};
  std::vector<std::size_t> indices;
  for (const auto& a : cx.page_annotations()) {
    if (!top_level(a) || a.subtype != "Ink" || a.locked) continue;
    if (a.rect[2] < near[0] || a.rect[0] > near[2] || a.rect[3] < near[1] || a.rect[1] > near[3])
      continue;
    indices.push_back(a.index);
  }
  if (indices.empty()) return std::nullopt;
  // A drawing erased entirely is deleted with its replies, which moves every later entry of the
  // page down: the highest index goes first so that the others still name their drawings.
  std::sort(indices.begin(), indices.end(), std::greater<>());
  const auto shared = std::make_shared<const folvex_engine::edits::ErasePath>(path.begin(), path.end());
  ed::Batch batch{"Erase", {}};
  batch.edits.reserve(indices.size());
  for (const auto index : indices)
    batch.edits.emplace_back(ed::EraseInk{shared, cx.page, index, reach});
  return folvex_engine::Edit{std::move(batch)};
}

}  // namespace folvex_ui::comments
