#pragma once
// Helpers for the session tests: small PDFs written by code with a correct cross-reference
// table, corpus files as shared buffers, and neighbouring libraries faked by a test.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/bytes.h"
#include "folvex/engine/neighbours.h"
#include "folvex/testing/testing.h"

namespace folvex_engine_tests {

inline folvex_cos::bytes::SharedBuffer buffer_of(std::string_view text) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
}

inline folvex_cos::bytes::SharedBuffer corpus_file(const std::filesystem::path &relative) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(folvex_testing::corpus_dir() / relative));
}

// A file of objects 1..n in order (the body of each between "obj" and "endobj"), a classic
// table and a trailer with /Root 1 0 R.
inline std::string make_pdf(const std::vector<std::string> &bodies,
                            std::string_view trailer_extra = "") {
  std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, bodies[i]);
  }
  const std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", bodies.size() + 1);
  for (const auto offset : offsets)
    out += fmt::format("{:010} 00000 n \n", offset);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R {} >>\nstartxref\n{}\n%%EOF\n",
                     bodies.size() + 1, trailer_extra, xref);
  return out;
}

// One page with a line of text; extra catalog entries and page entries as given, further
// objects from number 5 on.
inline std::string one_page_pdf(std::string_view catalog_extra = "",
                                std::string_view page_extra = "",
                                const std::vector<std::string> &more = {},
                                std::string_view trailer_extra = "") {
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET";
  std::vector<std::string> bodies = {
      fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", catalog_extra),
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                  ">> >> >> {} >>",
                  page_extra),
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
  };
  bodies.insert(bodies.end(), more.begin(), more.end());
  return make_pdf(bodies, trailer_extra);
}

// `count` pages of 300 × 300 points that each show "Page" in Helvetica.
inline std::string text_pages_pdf(int count) {
  const std::string content = "BT /F1 24 Tf 72 200 Td (Page) Tj ET";
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  const int content_object = 3 + count;
  for (int i = 0; i < count; ++i) {
    kids += fmt::format("{} 0 R ", 3 + i);
    bodies.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents "
                                 "{} 0 R /Resources << /Font << /F1 {} 0 R >> >> >>",
                                 content_object, content_object + 1));
  }
  bodies[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, count);
  bodies.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return make_pdf(bodies);
}

} // namespace folvex_engine_tests
