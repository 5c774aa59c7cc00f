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
#include "folvex/testing/testing.h"

namespace folvex_model_tests {

using folvex_cos::document::Document;

// Objects (number, text between "obj" and "endobj") and the trailer's entries besides /Size.
inline Document open_objects(const std::vector<std::pair<std::uint32_t, std::string>> &objects,
                             const std::string &trailer = "/Root 1 0 R") {
  const std::string file = folvex_testing::pdf_with_objects(objects, trailer);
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
