// Runs a fuzz entry point over every file of the folders given on the command line, so the seed
// corpus and the kept crash inputs are checked by the sanitizer build like any other test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "driver_watch.h"

// The replay runs beside other work: a run is held to the processor time it used.
const folvex_fuzz::Watch folvex_fuzz::driver_watch = folvex_fuzz::Watch::Replay;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    if (!fs::is_directory(argv[i], ec)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(argv[i])) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  if (count > 0) return 0;
  // No input at all: the seeds were not made, unless the corpus they come from is missing.
  const char* corpus = std::getenv("FOLVEX_CORPUS");
  std::error_code ec;
  if (corpus != nullptr && !fs::is_directory(corpus, ec)) {
    std::printf("skipped: the test corpus folder %s is missing (FOLVEX_CORPUS names it)\n", corpus);
    return 77;
  }
  return 1;
}
