// The page canvas's frame with the "Edit text & images" tool on the densest page of
// text1500.pdf (the page with the most paragraphs, found before the run), the pointer moving
// across it a pixel a frame: every paragraph and image outlined, the one under the pointer found
// and outlined with its handles. Beside it in the same run: the same page and pointer with the
// Select tool, and the tool's frames right after the document changed (its paragraphs and images
// read again, as after an edit; every 20th frame). "app_" is the processor time of the app's own
// logic and widgets in each frame (the window's thread, without the software GL driver's drawing,
// which follows). Needs a display: bench/edit-text-frame.sh runs it on a private virtual one.
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "folvex/ui/canvas/doc_view.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr std::uint64_t max_wait_frames = 100000;  // a file that never opens ends the bench
constexpr std::size_t measured_frames = 400;
constexpr std::uint64_t change_every = 20;  // frames between two simulated changes

enum class Scene { Select, EditText, AfterChange };

class EditTextApp : public w::App {
 public:
  EditTextApp(benchmark::State& state, w::CreationContext& context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    textures_ = folvex_bench::page_textures(app_, context);
    const auto path = folvex_bench::inputs_dir() / "text1500.pdf";
    app_.open_path(path);
    if (!app_.active()) state_.SkipWithError("text1500.pdf did not open (make-inputs.sh)");
  }
  void raw_input_hook(w::Frame& frame) override {
    app_.raw_input_hook(frame);
    const auto* view = app_.active();
    if (!ready_ || !view || view->page_rects.empty()) return;
    const auto& r = view->page_rects.front().second;
    const float x = r.x0 + 20.0f + static_cast<float>(step_ % 400);
    const float y = r.y0 + r.height() * 0.4f;
    ++step_;
    frame.raw_events().push_back(w::InputEvent::pointer_moved({x, y}));
  }
  void logic(w::Frame& frame) override { app_.logic(frame); }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    if (!ready_) wait_for_page(frame);
    // A change of the document: the tool's lists of this page are read again in this frame.
    const bool changed = scene_ == Scene::AfterChange && ready_ && step_ % change_every == 0;
    if (changed)
      if (auto* doc = app_.session.find(app_.active()->doc)) ++doc->changes;
    const double before = folvex_bench::thread_cpu_ms();
    app_.ui(frame);
    const bool counting = ready_ && frame.input().pass > ready_at_ + 10 &&
                          (scene_ != Scene::AfterChange || changed);
    if (counting) works_.push_back(folvex_bench::thread_cpu_ms() - before);
    if (works_.size() >= measured_frames || (!ready_ && frame.input().pass > max_wait_frames)) {
      if (!ready_) state_.SkipWithError("the page never showed");
      while (state_.KeepRunning()) {
      }
      folvex_bench::report_app_times(state_, works_);
      state_.counters["paragraphs"] = static_cast<double>(paragraphs_);
      state_.counters["page"] = static_cast<double>(page_ + 1);
      state_.counters["frame_60hz_ms"] = 1000.0 / 60.0;
      finished_ = true;
      frame.send(w::ViewportCommand::close());
    }
  }
  bool persist_gui_memory() const override { return false; }
  ~EditTextApp() override { app_.views.clear(); }

 private:
  // The file opens; the densest page is found (not timed), shown whole, and the tool chosen.
  void wait_for_page(w::Frame& frame) {
    auto* view = app_.active();
    const auto* doc = view ? app_.session.find(view->doc) : nullptr;
    if (!doc || doc->pending_summary || view->page_rects.empty()) return;
    if (!placed_) {
      for (std::size_t p = 0; p < doc->info.pages.size(); ++p) {
        const std::size_t n = doc->text_blocks(p).size();
        if (n > paragraphs_) {
          paragraphs_ = n;
          page_ = p;
        }
      }
      view->go_to_page(page_);
      app_.run_command("view.fit_one_page");
      if (scene_ != Scene::Select) app_.run_command("edit.edit_text");
      placed_ = true;
      return;
    }
    if (view->page_rects.front().first != page_) return;
    ready_ = true;
    ready_at_ = frame.input().pass;
  }

  benchmark::State& state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<double> works_;
  std::size_t paragraphs_ = 0, page_ = 0;
  std::uint64_t ready_at_ = 0, step_ = 0;
  bool ready_ = false, placed_ = false, finished_ = false;
};

void run(benchmark::State& state, Scene scene) {
  folvex_bench::run_window(state, "Folvex edit text frame bench",
                           [scene](benchmark::State& s, w::CreationContext& context) {
                             return std::make_unique<EditTextApp>(s, context, scene);
                           });
}

void BM_SelectToolOnDensestPage(benchmark::State& state) { run(state, Scene::Select); }
void BM_EditTextToolOnDensestPage(benchmark::State& state) { run(state, Scene::EditText); }
void BM_EditTextFirstFrameAfterChange(benchmark::State& state) { run(state, Scene::AfterChange); }

}  // namespace

BENCHMARK(BM_SelectToolOnDensestPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditTextToolOnDensestPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditTextFirstFrameAfterChange)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
