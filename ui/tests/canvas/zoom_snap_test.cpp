// Fitting the zoom to a page's ink and the area snapshot, without a window: the ink test and the
// rotation table, the zoom and area arithmetic, the tiled area render against the outside
// renderer, the kept renderer, and what the application does with a blank, undrawn, inked or
// stalled page. The clipboard itself is tested in a window (gui/zoom_snap_window_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "folvex/platform/clipboard_image.h"
#include "folvex/testing/pnm.h"
#include "folvex/ui/canvas/app/zoom_snap.h"
#include "../support/app_test_support.h"

namespace {

namespace zs = folvex_ui::zoom_snap;
namespace raster = folvex_render::raster;
using folvex_ui::canvas::Fit;
using folvex_ui::canvas::Rect;
using folvex_ui_tests::opened_app;

// The error text of a result, empty on success.
template <class T> std::string error_of(const std::expected<T, std::string> &r) {
  return r ? std::string() : r.error();
}

// Copies the bytes rather than shifting them, so that in memory they lie in the order red, green,
// blue, alpha on any byte order. The number itself therefore differs between machines and should
// not be compared with a written constant.
std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::uint8_t bytes[4] = {r, g, b, a};
  std::uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

// One page of the given size whose content stream is `content`.
std::string content_pdf(double width, double height, const std::string &content) {
  // The stream's length counts the content alone; the line break before endstream is not part of
  // it. An empty content is allowed and gives a blank page.
  return folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
               std::to_string(height) + "] /Contents 4 0 R >>"},
       {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
               "\nendstream"}});
}

std::filesystem::path content_file(const folvex_testing::TempDir &dir, std::string_view name,
                                   double width, double height, const std::string &content) {
  const auto path = dir / name;
  folvex_testing::write_file(path, content_pdf(width, height, content));
  return path;
}

TEST(ZoomSnapTest, InkIsOpaqueEnoughAndNotNearWhite) {
  struct Case {
    std::uint32_t pixel;
    bool ink;
  };
  // The cases sit on both sides of each limit: alpha 16 is too faint and 17 counts, a pixel with
  // all channels at 240 is paper, and a single channel at 239 is enough to make it ink. Black with
  // alpha 0 shows that colour alone does not decide.
  const Case cases[] = {
      {rgba(0, 0, 0, 16), false},        {rgba(0, 0, 0, 17), true},
      {rgba(240, 240, 240, 255), false}, {rgba(239, 240, 240, 255), true},
      {rgba(240, 240, 239, 255), true},  {rgba(255, 255, 255, 255), false},
      {rgba(0, 0, 0, 0), false},         {rgba(200, 10, 10, 255), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
    std::vector<std::uint32_t> image(6 * 4, rgba(255, 255, 255, 255));
    // Column 3 of row 2 in an image 6 wide; the one-pixel box is therefore {3, 2, 4, 3}, with its
    // far edges one past the pixel.
    image[2 * 6 + 3] = c.pixel;
    const auto box = zs::ink_box(6, 4, image);
    if (c.ink)
      EXPECT_EQ(box, (zs::InkBox{3, 2, 4, 3}));
    else
      EXPECT_EQ(box, std::nullopt);
  }
  // The box holds every ink pixel, its far edges exclusive.
  std::vector<std::uint32_t> image(10 * 8, rgba(255, 255, 255, 255));
  // Two pixels at opposite corners, (3, 5) and (7, 2): neither one is the box's top-left, so each
  // side has to be found on its own. The far edges are 7 + 1 and 5 + 1.
  image[5 * 10 + 3] = rgba(0, 0, 0, 255);
  image[2 * 10 + 7] = rgba(0, 0, 0, 255);
  EXPECT_EQ(zs::ink_box(10, 8, image), (zs::InkBox{3, 2, 8, 6}));
  // A buffer short of the image is no image.
  EXPECT_EQ(zs::ink_box(10, 9, image), std::nullopt);
}

TEST(ZoomSnapTest, TheInkTurnsWithTheViewRotation) {
  struct Case {
    zs::InkBox box;
    std::uint16_t rotation;
    zs::InkSpan want;
  };
  // Ink in the top-left quarter, then an off-centre box that tells every axis apart:
  // fx 0.1 … 0.3, fy 0.2 … 0.6.
  const Case cases[] = {
      {{0, 0, 50, 50}, 0, {0, 0.5f, 0}},           {{0, 0, 50, 50}, 90, {0.5f, 1, 0}},
      {{0, 0, 50, 50}, 180, {0.5f, 1, 0.5f}},      {{0, 0, 50, 50}, 270, {0, 0.5f, 0.5f}},
      {{10, 20, 30, 60}, 0, {0.1f, 0.3f, 0.2f}},   {{10, 20, 30, 60}, 90, {0.4f, 0.8f, 0.1f}},
      {{10, 20, 30, 60}, 180, {0.7f, 0.9f, 0.4f}}, {{10, 20, 30, 60}, 270, {0.2f, 0.6f, 0.7f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.x0 << "," << c.box.y0 << " at " << c.rotation);
    // The box is in pixels of the page drawn without the view rotation, and the span in fractions
    // of the page as displayed. At 90 the new x is 1 - fy, so fy 0.2 to 0.6 becomes left 0.4 and
    // right 0.8, and the top is the old left edge, 0.1. At 270 the new x is fy, and the top is 1 -
    // 0.3 = 0.7.
    const zs::InkSpan got = zs::displayed_span(c.box, 100, 100, c.rotation);
    EXPECT_NEAR(got.left, c.want.left, 1e-6);
    EXPECT_NEAR(got.right, c.want.right, 1e-6);
    EXPECT_NEAR(got.top, c.want.top, 1e-6);
  }
}

TEST(ZoomSnapTest, ScalesAndZoomStayInTheirRanges) {
  // Fit: the longer side at 800 pixels, 792 points without a record, 0.1 … 4.
  EXPECT_FLOAT_EQ(zs::fit_render_scale(std::pair{612.0f, 792.0f}), 800.0f / 792.0f);
  // The upper bound also catches a page of size zero, which would otherwise ask for an endless
  // scale; 14400 points would give 0.056 and are held at 0.1.
  EXPECT_FLOAT_EQ(zs::fit_render_scale(std::nullopt), 800.0f / 792.0f);
  EXPECT_FLOAT_EQ(zs::fit_render_scale(std::pair{14400.0f, 100.0f}), 0.1f);
  EXPECT_FLOAT_EQ(zs::fit_render_scale(std::pair{50.0f, 20.0f}), 4.0f);
  EXPECT_FLOAT_EQ(zs::fit_render_scale(std::pair{0.0f, 0.0f}), 4.0f);
  // The ink fills the canvas less 32 points; one dot counts as 1 % of the page and the zoom
  // stops at 64; a narrow canvas still offers 50 points.
  EXPECT_FLOAT_EQ(zs::fitted_zoom(1.0f, 0.5f, 816.0f, 1000.0f), 968.0f / 408.0f);
  // No width counts as 1 %, 8.16 points, and 968 / 8.16 is about 118, which the upper limit cuts
  // to 64.
  EXPECT_FLOAT_EQ(zs::fitted_zoom(1.0f, 0.0f, 816.0f, 1000.0f), 64.0f);
  // The result is relative to the zoom at which the page width was measured: 0.5 times the growth
  // from 4.08 to 268 points.
  EXPECT_FLOAT_EQ(zs::fitted_zoom(0.5f, 0.001f, 408.0f, 300.0f), 0.5f * 268.0f / 4.08f);
  // 40 - 32 would leave 8 points, so the least width of 50 is used instead.
  EXPECT_FLOAT_EQ(zs::fitted_zoom(1.0f, 1.0f, 400.0f, 40.0f), 50.0f / 400.0f);
  // 68 / 100000 is far below the smallest zoom, so the lower limit 0.08 is returned.
  EXPECT_FLOAT_EQ(zs::fitted_zoom(1.0f, 1.0f, 100000.0f, 100.0f), 0.08f);
  // Snapshot: display pixels per point × zoom within 0.5 … 8, two pixels per point unknown.
  struct Case {
    std::optional<float> ppp;
    float zoom, want;
  };
  // A display scale of 0 is treated like an unknown one and gives 2. Two times five is cut to 8,
  // and 0.08 is raised to 0.5.
  for (const Case c : {Case{std::nullopt, 1, 2}, Case{1, 1, 1}, Case{1.5f, 3, 4.5f}, Case{2, 5, 8},
                       Case{1, 0.08f, 0.5f}, Case{0, 1, 2}}) {
    EXPECT_FLOAT_EQ(zs::snapshot_scale(c.ppp, c.zoom), c.want) << c.zoom;
  }
}

TEST(ZoomSnapTest, SnapshotAreasRoundOutwardStartAtZeroAndStopAtSixtyFourMegapixels) {
  using Tile = raster::Tile;
  struct Case {
    std::array<float, 4> rect;
    float scale;
    std::optional<Tile> want; // none: too large
  };
  // The start is rounded down, and the size is the scaled extent rounded up: at scale 3, 1.3 gives
  // 3 and (4.1 - 1.3) * 3 = 8.4 gives 9. A negative start moves to zero while the size stays that
  // of the whole rectangle, (10 + 5) * 2 = 30. 10000 x 6400 is exactly the limit of 64 million and
  // still passes; one more row does not, and infinite or undefined edges end in the same error.
  const Case cases[] = {
      {{1.3f, 2.6f, 4.1f, 5.0f}, 3, Tile{3, 7, 9, 8}},
      {{-5, -3, 10, 10}, 2, Tile{0, 0, 30, 26}}, // started left of and above the page
      {{10, 10, 10, 10}, 2, Tile{20, 20, 1, 1}}, // at least one pixel a side
      {{0, 0, 10000, 6400}, 1, Tile{0, 0, 10000, 6400}},
      {{0, 0, 10000, 6401}, 1, std::nullopt},
      {{0, 0, 2500, 1600.25f}, 4, std::nullopt},
      {{0, 0, INFINITY, 10}, 1, std::nullopt},
      {{NAN, 0, 10, 10}, 1, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect[2] << " × " << c.rect[3] << " at " << c.scale);
    const auto got = zs::snapshot_area(c.rect, c.scale);
    if (c.want) {
      // An assertion, because the value behind the result may only be read when there is one.
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "the area is too large at this zoom");
    }
  }
}

TEST(ZoomSnapTest, TilesCoverTheAreaWithoutOverlap) {
  // Neither side is a multiple of a tile and the area does not start at zero, so both the
  // remainders and the offset are put to use.
  const raster::Tile area{10, 20, 9000, 5000};
  const auto tiles = zs::tile_plan(area);
  // Columns of 4096, 4096 and 808 and rows of 4096 and 904 make three times two tiles.
  ASSERT_EQ(tiles.size(), 6u);
  std::uint64_t covered = 0;
  for (const auto &t : tiles) {
    EXPECT_LE(t.width, raster::max_tile_side);
    EXPECT_LE(t.height, raster::max_tile_side);
    EXPECT_GE(t.x, area.x);
    EXPECT_LE(t.x + t.width, area.x + area.width);
    EXPECT_LE(t.y + t.height, area.y + area.height);
    covered += std::uint64_t{t.width} * t.height;
  }
  EXPECT_EQ(covered, std::uint64_t{area.width} * area.height);
  // The last tile carries both remainders: 9000 - 8192 = 808 and 5000 - 4096 = 904, at a position
  // counted from the page's origin and not from the area's.
  EXPECT_EQ(tiles.back(), (raster::Tile{10 + 8192, 20 + 4096, 808, 904}));
}

TEST(ZoomSnapTest, AnAreaWiderThanOneTileComesBackWholeAndEqualsTheOutsideRenderer) {
  // Without the outside renderer there is nothing to compare with, so the test stops here.
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir dir;
  // Coloured stripes 37 points apart across a wide strip, so a seam or a shifted tile shows.
  std::string content;
  // Each stripe has its own colour and height, from 20 to 80 points, so a tile put in the wrong
  // place cannot match by chance. The last stripe ends at 560 + 18 = 578, inside the 600-point
  // page.
  for (int i = 0; i < 16; ++i) {
    content += fmt::format("{} {} {} rg {} 0 18 {} re f\n", (i * 53 % 256) / 255.0,
                           (i * 97 % 256) / 255.0, (i * 31 % 256) / 255.0, 5 + i * 37, 20 + i * 4);
  }
  const auto path = content_file(dir, "strip.pdf", 600, 100, content);
  auto bytes = folvex_testing::read_file(path);
  raster::PageRenderer renderer(std::make_shared<const std::vector<std::uint8_t>>(bytes), {});
  const float scale = 8; // 4800 × 800 pixels
  // 4650 is more than one tile of 4096, so the image has to be joined from two. The area starts at
  // (100, 30), which tells positions on the page from positions in the joined image.
  const raster::Tile area{100, 30, 4650, 700};
  const auto image = zs::render_area(renderer, 0, scale, area, zs::deadline_from_now());
  ASSERT_TRUE(image) << image.error();
  ASSERT_EQ(image->width, area.width);
  ASSERT_EQ(image->height, area.height);
  const auto ref_path = dir / "strip.ppm";
  // 576 dots per inch are eight times the 72 points of an inch, the same scale as above, so the
  // two images can be compared pixel by pixel.
  const auto drawn = folvex_testing::run_tool(
      {"mutool", "draw", "-q", "-r", "576", "-o", ref_path.string(), path.string(), "1"});
  ASSERT_EQ(drawn.exit_code, 0);
  const auto ref_bytes = folvex_testing::read_file(ref_path);
  const auto ref = folvex_testing::read_pnm(std::string(ref_bytes.begin(), ref_bytes.end()));
  ASSERT_EQ(ref.width, 4800);
  double total = 0;
  std::size_t off = 0, compared = 0;
  for (std::uint32_t y = 0; y < area.height; ++y) {
    for (std::uint32_t x = 0; x < area.width; ++x) {
      // The reference shows the whole page and the result only the area, so the area's start is
      // added on one side alone.
      const unsigned char *want =
          ref.at(static_cast<int>(area.x + x), static_cast<int>(area.y + y));
      const std::uint8_t *got = &image->rgba[(std::size_t{y} * area.width + x) * 4];
      // The two renderers may smooth an edge differently, so exact equality is not asked for: the
      // mean difference must stay below one level, and fewer than one channel in a thousand may be
      // off by more than 64. A shifted tile would break the second limit along the stripe edges.
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int{got[c]} - int{want[c]});
        total += d;
        off += d > 64;
        ++compared;
      }
      // The reference has no alpha, so it is checked on its own: the joined image must be opaque
      // everywhere.
      ASSERT_EQ(got[3], 255);
    }
  }
  EXPECT_LT(total / static_cast<double>(compared), 1.0);
  EXPECT_LT(static_cast<double>(off), 0.001 * static_cast<double>(compared));
}

TEST(ZoomSnapTest, ClipboardFailuresReadAsTheUserIsTold) {
  namespace cb = folvex_platform::clipboard_image;
  using K = cb::ClipboardFailure;
  // The detail "no reply" is passed along with each kind, but only the unknown failure shows it;
  // the other texts are fixed.
  const std::pair<K, std::string> cases[] = {
      {K::ContentNotAvailable,
       "The clipboard contents were not available in the requested format or the clipboard is "
       "empty."},
      {K::NotSupported,
       "The selected clipboard is not supported with the current system configuration."},
      {K::Occupied, "The native clipboard is not accessible due to being held by another party."},
      {K::ConversionFailure,
       "The image or the text that was about the be transferred to/from the clipboard could not "
       "be converted to the appropriate format."},
      {K::Unknown, "Unknown error while interacting with the clipboard: no reply"},
  };
  for (const auto &[kind, text] : cases)
    EXPECT_EQ(zs::clipboard_message(cb::ClipboardError{kind, "no reply"}), text);
}

// The application with the file open and its page drawn at 100 % in a canvas of 1000 points,
// as the page view would have left it.
folvex_ui::FolvexApp drawn_app(const std::filesystem::path &path, std::uint16_t rotation = 0) {
  // No frame is drawn here, so the helper fills in by hand what fitting reads: the canvas and the
  // page's rectangle. At 100 % a point is 4/3 pixels, which makes a 612 x 792 page 816 x 1056; 92
  // is the margin that centres 816 in 1000.
  auto app = opened_app(path);
  auto &view = app.views.at(0);
  view.fit = Fit::None;
  view.zoom = 1.0f;
  view.rotation = rotation;
  const auto &page = app.session.find(view.doc)->info.pages.at(0);
  float w = page.view_width * 4 / 3, h = page.view_height * 4 / 3;
  // The rectangle is the page as displayed, so a quarter turn of the view exchanges its sides.
  if (rotation == 90 || rotation == 270)
    std::swap(w, h);
  view.canvas_rect = Rect{0, 40, 1000, 840};
  view.page_rects = {{0, Rect{92, 68, 92 + w, 68 + h}}};
  return app;
}

TEST(ZoomSnapTest, FitZoomsTheInkToTheCanvasWidthAndAnchorsItsCorner) {
  folvex_testing::TempDir dir;
  // Ink over fx 0.1 … 0.4 and fy 0.2 … 0.5 of a 612 × 792 page.
  const auto path = content_file(dir, "ink.pdf", 612, 792, "0 0 0 rg 61.2 396 183.6 237.6 re f");
  struct Case {
    std::uint16_t rotation;
    float left, right, top;
  };
  // At 90 the ink's fy 0.2 to 0.5 becomes x from 1 - 0.5 to 1 - 0.2, and its left edge 0.1 becomes
  // the top.
  for (const Case c : {Case{0, 0.1f, 0.4f, 0.2f}, Case{90, 0.5f, 0.8f, 0.1f}}) {
    SCOPED_TRACE(c.rotation);
    auto app = drawn_app(path, c.rotation);
    ASSERT_TRUE(app.fit_visible(0));
    const auto &view = app.views[0];
    // Still the rectangle the helper put there, since fitting changes the zoom and not the last
    // frame's rectangles: 816 upright, 1056 turned.
    const float page_w = view.page_rects[0].second.width();
    EXPECT_EQ(view.fit, Fit::None);
    // The page was at zoom 1, so the growth is the zoom itself: 968 / (0.3 * 816) is about 3.95
    // upright, and 968 / (0.3 * 1056) about 3.06 turned.
    const float want = 968.0f / ((c.right - c.left) * page_w);
    EXPECT_NEAR(view.zoom, want, want * 0.015f); // the ink's edges are whole pixels of ~800
    ASSERT_TRUE(view.zoom_anchor);
    EXPECT_EQ(view.zoom_anchor->page, 0u);
    EXPECT_NEAR(view.zoom_anchor->fraction.x, c.left, 0.003f);
    EXPECT_NEAR(view.zoom_anchor->fraction.y, c.top, 0.003f);
    // 16 is half of the 32 points kept free, so the ink has the same margin on the left and on the
    // right.
    EXPECT_EQ(view.zoom_anchor->offset, (folvex_ui::canvas::Vec2{16, 28}));
  }
}

TEST(ZoomSnapTest, ABlankOrUndrawnPageFitsTheWidthAndOneDotStopsAtTheZoomLimit) {
  folvex_testing::TempDir dir;
  const auto blank = content_file(dir, "blank.pdf", 612, 792, "");
  const auto inked = content_file(dir, "inked.pdf", 612, 792, "0 0 0 rg 100 600 200 100 re f");
  const auto dot = content_file(dir, "dot.pdf", 612, 792, "0 0 0 rg 300 400 0.8 0.8 re f");
  {
    auto app = drawn_app(blank);
    // A page without ink is no error: the call succeeds and falls back to the page width, leaving
    // the zoom number for the next layout.
    ASSERT_TRUE(app.fit_visible(0));
    EXPECT_EQ(app.views[0].fit, Fit::Width);
    EXPECT_EQ(app.views[0].zoom, 1.0f);
    EXPECT_FALSE(app.views[0].zoom_anchor);
  }
  {
    auto app = drawn_app(inked);
    // Without a rectangle there is no width on screen to measure the ink against, so the page with
    // ink gets the same fallback.
    app.views[0].page_rects.clear(); // not drawn in the last frame
    ASSERT_TRUE(app.fit_visible(0));
    EXPECT_EQ(app.views[0].fit, Fit::Width);
    EXPECT_FALSE(app.views[0].zoom_anchor);
  }
  {
    auto app = drawn_app(dot);
    // 0.8 of 612 points is less than 1 % of the width, so the dot counts as 1 % and the zoom runs
    // into its upper limit.
    ASSERT_TRUE(app.fit_visible(0));
    EXPECT_EQ(app.views[0].fit, Fit::None);
    EXPECT_EQ(app.views[0].zoom, folvex_ui::canvas::max_zoom);
  }
}

TEST(ZoomSnapTest, OneRendererServesADocumentUntilItsBytesChange) {
  folvex_testing::TempDir dir;
  auto app = drawn_app(content_file(dir, "ink.pdf", 612, 792, "0 0 0 rg 100 600 200 100 re f"));
  ASSERT_TRUE(app.fit_visible(0));
  ASSERT_TRUE(app.fit_visible(0));
  // Even at the smallest snapshot scale, 0.5, this is 50000 x 50000 pixels, far over the limit.
  EXPECT_FALSE(app.snapshot(0, 0, {0, 0, 100000, 100000})); // refused before any render
  EXPECT_EQ(app.page_renderers().made(), 1u);
  auto &record = *app.session.find(app.views[0].doc);
  // The new buffer holds the same bytes as the old one. The kept renderer is tied to the buffer
  // itself and not to its contents, so an equal copy is enough to have it replaced.
  record.display_bytes = std::make_shared<const folvex_cos::bytes::Buffer>(*record.display_bytes);
  ASSERT_TRUE(app.fit_visible(0));
  EXPECT_EQ(app.page_renderers().made(), 2u);
  // The new renderer takes the place of the old one; they are not kept side by side.
  EXPECT_EQ(app.page_renderers().size(), 1u);
  // A closed document's renderer goes with it.
  app.session.documents.clear();
  EXPECT_EQ(error_of(app.fit_visible(0)), "no document");
  EXPECT_EQ(error_of(app.snapshot(0, 0, {0, 0, 10, 10})), "no document");
}

TEST(ZoomSnapTest, TheCommandFitsAndReportsAFailureInTheToast) {
  folvex_testing::TempDir dir;
  auto app = drawn_app(content_file(dir, "ink.pdf", 612, 792, "0 0 0 rg 100 600 200 100 re f"));
  ASSERT_TRUE(app.execute("view.fit_visible"));
  EXPECT_EQ(app.views[0].fit, Fit::None);
  EXPECT_FALSE(app.toast) << folvex_ui_tests::toast_text(app);
  // Pages count from 0 here and from 1 in the message, so index 3 is reported as page 4.
  app.views[0].page = 3; // a page the document no longer has
  app.views[0].zoom = 2.0f;
  // The command counts as carried out even when the fit fails; the failure is told by the toast
  // alone.
  ASSERT_TRUE(app.execute("view.fit_visible"));
  EXPECT_EQ(folvex_ui_tests::toast_text(app),
            "Couldn't fit the visible content: page 4 does not exist");
  EXPECT_EQ(app.views[0].zoom, 2.0f);
}

// Has the shape of the renderer's stall hook and throws in the middle of a drawing, to stand for
// an interpreter that breaks down.
void crash_drawing(const raster::RenderRequest &, const std::atomic<bool> *) {
  throw std::runtime_error("the interpreter fell over");
}

TEST(ZoomSnapTest, ACrashedDrawingIsAnErrorAndTheNextFitParsesAgain) {
  folvex_testing::TempDir dir;
  auto app = drawn_app(content_file(dir, "ink.pdf", 612, 792, "0 0 0 rg 100 600 200 100 re f"));
  app.display_pixels_per_point = 1.0f;
  raster::set_stall_hook_for_testing(crash_drawing);
  const auto fitted = app.fit_visible(0);
  const auto copied = app.snapshot(0, 0, {10, 10, 200, 200});
  // Taken out before anything is checked: the hook is shared by the whole process, and an
  // assertion that ends the test early would otherwise leave it in place for the tests that
  // follow.
  raster::set_stall_hook_for_testing(nullptr);
  EXPECT_EQ(error_of(fitted), "page 1 could not be drawn: the interpreter fell over");
  EXPECT_EQ(error_of(copied), "page 1 could not be drawn: the interpreter fell over");
  // A renderer that threw may be in any state, so it is dropped and not used again.
  EXPECT_EQ(app.page_renderers().size(), 0u);
  ASSERT_TRUE(app.fit_visible(0));
  EXPECT_EQ(app.views[0].fit, Fit::None);
  // One for the failed fit, one for the failed snapshot and one for the fit that worked.
  EXPECT_EQ(app.page_renderers().made(), 3u);
}

// Every drawing of page 1 takes longer than the time limit.
void stall_past_the_limit(const raster::RenderRequest &, const std::atomic<bool> *) {
  // Sleeps without looking at the cancel flag it is given, so the time limit is passed even if the
  // drawing is told to stop.
  std::this_thread::sleep_for(zs::render_time_limit + std::chrono::milliseconds(100));
}

TEST(ZoomSnapTest, APageSlowerThanTheLimitFailsNamingItAndLeavesTheViewAlone) {
  folvex_testing::TempDir dir;
  auto app = drawn_app(content_file(dir, "ink.pdf", 612, 792, "0 0 0 rg 100 600 200 100 re f"));
  // Differs from both the helper's 1.0 and the zoom a fit would give, so any change to the view
  // shows.
  app.views[0].zoom = 1.5f;
  raster::set_stall_hook_for_testing(stall_past_the_limit);
  const auto fitted = app.fit_visible(0);
  app.display_pixels_per_point = 1.0f;
  const auto copied = app.snapshot(0, 0, {10, 10, 200, 200});
  raster::set_stall_hook_for_testing(nullptr);
  // The text is built from the limit itself, so the test holds when the limit is changed.
  const std::string want =
      fmt::format("page 1 took longer than {} ms to draw", zs::render_time_limit.count());
  EXPECT_EQ(error_of(fitted), want);
  EXPECT_EQ(error_of(copied), want);
  EXPECT_EQ(app.views[0].zoom, 1.5f);
  EXPECT_EQ(app.views[0].fit, Fit::None);
  EXPECT_FALSE(app.views[0].zoom_anchor);
}

} // namespace
