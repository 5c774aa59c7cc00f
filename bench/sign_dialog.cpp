// Frames of the sign dialog (dialogs::show, timed alone inside a windowless frame) while its
// "folvex-digital-id" worker opens an ID file of pkcs12::write's 600,000 rounds per derivation,
// beside idle frames of the same dialog in the same run. The peer is the idle frames' median:
// no frame the program answers for while the ID opens should take more than 1.2 times it.
//
// The UI thread runs on the first processor the bench may use and the worker on the second, as
// on a desktop with a free core. A frame the scheduler preempted (an involuntary switch without
// a voluntary one) measured the host and is reported apart; a frame that waited (a voluntary
// switch) always counts. FOLVEX_BENCH_FRAMES_CSV=path writes every frame, warm-up included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "folvex/platform/window_headless.h"
#include "folvex/sign/pkcs12.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "thread_frames.h"

namespace w = folvex_platform::window;

// Every heap allocation of this thread is counted, so that the frames show which ones allocate;
// the sanitizers' builds keep their own allocator.
namespace {
thread_local long sign_bench_allocations = 0;
}
long folvex_bench::frame_allocations() { return sign_bench_allocations; }
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n) {
  ++sign_bench_allocations;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  ++sign_bench_allocations;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  ++sign_bench_allocations;
  return __libc_realloc(p, n);
}
}
#endif

namespace {

constexpr const char* bench_password = "bench-password";
constexpr int frames_each = 400;
constexpr int warm_up_frames = 50;
constexpr int max_rounds = 20;
constexpr double limit_ratio = 1.2;
constexpr std::chrono::milliseconds frame_pace{4};

bool target_missed = false;

// A fixed piece of work of a frame's size, timed after each frame: how much the same work's time
// varies on this host in the same run, the frames' own floor.
struct ReferenceWork {
  std::vector<std::uint32_t> data = std::vector<std::uint32_t>(16384, 1);
  std::uint32_t sink = 0;
  void run() {
    std::uint32_t h = sink;
    for (std::size_t i = 0; i < data.size(); ++i) h = (h ^ data[(i * 97 + h) & 16383]) * 16777619u;
    sink = h;
  }
};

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

// The configure page set to add the file; the import starts again whenever the last one ended,
// its worker started from the worker's processor so that it keeps to it.
void restart_import(folvex_ui::FolvexApp& app, const std::filesystem::path& id, int ui_cpu,
                    int worker_cpu) {
  auto& d = *app.sign_draft;
  if (d.waiting != folvex_ui::sign_ui::IdWork::None) return;
  d.step = 1;
  d.new_id.create_new = false;
  d.new_id.file_path = id.string();
  d.new_id.file_password = bench_password;
  folvex_bench::pin_this_thread(worker_cpu);
  app.create_digital_id();
  folvex_bench::pin_this_thread(ui_cpu);
}

void BM_SignDialogFramesWhileAnIdOpens(benchmark::State& state) {
  const auto processors = folvex_bench::allowed_processors();
  if (processors.size() < 2) {
    target_missed = true;
    state.SkipWithError("give the bench two processors (taskset -c A,B): one each for the frames "
                        "and the worker");
    return;
  }
  const int ui_cpu = processors[0], worker_cpu = processors[1];
  if (!folvex_bench::pin_this_thread(ui_cpu)) {
    target_missed = true;
    state.SkipWithError("the UI thread could not be pinned");
    return;
  }
  const auto id = written_id();
  if (id.empty()) {
    target_missed = true;
    state.SkipWithError("the ID file was not written");
    return;
  }
  const char* csv = std::getenv("FOLVEX_BENCH_FRAMES_CSV");
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  app.keychain_on = false;
  app.start_signing_at(0, std::nullopt, std::nullopt, 2);
  // A window sleeps between its frames (it waits for the display): the worker runs then, and
  // the frames are paced as a window's are, though faster than 60 Hz to keep the run short.
  auto next = std::chrono::steady_clock::now();
  folvex_bench::ThreadFrameProbe probe;
  ReferenceWork reference;
  std::vector<folvex_bench::ThreadFrame>* references = nullptr;
  const auto frame = [&](bool opening) {
    next += frame_pace;
    std::this_thread::sleep_until(next);
    auto& f = gui.begin_frame();
    app.logic(f);
    if (opening) restart_import(app, id, ui_cpu, worker_cpu);
    probe.start();
    folvex_ui::dialogs::show(app, f);
    const auto took = probe.stop();
    gui.end_frame();
    if (references) {
      probe.start();
      reference.run();
      references->push_back(probe.stop());
    }
    return took;
  };
  const auto waiting = [&] {
    return app.sign_draft && app.sign_draft->waiting != folvex_ui::sign_ui::IdWork::None;
  };
  const auto fill_in = [&] {
    // The idle frames show the same page as the frames that wait: the file form, filled in.
    app.sign_draft->step = 1;
    app.sign_draft->new_id.create_new = false;
    app.sign_draft->new_id.file_path = id.string();
    app.sign_draft->new_id.file_password = bench_password;
  };
  // Warm-up, not measured: one whole import, so that every page and text of the dialog has been
  // drawn once and no measured frame bakes a font size, then 50 idle frames and 50 of imports
  // and the rest of the import running then. Only the first frames differ: the first faults pages in,
  // the first two allocate more (59 and 44 times, against 26), the next ones lay the appearing
  // window out hidden; after those a frame of a kind allocates the same each time and faults nothing.
  std::vector<folvex_bench::ThreadFrame> warm;
  warm.push_back(frame(true));
  while (waiting()) warm.push_back(frame(false));
  fill_in();
  for (int i = 0; i < warm_up_frames; ++i) warm.push_back(frame(false));
  for (int i = 0; i < warm_up_frames; ++i) warm.push_back(frame(true));
  while (waiting()) warm.push_back(frame(false));
  if (csv) folvex_bench::write_frames_csv(csv, warm, "warm-up", true);
  std::vector<folvex_bench::ThreadFrame> idle, busy, answers, idle_reference, busy_reference;
  for (auto _ : state) {
    idle.clear();
    busy.clear();
    answers.clear();
    idle_reference.clear();
    busy_reference.clear();
    // Imports and idle stretches of as many frames take turns, so that both kinds of frame see
    // the same host: a shared machine's speed drifts over seconds.
    // An import takes dozens of frames; one that takes a single frame waited for the worker.
    for (int round = 0; round < max_rounds && busy.size() < frames_each; ++round) {
      fill_in();
      const std::size_t before = busy.size();
      bool opening = true;
      references = &busy_reference;
      for (;;) {
        const auto took = frame(opening);
        opening = false;
        // The frame that takes the worker's answer also moves to the list page: it is not
        // compared with the configure page's frames, unless it waited, which always counts.
        if (waiting() || took.blocked > 0) busy.push_back(took);
        else answers.push_back(took);
        if (!waiting()) break;
      }
      fill_in();
      references = &idle_reference;
      for (std::size_t i = before; i < busy.size(); ++i) idle.push_back(frame(false));
      references = nullptr;
    }
    if (busy.empty()) {
      target_missed = true;
      state.SkipWithError("the ID was not opening while the frames were measured");
      return;
    }
    double all = 0;
    for (const auto& b : busy) all += b.wall_ms;
    state.SetIterationTime(all / 1000);
  }
  if (csv) {
    folvex_bench::write_frames_csv(csv, idle, "idle", false);
    folvex_bench::write_frames_csv(csv, busy, "opening", false);
    folvex_bench::write_frames_csv(csv, idle_reference, "idle-reference", false);
    folvex_bench::write_frames_csv(csv, busy_reference, "opening-reference", false);
  }
  const auto i = folvex_bench::summarize_frames(idle);
  const auto b = folvex_bench::summarize_frames(busy);
  const auto a = folvex_bench::summarize_frames(answers);
  const double limit = limit_ratio * i.median_ms;
  auto all_reference = idle_reference;
  all_reference.insert(all_reference.end(), busy_reference.begin(), busy_reference.end());
  const auto r = folvex_bench::summarize_frames(all_reference);
  std::size_t over = 0, idle_over = 0;
  for (const auto& f : busy) over += f.counts() && f.wall_ms > limit;
  // The idle frames' own count over the same limit: what the host alone gives.
  for (const auto& f : idle) idle_over += f.counts() && f.wall_ms > limit;
  if (over > 0) target_missed = true;
  state.counters["idle_median_ms"] = i.median_ms;
  state.counters["idle_max_ms"] = i.counted_max_ms;
  state.counters["idle_raw_max_ms"] = i.raw_max_ms;
  state.counters["idle_preempted"] = static_cast<double>(i.preempted);
  state.counters["limit_ms"] = limit;
  state.counters["opening_median_ms"] = b.median_ms;
  state.counters["opening_p99_ms"] = b.p99_ms;
  state.counters["opening_max_ms"] = b.counted_max_ms;
  state.counters["opening_raw_max_ms"] = b.raw_max_ms;
  state.counters["opening_cpu_max_ms"] = b.cpu_max_ms;
  state.counters["opening_preempted"] = static_cast<double>(b.preempted);
  state.counters["opening_blocked"] = static_cast<double>(b.blocked);
  state.counters["opening_faulted"] = static_cast<double>(b.faulted);
  state.counters["frames_waiting"] = static_cast<double>(b.frames);
  state.counters["over_limit"] = static_cast<double>(over);
  state.counters["idle_over_limit"] = static_cast<double>(idle_over);
  state.counters["reference_median_ms"] = r.median_ms;
  state.counters["reference_max_ms"] = r.counted_max_ms;
  std::printf(
      "UI thread on processor %d, worker on %d, %d warm-up frames left out.\n"
      "idle: %zu frames, %zu preempted and left out; median %.3f ms, max %.3f ms (raw %.3f), "
      "%zu over the limit\n"
      "opening: %zu frames, %zu preempted and left out, %zu blocked, %zu with page faults; "
      "median %.3f ms, p99 %.3f, max %.3f ms (raw %.3f) against the limit %.3f ms: %s\n"
      "frames that took the worker's answer (list page, not compared): %zu, max %.3f ms\n"
      "the same fixed work after each frame: median %.3f ms, max %.3f ms (%.2f times the median)\n",
      ui_cpu, worker_cpu, static_cast<int>(warm.size()), i.frames, i.preempted, i.median_ms,
      i.counted_max_ms, i.raw_max_ms, idle_over, b.frames, b.preempted, b.blocked, b.faulted, b.median_ms,
      b.p99_ms, b.counted_max_ms, b.raw_max_ms, limit,
      over == 0 ? "met" : (std::to_string(over) + " frames over it").c_str(), a.frames,
      a.raw_max_ms, r.median_ms,
      r.counted_max_ms, r.median_ms > 0 ? r.counted_max_ms / r.median_ms : 0);
}

}  // namespace

BENCHMARK(BM_SignDialogFramesWhileAnIdOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The script fails when a repetition missed the target.
  return target_missed ? 3 : 0;
}
