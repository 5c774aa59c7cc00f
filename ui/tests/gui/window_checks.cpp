/*
 * Renders a PDF page with mutool and measures how far a screenshot departs from that image. The
 * rendering is read from the tool's standard output, and the comparison then walks the overlap of
 * page and clip pixel by pixel. Both images must have the same scale, since nothing is resampled.
 */
#include "window_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "folvex/testing/testing.h"

namespace folvex_ui_tests {

namespace w = folvex_platform::window;
using folvex_ui::canvas::Rect;

Rgb reference(const std::filesystem::path& file, int page, double dpi, int rotate) {
  if (!folvex_testing::require_tool("mutool")) return {};
  auto r = folvex_testing::run_tool({"mutool", "draw", "-r", std::to_string(dpi), "-R",
                                     std::to_string(rotate), "-c", "rgb", "-F", "pnm", "-o", "-",
                                     file.string(), std::to_string(page)});
  return folvex_testing::read_pnm(r.output);
}

// Without any overlap the count and the mean both stay 0, which looks like a perfect match, so
// callers must also check the count.
Diff compare(const w::Image& shot, const Rgb& ref, Rect page, Rect clip) {
  Diff d;
  const int x0 = static_cast<int>(std::max(page.x0, clip.x0)), y0 = static_cast<int>(std::max(page.y0, clip.y0));
  const int x1 = static_cast<int>(std::min(page.x1, clip.x1)), y1 = static_cast<int>(std::min(page.y1, clip.y1));
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int rx = x - static_cast<int>(page.x0), ry = y - static_cast<int>(page.y0);
      if (rx < 0 || ry < 0 || rx >= ref.width || ry >= ref.height) continue;
      if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
      const unsigned char* a = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      const unsigned char* b = ref.at(rx, ry);
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int e = std::abs(int{a[c]} - int{b[c]});
        worst = std::max(worst, e);
        sum += e;
      }
      ++d.compared;
      // Counted once per pixel by its worst channel: differences of 70, 10 and 10 add one here and
      // 90 to the sum, a mean of 30.
      if (worst > 64) ++d.off;
    }
  }
  if (d.compared) d.mean = sum / (3.0 * static_cast<double>(d.compared));
  return d;
}

}  // namespace folvex_ui_tests
