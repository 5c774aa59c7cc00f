// The rectangle a new text box takes: as wide as its widest line within fixed bounds, as high as
// its wrapped lines.
#include <algorithm>

#include "folvex/fonts/text.h"
#include "folvex/ui/comments/drawing.h"

namespace folvex_ui::comments {
namespace {
constexpr double side_padding = 4.0;  // on each side of the text
constexpr double line_height = 1.2;   // in font sizes
constexpr double top_and_bottom = 4.0 + 2.0;
}  // namespace

PageRect text_box_rect(PagePoint top_left, std::string_view text, double font_size) {
  double widest = 0.0;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", begin), text.size());
    widest = std::max(widest, folvex_fonts::helvetica_width(text.substr(begin, end - begin),
                                                            font_size));
    begin = end + 1;
  }
  const double w =
      std::clamp(widest + 2 * side_padding, text_box_min_width, text_box_max_width);
  const std::size_t lines = folvex_fonts::wrap(text, font_size, w - side_padding).size();
  const double h =
      font_size * static_cast<double>(std::max<std::size_t>(lines, 1)) * line_height +
      top_and_bottom;
  return {top_left[0], top_left[1] - h, top_left[0] + w, top_left[1]};
}

}  // namespace folvex_ui::comments
