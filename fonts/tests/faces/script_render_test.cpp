// A typed signature drawn as a filled path in a PDF and rendered by mutool must look like the
// same text rendered from the faces by FreeType's own rasteriser at the same size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "folvex/fonts/quarn.h"
#include "folvex/fonts/script.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_fonts::quarn::FaceRole;
using folvex_fonts::script::ScriptOutline;

// Coverage 0 (paper) to 255 (ink), row-major, top row first.
struct Gray {
  // A default Gray is 0 by 0, which the readers below return on failure; the test's size
  // assertions then stop it.
  int width = 0, height = 0;
  std::vector<std::uint8_t> v;
  // Pixels outside the image read as paper, so overlap() can look up shifted coordinates without
  // its own bounds check.
  std::uint8_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return v[static_cast<std::size_t>(y) * width + x];
  }
};

// Builds the UTF-8 form that script_outline() takes, while the reference walks the same code
// points directly. U+0416 takes the two-byte branch: 0xC0 | 0x10 gives 0xD0 and 0x80 | 0x16 gives
// 0x96.
std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A one-page PDF whose content fills the outline at the given size, baseline origin (x0, y0).
std::string pdf_with_outline(const ScriptOutline& o, double size, double x0, double y0, int width,
                             int height) {
  std::string content = "0 g\n";
  for (const auto& contour : o.contours) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      // PDF user space and the outline both have y growing upwards, so nothing is flipped here.
      // With size 48 and x0 20.25, a point at x = 0.5 em lands at 44.2500.
      content += fmt::format("{:.4f} {:.4f} {}\n", x0 + contour[i].x * size,
                             y0 + contour[i].y * size, i == 0 ? "m" : "l");
    }
    content += "h\n";
  }
  // One fill for all contours together, under the nonzero winding rule: inner contours running the
  // other way cut holes, and overlapping letters stay solid.
  content += "f\n";
  // An object's number is its index plus one, so the references 2 0 R, 3 0 R and 4 0 R depend on
  // this order.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Contents 4 0 R "
                  "/Resources << >> >>",
                  width, height),
      fmt::format("<< /Length {} >>\nstream\n{}endstream", content.size(), content),
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, because the cross-reference table needs the byte offset
    // where "N 0 obj" begins.
    offsets.push_back(pdf.size());
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = pdf.size();
  pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter,
  // then a space and a newline.
  for (const std::size_t off : offsets) pdf += fmt::format("{:010} 00000 n \n", off);
  pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     objects.size() + 1, xref);
  return pdf;
}

Gray read_pgm_as_coverage(const std::vector<std::uint8_t>& bytes) {
  Gray g;
  std::size_t pos = 0;
  // Skips whitespace and # comments before a token and stops at the whitespace after it without
  // consuming that byte. The sample offset below relies on this.
  const auto token = [&]() {
    std::string t;
    while (pos < bytes.size()) {
      const char c = static_cast<char>(bytes[pos]);
      if (c == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!t.empty()) break;
        ++pos;
      } else {
        t += c;
        ++pos;
      }
    }
    return t;
  };
  if (token() != "P5") return g;
  const int w = std::stoi(token());
  const int h = std::stoi(token());
  if (token() != "255") return g;
  ++pos;  // the single whitespace byte before the samples
  // The dimensions are stored only once enough samples are known to be there, so a file rejected
  // here still comes back as 0 by 0.
  if (bytes.size() - pos < static_cast<std::size_t>(w) * h) return g;
  g.width = w;
  g.height = h;
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
    // PGM has 255 for white; coverage has 255 for ink.
    g.v.push_back(static_cast<std::uint8_t>(255 - bytes[pos + i]));
  }
  return g;
}

// Checks the hand-built file with qpdf first, so a structural error shows up as such and not just
// as a poor match. At 72 dpi one point is one pixel, which makes the image as large as the
// MediaBox.
Gray render_with_mutool(const std::string& pdf) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "signature.pdf", pdf);
  if (!folvex_testing::require_tool("qpdf") || !folvex_testing::require_tool("mutool")) return {};
  const auto check =
      folvex_testing::run_tool({"qpdf", "--check", (dir / "signature.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const auto r =
      folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-F", "pgm", "-o",
                                (dir / "page.pgm").string(), (dir / "signature.pdf").string(), "1"},
                               true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  if (!std::filesystem::exists(dir / "page.pgm")) return {};
  return read_pgm_as_coverage(folvex_testing::read_file(dir / "page.pgm"));
}

// The reference: each glyph rendered unhinted by FreeType at its pen position, the fallback
// face's glyphs sized so that its capitals match the script face's and sheared by 0.21.
struct FreeTypeReference {
  FT_Library library = nullptr;
  FT_Face script = nullptr, fallback = nullptr;

  FreeTypeReference() {
    FT_Init_FreeType(&library);
    const auto open = [&](FaceRole role) -> FT_Face {
      const auto* font = folvex_fonts::quarn::face_with_role(role);
      if (font == nullptr) return nullptr;
      FT_Face face = nullptr;
      const auto bytes = font->bytes();
      // FreeType reads from this buffer for as long as the face is open instead of copying it, so
      // the storage behind bytes() has to outlive the face. If opening fails, face stays null and
      // the test's assertion reports it.
      FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
      return face;
    };
    script = open(FaceRole::Script);
    fallback = open(FaceRole::Fallback);
  }
  // Faces go before the library, since FT_Done_FreeType also destroys the faces still open in it.
  ~FreeTypeReference() {
    if (script) FT_Done_Face(script);
    if (fallback) FT_Done_Face(fallback);
    FT_Done_FreeType(library);
  }

  // Capital height in ems, or 0 when unknown: sCapHeight exists from OS/2 version 2 on, and
  // FreeType marks an absent table with version 0xFFFF.
  static double cap_em(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 == nullptr || os2->version == 0xFFFF || os2->version < 2 || os2->sCapHeight <= 0) {
      return 0;
    }
    return static_cast<double>(os2->sCapHeight) / face->units_per_EM;
  }

  Gray render(std::u32string_view text, double size, double x0, double y0, int width,
              int height) const {
    Gray canvas{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    const double c1 = cap_em(script), c2 = cap_em(fallback);
    // Capitals of 0.6 em in the script face and 0.75 em in the fallback would give 0.8. If either
    // height is unknown the fallback keeps the nominal size.
    const double ratio = c1 > 0 && c2 > 0 ? std::clamp(c1 / c2, 0.5, 2.0) : 1.0;
    // Counted in ems of the nominal size, whichever face draws the glyph.
    double pen = 0;  // em
    for (const char32_t c : text) {
      FT_Face face = script;
      double em = size;
      double shear = 0;
      FT_UInt glyph = FT_Get_Char_Index(script, c);
      // Index 0 means the face lacks the character. If both faces lack it, the loop goes on
      // without moving the pen.
      if (glyph == 0) {
        face = fallback;
        glyph = FT_Get_Char_Index(fallback, c);
        em = size * ratio;
        shear = 0.21;
        if (glyph == 0) continue;
      }
      // Sizes are in 1/64 point, so 48 becomes 3072; a width of 0 means the same as the height.
      FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
      const double ox = x0 + pen * size;
      const double oy = height - y0;  // device rows grow downwards
      // The origin is split into a whole pixel and a remainder that FreeType applies before
      // rasterising. An ox of 20.25 gives pixel 20 and a delta of 16/64. The vertical remainder is
      // iy - oy because FreeType's y grows upwards.
      const double ix = std::floor(ox), iy = std::ceil(oy);
      FT_Matrix m{0x10000, static_cast<FT_Fixed>(std::lround(shear * 0x10000)), 0, 0x10000};
      FT_Vector delta{static_cast<FT_Pos>(std::lround((ox - ix) * 64)),
                      static_cast<FT_Pos>(std::lround((iy - oy) * 64))};
      FT_Set_Transform(face, &m, &delta);
      // Hinting would move stems to the pixel grid, and embedded bitmaps would bypass the outline;
      // the PDF path has neither.
      if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
          FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = face->glyph->bitmap;
        for (unsigned row = 0; row < b.rows; ++row) {
          for (unsigned col = 0; col < b.width; ++col) {
            const int x = static_cast<int>(ix) + face->glyph->bitmap_left + static_cast<int>(col);
            // bitmap_top is the distance from the baseline up to the first row, hence subtracted.
            const int y = static_cast<int>(iy) - face->glyph->bitmap_top + static_cast<int>(row);
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            auto& px = canvas.v[static_cast<std::size_t>(y) * width + x];
            // Neighbouring glyphs may overlap, so the darker value wins; a sum could exceed 255.
            px = std::max(px, b.buffer[row * b.pitch + col]);
          }
        }
      }
      // The transform belongs to the face and would stay set for later loads.
      FT_Set_Transform(face, nullptr, nullptr);
      FT_Fixed advance = 0;
      FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
      // The advance is in font units: 600 of 1000 at a ratio of 0.8 moves the pen by 0.48 nominal
      // em.
      pen += static_cast<double>(advance) / face->units_per_EM * (em / size);
    }
    return canvas;
  }
};

struct Overlap {
  double iou = 0;  // shared ink over all ink, at half coverage
  long ink = 0;    // ink pixels of the first image
};

// Walks the pixels of a, so ink of b outside that area is not counted. A positive shift_x moves b
// to the right: with 2, column 12 of a meets column 10 of b.
Overlap overlap(const Gray& a, const Gray& b, int shift_x = 0) {
  long both = 0, either = 0, ink = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const bool ia = a.at(x, y) >= 128;
      const bool ib = b.at(x - shift_x, y) >= 128;
      both += ia && ib;
      either += ia || ib;
      ink += ia;
    }
  }
  // Two blank images score 0, not a perfect match.
  return {either == 0 ? 0.0 : static_cast<double>(both) / either, ink};
}

TEST(ScriptRender, MutoolDrawsTheOutlineAsFreeTypeDrawsTheFaces) {
  struct Case {
    const char* name;
    std::u32string text;
  };
  const Case cases[] = {
      {"script face", U"Anna Smith"},
      {"script face, all of the alphabet", U"Quick brown fox jumps, lazy dog"},
      {"with slanted fallback letters", U"Zo\u00EB \u0416\u0430\u043D\u043D\u0430"},
  };
  const FreeTypeReference ref;
  ASSERT_TRUE(ref.script && ref.fallback) << "this build lacks the script or fallback face";
  constexpr double size = 48;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptOutline o = folvex_fonts::script::script_outline(utf8(c.text));
    ASSERT_FALSE(o.contours.empty());
    // The extra 40 pixels leave about 20 on each side for strokes that reach past the advance or
    // the metrics.
    const int width = static_cast<int>(std::ceil(o.advance * size)) + 40;
    const int height = static_cast<int>(std::ceil((o.ascent - o.descent) * size)) + 40;
    // descent is negative, so subtracting it raises the baseline: -0.25 em at size 48 gives 20 +
    // 12 = 32.
    const double x0 = 20.25, y0 = 20 - o.descent * size;  // a fractional pen start on purpose

    const Gray ours = render_with_mutool(pdf_with_outline(o, size, x0, y0, width, height));
    // overlap() compares by coordinates, so both images need the same grid.
    ASSERT_EQ(ours.width, width);
    ASSERT_EQ(ours.height, height);
    const Gray want = ref.render(c.text, size, x0, y0, width, height);

    const Overlap same = overlap(ours, want);
    EXPECT_GT(same.ink, 1000) << "too little ink to compare";
    EXPECT_GT(same.iou, 0.95);
    // The measure does tell glyphs apart: a reference moved by two pixels is far off.
    EXPECT_LT(overlap(ours, want, 2).iou, 0.75);
  }
}

}  // namespace
