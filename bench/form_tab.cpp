// Filling a form on the page, the interface's share of a frame: one Tab step through a form of
// 20,000 text fields over 100 pages (make_forms.py's forms-100x200.pdf), and the overlay's work
// of a frame without its drawing (the focused field found by name, the editor's size and area,
// the edit its typing would make). The fields are listed once, as the page view keeps them
// until the document changes; bench/form-tab-vs-qpdf.sh puts qpdf reading the same form beside.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_form_tab   (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/forms/read.h"
#include "folvex/ui/forms_ui/filling.h"
#include "folvex/ui/forms_ui/overlay.h"

#include "bench_open.h"

namespace {

namespace fu = folvex_ui::forms_ui;

std::optional<folvex_forms::Fields> listed_form(benchmark::State &state) {
  auto doc = folvex_bench::open_input(state, "forms-100x200.pdf", "bench/form-tab-vs-qpdf.sh");
  if (!doc) return std::nullopt;
  auto listed = folvex_forms::fields_with_adopted(*doc);
  state.counters["fields"] = static_cast<double>(listed.fields.size());
  return listed;
}

// From a field in the middle of the form to the next one, as Tab does.
void TabStep(benchmark::State &state) {
  const auto listed = listed_form(state);
  if (!listed) return;
  const std::string from = listed->fields[listed->fields.size() / 2].name;
  for (auto _ : state) {
    auto next = fu::tab_step(listed->fields, from, 0, true);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(TabStep)->Unit(benchmark::kMillisecond);

// What the overlay works out each frame before it draws, for the form's last field.
void OverlayFrame(benchmark::State &state) {
  const auto listed = listed_form(state);
  if (!listed) return;
  fu::Focus focus = fu::open_focus(listed->fields.back(), 0);
  focus.text = "typed";
  const folvex_ui::canvas::Rect canvas{0, 0, 1200, 800};
  for (auto _ : state) {
    const auto *field = fu::find_field(listed->fields, focus.name);
    const auto &r = field->widgets[0].rect;
    const float size = fu::editor_screen_size(
        fu::editor_points(field->da, static_cast<float>(r[3] - r[1])), 4.0f / 3.0f);
    auto box = fu::editor_box({100, 100, 433, 126}, canvas, size, false);
    auto edit = fu::draft_edit(focus, listed->fields);
    benchmark::DoNotOptimize(box);
    benchmark::DoNotOptimize(edit);
  }
}
BENCHMARK(OverlayFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
