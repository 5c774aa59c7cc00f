// A page drawn on the caller's thread under a deadline gives up inside the drawing, names the
// page and the limit, and the renderer still draws afterwards.
#include <gtest/gtest.h>

#include <string>

#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"

namespace {

using namespace folvex_render::raster;
using namespace std::chrono_literals;

// Page 1 light, page 2 with a quarter of a million filled rectangles.
Bytes heavy_pdf() {
  std::string heavy;
  for (int i = 0; i < 250000; ++i) heavy += "1 1 2 2 re f\n";
  const std::string light = "0 0 1 rg 10 10 50 50 re f";
  const auto text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>"},
      {5, "<< /Length " + std::to_string(light.size()) + " >>\nstream\n" + light + "\nendstream"},
      {6, "<< /Length " + std::to_string(heavy.size()) + " >>\nstream\n" + heavy + "\nendstream"},
  });
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

TEST(PageRendererDeadlineTest, ASlowPageStopsAtTheDeadlineWithItsNameAndLimit) {
  PageRenderer renderer(heavy_pdf(), {});
  RenderRequest slow;
  slow.page = 1;
  const auto start = std::chrono::steady_clock::now();
  const auto cpu = folvex_testing::process_cpu_time();
  const RenderedPage cut = renderer.render(slow, {start + 5ms, 5ms});
  ASSERT_TRUE(cut.error);
  EXPECT_EQ(*cut.error, "page 2 took longer than 5 ms to draw");
  EXPECT_LT(folvex_testing::process_cpu_time() - cpu, 2s);
  // A deadline already past stops before drawing.
  const RenderedPage late = renderer.render(slow, {start - 1ms, 3ms});
  ASSERT_TRUE(late.error);
  EXPECT_EQ(*late.error, "page 2 took longer than 3 ms to draw");
  // The renderer goes on serving: a light page within a generous limit, and the heavy one
  // without a limit.
  RenderRequest quick;
  const RenderedPage ok = renderer.render(quick, {std::chrono::steady_clock::now() + 10s, 10s});
  EXPECT_FALSE(ok.error) << ok.error.value_or("");
  EXPECT_EQ(ok.width, 200u);
  const RenderedPage whole = renderer.render(slow);
  EXPECT_FALSE(whole.error) << whole.error.value_or("");
}

}  // namespace
