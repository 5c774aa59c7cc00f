// Frame cost of the application's whole frame (raw-input hook, logic, normal layout) with one
// document open and the command palette open with a query (ranked over the whole command table
// and catalogue when the query changes), next to the window shell's bare clear-and-swap frame in
// the same run. Needs a display: bench/app-frame.sh runs it on a private virtual one.
// The print dialog over text1500.pdf (as a booklet and 16 pages per sheet) and big200k.pdf (16
// per sheet, ../shared/bench/make-inputs.sh) runs beside the same document without a dialog;
// those report the median, the 99th percentile and the longest frame in milliseconds, timed
// from one frame's start to the next once the document's pages are known.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench_inputs.h"
#include "folvex/engine/signature_image.h"
#include "folvex/engine/xfa_runner.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/window_textures.h"
#include "window_frames.h"

#include "folvex/platform/window.h"
#include "folvex/ui/app.h"

namespace w = folvex_platform::window;

namespace {

class BenchApp : public w::App {
 public:
  BenchApp(benchmark::State& state, w::CreationContext& context, bool full, bool palette)
      : state_(state), full_(full) {
    app_.textures = &context.textures();
    if (!full_) return;
    app_.open_path(std::filesystem::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf");
    if (!app_.active()) state_.SkipWithError("the document did not open");
    app_.palette_open = palette;
    app_.palette_query = "page";
  }
  void raw_input_hook(w::Frame& frame) override {
    if (full_) app_.raw_input_hook(frame);
  }
  void logic(w::Frame& frame) override {
    if (full_) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    // The first frames install fonts and build the atlas; they do not count.
    if (frame.input().pass > 5 && !state_.KeepRunning()) {
      finished_ = true;
      frame.send(w::ViewportCommand::close());
      return;
    }
    frame.request_redraw();
    if (full_) app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }

 private:
  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  bool full_;
  bool finished_ = false;
};

// The bench's window, its app made by `make` from the creation context.
template <typename Make>
void run_window(benchmark::State& state, const char* title, Make make) {
  w::Options o;
  o.title = title;
  o.inner_size = {1440, 920};
  o.vsync = false;
  auto result = w::run("folvex-bench", o,
                       [&](w::CreationContext& context)
                           -> std::expected<std::unique_ptr<w::App>, std::string> {
                         return make(context);
                       });
  if (!result) state.SkipWithError(result.error().message().c_str());
}

void run_frames(benchmark::State& state, bool full, bool palette = true) {
  run_window(state, "Folvex app frame bench", [&](w::CreationContext& context) {
    return std::make_unique<BenchApp>(state, context, full, palette);
  });
}

void BM_BareFrame(benchmark::State& state) { run_frames(state, false); }
void BM_FullFrameDocumentAndPalette(benchmark::State& state) { run_frames(state, true); }
// The same layout with the palette closed, to tell the palette's share.
void BM_FullFrameDocument(benchmark::State& state) { run_frames(state, true, false); }

}  // namespace

// Frames timed from one frame's start to the next: the median, the 99th percentile and the
// longest in milliseconds; beside them the window thread's processor time over the same frames
// (app_median_ms, app_p99_ms), which a loaded machine's waits for a processor do not swell.
class FrameClock {
 public:
  void tick() {
    const auto now = std::chrono::steady_clock::now();
    const double cpu = folvex_bench::thread_cpu_ms();
    if (last_) {
      frames_.push_back(std::chrono::duration<double, std::milli>(now - *last_).count());
      works_.push_back(cpu - last_cpu_);
    }
    last_ = now;
    last_cpu_ = cpu;
  }
  // The next tick starts afresh: the frame since the last one is not counted.
  void skip() { last_.reset(); }
  void report(benchmark::State& state) {
    if (frames_.empty()) return;
    std::ranges::sort(frames_);
    state.counters["median_ms"] = frames_[frames_.size() / 2];
    state.counters["p99_ms"] = frames_[std::min(frames_.size() - 1, frames_.size() * 99 / 100)];
    state.counters["max_ms"] = frames_.back();
    folvex_bench::report_app_times(state, std::move(works_));
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> last_;
  double last_cpu_ = 0;
  std::vector<double> frames_;
  std::vector<double> works_;
};

// The print dialog's layouts the frames are timed with.
// Drawn and OptimizingDrawn: every frame is drawn and swapped (a one-pixel mark changes each
// frame), without and with the job, to tell the driver's share of a drawn frame from the job's.
enum class PrintScene { NoDialog, Booklet, SixteenUp, Optimizing, Drawn, OptimizingDrawn };

class PrintBench : public w::App {
 public:
  PrintBench(benchmark::State& state, w::CreationContext& context, std::string input,
             PrintScene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    const auto path = folvex_bench::inputs_dir() / input;
    if (!std::filesystem::exists(path)) {
      state_.SkipWithError("run ../shared/bench/make-inputs.sh for the inputs");
      return;
    }
    app_.open_path(path);
    if (!app_.active()) state_.SkipWithError("the document did not open");
    app_.printer_lister = [] { return std::vector<folvex_print::spool::Printer>{}; };
  }
  void raw_input_hook(w::Frame& frame) override { app_.raw_input_hook(frame); }
  void logic(w::Frame& frame) override { app_.logic(frame); }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    if (!ready()) {
      app_.ui(frame);
      return;
    }
    // The optimisation job runs throughout: a new one starts as soon as the last has ended.
    const bool job = scene_ == PrintScene::Optimizing || scene_ == PrintScene::OptimizingDrawn;
    if (job && !app_.optimization) {
      app_.reduce_file_size();
      ++jobs_;
    }
    clock_.tick();
    if (!state_.KeepRunning()) {
      finished_ = true;
      clock_.report(state_);
      if (jobs_ > 0) state_.counters["jobs"] = jobs_;
      frame.send(w::ViewportCommand::close());
      return;
    }
    app_.ui(frame);
    if (scene_ == PrintScene::Drawn || scene_ == PrintScene::OptimizingDrawn)
      ImGui::GetForegroundDrawList()->AddRectFilled(
          {0, 0}, {1, 1}, ++marks_ % 2 ? IM_COL32(0, 0, 0, 255) : IM_COL32(255, 255, 255, 255));
  }
  bool persist_gui_memory() const override { return false; }

 private:
  // The document's pages are known (and the dialog, when the scene has one, is open), and the
  // first frames that build fonts have passed.
  bool ready() {
    if (ready_) return true;
    const auto* view = app_.active();
    const auto* doc = view ? app_.session.find(view->doc) : nullptr;
    if (!doc || doc->info.pages.empty() || ++settled_ < 10) return false;
    if (scene_ == PrintScene::Booklet || scene_ == PrintScene::SixteenUp) {
      app_.open_print();
      app_.print_draft.layout_kind = scene_ == PrintScene::Booklet ? 3 : 2;
      app_.print_draft.pages_per_sheet = 16;
    }
    ready_ = true;
    return false;
  }

  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  PrintScene scene_;
  bool ready_ = false;
  int settled_ = 0;
  int jobs_ = 0;
  int marks_ = 0;  // flips the one-pixel mark of the drawn scenes
  bool finished_ = false;
  FrameClock clock_;
};

void run_print_frames(benchmark::State& state, const char* input, PrintScene scene) {
  run_window(state, "Folvex print dialog frame bench", [&](w::CreationContext& context) {
    return std::make_unique<PrintBench>(state, context, input, scene);
  });
}

void BM_Text1500NoDialog(benchmark::State& s) {
  run_print_frames(s, "text1500.pdf", PrintScene::NoDialog);
}
void BM_Text1500PrintBooklet(benchmark::State& s) {
  run_print_frames(s, "text1500.pdf", PrintScene::Booklet);
}
void BM_Text1500Print16PerSheet(benchmark::State& s) {
  run_print_frames(s, "text1500.pdf", PrintScene::SixteenUp);
}
void BM_Big200kNoDialog(benchmark::State& s) {
  run_print_frames(s, "big200k.pdf", PrintScene::NoDialog);
}
void BM_Big200kPrint16PerSheet(benchmark::State& s) {
  run_print_frames(s, "big200k.pdf", PrintScene::SixteenUp);
}
// The optimiser's image-heavy pages (bench/app-frame.sh writes them) with and without the
// optimisation job running on "folvex-optimize": p99_ms at most 1.3 × the NoJob row's.
void BM_ImagePagesNoJob(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::NoDialog);
}
void BM_ImagePagesOptimizing(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::Optimizing);
}
// Every frame drawn with no job: what a frame the screen must show costs on its own.
void BM_ImagePagesDrawnNoJob(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::Drawn);
}
void BM_ImagePagesDrawnOptimizing(benchmark::State& s) {
  run_print_frames(s, "image-pages.pdf", PrintScene::OptimizingDrawn);
}

// A picture signature dragged over a page: the frames while the pointer carries it (the page
// beneath drawn by the preview's own pool), beside the same document with the signature selected
// and still, and the bare clear-and-swap frame, each timed from one frame's start to the next.
enum class SignatureScene { Bare, Still, Drag };

class SignatureDragBench : public w::App {
 public:
  SignatureDragBench(benchmark::State& state, w::CreationContext& context, SignatureScene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == SignatureScene::Bare) return;
    page_textures_ = folvex_bench::page_textures(app_, context);
    app_.open_path(std::filesystem::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf");
    if (!app_.active()) state_.SkipWithError("the document did not open");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (scene_ == SignatureScene::Bare) return;
    app_.raw_input_hook(frame);
    const auto* view = app_.active();
    if (!view || view->page_rects.empty()) return;
    // The middle of the 96 × 32 point stamp at (200, 384)–(296, 416), pressed once and then
    // carried to and fro; the still scene moves the pointer as far beside it, so that both
    // draw every frame for their input.
    const auto& r = view->page_rects.front().second;
    const float k = r.width() / 612.0f;
    const w::Vec2 at{r.x0 + 248 * k, r.y0 + (792 - 400) * k};
    auto& events = frame.raw_events();
    if (scene_ == SignatureScene::Still || !ready_) {
      odd_ = !odd_;
      events.push_back(w::InputEvent::pointer_moved({at.x + (odd_ ? 160.0f : 120.0f), at.y + 200.0f}));
      return;
    }
    if (!pressed_) {
      events.push_back(w::InputEvent::pointer_moved(at));
      events.push_back(w::InputEvent::pointer_button(at, w::PointerButton::Primary, true, {}));
      pressed_ = true;
      return;
    }
    odd_ = !odd_;
    events.push_back(w::InputEvent::pointer_moved({at.x + (odd_ ? 60.0f : 20.0f), at.y + 30.0f}));
  }
  void logic(w::Frame& frame) override {
    if (scene_ != SignatureScene::Bare) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    if (!ready()) {
      if (scene_ != SignatureScene::Bare) app_.ui(frame);
      frame.request_redraw();
      if (++waited_ > 5000) {
        state_.SkipWithError("the preview's background never arrived");
        finished_ = true;
        frame.send(w::ViewportCommand::close());
      }
      return;
    }
    clock_.tick();
    if (!state_.KeepRunning()) {
      finished_ = true;
      clock_.report(state_);
      frame.send(w::ViewportCommand::close());
      return;
    }
    if (scene_ != SignatureScene::Bare) app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }
  ~SignatureDragBench() override { app_.views.clear(); }

 private:
  // Fonts built, and for the document scenes the preview's background in hand (and for the
  // drag a few frames of it under way).
  bool ready() {
    if (ready_) return ++settled_ > 10;
    if (scene_ == SignatureScene::Bare) return ready_ = waited_ > 5;
    auto* view = app_.active();
    const auto* doc = view ? app_.session.find(view->doc) : nullptr;
    if (!doc || doc->pending_summary || view->page_rects.empty()) return false;
    if (!placed_) {
      placed_ = true;
      place_signature(*view, *doc);
      return false;
    }
    ready_ = view->signature_preview.layers && view->signature_preview.layers->background;
    return false;
  }
  // A 300 × 100 picture, a dark bar on white made transparent as Fill & Sign does, placed at
  // (200, 400) and selected.
  void place_signature(folvex_ui::canvas::DocView& view, const folvex_engine::Document& doc) {
    folvex_engine::signature_image::SignatureImage raw;
    raw.width = 300;
    raw.height = 100;
    auto pixels = std::vector<std::uint8_t>(300u * 100 * 4, 255);
    for (std::size_t y = 30; y < 70; ++y)
      for (std::size_t x = 20; x < 280; ++x)
        for (std::size_t c = 0; c < 3; ++c) pixels[(y * 300 + x) * 4 + c] = 20;
    raw.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    auto image = raw.remove_white_background(245, 35);
    auto edit = image ? image->edit(0, doc.info.pages.at(0), 200, 400, false, "Bench") : std::nullopt;
    if (!edit || !app_.apply_edit(std::move(*edit))) {
      state_.SkipWithError("the signature was not placed");
      return;
    }
    view.comments.selection = {{0, 0}};
    // Counted as saved, so that closing the window asks nothing.
    if (auto* record = app_.session.find(view.doc)) {
      record->unsaved = false;
      if (record->editor) record->editor->saved_state = record->editor->state;
    }
  }

  benchmark::State& state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> page_textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  SignatureScene scene_;
  bool ready_ = false, placed_ = false, pressed_ = false, odd_ = false, finished_ = false;
  int settled_ = 0, waited_ = 0;
  FrameClock clock_;
};

void run_signature_frames(benchmark::State& s, SignatureScene scene) {
  run_window(s, "Folvex signature drag frame bench", [&](w::CreationContext& context) {
    return std::make_unique<SignatureDragBench>(s, context, scene);
  });
}

void BM_SignatureBareFrame(benchmark::State& s) { run_signature_frames(s, SignatureScene::Bare); }
void BM_SignatureStill(benchmark::State& s) { run_signature_frames(s, SignatureScene::Still); }
void BM_SignatureDrag(benchmark::State& s) { run_signature_frames(s, SignatureScene::Drag); }

// A dynamic XFA form of 500 pages (bench/app-frame.sh writes it) opened and laid out on the
// opening's thread: the frames from each opening to the arrival of its layout, opened again once
// it has arrived (Opening), beside the same form's frames once it is laid out and open (Open)
// and the bare clear-and-swap frame (Bare), each timed the same way. The frame that asks for the
// opening is not counted (its first page is read there, as for any document).
// The Looping scenes do the same with a 20-page form whose "initialize" script loops until its
// time runs out: the opening's script pass, on the same thread after the layout, spends its whole
// budget and abandons the script; "abandoned" counts the openings whose console said so.
enum class XfaScene { Bare, Opening, Open, LoopingOpening, LoopingOpen };

class XfaOpenBench : public w::App {
 public:
  XfaOpenBench(benchmark::State& state, w::CreationContext& context, XfaScene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    looping_ = scene_ == XfaScene::LoopingOpening || scene_ == XfaScene::LoopingOpen;
    opening_ = scene_ == XfaScene::Opening || scene_ == XfaScene::LoopingOpening;
    path_ = folvex_bench::inputs_dir() / (looping_ ? "xfa-looping.pdf" : "xfa-large.pdf");
    if (!std::filesystem::exists(path_)) state_.SkipWithError("run bench/app-frame.sh for the form");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (scene_ != XfaScene::Bare) app_.raw_input_hook(frame);
  }
  void logic(w::Frame& frame) override {
    if (scene_ != XfaScene::Bare) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    const bool bare = scene_ == XfaScene::Bare;
    // Fonts and the atlas first; the Open scenes also wait for their form to be laid out.
    if (++passes_ < 10 || (!bare && !opening_ && !laid_out())) {
      if (!bare) app_.ui(frame);
      return;
    }
    // The frame that took the last form in counts; the one that opens the next does not.
    clock_.tick();
    if (!state_.KeepRunning()) {
      finished_ = true;
      clock_.report(state_);
      if (opening_) state_.counters["openings"] = openings_;
      if (looping_) {
        count_abandoned();
        state_.counters["abandoned"] = abandoned_;
      }
      frame.send(w::ViewportCommand::close());
      return;
    }
    if (opening_ && !app_.summaries_pending()) {
      // The last form has arrived (or none was opened yet): open it again.
      if (looping_) count_abandoned();
      if (app_.active_view) app_.request_close_tab(*app_.active_view);
      app_.open_path(path_);
      ++openings_;
      app_.ui(frame);
      clock_.skip();
      return;
    }
    if (!bare) app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }

 private:
  // The Open scene's form, opened at its first pass, has been laid out and taken in.
  bool laid_out() {
    if (!opened_) {
      app_.open_path(path_);
      opened_ = true;
      return false;
    }
    return app_.active() && !app_.summaries_pending() && ++settled_ > 10;
  }

  // The openings the console said were abandoned since the last count: the document's own
  // output is taken first, as the frame that took the form in has not shown it yet.
  void count_abandoned() {
    if (const auto* view = app_.active()) app_.drain_js(view->doc);
    const std::string line = std::string("Error: ") + folvex_engine::xfa::too_long_line;
    abandoned_ += static_cast<int>(std::ranges::count(app_.js_console.output, line));
    app_.js_console.clear();
  }

  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  std::filesystem::path path_;
  XfaScene scene_;
  bool looping_ = false;
  bool opening_ = false;
  int abandoned_ = 0;
  bool finished_ = false;
  bool opened_ = false;
  int passes_ = 0;
  int settled_ = 0;
  int openings_ = 0;
  FrameClock clock_;
};

void run_xfa_frames(benchmark::State& state, XfaScene scene) {
  run_window(state, "Folvex XFA opening frame bench", [&](w::CreationContext& context) {
    return std::make_unique<XfaOpenBench>(state, context, scene);
  });
}
void BM_XfaBareFrame(benchmark::State& s) { run_xfa_frames(s, XfaScene::Bare); }
void BM_XfaOpening(benchmark::State& s) { run_xfa_frames(s, XfaScene::Opening); }
void BM_XfaOpen(benchmark::State& s) { run_xfa_frames(s, XfaScene::Open); }
void BM_XfaLoopingOpening(benchmark::State& s) { run_xfa_frames(s, XfaScene::LoopingOpening); }
void BM_XfaLoopingOpen(benchmark::State& s) { run_xfa_frames(s, XfaScene::LoopingOpen); }

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FullFrameDocumentAndPalette)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FullFrameDocument)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Text1500NoDialog)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Text1500PrintBooklet)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Text1500Print16PerSheet)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Big200kNoDialog)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Big200kPrint16PerSheet)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SignatureBareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SignatureStill)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SignatureDrag)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesNoJob)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesOptimizing)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesDrawnNoJob)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ImagePagesDrawnOptimizing)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_XfaBareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_XfaOpening)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_XfaOpen)->Unit(benchmark::kMillisecond)->MinTime(2);
// Each opening takes the script's whole second: long enough for several of them.
BENCHMARK(BM_XfaLoopingOpening)->Unit(benchmark::kMillisecond)->MinTime(8);
BENCHMARK(BM_XfaLoopingOpen)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
