// Fitting the visible content and the area snapshot in a real window under a private X display
// (one pixel per point): after the fit the ink of a page with wide margins starts 16 points
// from the canvas's left edge; a snapshot area finished with the snapshot tool reaches the
// clipboard, read back by xclip, as the outside renderer draws that part of the page at the
// view's zoom; a refused snapshot leaves the clipboard as it was. Screenshots are kept in both
// themes for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/imagecodec.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/page_layout.h"
#include "../support/app_test_support.h"
#include "canvas_host.h"
#include "window_checks.h"

namespace folvex_ui_tests {
namespace zoom_snap_window_test {

using namespace folvex_ui::canvas;
using folvex_testing::run_tool;

const std::filesystem::path &sample() {
  static const auto p = folvex_testing::corpus_dir() / "qpdf" / "lin1.pdf";
  return p;
}

// Every case draws the corpus sample: asked for before the window runs, so that a checkout without
// the corpus skips the case instead of the window loop catching the skip.
class ZoomSnapWindow : public XvfbSuite {
 protected:
  void SetUp() override {
    XvfbSuite::SetUp();
    (void)sample();
  }
};

std::function<void(CanvasHost &)> open(float zoom, bool dark = false) {
  return [zoom, dark](CanvasHost &h) {
    h.dark = dark;
    h.app.open_path(sample());
    ASSERT_EQ(h.app.views.size(), 1u);
    h.app.active_view = 0;
    h.view().fit = Fit::None;
    h.view().zoom = zoom;
  };
}

Rect page_rect(const DocView &v) {
  for (const auto &[p, r] : v.page_rects)
    if (p == 0)
      return r;
  ADD_FAILURE() << "page 1 is not on screen";
  return {};
}

// The top-left corner of the ink (a channel below 240) inside the page's visible part, leaving
// out the quick bar that floats over it.
std::optional<std::pair<int, int>> ink_corner(const w::Image &shot, const Rect &page,
                                              const Rect &canvas, const Rect &bar) {
  const int x0 = static_cast<int>(std::max(page.x0, canvas.x0));
  const int y0 = static_cast<int>(std::max(page.y0, canvas.y0));
  const int x1 = static_cast<int>(std::min({page.x1, canvas.x1 - 16, float(shot.width)}));
  const int y1 = static_cast<int>(std::min({page.y1, canvas.y1 - 16, float(shot.height)}));
  int left = x1, top = y1;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t *p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      // The bar with its shadow's reach.
      if (bar.grown(20).contains({static_cast<float>(x), static_cast<float>(y)}))
        continue;
      if (p[0] < 240 || p[1] < 240 || p[2] < 240) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
    }
  if (left == x1)
    return std::nullopt;
  return std::pair{left, top};
}

TEST_F(ZoomSnapWindow, AfterFittingTheInkStartsSixteenPointsFromTheCanvasEdge) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto failure =
        run_host({1000, 800}, open(1.0f, dark),
                 {settled(), act([](CanvasHost &h, w::Frame &) {
                    ASSERT_TRUE(h.app.fit_visible(0));
                    EXPECT_EQ(h.view().fit, Fit::None);
                    EXPECT_GT(h.view().zoom, 4.0f); // a short line of text in wide margins
                  }),
                  settled(), screenshot(), act([dark](CanvasHost &h, w::Frame &) {
                    ASSERT_TRUE(h.shot);
                    keep_shot(*h.shot, dark ? "fit-visible-dark" : "fit-visible-light");
                    const DocView &v = h.view();
                    const Rect page = page_rect(v);
                    const auto corner = ink_corner(*h.shot, page, v.canvas_rect,
                                                   folvex_ui::canvas::quick_bar_frame(h.app, v.canvas_rect));
                    ASSERT_TRUE(corner);
                    // The ink box was found on a page image of about 800 pixels: its edge lies
                    // within one of that image's pixels, here this many points on screen.
                    const float render_pixel = page.width() / std::ceil(612.0f * 800.0f / 792.0f);
                    // The quick bar floats over the ink's left end: the left edge is the
                    // outside renderer's, at the screen's scale, placed on the page's rectangle.
                    const Rgb ref = reference(sample(), 1, 72.0 * page.width() / 612.0);
                    ASSERT_GT(ref.width, 0);
                    int ink_left = ref.width;
                    for (int y = 0; y < ref.height; ++y)
                      for (int x = 0; x < ink_left; ++x)
                        if (const unsigned char *c = ref.at(x, y); c[0] < 240 || c[1] < 240 || c[2] < 240)
                          ink_left = x;
                    const float dx = page.x0 + static_cast<float>(ink_left) - v.canvas_rect.x0;
                    const float dy = static_cast<float>(corner->second) - v.canvas_rect.y0;
                    EXPECT_GE(dx, 15.0f);
                    EXPECT_LE(dx, 16.0f + render_pixel + 1.0f);
                    EXPECT_GE(dy, 27.0f);
                    EXPECT_LE(dy, 28.0f + render_pixel + 1.0f);
                  })});
    EXPECT_EQ(failure, "");
  }
}

// The clipboard's image as another program reads it.
std::optional<folvex_platform::imagecodec::Picture> clipboard_png() {
  const auto png = run_tool({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
  if (png.exit_code != 0)
    return std::nullopt;
  const std::vector<std::uint8_t> bytes(png.output.begin(), png.output.end());
  auto picture = folvex_platform::imagecodec::decode(bytes, {16384, 1u << 30});
  if (!picture)
    return std::nullopt;
  return std::move(*picture);
}

TEST_F(ZoomSnapWindow, ASnapshotAreaReachesTheClipboardAsTheOutsideRendererDrawsIt) {
  ASSERT_TRUE(folvex_testing::require_tool("xclip"));
  // An area over the first line of text, in points from the page's top-left corner.
  const Rect area{60, 40, 260, 90};
  struct Case {
    float zoom;
    int dpi;
  };
  for (const Case c : {Case{1.0f, 72}, Case{3.0f, 216}}) {
    SCOPED_TRACE(c.zoom);
    const auto failure = run_host(
        {1000, 800}, open(c.zoom),
        {settled(), act([&](CanvasHost &h, w::Frame &) {
           h.app.page_tool = folvex_ui::PageTool::plain(folvex_ui::PageTool::Kind::Snapshot);
           h.view().finished_area = FinishedArea{{}, 0, area};
           h.app.toast.reset();
         }),
         frames(2), act([&](CanvasHost &h, w::Frame &) {
           const int w = static_cast<int>(area.width() * c.zoom);
           const int hgt = static_cast<int>(area.height() * c.zoom);
           EXPECT_EQ(toast_text(h.app), fmt::format("The selected area has been copied ({} × {} "
                                                    "pixels)",
                                                    w, hgt));
           EXPECT_FALSE(h.view().finished_area);
           const auto picture = clipboard_png();
           ASSERT_TRUE(picture);
           ASSERT_EQ(picture->width, static_cast<std::uint32_t>(w));
           ASSERT_EQ(picture->height, static_cast<std::uint32_t>(hgt));
           const Rgb ref = reference(sample(), 1, c.dpi);
           ASSERT_GT(ref.width, 0);
           const int ox = static_cast<int>(area.x0 * c.zoom),
                     oy = static_cast<int>(area.y0 * c.zoom);
           double total = 0;
           std::size_t off = 0, compared = 0, inked = 0;
           for (int y = 0; y < hgt; ++y)
             for (int x = 0; x < w; ++x) {
               const unsigned char *want = ref.at(ox + x, oy + y);
               const std::uint8_t *got = &picture->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
               inked += want[0] < 128;
               for (int ch = 0; ch < 3; ++ch) {
                 const int d = std::abs(int{got[ch]} - int{want[ch]});
                 total += d;
                 off += d > 64;
                 ++compared;
               }
             }
           EXPECT_GT(inked, 100u); // the area does hold text
           EXPECT_LT(total / static_cast<double>(compared), 2.0);
           EXPECT_LT(static_cast<double>(off), 0.005 * static_cast<double>(compared));
         })});
    EXPECT_EQ(failure, "");
  }
}

TEST_F(ZoomSnapWindow, ARefusedOrTinySnapshotLeavesTheClipboardAsItWas) {
  ASSERT_TRUE(folvex_testing::require_tool("xclip"));
  const auto failure = run_host(
      {1000, 800}, open(1.0f),
      {settled(), act([](CanvasHost &h, w::Frame &) {
         const auto put = run_tool(
             {"sh", "-c", "printf before | xclip -selection clipboard -i >/dev/null 2>&1"});
         ASSERT_EQ(put.exit_code, 0);
         // 10,000 × 6,401 pixels at one pixel per point and 100 %.
         const auto refused = h.app.snapshot(0, 0, {0, 0, 10000, 6401});
         ASSERT_FALSE(refused);
         EXPECT_EQ(refused.error(), "the area is too large at this zoom");
         h.app.page_tool = folvex_ui::PageTool::plain(folvex_ui::PageTool::Kind::Snapshot);
         h.view().finished_area = FinishedArea{{}, 0, Rect{100, 100, 101, 180}};
         h.app.toast.reset();
       }),
       frames(2), act([](CanvasHost &h, w::Frame &) {
         EXPECT_FALSE(h.app.toast) << toast_text(h.app); // one point wide: nothing happens
         EXPECT_EQ(run_tool({"xclip", "-selection", "clipboard", "-o"}).output, "before");
         h.view().finished_area = FinishedArea{{}, 0, Rect{0, 0, 10000, 6401}};
       }),
       frames(2), act([](CanvasHost &h, w::Frame &) {
         EXPECT_EQ(toast_text(h.app),
                   "Couldn't take the snapshot: the area is too large at this zoom");
         EXPECT_EQ(run_tool({"xclip", "-selection", "clipboard", "-o"}).output, "before");
       })});
  EXPECT_EQ(failure, "");
}

}  // namespace zoom_snap_window_test
} // namespace folvex_ui_tests
