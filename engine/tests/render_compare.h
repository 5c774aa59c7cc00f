#pragma once
// Renderings of saved pages by mutool at a pixel a point, and the check that an edit changed
// pixels only inside a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "folvex/testing/pnm.h"
#include "folvex/testing/testing.h"

namespace render_compare {

using Box = std::array<double, 4>;

inline folvex_testing::Rgb render(const std::string& path, std::size_t page,
                                  const folvex_testing::TempDir& dir) {
  const auto out = (dir / ("render" + std::to_string(page) + ".ppm")).string();
  const auto run = folvex_testing::run_tool(
      {"mutool", "draw", "-q", "-r", "72", "-o", out, path, std::to_string(page + 1)}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto bytes = folvex_testing::read_file(out);
  return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
}

// Pixels that differ between two renderings of a page lie inside one of the boxes (user space)
// widened by the margin; some pixel differs. The renderings start at the crop box's top left
// corner.
inline void expect_changes_within_boxes(const folvex_testing::Rgb& before,
                                        const folvex_testing::Rgb& after,
                                        const std::vector<Box>& boxes, const Box& crop,
                                        double margin) {
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  ASSERT_GT(before.width, 0);
  std::size_t changed = 0, outside = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) {
      if (std::equal(before.at(x, y), before.at(x, y) + 3, after.at(x, y))) continue;
      ++changed;
      const double ux = crop[0] + x + 0.5, uy = crop[3] - (y + 0.5);  // a pixel a point
      const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) {
        return ux >= box[0] - margin && ux <= box[2] + margin && uy >= box[1] - margin &&
               uy <= box[3] + margin;
      });
      if (!inside) ++outside;
    }
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(outside, 0u) << "of " << changed << " changed pixels";
}

inline void expect_changes_within(const folvex_testing::Rgb& before,
                                  const folvex_testing::Rgb& after, const Box& box,
                                  const Box& crop, double margin) {
  expect_changes_within_boxes(before, after, {box}, crop, margin);
}

}  // namespace render_compare
