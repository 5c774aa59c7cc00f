// The dialog hub's own work in one frame (dialogs::show, timed alone inside a windowless frame)
// with four modals stacked: the password prompt, the save-before-close prompt over an edited
// document, the open-link prompt holding a 2,048-character address whose international host is
// decoded for its host line, and the About dialog on top; next to the hub with nothing pending,
// against the 16.7 ms of a frame at 60 Hz, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "hub_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr double frame_60hz_ms = 1000.0 / 60.0;

void run_hub(benchmark::State& state, bool stacked) {
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  const auto doc = std::filesystem::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf";
  app.open_path(doc);
  if (!app.active() || !app.apply_edit(folvex_engine::edits::RotatePages{{0}, 90})) {
    state.SkipWithError("the document did not open or turn");
    return;
  }
  if (stacked) {
    folvex_ui::PasswordPrompt prompt;
    prompt.name = "locked.pdf";
    app.password_prompt = std::move(prompt);
    app.request_close_tab(0);
    const std::string head = "https://xn--e1afmkfd.com/";
    app.request_document_url(head + std::string(2048 - head.size(), 'a'),
                             folvex_ui::UrlRequester::Link);
    app.dialog = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::About);
    if (!app.close_prompt || !app.link_prompt) {
      state.SkipWithError("the prompts are not pending");
      return;
    }
  }
  folvex_bench::time_hub_frames(state, gui, app, [](folvex_ui::FolvexApp&) {});
  if (stacked && !(app.password_prompt && app.close_prompt && app.link_prompt && app.dialog))
    state.SkipWithError("a modal went away while measured");
  state.counters["frame_60Hz_ms"] = frame_60hz_ms;
  state.counters["target_ms"] = frame_60hz_ms / 50;
}

void BM_HubNothingPending(benchmark::State& state) { run_hub(state, false); }
void BM_HubFourModalsStacked(benchmark::State& state) { run_hub(state, true); }

}  // namespace

// A fixed count of frames: with manual time a minimum time would count only the hub's share of
// each frame, and the nearly free empty hub would run for tens of millions of whole frames.
BENCHMARK(BM_HubNothingPending)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_HubFourModalsStacked)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK_MAIN();
