// The add box's sticky note: where it goes on the current page as displayed, and its edit.
#include <algorithm>

#include "folvex/annot/request.h"
#include "folvex/ui/comments/drawing.h"
#include "folvex/ui/comments_panel/panel.h"
#include "comments_panel/panel_bits.h"

namespace folvex_ui::comments_panel {

namespace {

// Places a note 44 points from the right and 24 from the top of the page as the reader sees it, by
// turning that spot into fractions of the displayed size, undoing the rotation and scaling by the
// page bounds.
constexpr double from_right = 44, from_top = 24;  // points on the page as displayed

}  // namespace

std::optional<folvex_engine::Edit> add_box_note(const folvex_render::inspect::DocInfo& summary,
                                                std::size_t current_page,
                                                const comments::CommentPrefs& prefs,
                                                std::string_view text) {
  std::string note = bits::trimmed(text);
  // The empty-pages test must come before the next line, where size() - 1 would wrap round.
  if (note.empty() || summary.pages.empty()) return std::nullopt;
  const std::size_t page = std::min(current_page, summary.pages.size() - 1);
  const auto& info = summary.pages[page];
  const double w = std::max(static_cast<double>(info.view_width), 0.001);
  const double h = std::max(static_cast<double>(info.view_height), 0.001);
  const double fx = (w - from_right) / w, fy = from_top / h;
  double u = fx, v = fy;
  // u runs from the left and v from the top of the unrotated page. With a 600 x 800 view at 90
  // degrees, u = 24/800 and v = 44/600, so bounds of 800 x 600 give x = 24 and y = 600 - 44 = 556.
  switch (info.rotation) {
    case 90: u = fy, v = 1 - fx; break;
    case 180: u = 1 - fx, v = 1 - fy; break;
    case 270: u = 1 - fy, v = fx; break;
    default: break;
  }
  const double x1 = info.bounds[0], y1 = info.bounds[1], x2 = info.bounds[2], y2 = info.bounds[3];
  const double x = x1 + (x2 - x1) * u, y = y2 - (y2 - y1) * v;
  namespace s = folvex_annot::shapes;
  return comments::new_comment(page, prefs, comments::CommentTool::Note,
                               folvex_annot::Shape{s::Note{{x, y}, folvex_annot::NoteIcon::Note}},
                               std::move(note));
}

}  // namespace folvex_ui::comments_panel
