// Saving a one-page change of big200k.pdf through the application's save (engine bytes, the
// atomic write with its flushes, reopening the result), next to `cp` plus `sync -f` of the same
// output in the same run: the physical cost of writing and flushing those bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "bench_inputs.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace {

namespace fs = std::filesystem;

fs::path work_dir() {
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / fmt::format("folvex-bench-save-{}", ::getpid());
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void BM_SaveDocTo(benchmark::State& state) {
  const auto source = folvex_bench::inputs_dir() / "big200k.pdf";
  if (!fs::exists(source)) {
    state.SkipWithError("big200k.pdf is missing; run ../shared/bench/make-inputs.sh");
    return;
  }
  const auto doc = work_dir() / "doc.pdf";
  fs::copy_file(source, doc, fs::copy_options::overwrite_existing);
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(doc);
  if (app.views.empty()) {
    state.SkipWithError("big200k.pdf did not open");
    return;
  }
  const auto id = app.views[0].doc;
  const auto target = (work_dir() / "saved.pdf").string();
  std::int64_t angle = 90;
  for (auto _ : state) {
    state.PauseTiming();
    app.apply_edit(folvex_engine::edits::RotatePages{{0}, angle});
    angle = angle == 90 ? 270 : 90;
    state.ResumeTiming();
    if (!app.save_doc_to(id, target)) state.SkipWithError(app.toast ? app.toast->text.c_str() : "");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(target));
}
BENCHMARK(BM_SaveDocTo)->Unit(benchmark::kMillisecond)->UseRealTime();

// The outside tools on the output of the save above.
void BM_CopyAndSync(benchmark::State& state) {
  const auto saved = work_dir() / "saved.pdf";
  if (!fs::exists(saved)) {
    state.SkipWithError("run BM_SaveDocTo first");
    return;
  }
  const auto copy = work_dir() / "copy.pdf";
  const auto command = fmt::format("cp '{}' '{}' && sync -f '{}'", saved.string(), copy.string(),
                                   copy.string());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp or sync failed");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(copy));
}
BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return 0;
}
