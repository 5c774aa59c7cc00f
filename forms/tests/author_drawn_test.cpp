// Authored appearances as other programs draw them: a push button's caption, an image button's
// icon, a signature frame and the six check styles, rendered by mutool and pdftoppm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "authored_looks.h"
#include "folvex/cos/writer.h"
#include "folvex/forms/author.h"
#include "folvex/forms/write.h"
#include "folvex/testing/pnm.h"
#include "support.h"

namespace author_drawn_tests {

namespace fs = std::filesystem;
using folvex_cos::document::Document;
using folvex_testing::run_tool;
namespace author = folvex_forms::author;

constexpr double dpi_scale = 2; // pages are drawn at 144 dots per inch

// Counts the pixels of a page rectangle (points, PDF space) that pass the test.
template <typename Test>
int count(const folvex_testing::Rgb &picture, std::array<double, 4> rect, Test test) {
  int n = 0;
  for (int y = static_cast<int>((792 - rect[3]) * dpi_scale);
       y < static_cast<int>((792 - rect[1]) * dpi_scale); ++y)
    for (int x = static_cast<int>(rect[0] * dpi_scale); x < static_cast<int>(rect[2] * dpi_scale);
         ++x)
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && test(picture.at(x, y)))
        ++n;
  return n;
}

bool dark(const unsigned char *p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }
bool red(const unsigned char *p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool grey(const unsigned char *p) {
  return p[0] > 100 && p[0] < 180 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12;
}

// The page as mutool or pdftoppm draws it at 144 dots per inch.
folvex_testing::Rgb drawn(const fs::path &pdf, bool poppler) {
  const fs::path dir = pdf.parent_path();
  if (!poppler) {
    EXPECT_EQ(run_tool({"mutool", "draw", "-q", "-r", "144", "-o", (dir / "mu.ppm").string(),
                        pdf.string(), "1"})
                  .exit_code,
              0);
    const auto bytes = folvex_testing::read_file(dir / "mu.ppm");
    return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
  }
  EXPECT_EQ(run_tool({"pdftoppm", "-r", "144", "-singlefile", pdf.string(), (dir / "pp").string()})
                .exit_code,
            0);
  const auto bytes = folvex_testing::read_file(dir / "pp.ppm");
  return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
}

// The document written whole into the folder (and into FOLVEX_KEEP_AUTHORED, for looking at).
fs::path saved(const Document &doc, const folvex_testing::TempDir &dir, const std::string &name) {
  const auto written = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(written) << written.error().message();
  const auto pdf = dir / name;
  if (!written)
    return pdf;
  folvex_testing::write_file(pdf, *written);
  if (const char *keep = std::getenv("FOLVEX_KEEP_AUTHORED"))
    folvex_testing::write_file(fs::path(keep) / name, *written);
  return pdf;
}

TEST(AuthoredLooks, DrawnByOtherReaders) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool") && folvex_testing::require_tool("pdftoppm"));
  Document doc = folvex_forms_tests::form_doc("", {""}, {});
  const auto looks = folvex_forms_tests::author_looks(doc);
  ASSERT_TRUE(looks) << looks.error();
  const auto &[button, image, signature, boxes, radio] = *looks;
  folvex_testing::TempDir dir;
  const auto pdf = saved(doc, dir, "looks.pdf");
  EXPECT_EQ(run_tool({"qpdf", "--check", pdf.string()}).exit_code, 0);

  const auto mu = drawn(pdf, false);
  ASSERT_GT(mu.width, 0);
  EXPECT_GT(count(mu, button, dark), 50) << "the caption";
  EXPECT_GT(count(mu, button, grey), 100) << "the frame";
  // The icon fills the image button's middle, keeping its 2 : 1 shape.
  EXPECT_GT(count(mu, {205, 700, 255, 720}, red), 1500);
  EXPECT_EQ(count(mu, {205, 725, 255, 735}, red), 0);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    EXPECT_GT(count(mu, boxes[i], dark), 20) << "check style " << i;

  // mutool marks signature fields with a sign of its own; pdftoppm draws their appearance.
  const auto poppler = drawn(pdf, true);
  ASSERT_GT(poppler.width, 0);
  EXPECT_GT(count(poppler, signature, grey), 300) << "the signature frame";
}

bool white(const unsigned char *p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
bool ink(const unsigned char *p) { return !white(p); }

// A square of 2 × 2 points around a page point.
std::array<double, 4> around(double x, double y) { return {x - 1, y - 1, x + 1, y + 1}; }

// Each new field kind, saved and drawn by another reader, shows its frame in the shape the kind
// has: a radio button round (ink at its edges' middles, none at its corners) with its chosen dot,
// a signature field an outlined box.
TEST(AuthoredLooks, NewFieldsKeepTheirShapeElsewhere) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool") && folvex_testing::require_tool("pdftoppm"));
  struct Case {
    const char *what;
    author::NewField kind;
    std::array<double, 4> rect;
    bool chosen;  // a radio button whose value is set
    bool poppler; // mutool puts a sign of its own on an unsigned signature field
  };
  const std::vector<Case> cases = {
      {"radio, off", {author::NewField::Radio{"Choice1", {}}}, {100, 600, 140, 640}, false, false},
      {"radio, chosen",
       {author::NewField::Radio{"Choice1", {}}},
       {100, 600, 140, 640},
       true,
       false},
      {"small radio", {author::NewField::Radio{"Choice1", {}}}, {100, 600, 114, 614}, true, false},
      {"signature", {author::NewField::Signature{}}, {100, 600, 280, 636}, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = folvex_forms_tests::form_doc("", {""}, {});
    const auto name = author::add_field(doc, 0, c.rect, c.kind, {});
    ASSERT_TRUE(name) << name.error().message();
    if (c.chosen) {
      folvex_forms::scripting::NoScripts none;
      ASSERT_TRUE(folvex_forms::set_value_with(doc, *name,
                                               {folvex_forms::FieldValue::Radio{"Choice1"}}, none));
    }
    folvex_testing::TempDir dir;
    const auto page = drawn(saved(doc, dir, std::string(c.what) + ".pdf"), c.poppler);
    ASSERT_GT(page.width, 0);
    const auto [x0, y0, x1, y1] = c.rect;
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    // The middles of the four edges carry the frame.
    for (const auto &[x, y] :
         {std::pair{mx, y0 + 0.5}, {mx, y1 - 0.5}, {x0 + 0.5, my}, {x1 - 0.5, my}})
      EXPECT_GT(count(page, around(x, y), ink), 0) << "edge at " << x << ", " << y;
    const bool radio = std::holds_alternative<author::NewField::Radio>(c.kind.value);
    // A round frame leaves the corners blank; a box frame runs through them.
    for (const auto &[x, y] : {std::pair{x0 + 0.5, y0 + 0.5}, {x1 - 0.5, y1 - 0.5}}) {
      const std::array<double, 4> corner = {x - 0.5, y - 0.5, x + 0.5, y + 0.5};
      if (radio)
        EXPECT_EQ(count(page, corner, ink), 0) << "corner at " << x << ", " << y;
      else
        EXPECT_GT(count(page, corner, ink), 0) << "corner at " << x << ", " << y;
    }
    if (radio)
      EXPECT_EQ(count(page, around(mx, my), dark) > 0, c.chosen) << "the chosen dot";
    else
      EXPECT_EQ(count(page, {x0 + 4, y0 + 4, x1 - 4, y1 - 4}, ink), 0) << "an empty inside";
  }
}

} // namespace author_drawn_tests

namespace author_drawn_tests {

// The page's inked pixels' box: x0, y0, x1, y1 in pixels, none for a blank page.
std::optional<std::array<int, 4>> ink_box(const folvex_testing::Rgb &picture) {
  std::optional<std::array<int, 4>> box;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (!ink(picture.at(x, y)))
        continue;
      if (!box)
        box = std::array<int, 4>{x, y, x, y};
      auto &b = *box;
      b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
  return box;
}

// An empty signature field prepared on a turned page, 180 × 36 points as the reader sees the
// page, is drawn by another reader as its frame over exactly that box, nothing stretched into it.
TEST(AuthoredLooks, AnEmptySignatureFieldKeepsItsBoxOnEveryTurnOfThePage) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftoppm"));
  constexpr double W = 612, H = 792;
  struct Case {
    int rotate;
    std::array<double, 4> rect;  // in page space
    std::array<double, 4> shown; // the same box on the turned page, top-left origin
  };
  const std::vector<Case> cases = {
      {0, {100, 600, 280, 636}, {100, H - 636, 280, H - 600}},
      {90, {300, 400, 336, 580}, {400, 300, 580, 336}},
      {180, {100, 600, 280, 636}, {W - 280, 600, W - 100, 636}},
      {270, {300, 400, 336, 580}, {H - 580, W - 336, H - 400, W - 300}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rotate);
    Document doc = folvex_forms_tests::form_doc("", {""}, {}, "/Rotate " + std::to_string(c.rotate));
    const auto name = author::add_field(doc, 0, c.rect, {author::NewField::Signature{}}, {});
    ASSERT_TRUE(name) << name.error().message();
    folvex_testing::TempDir dir;
    const auto page = drawn(saved(doc, dir, "turned.pdf"), true);
    ASSERT_GT(page.width, 0);
    const bool quarter = c.rotate % 180 != 0;
    EXPECT_EQ(page.width, static_cast<int>((quarter ? H : W) * dpi_scale));
    const auto box = ink_box(page);
    ASSERT_TRUE(box);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR((*box)[i], c.shown[i] * dpi_scale, 2) << "side " << i;
    // Inside the frame nothing is drawn.
    int inside = 0;
    for (int y = static_cast<int>((c.shown[1] + 4) * dpi_scale);
         y < static_cast<int>((c.shown[3] - 4) * dpi_scale); ++y)
      for (int x = static_cast<int>((c.shown[0] + 4) * dpi_scale);
           x < static_cast<int>((c.shown[2] - 4) * dpi_scale); ++x)
        inside += ink(page.at(x, y));
    EXPECT_EQ(inside, 0);
  }
}

} // namespace author_drawn_tests
