#pragma once
// Shared pieces of the application-state tests: a fresh state and files to open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"

namespace folvex_ui_tests {

inline std::filesystem::path corpus_file(std::string_view name) {
  return folvex_testing::corpus_dir() / "qpdf" / name;
}

// A one-page file copied from the corpus under a name of the test's choosing.
inline std::filesystem::path copy_of_minimal(const folvex_testing::TempDir& dir,
                                             std::string_view name) {
  const auto target = dir / name;
  std::filesystem::copy_file(corpus_file("minimal-1.pdf"), target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

// minimal-1.pdf encrypted by qpdf with the user password and owner password given.
inline std::filesystem::path encrypted_copy(const folvex_testing::TempDir& dir,
                                            std::string_view name, const std::string& user) {
  const auto target = dir / name;
  const auto run = folvex_testing::run_tool(
      {"qpdf", "--encrypt", user, user + "-owner", "256", "--", corpus_file("minimal-1.pdf").string(),
       target.string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return target;
}

inline std::string toast_text(const folvex_ui::FolvexApp& app) {
  return app.toast ? app.toast->text : std::string("(no toast)");
}

}  // namespace folvex_ui_tests
