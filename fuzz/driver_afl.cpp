// Runs a fuzz entry point once on the file named by the first argument (afl-fuzz's @@) or on
// standard input.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver_watch.h"

// The fuzzer looks for slow inputs: a run is held to the wall clock.
const folvex_fuzz::Watch folvex_fuzz::driver_watch = folvex_fuzz::Watch::Fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::FILE* f = argc > 1 ? std::fopen(argv[1], "rb") : stdin;
  if (f == nullptr) return 1;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  if (f != stdin) std::fclose(f);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 0;
}
