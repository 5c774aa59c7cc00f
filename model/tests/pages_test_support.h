#pragma once
// Small files for the page model tests: objects given as PDF text become a real file with a
// correct table, opened with the object layer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/model/pages.h"

namespace folvex_model_tests {

using folvex_cos::document::Document;

// Objects (number, text between "obj" and "endobj") and the trailer's entries besides /Size.
inline Document open_objects(const std::vector<std::pair<std::uint32_t, std::string>> &objects,
                             const std::string &trailer = "/Root 1 0 R") {
  std::string file = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::map<std::uint32_t, std::size_t> offsets;
  std::uint32_t highest = 0;
  for (const auto &[num, body] : objects) {
    offsets[num] = file.size();
    file += fmt::format("{} 0 obj\n{}\nendobj\n", num, body);
    highest = std::max(highest, num);
  }
  const std::size_t xref = file.size();
  file += fmt::format("xref\n0 {}\n0000000000 65535 f \n", highest + 1);
  for (std::uint32_t n = 1; n <= highest; ++n) {
    const auto it = offsets.find(n);
    file += it == offsets.end() ? std::string("0000000000 00000 f \n")
                                : fmt::format("{:010} 00000 n \n", it->second);
  }
  file +=
      fmt::format("trailer\n<< /Size {} {} >>\nstartxref\n{}\n%%EOF\n", highest + 1, trailer, xref);
  auto doc = Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(file.begin(), file.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc.has_value()) << doc.error().message();
  return doc ? std::move(*doc) : Document::new_empty();
}

inline std::vector<std::uint32_t>
page_numbers(const std::vector<folvex_model::pages::Page> &pages) {
  std::vector<std::uint32_t> out;
  for (const auto &page : pages)
    out.push_back(page.id.num);
  return out;
}

} // namespace folvex_model_tests
