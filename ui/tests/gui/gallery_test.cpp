// The gallery in a real window: panel and pill pixels match the tokens in both themes, no icon
// cell is empty and no text drew a missing-glyph box. The screenshots are kept for a person.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folvex/platform/window_png.h"
#include "gallery.h"
#include "xvfb.h"

namespace {

namespace w = folvex_platform::window;
namespace theme = folvex_ui::theme;
using folvex_ui::gallery::Shot;

struct Pixel {
  int r, g, b;
};

// Coordinates are truncated to whole pixels and clamped, so a cell edge lying on or past the
// border reads the nearest pixel instead of running off the buffer. Alpha is dropped. The image
// must not be empty: a width of 0 would put the clamp's upper bound, -1, below its lower one.
Pixel at(const w::Image& img, float x, float y) {
  const int px = std::clamp(static_cast<int>(x), 0, img.width - 1);
  const int py = std::clamp(static_cast<int>(y), 0, img.height - 1);
  const std::size_t i = (static_cast<std::size_t>(py) * img.width + px) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}

void expect_near(Pixel p, theme::Color c, int tolerance = 2) {
  EXPECT_NEAR(p.r, c.r, tolerance);
  EXPECT_NEAR(p.g, c.g, tolerance);
  EXPECT_NEAR(p.b, c.b, tolerance);
}

TEST(Gallery, BothThemesMatchTheirTokens) {
  folvex_platform::window::testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  std::vector<Shot> shots;
  w::Options options;
  options.title = "Folvex interface gallery";
  options.inner_size = {1100, 860};
  options.vsync = false;
  // The callback moves the screenshots into the local vector, so the checks run after the window
  // loop has returned and not inside it.
  auto run = w::run("folvex-ui-gallery-test", options,
                    [&](w::CreationContext& context)
                        -> std::expected<std::unique_ptr<w::App>, std::string> {
                      return std::make_unique<folvex_ui::gallery::GalleryApp>(
                          context, [&](std::vector<Shot> s) { shots = std::move(s); });
                    });
  ASSERT_TRUE(run) << run.error().message();
  // An assertion, because the loop below would pass without checking anything if no screenshot had
  // arrived.
  ASSERT_EQ(shots.size(), 2u);
  std::filesystem::create_directories(FOLVEX_GALLERY_SHOTS);
  for (const Shot& shot : shots) {
    const bool dark = shot.kind == theme::ThemeKind::Dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    const theme::Tokens t = theme::Tokens::of(shot.kind);
    const w::Image& img = *shot.image;
    ASSERT_GT(img.width, 0);
    const auto png = w::encode_png(img);
    // Written before the colours are compared, so a failed expectation still leaves the picture to
    // look at.
    std::ofstream(std::string(FOLVEX_GALLERY_SHOTS) + (dark ? "/gallery-dark.png" : "/gallery-light.png"),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
    const auto& l = shot.layout;
    expect_near(at(img, l.blank.center().x, l.blank.center().y), t.panel);
    // Inside the pills, clear of their labels and outline.
    expect_near(at(img, l.primary_pill.min.x + 6, l.primary_pill.center().y), t.accent);
    expect_near(at(img, l.secondary_pill.min.x + 6, l.secondary_pill.center().y), t.raised);
    // The exact count catches icons that were never laid out, which the loop over the cells could
    // not notice.
    ASSERT_EQ(l.icon_cells.size(), 186u);
    for (std::size_t i = 0; i < l.icon_cells.size(); ++i) {
      const w::Rect& cell = l.icon_cells[i];
      int inked = 0;
      for (float y = cell.min.y; y < cell.max.y; y += 1) {
        for (float x = cell.min.x; x < cell.max.x; x += 1) {
          const Pixel p = at(img, x, y);
          // The three channel differences are summed: 25 + 25 + 25 = 75 counts as ink, while 20 +
          // 20 + 20 = 60 does not, so faint edge smoothing is ignored.
          if (std::abs(p.r - t.panel.r) + std::abs(p.g - t.panel.g) + std::abs(p.b - t.panel.b) > 60)
            ++inked;
        }
      }
      EXPECT_GT(inked, 5) << "icon cell " << i << " is empty";
    }
    EXPECT_EQ(shot.missing_glyphs, 0u);
  }
}

}  // namespace
