/*
 * Paints synthetic photographs of a light sheet on a dark table and checks that the camera code
 * finds the sheet's corners and straightens what they enclose. Expected values come from the
 * geometry used to paint, so no image files are needed. The pictures go straight to
 * detect_document and warp, or are wrapped in a one-page PDF and opened through a Session, which
 * adds page rotation and the user-space flip of y. The hanging-page test changes a render hook and
 * a time limit that live outside its session, and sets both again at its end.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "folvex/engine/camera.h"
#include "folvex/engine/camera_edges.h"
#include "folvex/engine/session.h"
#include "folvex/render/raster/raster.h"
#include "session_test_support.h"

namespace {

using folvex_engine::camera::warp;
using folvex_engine::camera_edges::detect_document;
using folvex_geom::perspective::Homography;
using folvex_geom::perspective::Point;
using folvex_geom::perspective::Quad;

// Rows run from the top with four bytes a pixel and no padding, so pixel (x, y) starts at byte (y
// * width + x) * 4. The detector and warp take the size separately from the bytes, and the tests
// below pass sizes that disagree on purpose.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// A point is inside when it lies on the same side of all four edges, which holds for a convex quad
// with corners clockwise on screen (y down). For the edge (150, 90) to (640, 125) and the point
// (400, 300) the product is 490 * 210 - 35 * 250 = 94150, so that edge accepts it. A point on an
// edge gives 0 and counts as inside; corners in the opposite order would turn the interior away.
bool inside(const Quad &q, double x, double y) {
  for (std::size_t i = 0; i < 4; ++i) {
    const Point a = q[i], b = q[(i + 1) % 4];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

// A light sheet with the given corners (clockwise on screen) on a dark, textured background.
Picture photo(std::uint32_t w, std::uint32_t h, const Quad &sheet, bool tiled = true) {
  Picture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps, so this sequence is the same in every run and the tests see the
      // same pixels each time.
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the noise runs from -8 to 7.
      const int noise = static_cast<int>(seed >> 28) - 8;
      // The condition groups as (tiled && odd) ? 40 : 58, so an untiled table is 58 throughout
      // before noise. Table pixels thus lie between 32 and 65.
      int v = (tiled && (x / 23 + y / 17) % 2 ? 40 : 58) + noise; // a tiled table
      // Testing the pixel's centre keeps the painted edge in the same coordinates as the corners,
      // where pixel 0 covers 0 to 1. Sheet pixels come out between 228 and 235, far from the
      // darker table.
      if (inside(sheet, x + 0.5, y + 0.5)) v = 232 + noise / 2;
      std::uint8_t *px = p.rgba.data() + (std::size_t{y} * w + x) * 4;
      px[0] = static_cast<std::uint8_t>(v);
      px[1] = static_cast<std::uint8_t>(v);
      px[2] = static_cast<std::uint8_t>(std::clamp(v + 6, 0, 255));
      px[3] = 255;
    }
  return p;
}

// Listed top-left, top-right, bottom-right, bottom-left for an 800 × 600 picture. In smaller
// pictures part or all of it falls outside: at 120 × 80 no pixel is sheet, as its highest corner
// is at y = 90.
const Quad sheet{Point{150, 90}, {640, 125}, {700, 520}, {105, 480}};

// Distance from the wanted point to the closest found corner, for checks where the order of the
// corners is not the question.
double nearest(const Quad &found, Point want) {
  double best = INFINITY;
  for (const Point &p : found) best = std::min(best, std::hypot(p.x - want.x, p.y - want.y));
  return best;
}

TEST(CameraEdges, FindsTheSheetOfASyntheticPhotograph) {
  const Picture p = photo(800, 600, sheet);
  auto found = detect_document(p.rgba, p.width, p.height);
  ASSERT_TRUE(found);
  const double diagonal = std::hypot(800.0, 600.0);
  for (std::size_t i = 0; i < 4; ++i) {
    // The diagonal is 1000 pixels, so each coordinate may be off by 20. Comparing index by index
    // also fixes the order: top-left first, then clockwise.
    EXPECT_NEAR((*found)[i].x, sheet[i].x, 0.02 * diagonal) << i;
    EXPECT_NEAR((*found)[i].y, sheet[i].y, 0.02 * diagonal) << i;
  }
}

TEST(CameraEdges, FindsNothingWhereThereIsNoSheet) {
  // The sheet fills 121 of the 225 pixels here, so it is not a small share of the picture that
  // makes the detector give up.
  const Picture tiny = photo(15, 15, {Point{2, 2}, {13, 2}, {13, 13}, {2, 13}});
  EXPECT_FALSE(detect_document(tiny.rgba, 15, 15));
  const Picture p = photo(800, 600, sheet);
  // One pixel short of the stated size; the next check has a row too many. Both mismatches must
  // give nothing.
  EXPECT_FALSE(detect_document(std::span(p.rgba).first(p.rgba.size() - 4), 800, 600));
  EXPECT_FALSE(detect_document(p.rgba, 800, 599));
  const std::vector<std::uint8_t> uniform(400 * 300 * 4, 200);
  EXPECT_FALSE(detect_document(uniform, 400, 300));
  // A sheet covering about 8 % of a plain dark table; 15 % is found.
  const Picture small =
      photo(800, 600, {Point{300, 200}, {500, 200}, {500, 390}, {300, 390}}, false);
  // 200 × 190 is 38,000 of 480,000 pixels, or 7.9 %; the larger sheet is 260 × 280, or 15.2 %. The
  // table is untiled so that the sheet is the only shape in either picture.
  EXPECT_FALSE(detect_document(small.rgba, 800, 600));
  const Picture enough =
      photo(800, 600, {Point{280, 180}, {540, 180}, {540, 460}, {280, 460}}, false);
  EXPECT_TRUE(detect_document(enough.rgba, 800, 600));
}

TEST(CameraEdges, BlurKeepsTheSizeAndSmoothsAStep) {
  folvex_engine::camera_edges::GrayGrid g{4, 3, std::vector<float>(12, 0)};
  // Columns 2 and 3 of every row become 160. With all rows alike, smoothing down the columns
  // changes nothing and the values below show the step across alone.
  for (std::size_t y = 0; y < 3; ++y) g.values[y * 4 + 2] = g.values[y * 4 + 3] = 160;
  auto b = folvex_engine::camera_edges::blur(g);
  ASSERT_EQ(b.width, 4u);
  ASSERT_EQ(b.values.size(), 12u);
  EXPECT_FLOAT_EQ(b.values[4 + 0], 0);
  EXPECT_FLOAT_EQ(b.values[4 + 1], 40);  // (0·1 + 0·2 + 160·1) / 4 across
  // (0·1 + 160·2 + 160·1) / 4.
  EXPECT_FLOAT_EQ(b.values[4 + 2], 120);
  EXPECT_FLOAT_EQ(b.values[4 + 3], 160); // border repeated
}

// The photograph as a page picture drawn over the whole page, 1 point a pixel.
std::string photo_pdf(const Picture &p, int rotation) {
  std::string rgb;
  rgb.reserve(std::size_t{p.width} * p.height * 3);
  // Drops the alpha byte, because the DeviceRGB image below holds three bytes a pixel.
  for (std::size_t i = 0; i < p.rgba.size(); i += 4)
    rgb.append(reinterpret_cast<const char *>(p.rgba.data() + i), 3);
  // PDF draws an image into the unit square with its first row at the top, so this matrix puts
  // pixel (x, y) at (x, height - y).
  const std::string content = fmt::format("q {} 0 0 {} 0 0 cm /Im0 Do Q", p.width, p.height);
  // The references inside the objects count this list from one: 3 0 R is the page, 5 0 R the
  // image. Moving an entry means renumbering them.
  return folvex_engine_tests::make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Rotate {} /Contents 4 0 R "
                  "/Resources << /XObject << /Im0 5 0 R >> >> >>",
                  p.width, p.height, rotation),
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
      fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 /Length {} >>\nstream\n{}\nendstream",
                  p.width, p.height, rgb.size(), rgb),
  });
}

TEST(DetectCameraCorners, FindsTheSheetInUserSpaceAtEveryPageRotation) {
  const Picture p = photo(800, 600, sheet);
  const double diagonal = std::hypot(800.0, 600.0);
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    folvex_engine::Session session;
    auto id = session.open("photo.pdf", std::nullopt,
                           folvex_engine_tests::buffer_of(photo_pdf(p, rotation)), std::nullopt);
    ASSERT_TRUE(id);
    auto corners = session.detect_camera_corners(*id, 0);
    ASSERT_TRUE(corners);
    Quad found;
    for (std::size_t i = 0; i < 4; ++i) found[i] = {(*corners)[i][0], (*corners)[i][1]};
    // The picture's pixel (x, y) is the user-space point (x, 600 − y) whatever the rotation.
    for (const Point &c : sheet) EXPECT_LT(nearest(found, {c.x, 600 - c.y}), 0.02 * diagonal);
    // The first corner is the top-left one as the page shows.
    const Point first = found[0];
    // Rotation turns the page clockwise, so each step brings the previous corner of the sheet to
    // the top left. At 90 that is sheet[3], (105, 480), which is (105, 120) once y is flipped.
    const Point expected_first = rotation == 0     ? Point{150, 510}
                                 : rotation == 90  ? Point{105, 120}
                                 : rotation == 180 ? Point{700, 80}
                                                   : Point{640, 475};
    EXPECT_LT(std::hypot(first.x - expected_first.x, first.y - expected_first.y), 0.02 * diagonal);
  }
  folvex_engine::Session session;
  // A fresh session has no documents, so an unknown id must give nothing. The last check does the
  // same for page 1 of a one-page file, since pages count from 0.
  EXPECT_FALSE(session.detect_camera_corners(folvex_engine::DocId{7}, 0));
  auto id = session.open("photo.pdf", std::nullopt,
                         folvex_engine_tests::buffer_of(photo_pdf(p, 0)), std::nullopt);
  ASSERT_TRUE(id);
  EXPECT_FALSE(session.detect_camera_corners(*id, 1));
}

TEST(DetectCameraCorners, AHangingPageIsStoppedAndGivesNothing) {
  folvex_render::raster::set_stall_hook_for_testing(
      [](const folvex_render::raster::RenderRequest &, const std::atomic<bool> *cancel) {
        const auto start = std::chrono::steady_clock::now();
        // Holds the render until it is cancelled. The 60 seconds only end the wait if no cancel
        // comes, and by then the 30-second check below fails.
        while (!(cancel && cancel->load()) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      });
  folvex_engine::camera::set_render_limit_for_testing(std::chrono::milliseconds(300));
  folvex_engine::Session session;
  auto id = session.open("photo.pdf", std::nullopt,
                         folvex_engine_tests::buffer_of(photo_pdf(photo(200, 150, sheet), 0)),
                         std::nullopt);
  ASSERT_TRUE(id);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(session.detect_camera_corners(*id, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The hook and the limit outlast this session, so later renders in the same process would stall
  // or be cut short without these two calls.
  folvex_render::raster::set_stall_hook_for_testing(nullptr);
  folvex_engine::camera::set_render_limit_for_testing(std::chrono::seconds(20));
}

TEST(CameraWarp, CornersOnThePictureReproduceItInAnyOrder) {
  Picture p = photo(120, 80, sheet);
  // Its colour is black, so the 255 expected below can only come from laying the pixel over white.
  p.rgba[3] = 0, p.rgba[0] = p.rgba[1] = p.rgba[2] = 0; // one transparent pixel: white
  const Quad corners{Point{0, 0}, {120, 0}, {120, 80}, {0, 80}};
  auto straight = warp(p.rgba, 120, 80, corners);
  ASSERT_TRUE(straight) << straight.error();
  ASSERT_EQ(straight->width, 120u);
  ASSERT_EQ(straight->height, 80u);
  EXPECT_EQ(straight->rgb[0], 255);
  // Starts at 1 to pass over the transparent pixel. The corners are the picture's own edges, so
  // the other pixels must match exactly, with no tolerance.
  for (std::size_t i = 1; i < 120u * 80; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(straight->rgb[i * 3 + k], p.rgba[i * 4 + k]) << i;
  std::array<int, 4> perm{0, 1, 2, 3};
  // Starting from sorted order and advancing before each pass covers the other 23 orders; the
  // first one is `straight`.
  while (std::next_permutation(perm.begin(), perm.end())) {
    auto again = warp(p.rgba, 120, 80,
                      {corners[perm[0]], corners[perm[1]], corners[perm[2]], corners[perm[3]]});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rgb, straight->rgb);
  }
}

TEST(CameraWarp, RefusalsSayWhy) {
  const Picture p = photo(40, 30, sheet);
  const Quad ok{Point{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  EXPECT_EQ(warp(std::span(p.rgba).first(10), 40, 30, ok).error(),
            "the page could not be read as a picture");
  EXPECT_EQ(warp(p.rgba, 0, 30, ok).error(), "the page could not be read as a picture");
  // Three of these corners lie on y = 0, leaving a triangle; in the next case all four lie on one
  // line.
  EXPECT_EQ(warp(p.rgba, 40, 30, {Point{0, 0}, {10, 0}, {20, 0}, {5, 10}}).error(),
            "the four corners must enclose an area (a convex quadrilateral)");
  EXPECT_EQ(warp(p.rgba, 40, 30, {Point{0, 0}, {10, 10}, {20, 20}, {30, 30}}).error(),
            "the four corners must enclose an area (a convex quadrilateral)");
  // A quadrilateral a hundred-trillionth of a pixel across has no solvable transform.
  EXPECT_EQ(warp(p.rgba, 40, 30, {Point{1, 1}, {1 + 2e-14, 1}, {1 + 2e-14, 1 + 1e-14}, {1, 1 + 1e-14}})
                .error(),
            "the four corners must not be in a line");
}

TEST(CameraWarp, StraightensACheckerboardWithItsLinesInPlace) {
  // A 400 × 400 board of 50-pixel squares, photographed through a known projective map.
  const Quad board{Point{0, 0}, {400, 0}, {400, 400}, {0, 400}};
  const Quad seen{Point{90, 60}, {520, 110}, {560, 540}, {40, 470}};
  // Maps from photograph to board, so each photograph pixel can look up the square it shows and
  // none is left unpainted.
  auto to_board = Homography::from_points(seen, board);
  ASSERT_TRUE(to_board);
  Picture p{640, 600, std::vector<std::uint8_t>(640u * 600 * 4, 255)};
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      double w = 0;
      const Point b = to_board->map(x + 0.5, y + 0.5, w);
      // Points off the board keep the white the buffer was filled with. Dropping negatives here
      // also makes the integer casts below round down correctly.
      if (b.x < 0 || b.y < 0 || b.x >= 400 || b.y >= 400) continue;
      const bool dark = (static_cast<int>(b.x) / 50 + static_cast<int>(b.y) / 50) % 2;
      std::uint8_t *px = p.rgba.data() + (std::size_t{y} * p.width + x) * 4;
      px[0] = px[1] = px[2] = dark ? 0 : 255;
    }
  auto straight = warp(p.rgba, p.width, p.height, seen);
  ASSERT_TRUE(straight) << straight.error();
  // The test leaves the output size to warp and scales board units by it; an output 800 wide would
  // give sx = 2 and the first line at 100.
  const double sx = straight->width / 400.0, sy = straight->height / 400.0;
  // Along the middle of every row of squares, the colour changes at the true column lines.
  for (int row = 0; row < 8; ++row) {
    const auto y = static_cast<std::uint32_t>((row * 50 + 25) * sy);
    std::vector<double> changes;
    for (std::uint32_t x = 1; x < straight->width; ++x) {
      const int a = straight->rgb[(std::size_t{y} * straight->width + x - 1) * 3];
      const int b = straight->rgb[(std::size_t{y} * straight->width + x) * 3];
      // Splitting at 128 lets resampling leave greys at an edge and still count one change. Eight
      // squares in a row have seven lines between them.
      if ((a < 128) != (b < 128)) changes.push_back(x);
    }
    ASSERT_EQ(changes.size(), 7u) << "row " << row;
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(changes[k], (k + 1) * 50 * sx, 1.0) << row << " " << k;
  }
  for (int col = 0; col < 8; ++col) {
    const auto x = static_cast<std::uint32_t>((col * 50 + 25) * sx);
    std::vector<double> changes;
    for (std::uint32_t y = 1; y < straight->height; ++y) {
      const int a = straight->rgb[(std::size_t{y - 1} * straight->width + x) * 3];
      const int b = straight->rgb[(std::size_t{y} * straight->width + x) * 3];
      if ((a < 128) != (b < 128)) changes.push_back(y);
    }
    ASSERT_EQ(changes.size(), 7u) << "column " << col;
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(changes[k], (k + 1) * 50 * sy, 1.0) << col << " " << k;
  }
}

TEST(CameraWarp, OutputStaysWithinFortyMegapixels) {
  const Picture p = photo(16, 16, sheet);
  // The corners span 80 megapixels on a 16 × 16 picture, so both sides must shrink by sqrt(0.5).
  // At 7071 wide, a height of 5656 gives 39,993,576 pixels, while 5657 would give 40,000,647 and
  // pass the limit.
  auto straight = warp(p.rgba, 16, 16, {Point{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}});
  ASSERT_TRUE(straight) << straight.error();
  EXPECT_LE(std::uint64_t{straight->width} * straight->height, 40'000'000u);
  EXPECT_GT(std::uint64_t{straight->width} * straight->height, 39'900'000u);
  EXPECT_EQ(straight->width, 7071u); // 10000 · sqrt(0.5)
}

} // namespace
