#pragma once
// Helpers for the page-organisation tests: small files written as PDF text and opened with the
// object layer, corpus files, and saving a document whole so that outside tools can read it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/organize/page_tree.h"
#include "folvex/testing/testing.h"

namespace folvex_organize_tests {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Objects (number, text between "obj" and "endobj") and the trailer's entries besides /Size,
// as a real file with a correct cross-reference table.
inline Document open_objects(const std::vector<std::pair<std::uint32_t, std::string>> &objects,
                             const std::string &trailer = "/Root 1 0 R") {
  const std::string file = folvex_testing::pdf_with_objects(objects, trailer);
  auto doc = Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(file.begin(), file.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc.has_value()) << doc.error().message();
  return doc ? std::move(*doc) : Document::new_empty();
}

// A corpus file opened without a password; none when it doesn't open.
inline std::optional<Document> open_corpus(const std::filesystem::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  auto doc =
      Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                       std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc)
    return std::nullopt;
  return std::move(*doc);
}

// Writes the document whole (object streams as asked) into the folder; the file's path.
inline std::filesystem::path save(const Document &document, const folvex_testing::TempDir &dir,
                                  bool object_streams = true) {
  folvex_cos::writer::WriteOptions options;
  options.object_streams = object_streams;
  const auto bytes = folvex_cos::writer::write_full(document, options);
  EXPECT_TRUE(bytes.has_value()) << bytes.error().message();
  const auto path = dir / "saved.pdf";
  folvex_testing::write_file(path, bytes ? *bytes : std::vector<std::uint8_t>{});
  return path;
}

// Standard output and error of a shell command line.
inline folvex_testing::ToolResult run_shell(const std::string &line) {
  return folvex_testing::run_tool({"sh", "-c", line + " 2>&1"});
}

// qpdf --check passes without warnings.
inline void expect_qpdf_clean(const std::filesystem::path &path) {
  folvex_testing::require_tool("qpdf");
  const auto result =
      run_shell(fmt::format("qpdf --check {}", folvex_testing::shell_quote(path.string())));
  EXPECT_EQ(result.exit_code, 0) << result.output;
}

// The page objects in order as qpdf lists them ("page 3: 12 0 R"); none when qpdf fails or warns.
inline std::optional<std::vector<ObjRef>> qpdf_pages(const std::filesystem::path &path) {
  folvex_testing::require_tool("qpdf");
  const auto result =
      run_shell(fmt::format("qpdf --show-pages {}", folvex_testing::shell_quote(path.string())));
  if (result.exit_code != 0)
    return std::nullopt;
  std::vector<ObjRef> pages;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned page = 0, num = 0, gen = 0;
    if (std::sscanf(line.c_str(), "page %u: %u %u R", &page, &num, &gen) == 3)
      pages.push_back({num, static_cast<std::uint16_t>(gen)});
  }
  return pages;
}

// pdfinfo's "Page N rot:" values for pages 1 to count, in order.
inline std::vector<int> pdfinfo_rotations(const std::filesystem::path &path, std::size_t count) {
  folvex_testing::require_tool("pdfinfo");
  const auto result = run_shell(
      fmt::format("pdfinfo -f 1 -l {} {}", count, folvex_testing::shell_quote(path.string())));
  std::vector<int> rotations;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    int page = 0, rotation = 0;
    if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2)
      rotations.push_back(rotation);
  }
  return rotations;
}

// pdftotext's text of each page, trimmed.
inline std::vector<std::string> page_texts(const std::filesystem::path &path) {
  folvex_testing::require_tool("pdftotext");
  std::vector<std::string> texts;
  const auto count = qpdf_pages(path);
  for (std::size_t page = 1; count && page <= count->size(); ++page) {
    auto text = run_shell(fmt::format("pdftotext -q -f {0} -l {0} {1} -", page,
                                      folvex_testing::shell_quote(path.string())))
                    .output;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
      text.pop_back();
    texts.push_back(text);
  }
  return texts;
}

// The object numbers of a page list.
inline std::vector<std::uint32_t> numbers(const folvex_organize::PageList &pages) {
  std::vector<std::uint32_t> out;
  for (const auto &page : pages)
    out.push_back(page.reference.num);
  return out;
}

inline std::vector<std::uint32_t> walked_numbers(const Document &document) {
  const auto pages = folvex_organize::walk(document);
  EXPECT_TRUE(pages.has_value()) << pages.error().message();
  return pages ? numbers(*pages) : std::vector<std::uint32_t>{};
}

} // namespace folvex_organize_tests
