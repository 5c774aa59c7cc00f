// The page-box draft's page list, its reload from the page, and the numbers its body shows.
#include "folvex/ui/pageboxes/boxes_draft.h"

#include <algorithm>
#include <cmath>

namespace folvex_ui::pageboxes {

namespace {

double two_decimals(double v) { return std::round(v * 100) / 100; }

}  // namespace

std::vector<std::size_t> BoxesDraft::pages(std::size_t current, std::size_t page_count) const {
  std::vector<std::size_t> out;
  switch (range.kind) {
    case BoxPages::Kind::All:
      for (std::size_t p = 0; p < page_count; ++p) out.push_back(p);
      break;
    case BoxPages::Kind::Current:
      out.push_back(page_count == 0 ? 0 : std::min(current, page_count - 1));
      break;
    case BoxPages::Kind::Range: {
      const std::size_t start = range.from == 0 ? 0 : range.from - 1;
      const std::size_t end = std::min(range.to, page_count);
      for (std::size_t p = start; p < end; ++p) out.push_back(p);
      break;
    }
  }
  return out;
}

bool BoxesDraft::reload(folvex_engine::DocId doc, std::size_t page,
                        const folvex_engine::PageBoxSet& boxes) {
  if (loaded_box == kind && loaded_page == page && loaded_doc == doc) return false;
  margins = {};
  if (kind != 0 && kind < boxes.size()) {
    const auto& m = boxes[0];
    const auto& b = boxes[kind];
    margins[Left] = two_decimals(std::max(b[0] - m[0], 0.0));
    margins[Bottom] = two_decimals(std::max(b[1] - m[1], 0.0));
    margins[Right] = two_decimals(std::max(m[2] - b[2], 0.0));
    margins[Top] = two_decimals(std::max(m[3] - b[3], 0.0));
  }
  loaded_page = page;
  loaded_box = kind;
  loaded_doc = doc;
  return true;
}

double shown_margin(double points, std::uint8_t unit) {
  const double v = points * units[std::min<std::size_t>(unit, units.size() - 1)].factor;
  return std::round(v * 1000) / 1000;
}

PreviewPage preview_page_of(const std::array<double, 4>& media) {
  const double w = std::max(media[2] - media[0], 1.0);
  const double h = std::max(media[3] - media[1], 1.0);
  const double s = preview_page / std::max(w, h);
  return {static_cast<float>(w * s), static_cast<float>(h * s), static_cast<float>(s)};
}

}  // namespace folvex_ui::pageboxes
