#pragma once
// Helpers for the tests of encrypted documents: opening corpus files with a password, and the
// decoded content of every stream of a file, to compare with what qpdf decrypts.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "folvex/cos/document.h"
#include "folvex/testing/testing.h"

namespace folvex_cos_tests {

using folvex_cos::document::Document;

inline std::expected<Document, folvex_cos::CosError>
open_file(const std::filesystem::path &path, std::optional<std::string> password) {
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
  return Document::open_with_stream_limit(bytes, std::move(password),
                                          folvex_cos::document::max_stream_limit);
}

inline std::expected<Document, folvex_cos::CosError>
open_buffer(folvex_cos::bytes::Buffer bytes, std::optional<std::string> password) {
  return Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(std::move(bytes)), std::move(password),
      folvex_cos::document::max_stream_limit);
}

// Decoded data of every stream but object and cross-reference streams, counted by content
// (a stream that does not decode counts as its error text).
inline std::map<std::string, int> stream_contents(const Document &doc) {
  std::map<std::string, int> out;
  for (const std::uint32_t num : doc.object_numbers()) {
    auto loaded = doc.try_get(num);
    if (!loaded)
      continue;
    const auto *stream = (*loaded)->as_stream();
    if (!stream)
      continue;
    const auto type = stream->dict.name("Type");
    if (type == std::optional<std::string_view>("XRef") ||
        type == std::optional<std::string_view>("ObjStm")) {
      continue;
    }
    auto decoded = stream->decoded_within(doc.stream_limit);
    ++out[decoded ? std::string(decoded->begin(), decoded->end())
                  : "error: " + decoded.error().message()];
  }
  return out;
}

// What qpdf's own decryption gives: the file decrypted by qpdf (every object kept, or only those
// references reach), opened here.
inline std::map<std::string, int> qpdf_stream_contents(const std::filesystem::path &file,
                                                       const std::string &password,
                                                       bool keep_unreferenced = true) {
  folvex_testing::TempDir dir;
  const auto out = dir / "decrypted.pdf";
  std::vector<std::string> argv = {"qpdf", "--password=" + password, "--decrypt"};
  if (keep_unreferenced)
    argv.push_back("--preserve-unreferenced");
  argv.push_back(file.string());
  argv.push_back(out.string());
  const auto result = folvex_testing::run_tool(argv);
  // Exit code 3 means warnings: the file was still written.
  EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 3) << file;
  auto doc = open_file(out, std::nullopt);
  EXPECT_TRUE(doc) << file;
  if (!doc)
    return {};
  return stream_contents(*doc);
}

// Compares without printing stream contents (some are large and binary).
inline void expect_same_streams(const std::map<std::string, int> &ours,
                                const std::map<std::string, int> &theirs) {
  EXPECT_EQ(ours.size(), theirs.size());
  int missing = 0;
  for (const auto &[content, count] : theirs) {
    auto it = ours.find(content);
    if (it == ours.end() || it->second != count)
      ++missing;
  }
  EXPECT_EQ(missing, 0) << "streams whose decoded content differs from qpdf's";
}

} // namespace folvex_cos_tests
