#pragma once
// Text pages for the reading-order and query tests: PDFs written by hand with the fonts a case
// needs, PostScript turned into PDF by ghostscript, and the page text read back through the
// single-thread renderer.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"

namespace folvex_render_tests {

struct TextPage {
  std::string content;
  int rotate = 0;
  std::string media = "0 0 612 792";
};

// Font /F1 is Helvetica (WinAnsi); /F2 is Helvetica whose codes 0x80 up name the glyphs listed
// in f2_glyphs (uniXXXX names), each 600 units wide, so that any script can be written.
inline std::string text_pdf(const std::vector<TextPage> &pages,
                            const std::vector<std::string> &f2_glyphs = {}) {
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  const std::size_t first_page = 5;
  for (std::size_t i = 0; i < pages.size(); ++i)
    kids += fmt::format("{} 0 R ", first_page + 2 * i);
  objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  objects.push_back(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string names, widths;
  for (const std::string &g : f2_glyphs) {
    names += "/" + g + " ";
    widths += "600 ";
  }
  if (f2_glyphs.empty()) {
    names = "/space ";
    widths = "600 ";
  }
  objects.push_back(
      fmt::format("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 128 /LastChar {} "
                  "/Widths [{}] /Encoding << /Type /Encoding /Differences [128 {}] >> >>",
                  127 + std::max<std::size_t>(f2_glyphs.size(), 1), widths, names));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const TextPage &p = pages[i];
    objects.push_back(fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [{}] /Rotate {} /Resources << /Font << /F1 3 0 R "
        "/F2 4 0 R >> >> /Contents {} 0 R >>",
        p.media, p.rotate, first_page + 2 * i + 1));
    objects.push_back(
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", p.content.size(), p.content));
  }
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  for (auto o : offsets)
    out += fmt::format("{:010} 00000 n \n", o);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     objects.size() + 1, xref);
  return out;
}

// Ghostscript's PDF of a PostScript program (written next to it as .ps).
inline std::filesystem::path ps2pdf(const folvex_testing::TempDir &dir, const std::string &name,
                                    const std::string &postscript) {
  const auto ps = dir / (name + ".ps");
  const auto pdf = dir / (name + ".pdf");
  folvex_testing::write_file(ps, postscript);
  folvex_testing::run_tool({"ps2pdf", ps.string(), pdf.string()});
  return pdf;
}

inline folvex_render::raster::Bytes bytes_of(const std::vector<std::uint8_t> &v) {
  return std::make_shared<const std::vector<std::uint8_t>>(v);
}
inline folvex_render::raster::Bytes bytes_of(const std::string &s) {
  return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
}

// The text of one page (zero-based) through the single-thread renderer; empty on failure.
inline folvex_render::text::PageText page_text(folvex_render::raster::PageRenderer &renderer,
                                               std::size_t page) {
  folvex_render::raster::RenderRequest r;
  r.page = page;
  r.kind = folvex_render::raster::RenderKind::Text;
  auto out = renderer.render(r);
  if (out.error || !out.text)
    return {};
  return *out.text;
}

} // namespace folvex_render_tests
