// Frame cost of the Combine tab's list view: 1,000 staged rows scrolled by the wheel every frame
// while a Pages field is typed into, 100 locked inputs unlocked with one password while the
// frames go on, and 500 files and a folder of 2,000 staged through the tab's job while the
// frames go on (FOLVEX_COMBINE_PARTS and FOLVEX_COMBINE_FOLDER name them; the "busy_" figures are
// the frames drawn while the job ran); next to the window shell's bare frame and the same list of
// five rows in the same run. Each reports the median, the 99th percentile and the longest frame
// in milliseconds (60 Hz allows 16.7 ms), and as "app_" the same of the app's own logic and
// widgets without the drawing, which the software GL driver dominates. Needs a display:
// bench/combine-list.sh runs it on a private virtual one.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bench_inputs.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine/combine_tab.h"
#include "window_frames.h"

namespace w = folvex_platform::window;
namespace cu = folvex_ui::combine_ui;

namespace {

// Frames the unlocking scene waits at most for the workers to open every input.
constexpr std::uint64_t max_unlock_frames = 200000;

enum class Scene { Bare, Few, Scroll, Unlock, Staging };

folvex_cos::bytes::SharedBuffer corpus_bytes(const char* name) {
  std::ifstream in(std::filesystem::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / name,
                   std::ios::binary);
  folvex_cos::bytes::Buffer data((std::istreambuf_iterator<char>(in)), {});
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(data));
}

class ListBench : public w::App {
 public:
  ListBench(benchmark::State& state, w::CreationContext& context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == Scene::Bare) return;
    if (scene_ == Scene::Staging) {
      parts_ = folvex_bench::pdfs_in_folder_of("FOLVEX_COMBINE_PARTS");
      const char* folder = std::getenv("FOLVEX_COMBINE_FOLDER");
      if (parts_.empty() || !folder)
        state_.SkipWithError("FOLVEX_COMBINE_PARTS and FOLVEX_COMBINE_FOLDER name no inputs");
      else
        folder_ = folder;
      app_.combine_view = cu::View::List;
      app_.show_combine();
      return;
    }
    const bool locked = scene_ == Scene::Unlock;
    const auto bytes = corpus_bytes(locked ? "enc-XI-R6,V5,U=view,O=master.pdf" : "minimal-1.pdf");
    const std::size_t count = locked ? 100 : scene_ == Scene::Few ? 5 : 1000;
    for (std::size_t i = 0; i < count; ++i) {
      cu::CombineFile f;
      f.name = "part-" + std::to_string(i + 1) + ".pdf";
      f.bytes = bytes;
      f.pages = locked ? 0 : 3;
      f.id = f.origin = i;
      f.modified = cu::Modified{1'700'000'000, 0};
      if (locked) {
        f.access = cu::Access::Locked;
        f.problem = "Password-protected";
      }
      app_.combine_files.push_back(std::move(f));
      ids_.push_back(i);
    }
    app_.combine.next_id = count;
    app_.combine_view = cu::View::List;
    app_.show_combine();
  }
  void raw_input_hook(w::Frame& frame) override {
    app_.raw_input_hook(frame);
    if (scene_ != Scene::Scroll && scene_ != Scene::Few) return;
    auto& events = frame.raw_events();
    const auto pass = frame.input().pass;
    // The first row's Pages field takes the focus, then every frame scrolls and types.
    if (pass == 8) {
      events.push_back(w::InputEvent::pointer_moved({760, 283}));
      events.push_back(w::InputEvent::pointer_button({760, 283}, w::PointerButton::Primary, true));
    } else if (pass == 9) {
      events.push_back(w::InputEvent::pointer_button({760, 283}, w::PointerButton::Primary, false));
    } else if (pass > 10) {
      events.push_back(w::InputEvent::pointer_moved({900, 600}));
      events.push_back(w::InputEvent::wheel({0, (pass / 200) % 2 ? 1.0f : -1.0f}, w::WheelUnit::Line));
      if (pass % 2) events.push_back(w::InputEvent::text_input("1"));
      else events.push_back(w::InputEvent::key_event(w::Key::Backspace, true));
    }
  }
  void logic(w::Frame& frame) override {
    const auto start = std::chrono::steady_clock::now();
    if (scene_ != Scene::Bare) app_.logic(frame);
    work_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    const auto now = std::chrono::steady_clock::now();
    if (frame.input().pass > 12 && last_) {
      const double ms = std::chrono::duration<double, std::milli>(now - *last_).count();
      frames_.push_back(ms);
      if (staging_) busy_.push_back(ms);
    }
    last_ = now;
    if (scene_ == Scene::Unlock && frame.input().pass == 12) app_.combine_unlock(ids_, "view");
    if (scene_ == Scene::Staging && frame.input().pass == 12 && !folder_.empty()) {
      // The folder first, as a person adding both would; the job takes the calls in order.
      app_.add_folder_to_combine(folder_, false);
      app_.stage_combine_paths(parts_);
    }
    // A frame counts as busy when the job was still running as it began.
    staging_ = scene_ == Scene::Staging && frame.input().pass >= 12 && app_.combine_busy();
    // Unlocking counts every frame until the last input opens (or the frames run out): frames
    // that repeat the screen are not drawn, so a fixed count of them can end before the
    // workers answer. The rest of the iterations cost nothing.
    const bool all_opened = scene_ == Scene::Unlock && frame.input().pass > 12 &&
                            (opened() == ids_.size() || frame.input().pass > max_unlock_frames);
    if (all_opened)
      while (state_.KeepRunning()) {
      }
    // The first frames install fonts and build the atlas; they do not count.
    if (all_opened || (frame.input().pass > 5 && !state_.KeepRunning())) {
      finished_ = true;
      report();
      frame.send(w::ViewportCommand::close());
      return;
    }
    frame.request_redraw();
    const auto start = std::chrono::steady_clock::now();
    if (scene_ != Scene::Bare) app_.ui(frame);
    // The app's own share of the frame (its logic and its widgets), without the drawing.
    if (frame.input().pass > 12)
      works_.push_back(work_ + std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - start).count());
  }
  bool persist_gui_memory() const override { return false; }

 private:
  void report_frames(std::vector<double> sorted, const std::string& prefix) {
    if (sorted.empty()) return;
    std::ranges::sort(sorted);
    state_.counters[prefix + "median_ms"] = sorted[sorted.size() / 2];
    state_.counters[prefix + "p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    state_.counters[prefix + "max_ms"] = sorted.back();
    state_.counters[prefix + "frames"] = static_cast<double>(sorted.size());
  }
  void report() {
    report_frames(frames_, "");
    report_frames(works_, "app_");
    if (scene_ == Scene::Staging) {
      report_frames(busy_, "busy_");
      // Still running at the end: the busy figures leave out the rest of the staging.
      state_.counters["staged"] = static_cast<double>(app_.combine_files.size());
      state_.counters["unfinished"] = app_.combine_busy() ? 1 : 0;
    }
    if (scene_ == Scene::Unlock) state_.counters["unlocked"] = static_cast<double>(opened());
  }
  std::size_t opened() const {
    return static_cast<std::size_t>(
        std::ranges::count(app_.combine_files, cu::Access::Open, &cu::CombineFile::access));
  }

  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<std::uint64_t> ids_;
  std::vector<double> frames_;
  std::vector<double> busy_;
  std::vector<double> works_;
  double work_ = 0;
  std::vector<std::filesystem::path> parts_;
  std::filesystem::path folder_;
  bool staging_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_;
  bool finished_ = false;
};

void frames_of(benchmark::State& state, Scene scene) {
  folvex_bench::run_window(state, "Folvex combine list bench",
                           [&](benchmark::State& s, w::CreationContext& context)
                               -> std::expected<std::unique_ptr<w::App>, std::string> {
                             return std::make_unique<ListBench>(s, context, scene);
                           });
}

void BM_BareFrame(benchmark::State& state) { frames_of(state, Scene::Bare); }
// The same tab, input and typing with five rows: what the rows themselves cost.
void BM_ListOf5ScrolledAndTyped(benchmark::State& state) { frames_of(state, Scene::Few); }
void BM_ListOf1000ScrolledAndTyped(benchmark::State& state) { frames_of(state, Scene::Scroll); }
void BM_Unlock100WhileDrawing(benchmark::State& state) { frames_of(state, Scene::Unlock); }
void BM_Stage500AndAFolderWhileDrawing(benchmark::State& state) { frames_of(state, Scene::Staging); }

}  // namespace

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_ListOf5ScrolledAndTyped)->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_ListOf1000ScrolledAndTyped)->Unit(benchmark::kMillisecond)->Iterations(1500);
// Until every input opened: "unlocked" says how many did within the frames allowed.
BENCHMARK(BM_Unlock100WhileDrawing)->Unit(benchmark::kMillisecond)->Iterations(max_unlock_frames);
// Enough frames for the staging to end on a busy machine: "unfinished" says when it did not.
BENCHMARK(BM_Stage500AndAFolderWhileDrawing)->Unit(benchmark::kMillisecond)->Iterations(6000);
BENCHMARK_MAIN();
