#pragma once
// Helpers for the writer tests: writing a document and reading the result back, with our opener
// and with qpdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "document_test_util.h"
#include "folvex/cos/writer.h"

namespace folvex_cos_writer_tests {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
namespace writer = folvex_cos::writer;

inline std::string text_of(const Buffer &bytes) { return {bytes.begin(), bytes.end()}; }

inline Document open_or_fail(std::string_view text) {
  auto doc = folvex_cos_tests::open_text(text);
  EXPECT_TRUE(doc.has_value()) << doc.error().message();
  return doc ? std::move(*doc) : Document::new_empty();
}

inline writer::WriteOptions options(bool object_streams,
                                    std::optional<std::string> mod_date = std::nullopt) {
  writer::WriteOptions o;
  o.object_streams = object_streams;
  o.mod_date = std::move(mod_date);
  return o;
}

// The bytes of a successful write; a failed write fails the test.
inline std::string written(const std::expected<Buffer, folvex_cos::CosError> &result) {
  EXPECT_TRUE(result.has_value()) << result.error().message();
  return result ? text_of(*result) : std::string();
}

struct Checked {
  int exit_code = -1;
  std::string report;
};

// qpdf --check on the bytes, with qpdf's messages.
inline Checked qpdf_check(std::string_view bytes) {
  folvex_testing::require_tool("qpdf");
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "file.pdf", bytes);
  const auto result = folvex_testing::run_tool(
      {"sh", "-c",
       fmt::format("qpdf --check {} 2>&1",
                   folvex_testing::shell_quote((dir / "file.pdf").string()))});
  return {result.exit_code, result.output};
}

// Compressed entries per object stream, as qpdf --show-xref lists them.
inline std::map<unsigned, int> qpdf_object_streams(std::string_view bytes) {
  folvex_testing::require_tool("qpdf");
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "file.pdf", bytes);
  const auto result =
      folvex_testing::run_tool({"qpdf", "--show-xref", (dir / "file.pdf").string()});
  std::map<unsigned, int> streams;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned num = 0, gen = 0, stream = 0, index = 0;
    if (std::sscanf(line.c_str(), "%u/%u: compressed; stream = %u, index = %u", &num, &gen, &stream,
                    &index) == 4) {
      ++streams[stream];
    }
  }
  return streams;
}

// The object a trailer key names in a document, or null.
inline folvex_cos::object::Object trailer_target(const Document &doc, std::string_view key) {
  const auto ref = doc.trailer.reference(key);
  if (!ref)
    return {};
  return *doc.get(ref->num);
}

} // namespace folvex_cos_writer_tests
