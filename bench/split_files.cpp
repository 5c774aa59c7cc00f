// Splitting text1500.pdf (1,500 pages of text, from ../shared/bench/make-inputs.sh) every 100
// pages into a folder, as the Split command does once the folder is chosen: the engine makes
// the 15 parts, they are named, and each is written atomically (flushed and renamed) into the
// folder. Opening the document is not timed. bench/split-vs-qpdf.sh puts
// `qpdf --split-pages=100` on the same file beside it.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_split_files    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/files/names.h"

#include "bench_inputs.h"

namespace {

const std::string input_name = "text1500.pdf";

void BM_SplitEvery100IntoFolder(benchmark::State& state) {
  const auto bytes = folvex_bench::input(input_name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", input_name,
                                    folvex_bench::inputs_dir().string())
                            .c_str());
    return;
  }
  auto app = folvex_ui::FolvexApp::make();
  auto id = app.session.open(input_name, std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("folvex-split-{}", ::getpid());
  std::filesystem::create_directories(folder);
  std::size_t files = 0;
  std::uint64_t written = 0;
  for (auto _ : state) {
    auto parts = app.session.split(*id, folvex_organize::import::SplitRule::every_n(100));
    if (!parts) {
      state.SkipWithError(parts.error().message().c_str());
      break;
    }
    const auto names = folvex_ui::files::split_part_names("text1500", *parts, {});
    folvex_ui::files::NamedFiles batch;
    written = 0;
    for (std::size_t i = 0; i < parts->size(); ++i) {
      written += (*parts)[i].bytes->size();
      batch.push_back({names[i], (*parts)[i].bytes});
    }
    if (!app.write_files_then(batch, folder, nullptr)) {
      state.SkipWithError(app.toast ? app.toast->text.c_str() : "write failed");
      break;
    }
    files = batch.size();
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["bytes_written"] = static_cast<double>(written);
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_SplitEvery100IntoFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
