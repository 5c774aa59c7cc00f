// Annotation appearances on the page raster: link appearances, page order, flags and comment
// hiding, checked against poppler's pdftoppm and by pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <latch>
#include <thread>
#include <sstream>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"

namespace folvex_render::raster {
namespace {

// A one-page PDF: catalog 1, pages 2, page 3, then whatever objects are added.
class OnePage {
public:
  // An object; its number.
  int add(std::string body) {
    objects_.push_back(std::move(body));
    // The three fixed objects come first in the file, so the first one added is number 4. Numbers
    // are final once returned, since bytes() puts its own stream after the added objects.
    return static_cast<int>(objects_.size()) + 3;
  }
  int add_stream(std::string_view dict, std::string_view data) {
    // /Length counts only the data; the line break before "endstream" is not part of it.
    return add(fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data));
  }
  // An annotation with a form appearance painting `paint` over its box; its number.
  int annotation(std::string_view dict, std::string_view paint,
                 std::string_view form = "/BBox [0 0 10 10]") {
    // The form is added first because the annotation has to name its number.
    int ap = add_stream(fmt::format("/Type /XObject /Subtype /Form {}", form), paint);
    int n = add(fmt::format("<< /Type /Annot {} /AP << /N {} 0 R >> >>", dict, ap));
    // The order of these calls becomes the order of /Annots, and so the order in which the
    // appearances are painted.
    annots_.push_back(n);
    return n;
  }
  // Lists an annotation made with add(), for tests that write their own /AP entry or leave it out.
  void raw_annotation(int number) { annots_.push_back(number); }

  std::string bytes(std::string_view page_extra = "", std::string_view catalog_extra = "",
                    std::string_view content = "") const {
    std::string annots;
    for (int n : annots_)
      annots += fmt::format("{} 0 R ", n);
    // The content stream is placed last, at the number of added objects plus 4. With two added
    // objects, 4 and 5, it is object 6.
    std::vector<std::string> all = {
        fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", catalog_extra),
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [{}] {} "
                    "/Contents {} 0 R >>",
                    annots, page_extra, objects_.size() + 4)};
    all.insert(all.end(), objects_.begin(), objects_.end());
    all.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Must be read before the object is appended: the table points at the start of the object.
      offsets.push_back(out.size());
      out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, all[i]);
    }
    std::size_t xref = out.size();
    out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", all.size() + 1);
    for (auto o : offsets)
      out += fmt::format("{:010} 00000 n \n", o);
    out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                       all.size() + 1, xref);
    return out;
  }

private:
  std::vector<std::string> objects_;
  std::vector<int> annots_;
};

Bytes shared(const std::string &s) {
  return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Raster {
  std::uint32_t width = 0, height = 0;
  std::vector<Rgb> px;
  // Rows run from the top and there is no bounds check, so callers make sure the raster has the
  // expected size first.
  Rgb at(std::uint32_t x, std::uint32_t y) const { return px[std::size_t{y} * width + x]; }
};

Raster ours(const std::string &pdf, bool hide_comments = false) {
  RenderConfig config;
  config.hide_comments = hide_comments;
  PageRenderer renderer(shared(pdf), config);
  RenderRequest r;
  // One pixel per point, so a Letter page gives 612 × 792 pixels and page point (x, y) shows at
  // view pixel (x, 792 - y).
  r.scale = 1.0f;
  RenderedPage page = renderer.render(r);
  EXPECT_FALSE(page.error) << *page.error;
  Raster out{page.width, page.height, {}};
  for (std::uint32_t p : page.pixels) {
    // Reads red, green and blue from the first three bytes in memory, whatever the byte order of
    // the machine, and drops the fourth.
    auto *c = reinterpret_cast<const std::uint8_t *>(&p);
    out.px.push_back({c[0], c[1], c[2]});
  }
  return out;
}

// poppler draws link appearances, which mutool leaves out.
Raster poppler(const std::string &pdf) {
  folvex_testing::TempDir tmp;
  folvex_testing::write_file(tmp / "in.pdf", pdf);
  // 72 dpi matches scale 1 in ours(). With -singlefile the output is named out.ppm, without a page
  // number.
  auto run = folvex_testing::run_tool(
      {"pdftoppm", "-r", "72", "-singlefile", (tmp / "in.pdf").string(), (tmp / "out").string()});
  EXPECT_EQ(run.exit_code, 0);
  auto bytes = folvex_testing::read_file(tmp / "out.ppm");
  std::string s(bytes.begin(), bytes.end());
  std::istringstream in(s);
  std::string magic;
  int maxval = 0;
  Raster out;
  in >> magic >> out.width >> out.height >> maxval;
  // Exactly one whitespace byte separates the header from the samples. Skipping more could swallow
  // a sample whose value happens to be a whitespace character.
  in.get();
  // The bound stops before an incomplete last pixel, so a short file gives fewer pixels and no
  // read past its end.
  for (auto i = static_cast<std::size_t>(in.tellg()); i + 2 < bytes.size(); i += 3)
    out.px.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
  return out;
}

bool near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

constexpr Rgb white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0},
    grey{128, 128, 128};

std::string describe(Rgb c) { return fmt::format("({}, {}, {})", c.r, c.g, c.b); }

// Pixels that differ, beyond antialiased edges.
std::size_t differing(const Raster &a, const Raster &b) {
  // Only the pixels both rasters have are compared, so callers check that the sizes agree;
  // otherwise a missing part would count as equal.
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.px.size() && i < b.px.size(); ++i)
    n += !near(a.px[i], b.px[i], 40);
  return n;
}

struct Probe {
  // Counted from the top left: the link rect from y 600 to 650 covers view rows 142 to 191, and
  // (150, 167) is near its middle.
  std::uint32_t x, y; // view pixel at scale 1
  Rgb colour;
};

TEST(RasterAnnotationsTest, LinkAppearanceIsDrawnOnItsRectLikePoppler) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftoppm"));
  const std::string red_box = "1 0 0 rg 0 0 10 10 re f";
  // A border width of 0 keeps viewers from drawing a frame of their own, so what shows comes from
  // the appearance alone.
  const std::string link = "/Subtype /Link /Border [0 0 0] /Rect [100 600 200 650]";
  struct Case {
    const char *name;
    std::function<void(OnePage &)> build;
    std::string page_extra;
    std::vector<Probe> probes;
  };
  // The colours tell the outcomes apart. White where the link lies means that nothing was painted,
  // and the probes just outside the rect catch an appearance that spills over or is left at its
  // own size. In /F, 2 hides an annotation, 32 keeps it off the screen and 4 lets it print, which
  // must not affect the view.
  std::vector<Case> cases = {
      {"box fitted to the rect",
       [&](OnePage &p) { p.annotation(link, red_box); },
       "",
       {{150, 167, red}, {110, 145, red}, {190, 188, red}, {95, 167, white}, {150, 137, white}}},
      {"rect given upside down",
       [&](OnePage &p) {
         p.annotation("/Subtype /Link /Border [0 0 0] /Rect [200 650 100 600]", red_box);
       },
       "",
       {{150, 167, red}, {205, 167, white}}},
      // a quarter turn with a box away from the origin: the turned box still fills the rect
      {"form matrix and offset box",
       [&](OnePage &p) {
         // The matrix sends (x, y) to (-y, x), so the box becomes x -60 to -20 and y 20 to 30, and
         // is then stretched by 2.5 across the rect. The blue strip at y 20 to 25 lands at x 187.5
         // to 200, which is why pixel 190 is blue and 120 red.
         p.annotation(link, "1 0 0 rg 20 20 10 40 re f 0 0 1 rg 20 20 10 5 re f",
                      "/BBox [20 20 30 60] /Matrix [0 1 -1 0 0 0]");
       },
       "",
       {{190, 167, blue}, {120, 167, red}, {150, 195, white}}},
      {"appearance state",
       [&](OnePage &p) {
         // The two states have different colours, so blue proves that /AS chose /Off, while red
         // would mean the other stream was taken.
         int on = p.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", red_box);
         int off = p.add_stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
                                "0 0 1 rg 0 0 10 10 re f");
         int n = p.add(fmt::format("<< /Type /Annot {} /AS /Off /AP << /N << /On {} 0 R /Off {} "
                                   "0 R >> >> >>",
                                   link, on, off));
         p.raw_annotation(n);
       },
       "",
       {{150, 167, blue}}},
      {"hidden",
       [&](OnePage &p) { p.annotation(link + " /F 2", red_box); },
       "",
       {{150, 167, white}}},
      {"not for viewing",
       [&](OnePage &p) { p.annotation(link + " /F 32", red_box); },
       "",
       {{150, 167, white}}},
      {"printable link is shown",
       [&](OnePage &p) { p.annotation(link + " /F 4", red_box); },
       "",
       {{150, 167, red}}},
      {"rotated page",
       [&](OnePage &p) { p.annotation(link, red_box); },
       "/Rotate 90",
       // a quarter turn clockwise: page point (x, y) shows at view pixel (y, x)
       {{625, 150, red}, {625, 95, white}}},
      {"square above the link in page order",
       [&](OnePage &p) {
         // The rects overlap from x 150 to 200. Pixel 175 lies there and shows whichever
         // annotation is listed last; 120 is covered by the link alone.
         p.annotation(link, red_box);
         p.annotation("/Subtype /Square /Rect [150 600 250 650]", "0 0 1 rg 0 0 10 10 re f");
       },
       "",
       {{175, 167, blue}, {120, 167, red}}},
      {"link above the square in page order",
       [&](OnePage &p) {
         p.annotation("/Subtype /Square /Rect [150 600 250 650]", "0 0 1 rg 0 0 10 10 re f");
         p.annotation(link, red_box);
       },
       "",
       {{175, 167, red}, {230, 167, blue}}},
      {"link without appearance draws nothing",
       [&](OnePage &p) { p.raw_annotation(p.add(fmt::format("<< /Type /Annot {} >>", link))); },
       "",
       {{150, 167, white}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OnePage page;
    c.build(page);
    std::string pdf = page.bytes(c.page_extra);
    Raster mine = ours(pdf);
    Raster theirs = poppler(pdf);
    // Checked before the probes, which index both rasters by the same coordinates.
    ASSERT_EQ(mine.width, theirs.width);
    ASSERT_EQ(mine.height, theirs.height);
    for (const Probe &p : c.probes) {
      SCOPED_TRACE(fmt::format("pixel {} {}", p.x, p.y));
      // Both rasters are held to the expected colour, so a failure tells whether our drawing or
      // the expectation is off.
      EXPECT_TRUE(near(mine.at(p.x, p.y), p.colour)) << describe(mine.at(p.x, p.y));
      EXPECT_TRUE(near(theirs.at(p.x, p.y), p.colour))
          << "poppler " << describe(theirs.at(p.x, p.y));
    }
    // Allows about 0.2 percent of the 484,704 pixels, for edges the two programs smooth
    // differently.
    EXPECT_LE(differing(mine, theirs), std::size_t{1000}) << "pixels differing from poppler";
  }
}

struct Box {
  std::uint32_t x0, y0, x1, y1; // view pixels, x1 and y1 excluded
  bool contains(std::uint32_t x, std::uint32_t y, std::uint32_t margin = 0) const {
    // The margin is added to the other side instead of being taken from x0 or y0, since unsigned
    // values would wrap below zero. For x0 50 and x1 150, a margin of 1 accepts 49 to 150.
    return x + margin >= x0 && x < x1 + margin && y + margin >= y0 && y < y1 + margin;
  }
  bool inside(std::uint32_t x, std::uint32_t y) const { // one pixel in from the edges
    // For x0 50 and x1 150 this accepts 51 to 148.
    return x > x0 && x + 1 < x1 && y > y0 && y + 1 < y1;
  }
};

// Two renderings of one file are compared pixel by pixel. A change may reach one pixel beyond a
// comment, and the outermost pixels of a comment may stay, so smoothed edges fail neither count.
TEST(RasterAnnotationsTest, HidingCommentsChangesExactlyTheCommentRects) {
  OnePage page;
  page.annotation("/Subtype /Square /Rect [50 642 150 742]", "0 0 1 rg 0 0 10 10 re f");
  page.annotation("/Subtype /Text /Rect [300 712 330 742]", "0 1 0 rg 0 0 10 10 re f");
  page.annotation("/Subtype /Highlight /Rect [400 700 500 720] /QuadPoints [400 720 500 720 400 "
                  "700 500 700]",
                  "1 1 0 rg 0 0 10 10 re f");
  page.annotation("/Subtype /Link /Border [0 0 0] /Rect [50 342 250 392]",
                  "1 0 0 rg 0 0 10 10 re f");
  // The number is kept because the form's /Fields array must name the widget.
  int field = page.annotation("/Subtype /Widget /FT /Tx /T (name) /Rect [300 362 500 392]",
                              "0.5 g 0 0 10 10 re f");
  std::string pdf =
      page.bytes("", fmt::format("/AcroForm << /Fields [{} 0 R] >>", field), "0 g 10 10 5 5 re f");
  // The three comment rects in view pixels: page y 642 to 742 becomes rows 50 to 150. The link and
  // the field are left out on purpose, so a change there counts as outside.
  const std::vector<Box> comments = {{50, 50, 150, 150}, {300, 50, 330, 80}, {400, 72, 500, 92}};

  Raster shown = ours(pdf, false);
  Raster hidden = ours(pdf, true);
  ASSERT_EQ(shown.px.size(), hidden.px.size());
  std::size_t outside = 0, unchanged_inside = 0;
  for (std::uint32_t y = 0; y < shown.height; ++y) {
    for (std::uint32_t x = 0; x < shown.width; ++x) {
      // With a tolerance of 0, even the slightest change of colour counts.
      bool differs = !near(shown.at(x, y), hidden.at(x, y), 0);
      bool in_comment = false, deep_in_comment = false;
      for (const Box &b : comments) {
        in_comment = in_comment || b.contains(x, y, 1);
        deep_in_comment = deep_in_comment || b.inside(x, y);
      }
      if (differs && !in_comment)
        ++outside;
      if (!differs && deep_in_comment)
        ++unchanged_inside;
    }
  }
  EXPECT_EQ(outside, 0u) << "pixels changed outside the comments";
  EXPECT_EQ(unchanged_inside, 0u) << "comment pixels that stayed";
  // the link, the field and the page content stay in both
  for (const Raster *r : {&shown, &hidden}) {
    // The link covers rows 400 to 450, the field 400 to 430, and the small square of page content
    // 777 to 782.
    EXPECT_TRUE(near(r->at(150, 417), red)) << describe(r->at(150, 417));
    EXPECT_TRUE(near(r->at(400, 415), grey)) << describe(r->at(400, 415));
    EXPECT_TRUE(near(r->at(12, 779), {0, 0, 0}));
  }
  // The counts above would be the same with the two settings swapped; these checks fix which
  // rendering shows the comments.
  EXPECT_TRUE(near(shown.at(100, 100), blue));
  EXPECT_TRUE(near(shown.at(315, 65), green));
  EXPECT_TRUE(near(hidden.at(100, 100), white));
}

// A text field without an appearance gets one made as its page is first drawn, in a face the
// interpreter keeps once for the whole process. Pages of separate parses drawn on several threads
// at once each make that appearance: they must share the one face (a face loaded twice leaves
// one copy unowned, which the leak checker of sanitised builds reports at exit) and draw alike.
TEST(RasterAnnotationsTest, FieldsWithoutAppearanceDrawnOnManyThreadsAtOnceDrawAlike) {
  OnePage page;
  // There is no /AP entry, so the text can only come from an appearance generated from /V and /DA.
  const int field = page.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Folvex) "
                             "/DA (/Helv 14 Tf 0 g) /Rect [100 600 300 640] /P 3 0 R /F 4 >>");
  page.raw_annotation(field);
  const std::string pdf =
      page.bytes("", fmt::format("/AcroForm << /Fields [{} 0 R] /DA (/Helv 0 Tf 0 g) >>", field));
  constexpr int threads = 8;
  // Sized before the threads start, so each one writes to its own element without a lock and the
  // vector does not move.
  std::vector<Raster> drawn(threads);
  std::latch start(threads);
  {
    // The threads are joined when this block ends, so the results below are complete. The latch
    // and the results are declared outside it and outlive them.
    std::vector<std::jthread> workers;
    for (int i = 0; i < threads; ++i) {
      // The index is captured by value, since the loop goes on changing its own copy while the
      // threads run.
      workers.emplace_back([&, i] {
        RenderConfig config;
        PageRenderer renderer(shared(pdf), config);
        RenderRequest r;
        r.scale = 1.0f;
        // Each thread has built its renderer by now. Waiting here lets the drawing, where the
        // shared face is first needed, start together.
        start.arrive_and_wait();
        RenderedPage out = renderer.render(r);
        // The slot stays empty on an error, and the size checks after the join report it.
        // Returning is harmless to the other threads, as the latch has already been passed.
        if (out.error) return;
        drawn[i] = Raster{out.width, out.height, {}};
        for (std::uint32_t p : out.pixels) {
          auto *c = reinterpret_cast<const std::uint8_t *>(&p);
          drawn[i].px.push_back({c[0], c[1], c[2]});
        }
      });
    }
  }
  ASSERT_FALSE(drawn[0].px.empty());
  // The value's letters are drawn inside the field.
  std::size_t ink = 0;
  // The field's rect, y 600 to 640, in view rows.
  for (std::uint32_t y = 152; y < 192; ++y)
    for (std::uint32_t x = 100; x < 300; ++x)
      ink += !near(drawn[0].at(x, y), white, 60);
  // Without this, pages that are all blank would pass as drawn alike.
  EXPECT_GT(ink, 50u);
  for (int i = 0; i < threads; ++i) {
    // The sizes must agree first, because differing() stops at the end of the shorter raster.
    ASSERT_EQ(drawn[i].px.size(), drawn[0].px.size()) << "thread " << i;
    EXPECT_EQ(differing(drawn[i], drawn[0]), 0u) << "thread " << i;
  }
}

} // namespace
} // namespace folvex_render::raster
