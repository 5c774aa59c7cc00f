#pragma once
// Test helpers: small documents written as PDF text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/parser.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"

namespace folvex_measure_tests {

using folvex_testing::open_objects;

// A catalog (1), a page tree (2) and one page (3) with the given extra entries; further objects
// numbered from 10.
inline folvex_cos::document::Document one_page(const std::string &page_entries,
                                               const std::vector<std::string> &objects = {}) {
  std::vector<std::pair<std::uint32_t, std::string>> all = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_entries + " >>"}};
  for (std::size_t i = 0; i < objects.size(); ++i)
    all.emplace_back(static_cast<std::uint32_t>(10 + i), objects[i]);
  return open_objects(all);
}

// A content stream object's text.
inline std::string stream_object(const std::string &content, const std::string &entries = "") {
  return "<< /Length " + std::to_string(content.size()) + " " + entries + " >>\nstream\n" +
         content + "\nendstream";
}

inline folvex_cos::object::Object object_of(std::string_view text) {
  folvex_cos::parser::Lexer lexer(
      std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
  auto object = lexer.object();
  EXPECT_TRUE(object) << text;
  return object ? *object : folvex_cos::object::Object();
}

} // namespace folvex_measure_tests
