// Decoding XFA pictures (PNG and GIF) into sample planes.
//   folvex_bench_xfa_image --decode=FILE   decodes the file once (for GNU time's peak memory)
//   folvex_bench_xfa_image                 the benchmark itself, on a PNG made here
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/platform/imagecodec.h"
#include "folvex/xfa/image.h"

namespace {

int decode_file(const char *path) {
  // Opening at the end makes tellg give the file's size; the seek back to 0 must come before the
  // read, which would otherwise find no bytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto decoded = folvex_xfa::image::decode(bytes);
  // The result holds either a warning text or the picture, so the warning has to be ruled out
  // before the std::get below, which would throw on it.
  if (const auto *warning = std::get_if<std::string>(&decoded)) {
    std::fprintf(stderr, "%s\n", warning->c_str());
    return 1;
  }
  const auto &d = std::get<folvex_xfa::image::Decoded>(decoded);
  std::printf("%u x %u %s%s\n", d.width, d.height, d.color_space, d.alpha ? " with alpha" : "");
  return 0;
}

void BM_DecodePng(benchmark::State &state) {
  const std::uint32_t w = 2000, h = 1500;
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  // The shifted term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
  // 2048 is 1.
  for (std::size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 11));
  // Encoded once before the loop, so that only decoding is timed.
  const auto png = folvex_platform::imagecodec::encode_png(w, h, rgba);
  if (!png) {
    state.SkipWithError(png.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto decoded = folvex_xfa::image::decode(*png);
    benchmark::DoNotOptimize(decoded);
  }
  // Each iteration adds 2000 * 1500 / 1e6 = 3 megapixels, and kIsRate divides the sum by the
  // elapsed seconds.
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(w) * h * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Handled before the benchmark library starts, so a memory measurement covers one decode and
    // no benchmark run; 9 is the length of "--decode=".
    if (arg.starts_with("--decode="))
      return decode_file(argv[i] + 9);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
