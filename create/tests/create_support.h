/*
 * Makes the creation tests' input pictures and hands their output to outside tools. The helpers
 * that make files record failures with EXPECT, so a test goes on after one and gets whatever the
 * helper could return.
 */
#pragma once
// Helpers of the creation tests: pictures made by ImageMagick, documents written to files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/cos/writer.h"
#include "folvex/create/create.h"
#include "folvex/testing/testing.h"

namespace create_support {

using folvex_testing::run_tool;

// Runs convert with the arguments; the output file's bytes.
inline std::vector<std::uint8_t> magick(const folvex_testing::TempDir &dir, const std::string &out,
                                        std::vector<std::string> args) {
  // convert takes its output path last, so the caller's list holds inputs and options alone.
  args.insert(args.begin(), "convert");
  args.push_back((dir / out).string());
  const auto r = run_tool(args, true);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  return folvex_testing::read_file(dir / out);
}

inline std::string write_pdf(const folvex_cos::document::Document &doc,
                             const std::filesystem::path &path) {
  auto bytes = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
  // An empty path after a failed write, already reported above.
  if (!bytes) return {};
  folvex_testing::write_file(path, *bytes);
  return path.string();
}

inline std::string qpdf_check(const std::string &pdf) {
  const auto r = run_tool({"qpdf", "--check", pdf}, true);
  // Empty on success, so a test can compare with an empty string and have qpdf's report shown on a
  // mismatch.
  return r.exit_code == 0 ? std::string() : r.output;
}

inline std::vector<std::vector<std::string>> image_rows(const std::string &pdf) {
  return folvex_testing::pdfimages_rows(pdf);
}

} // namespace create_support
