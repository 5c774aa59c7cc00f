#pragma once
// Where qpdf finds the objects of a file: the outside view that corpus tests parse against.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"

namespace folvex_cos_tests {

struct QpdfObject {
  std::uint32_t num = 0;
  std::uint32_t gen = 0;
  std::size_t offset = 0;
};

// The uncompressed objects in the output of `qpdf --show-xref`, with their byte offsets.
inline std::vector<QpdfObject> parse_show_xref(const std::string& output) {
  std::vector<QpdfObject> out;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned num = 0, gen = 0;
    unsigned long long offset = 0;
    if (std::sscanf(line.c_str(), "%u/%u: uncompressed; offset = %llu", &num, &gen, &offset) ==
        3) {
      out.push_back({num, gen, static_cast<std::size_t>(offset)});
    }
  }
  return out;
}

inline std::vector<QpdfObject> qpdf_uncompressed_objects(const std::filesystem::path& file) {
  return parse_show_xref(folvex_testing::run_tool({"qpdf", "--show-xref", file.string()}).output);
}

}  // namespace folvex_cos_tests
