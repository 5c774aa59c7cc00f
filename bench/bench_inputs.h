#pragma once
// The benchmark inputs made by ../shared/bench/make-inputs.sh, found through FOLVEX_BENCH_INPUTS
// (default /tmp/bench-inputs) and read from disk once per run.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "folvex/cos/bytes.h"

namespace folvex_bench {

inline std::filesystem::path inputs_dir() {
  if (const char* env = std::getenv("FOLVEX_BENCH_INPUTS")) return env;
  return "/tmp/bench-inputs";
}

// The file's bytes, or null when it is missing.
inline folvex_cos::bytes::SharedBuffer input(const std::string& name) {
  static std::map<std::string, folvex_cos::bytes::SharedBuffer> cache;
  auto& slot = cache[name];
  if (!slot) {
    std::ifstream in(inputs_dir() / name, std::ios::binary);
    if (!in) return nullptr;
    slot = std::make_shared<const folvex_cos::bytes::Buffer>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
  }
  return slot;
}

}  // namespace folvex_bench
