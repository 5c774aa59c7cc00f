#pragma once
// The benchmark inputs made by ../shared/bench/make-inputs.sh, found through FOLVEX_BENCH_INPUTS
// (default /tmp/bench-inputs) and read from disk once per run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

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

// The PDFs in the folder the environment variable names, in name order (none when it is unset).
inline std::vector<std::filesystem::path> pdfs_in_folder_of(const char* variable) {
  std::vector<std::filesystem::path> found;
  const char* dir = std::getenv(variable);
  if (!dir) return found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".pdf") found.push_back(entry.path());
  std::ranges::sort(found);
  return found;
}

// A folder of this run for a bench's output files, "folvex-bench-{name}-{pid}" under the
// temporary folder, made on first use.
inline const std::filesystem::path& scratch_dir(const std::string& name) {
  static std::map<std::string, std::filesystem::path> made;
  auto& dir = made[name];
  if (dir.empty()) {
    dir = std::filesystem::temp_directory_path() /
          ("folvex-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  return dir;
}

// Runs the benchmarks of the program, then removes the scratch folders it made.
inline int run_benchmarks(int argc, char** argv, std::initializer_list<std::string> scratch) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  for (const auto& name : scratch) std::filesystem::remove_all(scratch_dir(name), ec);
  return 0;
}

}  // namespace folvex_bench
