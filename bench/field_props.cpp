// Opening one field's properties (FolvexApp::open_field_props: the field's draft, its look and
// actions, and the names of the 19,999 other fields) and a frame of the dialog hub showing its
// Calculate tab with a simple calculation, whose list offers every other field, on a generated
// form of 20,000 text fields (forms-1000x20.pdf of bench/make_forms.py). Peer in the same run:
// `qpdf --json=2 --json-key=acroform` of the same file (bench/field-props-vs-qpdf.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/prepare/props_rules.h"
#include "hub_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr std::size_t form_fields = 20000;

std::filesystem::path form_file() {
  const char* dir = std::getenv("FOLVEX_BENCH_INPUTS");
  return std::filesystem::path(dir ? dir : "/tmp/bench-inputs") / "forms-1000x20.pdf";
}

// The application with the form open and settled; false when it could not be opened.
bool opened(folvex_ui::FolvexApp& app, benchmark::State& state) {
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  app.open_path(form_file());
  if (!app.active()) {
    state.SkipWithError("the form did not open (run bench/make_forms.py)");
    return false;
  }
  app.settle_document(app.active()->doc);
  return true;
}

void BM_OpenFieldProps(benchmark::State& state) {
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  if (!opened(app, state)) return;
  const folvex_ui::prepare::Target entry{"p500_f10", 0};
  app.open_field_props(entry);  // the document's field listing, read once per change
  for (auto _ : state) {
    app.open_field_props(entry);
    benchmark::DoNotOptimize(app.field_draft);
  }
  if (!app.field_draft || app.field_draft->other_fields.size() + 1 != form_fields)
    state.SkipWithError("the draft does not list the other fields");
}

void BM_CalculateTabFrame(benchmark::State& state) {
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  if (!opened(app, state)) return;
  app.open_field_props({"p500_f10", 0});
  if (!app.field_draft) {
    state.SkipWithError("the dialog did not open");
    return;
  }
  app.field_draft->tab = folvex_ui::prepare::FieldTab::Calculate;
  folvex_ui::prepare::set_calculation(*app.field_draft, 1);
  folvex_bench::time_hub_frames(state, gui, app, [](folvex_ui::FolvexApp&) {});
  if (!app.field_draft) state.SkipWithError("the dialog went away while measured");
}

}  // namespace

BENCHMARK(BM_OpenFieldProps)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CalculateTabFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_MAIN();
