// New files from old ones through the engine session: combining text1500.pdf, text1500-os.pdf and
// big200k.pdf (from ../shared/bench/make-inputs.sh) into one file written whole, and splitting
// text1500.pdf every 100 pages (opened in a session, each part extracted and written whole).
// bench/new-documents-vs-qpdf.sh times qpdf doing the same in the same run.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_new_documents [--combine=OUT_DIR | --split=OUT_DIR]
// With --combine or --split the program does the work once and writes the files into OUT_DIR
// (combined.pdf; part-01.pdf, part-02.pdf, …), for checking and for a peak-memory measurement.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "folvex/engine/session.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::bytes::SharedBuffer;

const char *const combined_inputs[] = {"text1500.pdf", "text1500-os.pdf", "big200k.pdf"};
constexpr std::size_t split_every = 100;

// The three inputs as combine parts; empty when one is missing.
std::vector<folvex_engine::CombinePart> combine_parts() {
  std::vector<folvex_engine::CombinePart> parts;
  for (const char *name : combined_inputs) {
    const SharedBuffer bytes = folvex_bench::input(name);
    if (!bytes)
      return {};
    parts.push_back({name, bytes, ""});
  }
  return parts;
}

std::optional<std::string> combine(const std::vector<folvex_engine::CombinePart> &parts,
                                   SharedBuffer &out) {
  const std::vector<std::uint64_t> keys = {1, 2, 3};
  auto combined = folvex_engine::Session::combine_grouped(parts, keys, {});
  if (!combined)
    return combined.error().message();
  out = std::move(*combined);
  return std::nullopt;
}

std::optional<std::string> split(const SharedBuffer &bytes,
                                 std::vector<folvex_engine::SplitPart> &out) {
  folvex_engine::Session session;
  const auto id = session.open("text1500.pdf", std::nullopt, bytes, std::nullopt);
  if (!id)
    return id.error().message();
  auto parts = session.split(*id, folvex_organize::import::SplitRule::every_n(split_every));
  if (!parts)
    return parts.error().message();
  out = std::move(*parts);
  return std::nullopt;
}

void BM_CombineGroupedAndWrite(benchmark::State &state) {
  const auto parts = combine_parts();
  if (parts.empty()) {
    state.SkipWithError("an input is missing: run ../shared/bench/make-inputs.sh");
    return;
  }
  std::size_t written = 0;
  for (auto _ : state) {
    SharedBuffer out;
    if (const auto failed = combine(parts, out)) {
      state.SkipWithError(failed->c_str());
      return;
    }
    written = out->size();
  }
  state.counters["output_MB"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_CombineGroupedAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SplitEvery100Pages(benchmark::State &state) {
  const SharedBuffer bytes = folvex_bench::input("text1500.pdf");
  if (!bytes) {
    state.SkipWithError("text1500.pdf is missing: run ../shared/bench/make-inputs.sh");
    return;
  }
  std::size_t files = 0;
  for (auto _ : state) {
    std::vector<folvex_engine::SplitPart> parts;
    if (const auto failed = split(bytes, parts)) {
      state.SkipWithError(failed->c_str());
      return;
    }
    files = parts.size();
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_SplitEvery100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

bool write(const std::string &path, const SharedBuffer &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes->data()),
            static_cast<std::streamsize>(bytes->size()));
  return static_cast<bool>(out);
}

// Does the work once into the folder; the exit code of the program.
int once(std::string_view what, const std::string &dir) {
  if (what == "combine") {
    const auto parts = combine_parts();
    SharedBuffer out;
    const auto failed = parts.empty() ? std::optional<std::string>("an input is missing")
                                      : combine(parts, out);
    if (failed) {
      fmt::print(stderr, "combine failed: {}\n", *failed);
      return 1;
    }
    return write(dir + "/combined.pdf", out) ? 0 : 1;
  }
  const SharedBuffer bytes = folvex_bench::input("text1500.pdf");
  std::vector<folvex_engine::SplitPart> parts;
  const auto failed = bytes ? split(bytes, parts) : std::optional<std::string>("no text1500.pdf");
  if (failed) {
    fmt::print(stderr, "split failed: {}\n", *failed);
    return 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!write(fmt::format("{}/part-{:02}.pdf", dir, i + 1), parts[i].bytes))
      return 1;
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--combine=", 10) == 0)
      return once("combine", argv[i] + 10);
    if (std::strncmp(argv[i], "--split=", 8) == 0)
      return once("split", argv[i] + 8);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
