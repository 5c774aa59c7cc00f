// Clearing real pictures: ImageMagick makes a photograph-like PNG, a PNG with transparency and a
// JPEG, reportlab places them on a page, and the cleared copies are drawn by mutool and listed
// by pdfimages beside the original page.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/cos/writer.h"
#include "folvex/model/pages.h"
#include "folvex/redact/image.h"
#include "folvex/testing/pnm.h"
#include "folvex/testing/testing.h"

namespace folvex_redact::image {
namespace image_pictures_test {

namespace fs = std::filesystem;
using folvex_content::Matrix;
using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_testing::run_tool;
using namespace std::string_literals;

// Places the three pictures, each 80 × 40 points, on a page of 200 × 200 points.
constexpr const char *place_pictures = R"(
import sys
from reportlab.pdfgen import canvas
d = sys.argv[1]
c = canvas.Canvas(d + "/pictures.pdf", pagesize=(200, 200))
c.drawImage(d + "/photo.png", 20, 20, 80, 40)
c.drawImage(d + "/alpha.png", 20, 100, 80, 40, mask="auto")
c.drawImage(d + "/photo.jpg", 110, 20, 80, 40)
c.save()
)";

struct Placed {
  Rect box;  // where the picture lies on the page
  Rect mark; // the mark over its upper right part, on whole picture pixels
  bool transparent = false;
};

// The picture names of the page's content with the matrix each is drawn under (reportlab draws
// each as "q", "cm", "Do", "Q").
std::map<std::string, Matrix> drawn_pictures(std::span<const std::uint8_t> content) {
  std::map<std::string, Matrix> out;
  Matrix ctm;
  for (const auto &op : folvex_content::parse(content).ops) {
    if (op.operator_ == "cm") {
      if (const auto m = Matrix::from_operands(op.operands))
        ctm = *m;
    } else if (op.operator_ == "Do" && !op.operands.empty() && op.operands[0].as_name()) {
      out[std::string(*op.operands[0].as_name())] = ctm;
    } else if (op.operator_ == "Q") {
      ctm = Matrix{};
    }
  }
  return out;
}

folvex_testing::Rgb draw(const fs::path &pdf, const fs::path &out) {
  const auto drawn = run_tool(
      {"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out.string(), pdf.string(), "1"});
  EXPECT_EQ(drawn.exit_code, 0) << pdf;
  const auto bytes = folvex_testing::read_file(out);
  return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
}

// The page pixel (column, row) at 72 dpi covers page x in [column, column + 1] and page y in
// [199 − row, 200 − row].
Rect pixel_area(int column, int row) {
  return {double(column), 199.0 - row, column + 1.0, 200.0 - row};
}

bool inside(const Rect &inner, const Rect &outer, double margin) {
  return inner.x0 >= outer.x0 + margin && inner.x1 <= outer.x1 - margin &&
         inner.y0 >= outer.y0 + margin && inner.y1 <= outer.y1 - margin;
}

bool meets(const Rect &a, const Rect &b, double widen) {
  return a.x0 < b.x1 + widen && b.x0 - widen < a.x1 && a.y0 < b.y1 + widen && b.y0 - widen < a.y1;
}

TEST(ImagePictures, RealPicturesAreClearedUnderTheMarkAndDrawnAsBeforeElsewhere) {
  for (const char *tool : {"convert", "mutool", "pdfimages", "qpdf"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  const folvex_testing::TempDir dir;
  const auto made = [&](std::vector<std::string> argv) {
    const auto result = run_tool(argv);
    EXPECT_EQ(result.exit_code, 0) << argv[0] << " " << argv.back();
  };
  // A yellow-to-green gradient with a black block; a red disc and a blue bar on transparency.
  made({"convert", "-size", "40x20", "gradient:yellow-green", "-fill", "black", "-draw",
        "rectangle 0,0 19,9", (dir / "photo.png").string()});
  made({"convert", "-size", "40x20", "xc:none", "-fill", "red", "-draw", "circle 20,10 20,2",
        "-fill", "blue", "-draw", "rectangle 0,0 9,19", (dir / "alpha.png").string()});
  made({"convert", (dir / "photo.png").string(), (dir / "photo.jpg").string()});
  const auto placed = run_tool({"/usr/bin/python3", "-c", place_pictures, dir.path().string()});
  ASSERT_EQ(placed.exit_code, 0) << "python3-reportlab is needed (scripts/install-deps)";

  const auto bytes = folvex_testing::read_file(dir / "pictures.pdf");
  auto opened =
      Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                       std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(opened);
  Document doc = std::move(*opened);
  const auto pages = folvex_model::pages::pages(doc);
  ASSERT_EQ(pages.size(), 1u);
  const Object *contents = pages[0].dict.get("Contents");
  ASSERT_NE(contents, nullptr);
  const auto content = doc.resolve(*contents)->as_stream()->decoded_strict();
  ASSERT_TRUE(content);
  const auto resources = doc.resolve(*pages[0].dict.get("Resources"));
  Dict page_resources = *resources->as_dict();
  Dict xobjects = *doc.resolve(*page_resources.get("XObject"))->as_dict();

  // Each picture's mark covers its upper right quarter and runs past its edges; its lower left
  // corner lies on picture pixel boundaries (2 points a pixel).
  std::vector<Placed> cleared;
  int dropped = 0;
  for (const auto &[name, ctm] : drawn_pictures(*content)) {
    SCOPED_TRACE(name);
    const Rect box{ctm.e, ctm.f, ctm.e + ctm.a, ctm.f + ctm.d};
    const Rect mark{box.x0 + 40, box.y0 + 20, box.x1 + 5, box.y1 + 5};
    const auto ref = xobjects.reference(name);
    ASSERT_TRUE(ref);
    const auto picture = doc.get(ref->num);
    const std::vector<Rect> rects = {mark};
    const ClearOutcome outcome = clear(doc, *picture->as_stream(), ctm, rects);
    const auto filters = picture->as_stream()->filters();
    if (std::any_of(filters.begin(), filters.end(), [](const auto &f) {
          return f.first.kind == folvex_filters::Filter::Kind::Dct;
        })) {
      EXPECT_TRUE(outcome.dropped());
      ++dropped;
      continue;
    }
    ASSERT_TRUE(outcome.replaced());
    const auto &copy = std::get<ClearOutcome::Replaced>(outcome.value).stream;
    xobjects.set(name, Object(doc.add(Object(copy))));
    cleared.push_back({box, mark, picture->as_stream()->dict.contains("SMask")});
  }
  EXPECT_EQ(dropped, 1);
  ASSERT_EQ(cleared.size(), 2u);
  page_resources.set("XObject", Object(xobjects));
  ASSERT_TRUE(doc.update_dict(pages[0].id,
                              [&](Dict &page) { page.set("Resources", Object(page_resources)); }));
  const auto written = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(written);
  folvex_testing::write_file(dir / "cleared.pdf", *written);

  const auto check = run_tool({"qpdf", "--check", (dir / "cleared.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  // The same pictures, the transparent one still with its soft mask.
  const auto listing = [&](const char *file) {
    std::istringstream lines(run_tool({"pdfimages", "-list", (dir / file).string()}).output);
    std::vector<std::string> kinds;
    std::string line;
    for (int skip = 0; skip < 2; ++skip)
      std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string page, num, type, width, height, color, comp, bpc, enc;
      fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
      kinds.push_back(type + " " + width + "x" + height + " " + color + " " + enc);
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  };
  EXPECT_EQ(listing("cleared.pdf"), listing("pictures.pdf"));

  const auto before = draw(dir / "pictures.pdf", dir / "before.pnm");
  const auto after = draw(dir / "cleared.pdf", dir / "after.pnm");
  ASSERT_EQ(before.width, 200);
  ASSERT_EQ(after.width, 200);
  int opaque = 0, transparent = 0, same = 0;
  for (int row = 0; row < 200; ++row) {
    for (int column = 0; column < 200; ++column) {
      const Rect area = pixel_area(column, row);
      const unsigned char *was = before.at(column, row);
      const unsigned char *now = after.at(column, row);
      bool near_a_mark = false;
      for (const Placed &p : cleared) {
        near_a_mark = near_a_mark || meets(area, p.mark, 1);
        const Rect covered{p.mark.x0, p.mark.y0, p.box.x1, p.box.y1};
        if (!inside(area, covered, 1))
          continue;
        SCOPED_TRACE(fmt::format("pixel {} {}", column, row));
        // The paper shows, as where text was removed: through the soft mask, with no outline
        // of the disc, or as the opaque picture's white pixels.
        EXPECT_GE(now[0] + now[1] + now[2], 3 * 247);
        ++(p.transparent ? transparent : opaque);
      }
      if (!near_a_mark) {
        EXPECT_TRUE(std::equal(was, was + 3, now)) << "pixel " << column << " " << row;
        ++same;
      }
    }
  }
  EXPECT_GT(opaque, 500);
  EXPECT_GT(transparent, 500);
  EXPECT_GT(same, 30000);
}

// Every kind of blank, drawn by mutool: a red picture (or a red-painted stencil) over the whole
// page, opaque everywhere, with a mark over its left half: the left half must show the white
// page and the right half stay red.
TEST(ImagePictures, BlankPixelsAreUnpaintedWhateverTheMaskKind) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const auto stream = [](const std::string &entries, const std::string &data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
  };
  const std::string red = stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 "
                                 "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask 9 0 R",
                                 "\xFF\0\0\xFF\0\0"s);
  const auto with_mask = [&](const char *key) {
    std::string text = red;
    text.replace(text.find("/Mask"), 5, key);
    return text;
  };
  const std::string stencil = "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true ";
  const std::string gray = "/Type /XObject /Subtype /Image /Width 2 /Height 1 "
                           "/ColorSpace /DeviceGray /BitsPerComponent 8 ";
  struct Case {
    const char *name;
    std::string image; // object 5
    std::string mask;  // object 9
  };
  std::string opaque = red;
  opaque.replace(opaque.find(" /Mask 9 0 R"), 12, "");
  const std::vector<Case> cases = {
      {"an opaque picture: white pixels", opaque, ""},
      {"stencil picture", stream(stencil, "\0"s), ""},
      {"stencil picture read downwards", stream(stencil + "/Decode [1 0]", "\xFF"), ""},
      {"stencil mask", red, stream(stencil, "\0"s)},
      {"stencil mask read downwards", red, stream(stencil + "/Decode [1 0]", "\xFF")},
      {"soft mask", with_mask("/SMask"), stream(gray, "\xFF\xFF")},
      {"soft mask read downwards", with_mask("/SMask"), stream(gray + "/Decode [1 0]", "\0\0"s)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::uint32_t, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 4 0 R "
            "/Resources << /XObject << /Im 5 0 R >> >> >>"},
        {4, stream("", "q 1 0 0 rg 100 0 0 50 0 0 cm /Im Do Q")},
        {5, c.image}};
    if (!c.mask.empty())
      objects.emplace_back(9, c.mask);
    const folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "before.pdf", folvex_testing::pdf_with_objects(objects));
    const auto bytes = folvex_testing::read_file(dir / "before.pdf");
    auto opened =
        Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                         std::nullopt, folvex_cos::document::max_stream_limit);
    ASSERT_TRUE(opened);
    Document doc = std::move(*opened);
    const std::vector<Rect> rects = {{0, 0, 50, 50}};
    const ClearOutcome outcome =
        clear(doc, *doc.get(5)->as_stream(), Matrix{100, 0, 0, 50, 0, 0}, rects);
    ASSERT_TRUE(outcome.replaced());
    const auto copy = doc.add(Object(std::get<ClearOutcome::Replaced>(outcome.value).stream));
    ASSERT_TRUE(doc.update_dict({3, 0}, [&](Dict &page) {
      Dict xobjects;
      xobjects.set("Im", Object(copy));
      Dict resources;
      resources.set("XObject", Object(std::move(xobjects)));
      page.set("Resources", Object(std::move(resources)));
    }));
    const auto written = folvex_cos::writer::write_full(doc, {});
    ASSERT_TRUE(written);
    folvex_testing::write_file(dir / "after.pdf", *written);
    const auto before = draw(dir / "before.pdf", dir / "before.pnm");
    const auto after = draw(dir / "after.pdf", dir / "after.pnm");
    ASSERT_EQ(before.width, 100);
    ASSERT_EQ(after.width, 100);
    const auto colour = [](const folvex_testing::Rgb &picture, int x) {
      return std::string(reinterpret_cast<const char *>(picture.at(x, 25)), 3);
    };
    // Red all over before; after, the page shows on the left and the picture on the right.
    EXPECT_EQ(colour(before, 25), "\xFF\0\0"s);
    EXPECT_EQ(colour(after, 25), "\xFF\xFF\xFF");
    EXPECT_EQ(colour(after, 75), "\xFF\0\0"s);
  }
}

} // namespace image_pictures_test
} // namespace folvex_redact::image
