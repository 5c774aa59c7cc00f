/*
 * Writes a complete PDF, cross-reference table included, from a list of page descriptions.
 * make_pdf turns each PageSpec into a page object and a content stream, numbered after the shared
 * catalog, page tree and font, then writes them in order while noting their offsets for the table.
 * The result is a shared, read-only buffer.
 */
#pragma once
// Small PDFs built in memory for the render tests: one page per entry with its own boxes,
// rotation, user unit and content, Helvetica available as /F1.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace folvex_render_tests {

struct PageSpec {
  // Boxes and the user unit are copied into the file as written, so a test can also pass malformed
  // values.
  std::string media = "0 0 612 792";
  std::string crop;  // empty: none
  int rotate = 0;
  std::string user_unit;  // empty: none
  std::string content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
};

inline std::shared_ptr<const std::vector<std::uint8_t>> make_pdf(const std::vector<PageSpec>& pages) {
  std::vector<std::string> objects;
  std::string kids;
  // Objects 1 to 3 are fixed, so page i is object 4 + 2i and its content 5 + 2i: the second page
  // is 6 with stream 7. The order of the push_back calls below must match this.
  std::size_t first_page = 4;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", first_page + 2 * i);
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageSpec& p = pages[i];
    std::string extra;
    if (!p.crop.empty()) extra += fmt::format(" /CropBox [{}]", p.crop);
    if (p.rotate) extra += fmt::format(" /Rotate {}", p.rotate);
    if (!p.user_unit.empty()) extra += fmt::format(" /UserUnit {}", p.user_unit);
    objects.push_back(fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [{}]{} /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents {} 0 R >>",
        p.media, extra, first_page + 2 * i + 1));
    objects.push_back(
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", p.content.size() + 0, p.content));
  }
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the append, so it is where the object's own number starts.
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  for (auto o : offsets) out += fmt::format("{:010} 00000 n \n", o);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     objects.size() + 1, xref);
  return std::make_shared<const std::vector<std::uint8_t>>(out.begin(), out.end());
}

}  // namespace folvex_render_tests
