#pragma once
// A document large enough for the whole-file writer to use its helper threads, with the kinds of
// object that take its different roads: small objects, content streams, streams and strings big
// enough to end a task's run early, a stream big enough to go to the output untouched, and
// references to objects that do not exist.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "writer_test_support.h"

namespace folvex_cos_writer_tests {

inline constexpr std::uint32_t large_pages = 600; // ten objects each

// Printable filler that differs from one object to the next.
inline std::string filler(std::uint32_t seed, std::size_t size) {
  std::string text;
  text.reserve(size);
  std::uint32_t x = seed * 2654435761u + 1;
  while (text.size() < size) {
    x = x * 1103515245u + 12345u;
    text.push_back(static_cast<char>('a' + (x >> 16) % 26));
    if ((x >> 8) % 61 == 0)
      text.push_back('\n');
  }
  text.resize(size);
  return text;
}

inline std::string stream_body(std::string_view dict_entries, const std::string &data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict_entries, data.size(), data);
}

inline Document large_document() {
  constexpr std::uint32_t blobs = 20;           // 40 KiB streams, one after another
  constexpr std::uint32_t first_blob = 10;
  constexpr std::uint32_t first_text = 40;      // 40 KiB strings, one after another
  constexpr std::uint32_t big_stream = 70;      // 200 KiB
  constexpr std::uint32_t first_page = 100;
  std::vector<folvex_cos_tests::PdfObject> objects;
  std::string blob_refs;
  std::string text_refs;
  for (std::uint32_t i = 0; i < blobs; ++i) {
    objects.push_back({first_blob + i, stream_body("/Kind /Blob", filler(first_blob + i, 40960))});
    objects.push_back({first_text + i, "(" + filler(first_text + i, 40960) + ")"});
    blob_refs += fmt::format(" {} 0 R", first_blob + i);
    text_refs += fmt::format(" {} 0 R", first_text + i);
  }
  objects.push_back({big_stream, stream_body("/Kind /Big", filler(big_stream, 204800))});
  objects.push_back({1, fmt::format("<< /Type /Catalog /Pages 2 0 R /Blobs [{}] /Texts [{}] "
                                    "/Big {} 0 R /Missing 99999 0 R >>",
                                    blob_refs, text_refs, big_stream)});
  objects.push_back({3, "<< /Title (large) /Producer (folvex tests) >>"});
  std::string kids;
  for (std::uint32_t p = 0; p < large_pages; ++p) {
    const std::uint32_t page = first_page + p * 10;
    kids += fmt::format(" {} 0 R", page);
    std::string annots;
    for (std::uint32_t a = 0; a < 8; ++a) {
      const std::uint32_t annot = page + 2 + a;
      annots += fmt::format(" {} 0 R", annot);
      objects.push_back(
          {annot, fmt::format("<< /Type /Annot /Subtype /Square /Rect [{} 50 {} 90.5] /P {} 0 R "
                              "/NM (a{}-{}) /C [1 0.25 0] /Popup {} 0 R >>",
                              50 + a * 10, 90 + a * 10, page, p, a, a == 0 ? 99998 : page)});
    }
    objects.push_back({page, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                         "/Contents {} 0 R /Annots [{}] >>",
                                         page + 1, annots)});
    objects.push_back(
        {page + 1, stream_body("", fmt::format("BT /F1 12 Tf 72 720 Td (Page {}) Tj ET", p + 1))});
  }
  objects.push_back({2, fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>", large_pages, kids)});
  return open_or_fail(folvex_cos_tests::make_pdf(objects, "/Root 1 0 R /Info 3 0 R").bytes);
}

} // namespace folvex_cos_writer_tests
