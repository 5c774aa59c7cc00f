#pragma once
// Small documents for the preflight tests: a catalog (1), a page tree (2) and one page (3) with
// the caller's extra entries, plus the caller's objects; and running tools on written bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"

namespace preflight_tests {

using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

// A stream object's text: the dictionary's entries, the Length, and the data unfiltered.
inline std::string stream_text(const std::string &entries, const std::string &data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Catalog 1 with `catalog_extra`, pages 2, page 3 with `page_extra`, then `more`.
inline folvex_cos::document::Document one_page(const std::string &catalog_extra,
                                               const std::string &page_extra,
                                               const Objects &more = {},
                                               const std::string &trailer = "/Root 1 0 R") {
  Objects all = {
      {1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + page_extra + " >>"}};
  all.insert(all.end(), more.begin(), more.end());
  const std::string text = folvex_testing::pdf_with_objects(all, trailer);
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc) << text;
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

// The output of a tool run on the bytes written to a temporary file, standard error kept.
inline folvex_testing::ToolResult run_on(const std::vector<std::string> &argv_before,
                                         const std::vector<std::uint8_t> &bytes,
                                         const std::string &name = "file",
                                         const std::vector<std::string> &argv_after = {}) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / name, bytes);
  std::vector<std::string> argv = argv_before;
  argv.push_back((dir / name).string());
  argv.insert(argv.end(), argv_after.begin(), argv_after.end());
  return folvex_testing::run_tool(argv, /*keep_stderr=*/true);
}

inline std::vector<std::uint8_t> bytes_of(const std::string &text) {
  return {text.begin(), text.end()};
}

} // namespace preflight_tests
