/*
 * Gives tests a scratch folder that lives as long as its object, and helpers to read and write
 * whole files as bytes.
 */
#pragma once
// A temporary folder removed at the end of the test.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace folvex_app_testing {

struct TempFolder {
  TempFolder() {
    // mkdtemp replaces the six X in place, so it needs a buffer it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "folvex-app-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    // Tests may take write permission away, which would stop the removal. The error_code forms
    // keep the destructor from throwing on a failed call.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    for (auto &entry : std::filesystem::recursive_directory_iterator(path, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

inline std::string read_all(const std::filesystem::path &path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void write_script(const std::filesystem::path &path, const std::string &body) {
  write_file(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace folvex_app_testing
