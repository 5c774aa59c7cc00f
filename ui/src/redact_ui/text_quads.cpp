// The areas of a run of page text as a mark records them, in page space: the quadrilaterals that
// follow the text's slant, so that a mark on a turned line does not take in the words beside it
// as an upright rectangle would.
#include "folvex/render/text/text_quads.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"

namespace folvex_ui::redact_ui {

std::vector<Quad> text_quads(const folvex_render::text::PageText &page, std::size_t start,
                             std::size_t end, const folvex_render::inspect::PageInfo &info) {
  std::vector<Quad> out;
  for (const auto &q : folvex_render::text::line_quads(page, start, end)) {
    Quad corners{};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto u = info.view_to_user({q[i].x, q[i].y});
      corners[2 * i] = static_cast<double>(u.x);
      corners[2 * i + 1] = static_cast<double>(u.y);
    }
    out.push_back(corners);
  }
  return out;
}

} // namespace folvex_ui::redact_ui
