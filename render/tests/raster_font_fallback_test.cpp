// The face chosen for fonts that are not embedded: the rule's choices against mutool, which
// draws every such font with the interpreter's own faces. Needs a build with the built-in faces.
#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>

#include "folvex/render/raster.h"
#include "folvex/testing/testing.h"

namespace folvex_render::raster {
namespace {

enum class FontKind { Japan1, GB1, SimpleTrueType };

struct Row {
  const char *name; // base font name
  FontKind kind;
  int flags;         // font descriptor flags: 2 serif, 4 symbolic, 32 non-symbolic
  bool builtin_face; // the rule picks the built-in face
};

constexpr float row_height = 70;

// One line "ABC" at 48 points per row, each in its own non-embedded font.
std::string make_pdf(const std::vector<Row> &rows) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", ""};
  std::string fonts, content;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row &r = rows[i];
    std::size_t font = objects.size() + 1;
    std::string descriptor =
        fmt::format("<< /Type /FontDescriptor /FontName /{} /Flags {} /FontBBox [0 -200 1000 900] "
                    "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
                    r.name, r.flags);
    if (r.kind == FontKind::SimpleTrueType) {
      objects.push_back(fmt::format(
          "<< /Type /Font /Subtype /TrueType /BaseFont /{} /FirstChar 65 /LastChar 67 /Widths "
          "[1000 1000 1000] /Encoding /WinAnsiEncoding /FontDescriptor {} 0 R >>",
          r.name, font + 1));
      objects.push_back(descriptor);
      content += fmt::format("BT /F{} 48 Tf 20 {} Td (ABC) Tj ET\n", i, 50 + row_height * i);
    } else {
      objects.push_back(fmt::format(
          "<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /Identity-H /DescendantFonts "
          "[{} 0 R] >>",
          r.name, font + 1));
      objects.push_back(fmt::format(
          "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /{} /CIDSystemInfo << /Registry "
          "(Adobe) /Ordering ({}) /Supplement 4 >> /FontDescriptor {} 0 R /DW 1000 >>",
          r.name, r.kind == FontKind::Japan1 ? "Japan1" : "GB1", font + 2));
      objects.push_back(descriptor);
      // CIDs 34 to 36 are A, B and C in both collections
      content +=
          fmt::format("BT /F{} 48 Tf 20 {} Td <002200230024> Tj ET\n", i, 50 + row_height * i);
    }
    fonts += fmt::format("/F{} {} 0 R ", i, font);
  }
  objects[2] = fmt::format(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 {}] /Resources << /Font << {} >> >> "
      "/Contents 4 0 R >>",
      row_height * rows.size() + 40, fonts);
  objects[3] = fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content);
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  for (auto o : offsets)
    out += fmt::format("{:010} 00000 n \n", o);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     objects.size() + 1, xref);
  return out;
}

struct Grey {
  std::uint32_t width = 0, height = 0;
  std::vector<int> px; // red channel: the text is black on white
};

Grey ours(const std::string &pdf) {
  PageRenderer renderer(std::make_shared<const std::vector<std::uint8_t>>(pdf.begin(), pdf.end()),
                        {});
  RenderRequest r;
  r.scale = 1.0f;
  RenderedPage page = renderer.render(r);
  EXPECT_FALSE(page.error) << *page.error;
  Grey out{page.width, page.height, {}};
  for (std::uint32_t p : page.pixels)
    out.px.push_back(reinterpret_cast<const std::uint8_t *>(&p)[0]);
  return out;
}

Grey mutool(const std::string &pdf) {
  folvex_testing::TempDir tmp;
  folvex_testing::write_file(tmp / "in.pdf", pdf);
  auto run = folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o",
                                       (tmp / "out.ppm").string(), (tmp / "in.pdf").string(), "1"});
  EXPECT_EQ(run.exit_code, 0);
  auto bytes = folvex_testing::read_file(tmp / "out.ppm");
  std::string s(bytes.begin(), bytes.end());
  std::istringstream in(s);
  std::string magic;
  int maxval = 0;
  Grey out;
  in >> magic >> out.width >> out.height >> maxval;
  in.get();
  for (auto i = static_cast<std::size_t>(in.tellg()); i + 2 < bytes.size(); i += 3)
    out.px.push_back(bytes[i]);
  return out;
}

// Pixels of row `a` in one raster that differ from row `b` in another.
std::size_t row_difference(const Grey &x, std::size_t a, const Grey &y, std::size_t b) {
  // the band from 55 points above the row's baseline to 15 below it
  auto top = [&](const Grey &g, std::size_t row) {
    return g.height - static_cast<std::uint32_t>(row_height * (row + 1)) - 35;
  };
  std::size_t n = 0;
  for (std::uint32_t dy = 0; dy < static_cast<std::uint32_t>(row_height); ++dy)
    for (std::uint32_t dx = 0; dx < x.width; ++dx)
      n += std::abs(x.px[(top(x, a) + dy) * x.width + dx] - y.px[(top(y, b) + dy) * y.width + dx]) >
           48;
  return n;
}

TEST(RasterFontFallbackTest, JapaneseFontsChooseTheBuiltInFaceByNameAndSerifFlag) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const std::vector<Row> rows = {
      {"RyuminPro-Light", FontKind::Japan1, 32, true},
      {"KozGoPr6N-Medium", FontKind::Japan1, 32, false},
      {"KozMinPr6N-Regular", FontKind::Japan1, 32, true},
      {"KakuMincho", FontKind::Japan1, 32, true},      // "min" is tested before "kaku"
      {"HeiseiKakuGo-W5", FontKind::Japan1, 2, false}, // the words outrank the Serif flag
      {"MaruFolk", FontKind::Japan1, 2, false},
      {"PlainJapanese", FontKind::Japan1, 2, true},
      {"PlainJapanese", FontKind::Japan1, 32, false},
      {"PlainJapanese", FontKind::Japan1, 4, false}, // symbolic, not serif
      {"ABCDEF+RyuminPro-Light", FontKind::Japan1, 32, true},
      {"MINGOT+KozGoPr6N-Medium", FontKind::Japan1, 32, false}, // the subset tag is no name
      {"SongMin", FontKind::GB1, 2, false},                     // another collection
      {"MS-Mincho", FontKind::SimpleTrueType, 2, false},        // no collection at all
      {"Helvetica", FontKind::SimpleTrueType, 32, false},       // a standard font
  };
  std::string pdf = make_pdf(rows);
  Grey mine = ours(pdf);
  Grey theirs = mutool(pdf);
  ASSERT_EQ(mine.width, theirs.width);
  ASSERT_EQ(mine.height, theirs.height);
  std::size_t first_builtin = rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(fmt::format("{} flags {}", rows[i].name, rows[i].flags));
    std::size_t vs_mutool = row_difference(mine, i, theirs, i);
    if (!rows[i].builtin_face) {
      EXPECT_LE(vs_mutool, 10u) << "drawn unlike the interpreter's own face";
      continue;
    }
    EXPECT_GE(vs_mutool, 200u) << "drawn with the interpreter's own face";
    if (first_builtin == rows.size()) {
      first_builtin = i;
    } else {
      EXPECT_LE(row_difference(mine, i, mine, first_builtin), 10u) << "not the same face";
    }
  }
}

} // namespace
} // namespace folvex_render::raster
