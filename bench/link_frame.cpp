// The frame of the page canvas with the link tool over a page of 5,000 links (a grid of 50 × 100
// written by this bench), the pointer moving over them one pixel a frame: every link's outline,
// the one under the pointer found, its cursor and tooltip, every frame. Beside it in the same run:
// the same page with the select tool (the links' tooltips only) and the window shell's bare
// frame. "app_" is the processor time of the app's own logic and widgets in each frame (the
// window's thread, without the software GL driver's drawing, which follows); the peer is the
// 16.7 ms of a 60 Hz frame. Needs a display: bench/link-frame.sh runs it on a private virtual one.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/ui/canvas/doc_view.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr int link_columns = 50, link_rows = 100;  // 5,000 links over the page
constexpr std::size_t link_count = link_columns * link_rows;
constexpr double cell_width = 612.0 / link_columns, cell_height = 792.0 / link_rows;
constexpr std::uint64_t max_wait_frames = 100000;  // a file that never opens ends the bench
constexpr std::size_t measured_frames = 400;

// A one-page PDF with the grid of web links, each a little inside its cell.
std::filesystem::path links_pdf() {
  const auto path = std::filesystem::temp_directory_path() / "folvex-bench-links-5000.pdf";
  if (std::filesystem::exists(path)) return path;
  constexpr std::size_t first_annot = 4;
  std::string annots = "[";
  for (std::size_t i = 0; i < link_count; ++i) annots += std::to_string(first_annot + i) + " 0 R ";
  annots += "]";
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>"};
  for (std::size_t i = 0; i < link_count; ++i) {
    const double x = static_cast<double>(i % link_columns) * cell_width;
    const double y = static_cast<double>(i / link_columns) * cell_height;
    objects.push_back("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x + 1) + " " +
                      std::to_string(y + 1) + " " + std::to_string(x + cell_width - 1) + " " +
                      std::to_string(y + cell_height - 1) +
                      "] /Border [0 0 0] /A << /S /URI /URI (https://example.org/" +
                      std::to_string(i) + ") >> >>");
  }
  std::ofstream(path, std::ios::binary) << folvex_bench::pdf_of_objects(objects);
  return path;
}

enum class Scene { Bare, Select, Link };

class LinkApp : public w::App {
 public:
  LinkApp(benchmark::State& state, w::CreationContext& context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == Scene::Bare) return;
    textures_ = folvex_bench::page_textures(app_, context);
    app_.open_path(links_pdf());
    if (!app_.active()) state_.SkipWithError("the links file did not open");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (scene_ == Scene::Bare) return;
    app_.raw_input_hook(frame);
    const auto* view = app_.active();
    if (!ready_ || !view || view->page_rects.empty()) return;
    // Across the page's middle, a pixel a frame, over link after link.
    const auto& r = view->page_rects.front().second;
    const float x = r.x0 + 20.0f + static_cast<float>(step_ % 400);
    const float y = r.y0 + r.height() * 0.5f;
    ++step_;
    frame.raw_events().push_back(w::InputEvent::pointer_moved({x, y}));
  }
  void logic(w::Frame& frame) override {
    if (scene_ != Scene::Bare) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    if (scene_ != Scene::Bare && !ready_) wait_for_links(frame);
    const double before = folvex_bench::thread_cpu_ms();
    if (scene_ != Scene::Bare) app_.ui(frame);
    const bool counting = scene_ == Scene::Bare ? frame.input().pass > 5
                                                : ready_ && frame.input().pass > ready_at_ + 10;
    if (counting) works_.push_back(folvex_bench::thread_cpu_ms() - before);
    if (works_.size() >= measured_frames || (!ready_ && frame.input().pass > max_wait_frames)) {
      if (!ready_ && scene_ != Scene::Bare) state_.SkipWithError("the links never arrived");
      while (state_.KeepRunning()) {
      }
      report();
      finished_ = true;
      frame.send(w::ViewportCommand::close());
    }
  }
  bool persist_gui_memory() const override { return false; }
  // The views' page textures go while the renderer still lives.
  ~LinkApp() override { app_.views.clear(); }

 private:
  // The first frames open the file and read its links; then the page is fitted and the tool
  // chosen. They do not count.
  void wait_for_links(w::Frame& frame) {
    const auto* view = app_.active();
    const auto* doc = view ? app_.session.find(view->doc) : nullptr;
    if (!doc || doc->pending_summary || view->page_rects.empty() || doc->links.size() != link_count)
      return;
    if (!fitted_) {
      app_.run_command("view.fit_one_page");
      if (scene_ == Scene::Link) app_.run_command("edit.link");
      fitted_ = true;
      return;
    }
    ready_ = true;
    ready_at_ = frame.input().pass;
  }
  void report() {
    folvex_bench::report_app_times(state_, works_);
    state_.counters["frame_60hz_ms"] = 1000.0 / 60.0;
  }

  benchmark::State& state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<double> works_;
  std::uint64_t ready_at_ = 0, step_ = 0;
  bool ready_ = false, fitted_ = false, finished_ = false;
};

void run(benchmark::State& state, Scene scene) {
  folvex_bench::run_window(state, "Folvex link frame bench",
                           [scene](benchmark::State& s, w::CreationContext& context) {
                             return std::make_unique<LinkApp>(s, context, scene);
                           });
}

void BM_BareFrame(benchmark::State& state) { run(state, Scene::Bare); }
void BM_SelectToolOverFiveThousandLinks(benchmark::State& state) { run(state, Scene::Select); }
void BM_LinkToolOverFiveThousandLinks(benchmark::State& state) { run(state, Scene::Link); }

}  // namespace

BENCHMARK(BM_BareFrame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectToolOverFiveThousandLinks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkToolOverFiveThousandLinks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
