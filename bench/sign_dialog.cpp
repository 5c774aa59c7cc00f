// Frames of the sign dialog (dialogs::show, timed alone inside a windowless frame) while its
// "folvex-digital-id" worker opens an ID file of pkcs12::write's 600,000 rounds per derivation,
// beside idle frames of the same dialog in the same run. The peer is the idle frames' median:
// no frame while the ID opens should take more than 1.2 times it (counter limit_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "folvex/platform/window_headless.h"
#include "folvex/sign/pkcs12.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"

namespace w = folvex_platform::window;

namespace {

constexpr const char* bench_password = "bench-password";
constexpr int frames_each = 400;
constexpr std::chrono::milliseconds frame_pace{4};

std::filesystem::path written_id() {
  const auto path = std::filesystem::temp_directory_path() / "folvex-bench-sign-dialog.p12";
  auto key = folvex_sign::keys::PrivateKey::generate_p256();
  if (!key) return {};
  auto cert = folvex_sign::x509::Certificate::self_signed(
      folvex_sign::x509::Name::build("Bench Signer", "", "", "", ""), *key,
      folvex_sign::der::Time{2025, 1, 1, 0, 0, 0}, 2, folvex_sign::Bytes{0x01});
  if (!cert) return {};
  auto bytes = folvex_sign::pkcs12::write({*key, *cert, {}, std::nullopt}, bench_password);
  if (!bytes) return {};
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return path;
}

// The value below which the fraction `at` of the values lie.
double quantile(std::vector<double> v, double at) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(at * v.size()))];
}
double median(std::vector<double> v) { return quantile(std::move(v), 0.5); }

// The configure page set to add the file; the import starts again whenever the last one ended.
void restart_import(folvex_ui::FolvexApp& app, const std::filesystem::path& id) {
  auto& d = *app.sign_draft;
  if (d.waiting != folvex_ui::sign_ui::IdWork::None) return;
  d.step = 1;
  d.new_id.create_new = false;
  d.new_id.file_path = id.string();
  d.new_id.file_password = bench_password;
  app.create_digital_id();
}

void BM_SignDialogFramesWhileAnIdOpens(benchmark::State& state) {
  const auto id = written_id();
  if (id.empty()) {
    state.SkipWithError("the ID file was not written");
    return;
  }
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  app.keychain_on = false;
  app.start_signing_at(0, std::nullopt, std::nullopt, 2);
  // A window sleeps between its frames (it waits for the display): the worker runs then, and
  // the frames are paced as a window's are, though faster than 60 Hz to keep the run short.
  auto next = std::chrono::steady_clock::now();
  const auto frame_ms = [&](bool opening) {
    next += frame_pace;
    std::this_thread::sleep_until(next);
    auto& frame = gui.begin_frame();
    app.logic(frame);
    if (opening) restart_import(app, id);
    const auto start = std::chrono::steady_clock::now();
    folvex_ui::dialogs::show(app, frame);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    gui.end_frame();
    return took.count();
  };
  std::vector<double> idle, busy;
  std::size_t waiting_frames = 0;
  const auto waiting = [&] {
    return app.sign_draft && app.sign_draft->waiting != folvex_ui::sign_ui::IdWork::None;
  };
  // One whole import first: every page and text of the dialog has been drawn once, so that no
  // measured frame bakes a font size.
  frame_ms(true);
  while (waiting()) frame_ms(false);
  for (int i = 0; i < 5; ++i) frame_ms(false);
  for (auto _ : state) {
    idle.clear();
    busy.clear();
    // The idle frames show the same page as the frames that wait: the file form, filled in.
    app.sign_draft->step = 1;
    app.sign_draft->new_id.create_new = false;
    app.sign_draft->new_id.file_path = id.string();
    app.sign_draft->new_id.file_password = bench_password;
    for (int i = 0; i < frames_each; ++i) idle.push_back(frame_ms(false));
    for (int i = 0; i < frames_each; ++i) {
      const bool before = waiting();
      const double ms = frame_ms(true);
      // The frame that takes the worker's answer moves to the list page: not a waiting frame.
      if (before && waiting()) {
        busy.push_back(ms);
        ++waiting_frames;
      }
    }
    if (waiting_frames < frames_each / 2 || busy.empty()) {
      state.SkipWithError("the ID was not opening while the frames were measured");
      return;
    }
    double all = 0;
    for (const double b : busy) all += b;
    state.SetIterationTime(all / 1000);
  }
  const double idle_median = median(idle);
  state.counters["idle_median_ms"] = idle_median;
  state.counters["idle_max_ms"] = *std::max_element(idle.begin(), idle.end());
  state.counters["opening_median_ms"] = median(busy);
  state.counters["opening_max_ms"] = *std::max_element(busy.begin(), busy.end());
  state.counters["idle_p99_ms"] = quantile(idle, 0.99);
  state.counters["opening_p99_ms"] = quantile(busy, 0.99);
  state.counters["limit_ms"] = 1.2 * idle_median;
  state.counters["frames_waiting"] = static_cast<double>(waiting_frames);
}

}  // namespace

BENCHMARK(BM_SignDialogFramesWhileAnIdOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
