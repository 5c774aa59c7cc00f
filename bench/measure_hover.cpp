// The frame of the page canvas with the measure tool hovering over a page of 100,000 drawn
// segments (written by this bench), the pointer moving a pixel a frame across the drawing:
// snapping on with all four targets, and the same hover with snapping off. Beside them in the
// same run: the same page with the select tool (the application's frame with the document, as
// bench/app-frame.sh draws it) and the window shell's bare frame (app-frame's BM_BareFrame).
// "app_" is the processor time of the app's own logic and widgets in each frame (the window's
// thread, without the software GL driver's drawing); "frame_" the whole frame from one to the
// next, drawing and swap included. Needs a display: bench/measure-hover.sh runs it on a private
// virtual one.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "folvex/ui/canvas/doc_view.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr std::size_t segment_count = 100000;     // short strokes in a grid over the page
constexpr std::size_t grid_columns = 250;         // 250 × 400 cells
constexpr std::uint64_t max_wait_frames = 100000; // a file that never opens ends the bench
constexpr std::size_t measured_frames = 2000;

// A one-page PDF whose content strokes the segments, one short diagonal per cell.
std::filesystem::path drawing_pdf() {
  const auto path = std::filesystem::temp_directory_path() / "folvex-bench-segments-100000.pdf";
  if (std::filesystem::exists(path))
    return path;
  constexpr double cell_w = 612.0 / grid_columns;
  constexpr double cell_h = 792.0 / (segment_count / grid_columns);
  std::string content = "0.2 w\n";
  content.reserve(segment_count * 40);
  for (std::size_t i = 0; i < segment_count; ++i) {
    const double x = static_cast<double>(i % grid_columns) * cell_w;
    const double y = static_cast<double>(i / grid_columns) * cell_h;
    content += std::to_string(x) + " " + std::to_string(y) + " m " +
               std::to_string(x + cell_w * 0.8) + " " + std::to_string(y + cell_h * 0.8) + " l S\n";
  }
  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"};
  std::ofstream(path, std::ios::binary) << folvex_bench::pdf_of_objects(objects);
  return path;
}

enum class Scene { Bare, Select, SnapOff, SnapOn };

class HoverApp : public w::App {
public:
  HoverApp(benchmark::State &state, w::CreationContext &context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == Scene::Bare)
      return;
    textures_ = folvex_bench::page_textures(app_, context);
    app_.open_path(drawing_pdf());
    if (!app_.active())
      state_.SkipWithError("the drawing did not open");
  }
  void raw_input_hook(w::Frame &frame) override {
    if (scene_ == Scene::Bare)
      return;
    app_.raw_input_hook(frame);
    const auto *view = app_.active();
    // Also while the snapping geometry is first read, which needs the pointer on the page.
    if (!fitted_ || !view || view->page_rects.empty())
      return;
    // Across the page, a pixel a frame, over stroke after stroke.
    const auto &r = view->page_rects.front().second;
    const float x = r.x0 + 20.0f + static_cast<float>(step_ % 400);
    // Low on the page: the snapping geometry keeps the first paths drawn (the bottom rows) and
    // leaves the rest at its limit, so the pointer moves where it has strokes to snap to.
    const float y = r.y1 - r.height() * 0.1f;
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
      wait_for_page(frame);
    const double before = folvex_bench::thread_cpu_ms();
    if (scene_ != Scene::Bare)
      app_.ui(frame);
    const bool counting = scene_ == Scene::Bare ? frame.input().pass > 5
                                                : ready_ && frame.input().pass > ready_at_ + 10;
    if (counting)
      works_.push_back(folvex_bench::thread_cpu_ms() - before);
    // The whole frame, the software GL driver's drawing and the swap included: from the start
    // of one frame's interface to the next one's.
    const auto now = std::chrono::steady_clock::now();
    if (counting && last_frame_)
      frames_.push_back(std::chrono::duration<double, std::milli>(now - *last_frame_).count());
    last_frame_ = now;
    if (works_.size() >= measured_frames || (!ready_ && frame.input().pass > max_wait_frames)) {
      if (!ready_ && scene_ != Scene::Bare)
        state_.SkipWithError("the page never showed");
      while (state_.KeepRunning()) {
      }
      folvex_bench::report_app_times(state_, works_);
      std::ranges::sort(frames_);
      if (!frames_.empty()) {
        state_.counters["frame_median_ms"] = frames_[frames_.size() / 2];
        state_.counters["frame_p99_ms"] = frames_[frames_.size() * 99 / 100];
      }
      finished_ = true;
      frame.send(w::ViewportCommand::close());
    }
  }
  bool persist_gui_memory() const override { return false; }
  // The views' page textures go while the renderer still lives.
  ~HoverApp() override { app_.views.clear(); }

private:
  // The first frames open the file and show its page; then the page is fitted, the tool chosen
  // and the snapping geometry read once (its first read is a document change's cost, not a
  // hover's). They do not count.
  void wait_for_page(w::Frame &frame) {
    auto *view = app_.active();
    const auto *doc = view ? app_.session.find(view->doc) : nullptr;
    if (!doc || doc->pending_summary || view->page_rects.empty())
      return;
    if (!fitted_) {
      app_.run_command("view.fit_one_page");
      // The Measure panel shows in every scene; only the tool differs.
      app_.run_command(scene_ == Scene::Select ? "measure.scale" : "measure.distance");
      view->measure.snap = scene_ == Scene::SnapOn;
      fitted_ = true;
      return;
    }
    if (scene_ == Scene::SnapOn &&
        !std::holds_alternative<folvex_measure::snap::Geometry>(view->measure.geometry)) {
      ++warm_;
      if (warm_ < max_wait_frames)
        return;
    }
    ready_ = true;
    ready_at_ = frame.input().pass;
  }

  benchmark::State &state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<double> works_, frames_;
  std::optional<std::chrono::steady_clock::time_point> last_frame_;
  std::uint64_t ready_at_ = 0, step_ = 0, warm_ = 0;
  bool ready_ = false, fitted_ = false, finished_ = false;
};

void run(benchmark::State &state, Scene scene) {
  folvex_bench::run_window(state, "Folvex measure hover bench",
                           [scene](benchmark::State &s, w::CreationContext &context) {
                             return std::make_unique<HoverApp>(s, context, scene);
                           });
}

void BM_BareFrame(benchmark::State &state) { run(state, Scene::Bare); }
void BM_DocumentFrame(benchmark::State &state) { run(state, Scene::Select); }
void BM_MeasureHoverSnapOff(benchmark::State &state) { run(state, Scene::SnapOff); }
void BM_MeasureHoverSnapOn(benchmark::State &state) { run(state, Scene::SnapOn); }

} // namespace

BENCHMARK(BM_BareFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureHoverSnapOff)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureHoverSnapOn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
