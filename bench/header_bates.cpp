// A header "Page <<1>> of <<n>>" and a Bates footer on all 20,000 pages of big200k.pdf, saved
// as an incremental update (the edit, the update and the whole file written to disk), next to
// `qpdf big200k.pdf --overlay stamp.pdf --from= --repeat=1 -- out.pdf` with a one-page stamp in
// the same run. Target: at most half of qpdf's time. Also what finding the marks adds to every
// opening of that file.
//
//   folvex_bench_header_bates   (bench/header-bates-vs-qpdf.sh runs it)
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <numeric>


#include "bench_open.h"
#include "folvex/cos/writer.h"
#include "folvex/edit/marks.h"
#include "folvex/model/pages.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;

const fs::path& header_bates_dir() { return folvex_bench::scratch_dir("header-bates"); }

constexpr std::string_view header_bates_maker = "../shared/bench/make-inputs.sh";

void BM_HeaderAndBatesFooterSaved(benchmark::State& state) {
  const auto doc = folvex_bench::open_input(state, "big200k.pdf", header_bates_maker);
  if (!doc) return;
  const auto original = folvex_bench::input("big200k.pdf");
  std::vector<std::uint64_t> pages(folvex_model::pages::pages(*doc).size());
  std::iota(pages.begin(), pages.end(), 0);
  folvex_edit::HeaderFooter hf;
  hf.header_center = "Page <<1>> of <<n>>";
  hf.footer_right = "<<Bates Number#6#1#ABC-##>>";
  const auto out = header_bates_dir() / "ours.pdf";
  for (auto _ : state) {
    auto edited = doc->clone();
    if (auto done = folvex_edit::add_header_footer(edited, pages, hf, false, {2024, 3, 5});
        !done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    auto update = folvex_cos::writer::write_update(edited, {});
    if (!update || !*update) {
      state.SkipWithError("the update was not written");
      return;
    }
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(original->data()),
               static_cast<std::streamsize>(original->size()));
    file.write(reinterpret_cast<const char*>((*update)->data()),
               static_cast<std::streamsize>((*update)->size()));
  }
  state.counters["pages"] = static_cast<double>(pages.size());
}
BENCHMARK(BM_HeaderAndBatesFooterSaved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What every opening and refresh now adds: the kinds of mark the pages carry, on a freshly
// opened document (nothing parsed yet), beside the opening itself.
void BM_MarksPresentAfterOpening(benchmark::State& state) {
  for (auto _ : state) {
    const auto doc = folvex_bench::open_input(state, "big200k.pdf", header_bates_maker);
    if (!doc) return;
    benchmark::DoNotOptimize(folvex_edit::marks_present(*doc));
  }
}
BENCHMARK(BM_MarksPresentAfterOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OpeningAlone(benchmark::State& state) {
  for (auto _ : state) {
    const auto doc = folvex_bench::open_input(state, "big200k.pdf", header_bates_maker);
    if (!doc) return;
    benchmark::DoNotOptimize(folvex_model::pages::pages(*doc).size());
  }
}
BENCHMARK(BM_OpeningAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QpdfOverlayOneStamp(benchmark::State& state) {
  const auto input = folvex_bench::inputs_dir() / "big200k.pdf";
  if (!fs::exists(input)) {
    state.SkipWithError("big200k.pdf missing: run ../shared/bench/make-inputs.sh");
    return;
  }
  const auto stamp = fs::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf";
  folvex_bench::time_outside_tool(
      state,
      {"/usr/bin/qpdf", input.string(), "--overlay", stamp.string(), "--from=", "--repeat=1",
       "--", (header_bates_dir() / "qpdf.pdf").string()},
      "qpdf --overlay");
  state.counters["pages"] = 20000;
}
BENCHMARK(BM_QpdfOverlayOneStamp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return folvex_bench::run_benchmarks(argc, argv, {"header-bates"});
}
