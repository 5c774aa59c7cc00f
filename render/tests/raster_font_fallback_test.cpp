// The face chosen for fonts that are not embedded: the rule's choices against mutool, which
// draws every such font with the interpreter's own faces. Needs a build with the built-in faces.
#include <gtest/gtest.h>

#include <sstream>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"
#include "mutool_draw.h"

namespace folvex_render::raster {
namespace raster_font_fallback_test {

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
      {"SongMin", FontKind::GB1, 2, true}, // other collections: the collection's own face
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

// The built-in CJK faces: the collection the build embeds (scripts/install-deps installs it).
const char *const cjk_collection = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// A page with one line of text in a non-embedded Type 0 font; `embedded` (the collection's first
// face, as FontFile3) replaces the font by one that shows glyph ids through Identity-H.
std::string cjk_page(const std::string &name, const std::string &encoding,
                     const std::string &ordering, const std::string &codes_hex,
                     const std::string *embedded = nullptr) {
  const std::string content = fmt::format("BT /F0 40 Tf 20 30 Td <{}> Tj ET", codes_hex);
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F0 4 0 "
          "R >> >> /Contents 8 0 R >>"},
      {4, fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /{} "
                      "/DescendantFonts [5 0 R] >>",
                      name, embedded ? "Identity-H" : encoding)},
      {5, fmt::format("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /{} /CIDSystemInfo << "
                      "/Registry (Adobe) /Ordering ({}) /Supplement 2 >> /FontDescriptor 6 0 R "
                      "/DW 1000 >>",
                      name, embedded ? "Identity" : ordering)},
      {6, fmt::format("<< /Type /FontDescriptor /FontName /{} /Flags 4 /FontBBox [0 -200 1000 "
                      "900] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 {} "
                      ">>",
                      name, embedded ? "/FontFile3 7 0 R" : "")},
      {8, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)}};
  if (embedded)
    objects.push_back({7, fmt::format("<< /Subtype /OpenType /Length {} >>\nstream\n{}\nendstream",
                                      embedded->size(), *embedded)});
  return folvex_testing::pdf_with_objects(objects);
}

// Glyph ids of the text in the collection's Japanese face, as hex codes for Identity-H.
std::string glyph_codes(const std::string &text) {
  auto run = folvex_testing::run_tool({"hb-shape", "--face-index=0", "--no-glyph-names",
                                       "--no-positions", "--no-clusters", cjk_collection, text});
  std::string hex;
  std::string digits;
  for (char c : run.output) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!digits.empty()) {
      hex += fmt::format("{:04x}", std::stoul(digits));
      digits.clear();
    }
  }
  return hex;
}

std::string page_text(const std::string &pdf) {
  PageRenderer renderer(folvex_render_tests::bytes_of(pdf), {});
  RenderRequest r;
  r.kind = RenderKind::Text;
  std::string s;
  const RenderedPage out = renderer.render(r);
  if (out.text)
    for (const auto &g : out.text->glyphs)
      s += g.text;
  return s;
}

TEST(RasterFontFallbackTest, NonEmbeddedCjkFontsDrawTheirGlyphs) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  ASSERT_TRUE(folvex_testing::require_tool("hb-shape"));
  ASSERT_TRUE(std::filesystem::exists(cjk_collection)) << "run scripts/install-deps";
  const auto face_bytes = folvex_testing::read_file(cjk_collection);
  const std::string face(face_bytes.begin(), face_bytes.end());
  const std::string nihongo = glyph_codes("日本語");
  ASSERT_EQ(nihongo.size(), 12u);
  struct Case {
    const char *name, *encoding, *codes;
    bool builtin; // the rule's choice: the built-in face, else the interpreter's own
  };
  // 日本語 in Shift-JIS and in UCS-2
  const Case japanese[] = {
      {"Ryumin-Light", "90ms-RKSJ-H", "93fa967b8cea", true},
      {"HeiseiMin-W3", "UniJIS-UCS2-H", "65e5672c8a9e", true},
      {"MS-Mincho", "90ms-RKSJ-H", "93fa967b8cea", true},
      {"GothicBBB-Medium", "90ms-RKSJ-H", "93fa967b8cea", false},
      {"HeiseiKakuGo-W5", "UniJIS-UCS2-H", "65e5672c8a9e", false},
      {"MS-Gothic", "90ms-RKSJ-H", "93fa967b8cea", false},
  };
  for (const Case &c : japanese) {
    SCOPED_TRACE(c.name);
    const std::string pdf = cjk_page(c.name, c.encoding, "Japan1", c.codes);
    PageRenderer renderer(folvex_render_tests::bytes_of(pdf), {});
    RenderRequest r;
    const RenderedPage out = renderer.render(r);
    ASSERT_FALSE(out.error);
    EXPECT_GT(folvex_render_tests::dark_pixels(out), 600u) << "no glyphs drawn";
    // The built-in face draws what mutool draws with that face embedded; the interpreter's own
    // face what mutool draws of the same file.
    const std::string reference =
        c.builtin ? cjk_page(c.name, c.encoding, "Japan1", nihongo, &face) : pdf;
    EXPECT_LE(folvex_render_tests::differing_pixels(out, folvex_render_tests::mutool_draw(reference)),
              30u);
    EXPECT_EQ(page_text(pdf), "日本語");
  }
  // Chinese and Korean fonts are drawn with the collection's face for their ordering: about as
  // much ink as mutool's own faces give, never empty boxes.
  const Case others[] = {{"STSong-Light", "UniGB-UCS2-H", "4e2d6587", true},
                         {"MSung-Light", "UniCNS-UCS2-H", "4e2d6587", true},
                         {"HYSMyeongJo-Medium", "UniKS-UCS2-H", "d55cad6d", true}};
  const char *const orderings[] = {"GB1", "CNS1", "Korea1"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(others[i].name);
    const std::string pdf =
        cjk_page(others[i].name, others[i].encoding, orderings[i], others[i].codes);
    PageRenderer renderer(folvex_render_tests::bytes_of(pdf), {});
    const RenderedPage out = renderer.render(RenderRequest{});
    const auto theirs = folvex_render_tests::mutool_draw(pdf);
    std::size_t their_ink = 0;
    for (std::size_t k = 0; k < theirs.rgb.size(); k += 3)
      their_ink += theirs.rgb[k] < 128;
    const std::size_t ink = folvex_render_tests::dark_pixels(out);
    EXPECT_GT(ink, their_ink / 2);
    EXPECT_LT(ink, their_ink * 2);
  }
}

}  // namespace raster_font_fallback_test
} // namespace folvex_render::raster
