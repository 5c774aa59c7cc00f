// The frame of the page canvas while a form is prepared, with a page of 2,000 text fields on
// screen (forms-grid-2000.pdf of make_forms.py: ten such pages, 20,000 fields) and the pointer
// moving over its widgets one pixel a frame: the fields' outlines, names, the hovered widget's
// cursor and the selection drawn every frame. Beside it in the same run: the same page while the
// form is filled (no preparation), and the window shell's bare frame. "app_" is the processor
// time of the app's own logic and widgets in each frame (the window's thread, without the
// software GL driver's drawing, which follows); bench/prepare-frame.sh puts mutool drawing the
// same page beside it. Needs a display: the script runs it on a private virtual one.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_prepare_frame   (default DIR: /tmp/bench-inputs)
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_inputs.h"
#include "folvex/ui/canvas/doc_view.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr std::size_t grid_fields = 20000;
constexpr std::uint64_t max_wait_frames = 100000; // a file that never opens ends the bench
constexpr std::size_t measured_frames = 400;

enum class Scene { Bare, Fill, Prepare };

class PrepareApp : public w::App {
public:
  PrepareApp(benchmark::State &state, w::CreationContext &context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == Scene::Bare)
      return;
    textures_ = folvex_bench::page_textures(app_, context);
    const auto path = folvex_bench::inputs_dir() / "forms-grid-2000.pdf";
    app_.open_path(path);
    if (!app_.active())
      state_.SkipWithError("forms-grid-2000.pdf did not open: run bench/prepare-frame.sh");
  }
  void raw_input_hook(w::Frame &frame) override {
    if (scene_ == Scene::Bare)
      return;
    app_.raw_input_hook(frame);
    const auto *view = app_.active();
    if (!ready_ || !view || view->page_rects.empty())
      return;
    // Across the page's middle, a pixel a frame, over widget after widget.
    const auto &r = view->page_rects.front().second;
    const float x = r.x0 + 20.0f + static_cast<float>(step_ % 400);
    const float y = r.y0 + r.height() * 0.5f;
    ++step_;
    frame.raw_events().push_back(w::InputEvent::pointer_moved({x, y}));
  }
  void logic(w::Frame &frame) override {
    if (scene_ != Scene::Bare)
      app_.logic(frame);
  }
  void ui(w::Frame &frame) override {
    if (finished_)
      return;
    frame.request_redraw();
    if (scene_ != Scene::Bare && !ready_)
      wait_for_form(frame);
    const double before = folvex_bench::thread_cpu_ms();
    if (scene_ != Scene::Bare)
      app_.ui(frame);
    const bool counting = scene_ == Scene::Bare ? frame.input().pass > 5
                                                : ready_ && frame.input().pass > ready_at_ + 10;
    if (counting)
      works_.push_back(folvex_bench::thread_cpu_ms() - before);
    if (works_.size() >= measured_frames || (!ready_ && frame.input().pass > max_wait_frames)) {
      if (!ready_ && scene_ != Scene::Bare)
        state_.SkipWithError("the form's fields never arrived");
      while (state_.KeepRunning()) {
      }
      report();
      finished_ = true;
      frame.send(w::ViewportCommand::close());
    }
  }
  bool persist_gui_memory() const override { return false; }
  // The views' page textures go while the renderer still lives.
  ~PrepareApp() override { app_.views.clear(); }

private:
  // The first frames open the file and read its fields; then the page is fitted and, for the
  // preparing scene, the form prepared. They do not count.
  void wait_for_form(w::Frame &frame) {
    const auto *view = app_.active();
    const auto *doc = view ? app_.session.find(view->doc) : nullptr;
    if (!doc || doc->pending_summary || view->page_rects.empty() || !doc->fields ||
        doc->fields->size() != grid_fields)
      return;
    if (!fitted_) {
      app_.run_command("view.fit_one_page");
      if (scene_ == Scene::Prepare)
        app_.run_command("form.prepare");
      fitted_ = true;
      return;
    }
    ready_ = scene_ != Scene::Prepare || app_.is_preparing();
    ready_at_ = frame.input().pass;
  }
  void report() { folvex_bench::report_app_times(state_, works_); }

  benchmark::State &state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<double> works_;
  std::uint64_t ready_at_ = 0, step_ = 0;
  bool ready_ = false, fitted_ = false, finished_ = false;
};

void run(benchmark::State &state, Scene scene) {
  folvex_bench::run_window(state, "Folvex prepare frame bench",
                           [scene](benchmark::State &s, w::CreationContext &context) {
                             return std::make_unique<PrepareApp>(s, context, scene);
                           });
}

void BM_BareFrame(benchmark::State &state) { run(state, Scene::Bare); }
void BM_FillGridPage(benchmark::State &state) { run(state, Scene::Fill); }
void BM_PrepareGridPage(benchmark::State &state) { run(state, Scene::Prepare); }

} // namespace

BENCHMARK(BM_BareFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGridPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareGridPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
