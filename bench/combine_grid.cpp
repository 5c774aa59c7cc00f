// The Combine tab's grid view with 500 staged three-page parts of text1500.pdf at page size 1 in
// a 1920 × 1200 window: the time from the frame the parts appear until every visible card shows
// its thumbnail (the names of those files go to FOLVEX_COMBINE_VISIBLE, so that
// bench/combine-grid.sh can time mutool drawing the same first pages at the card's size in the
// same run); and the grid scrolled by the wheel from top to bottom, with each frame's time and
// the card textures held against the 32 MiB budget plus what the frame showed, and as "app_"
// the processor time of the app's own logic and widgets in each frame (without the software GL
// driver's drawing, which follows, and without the workers' time), and as "thread_" the
// processor time of the window's thread from frame to frame (the app, the shell and the GL
// driver, without the workers and the X server). Needs a display:
// bench/combine-grid.sh runs it on a private virtual one.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>

#include "bench_inputs.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/window_textures.h"
#include "folvex/ui/combine/combine_tab.h"
#include "window_frames.h"

namespace w = folvex_platform::window;
namespace cu = folvex_ui::combine_ui;
namespace cg = folvex_ui::combine_grid;

namespace {

enum class Scene { Bare, Few, Ready, Still, Scroll };

using Clock = std::chrono::steady_clock;

class GridBench : public w::App {
 public:
  GridBench(benchmark::State& state, w::CreationContext& context, Scene scene)
      : state_(state), scene_(scene) {
    app_.textures = &context.textures();
    if (scene_ == Scene::Bare) return;
    textures_ = std::make_unique<folvex_ui::canvas::WindowTextures>(
        context.textures(), context.waker(), context.renderer().max_texture_size);
    app_.texture_maker = textures_.get();
    parts_ = folvex_bench::pdfs_in_folder_of("FOLVEX_COMBINE_PARTS");
    if (parts_.size() > 500) parts_.resize(500);
    if (scene_ == Scene::Few && parts_.size() > 5) parts_.resize(5);
    if (parts_.empty()) state_.SkipWithError("FOLVEX_COMBINE_PARTS names no parts");
    app_.combine_view = cu::View::Grid;
    app_.combine_zoom = 1.0f;
    app_.show_combine();
  }
  void raw_input_hook(w::Frame& frame) override {
    if (scene_ == Scene::Bare) return;
    app_.raw_input_hook(frame);
    if (scene_ != Scene::Scroll || !scrolling_) return;  // the still grid takes no input
    // Over the grid, two wheel lines down a frame.
    auto& events = frame.raw_events();
    events.push_back(w::InputEvent::pointer_moved({1100, 700}));
    events.push_back(w::InputEvent::wheel({0, -2.0f}, w::WheelUnit::Line));
  }
  void logic(w::Frame& frame) override {
    if (scene_ != Scene::Bare) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    const auto now = Clock::now();
    if (scene_ == Scene::Bare) {
      if (last_ && frame.input().pass > 12) frames_.push_back(std::chrono::duration<double, std::milli>(now - *last_).count());
      last_ = now;
      frame.request_redraw();
      if (frame.input().pass > 5 && !state_.KeepRunning()) {
        finished_ = true;
        report();
        frame.send(w::ViewportCommand::close());
      }
      return;
    }
    if (frame.input().pass == 6 && !parts_.empty()) app_.stage_combine_paths(parts_);
    if (!appeared_ && app_.combine_files.size() == parts_.size() && !parts_.empty()) appeared_ = now;
    if (scene_ == Scene::Ready && appeared_ && !ready_at_ && last_)
      waits_.push_back(std::chrono::duration<double, std::milli>(now - *last_).count());
    if (scrolling_ && last_) frames_.push_back(std::chrono::duration<double, std::milli>(now - *last_).count());
    last_ = now;
    frame.request_redraw();
    const double cpu_before = folvex_bench::thread_cpu_ms();
    // This thread's processor time from the last frame's start: the app, the window shell and
    // the GL driver's drawing and swap, without the workers' time or the X server's.
    if (scrolling_ && last_cpu_) threads_.push_back(cpu_before - *last_cpu_);
    last_cpu_ = cpu_before;
    app_.ui(frame);
    // The app's own share of the frame on this thread's processor time: its logic and widgets,
    // without the drawing (the software GL driver's) and without time the workers took.
    if (scrolling_) works_.push_back(folvex_bench::thread_cpu_ms() - cpu_before);
    if (appeared_) after_frame(frame, now);
    const bool done = scene_ == Scene::Ready ? ready_at_.has_value() : scroll_done_;
    if (done || frame.input().pass > 100000) {
      // The rest of the iterations cost nothing: what was measured is in the counters.
      while (state_.KeepRunning()) {
      }
      finished_ = true;
      report();
      frame.send(w::ViewportCommand::close());
      return;
    }
    if (!state_.KeepRunning()) {
      finished_ = true;
      report();
      frame.send(w::ViewportCommand::close());
    }
  }
  bool persist_gui_memory() const override { return false; }

 private:
  // The cards drawn inside the grid's area this frame, by their file names.
  std::vector<std::string> visible_cards(w::Frame& frame) const {
    const auto& nodes = frame.tree().nodes();
    const auto area = std::ranges::find(nodes, std::string("Files to combine"), &w::WidgetNode::label);
    if (area == nodes.end()) return {};
    std::set<std::string> staged;
    for (const auto& f : app_.combine_files) staged.insert(f.name);
    std::vector<std::string> out;
    for (const auto& n : nodes)
      if (n.role == w::Role::Button && staged.contains(n.label) && n.rect.max.y > area->rect.min.y &&
          n.rect.min.y < area->rect.max.y)
        out.push_back(n.label);
    return out;
  }

  void after_frame(w::Frame& frame, Clock::time_point now) {
    const auto states = app_.combine_thumbnails();
    if (scene_ == Scene::Ready && !ready_at_) {
      const auto names = visible_cards(frame);
      bool all = !names.empty();
      for (const auto& name : names) {
        const auto at = std::ranges::find(app_.combine_files, name, &cu::CombineFile::name);
        all &= at != app_.combine_files.end() &&
               std::holds_alternative<cg::thumb_state::Ready>(
                   states[static_cast<std::size_t>(at - app_.combine_files.begin())]);
      }
      if (all) {
        ready_at_ = now;
        visible_ = names;
      }
      return;
    }
    if (scene_ == Scene::Still || scene_ == Scene::Few) {
      // Once the first screenful is ready and the pools idle, frames with nothing to do.
      if (!scrolling_ && std::ranges::all_of(visible_cards(frame), [&](const std::string& name) {
            const auto at = std::ranges::find(app_.combine_files, name, &cu::CombineFile::name);
            return at != app_.combine_files.end() &&
                   std::holds_alternative<cg::thumb_state::Ready>(
                       states[static_cast<std::size_t>(at - app_.combine_files.begin())]);
          }) && app_.combine_thumbs.jobs.empty())
        scrolling_ = true;
      scroll_done_ = frames_.size() >= 300;
      return;
    }
    if (scene_ != Scene::Scroll) return;
    // Scrolling starts once the first screenful is drawn; it ends when the last card is in view.
    if (!scrolling_) {
      bool first = !states.empty() && std::holds_alternative<cg::thumb_state::Ready>(states[0]);
      if (first) scrolling_ = true;
      return;
    }
    std::uint64_t held = 0, shown = 0;
    const auto& thumbs = app_.combine_thumbs;
    for (const auto& [key, entry] : thumbs.entries) {
      if (key.origin == cg::preview_origin) continue;
      held += entry.bytes;
      if (entry.last_used + 1 == thumbs.frame) shown += entry.bytes;
    }
    most_held_ = std::max(most_held_, held);
    if (held > cg::cache_budget + shown) ++over_budget_;
    const auto names = visible_cards(frame);
    if (std::ranges::find(names, app_.combine_files.back().name) != names.end()) ++at_end_;
    scroll_done_ = at_end_ > 30;  // the last screenful's thumbnails have had their frames
  }

  void report() {
    if (scene_ == Scene::Ready) {
      if (!ready_at_ || !appeared_) {
        state_.SkipWithError("the visible cards never became ready");
        return;
      }
      state_.counters["ready_ms"] = std::chrono::duration<double, std::milli>(*ready_at_ - *appeared_).count();
      state_.counters["visible"] = static_cast<double>(visible_.size());
      // The frames meanwhile, and those long enough to have been drawn (a frame that repeats
      // the screen is not).
      state_.counters["frames"] = static_cast<double>(waits_.size());
      state_.counters["over_8ms"] = static_cast<double>(std::ranges::count_if(waits_, [](double ms) { return ms >= 8; }));

      if (const char* out = std::getenv("FOLVEX_COMBINE_VISIBLE")) {
        std::ofstream list(out);
        for (const auto& name : visible_)
          for (const auto& p : parts_)
            if (p.filename() == name) list << p.string() << "\n";
      }
      return;
    }
    if (frames_.empty()) return;
    const auto spread = [&](std::vector<double>& v, const std::string& prefix) {
      if (v.empty()) return;
      std::ranges::sort(v);
      state_.counters[prefix + "median_ms"] = v[v.size() / 2];
      state_.counters[prefix + "p99_ms"] = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    spread(works_, "app_");
    spread(threads_, "thread_");
    std::ranges::sort(frames_);
    state_.counters["median_ms"] = frames_[frames_.size() / 2];
    state_.counters["p99_ms"] = frames_[std::min(frames_.size() - 1, frames_.size() * 99 / 100)];
    state_.counters["max_ms"] = frames_.back();
    state_.counters["frames"] = static_cast<double>(frames_.size());
    state_.counters["under_8ms"] = static_cast<double>(std::ranges::count_if(frames_, [](double ms) { return ms < 8; })) /
                                   static_cast<double>(frames_.size());
    state_.counters["most_held_mib"] = static_cast<double>(most_held_) / 1048576.0;
    state_.counters["over_budget_frames"] = static_cast<double>(over_budget_);
  }

  benchmark::State& state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Scene scene_;
  std::vector<std::filesystem::path> parts_;
  std::optional<Clock::time_point> appeared_, ready_at_, last_;
  std::vector<std::string> visible_;
  std::vector<double> frames_, works_, waits_, threads_;
  std::optional<double> last_cpu_;
  std::uint64_t most_held_ = 0, over_budget_ = 0;
  std::size_t at_end_ = 0;
  bool scrolling_ = false, scroll_done_ = false, finished_ = false;
};

void grid_of(benchmark::State& state, Scene scene) {
  folvex_bench::run_window(
      state, "Folvex combine grid bench",
      [&](benchmark::State& s, w::CreationContext& context)
          -> std::expected<std::unique_ptr<w::App>, std::string> {
        return std::make_unique<GridBench>(s, context, scene);
      },
      1920, 1200);
}

// The window alone at the same size, and the grid of 5 and of 500 cards with nothing to do.
void BM_BareFrame(benchmark::State& state) { grid_of(state, Scene::Bare); }
void BM_GridOf5Still(benchmark::State& state) { grid_of(state, Scene::Few); }
void BM_GridStill(benchmark::State& state) { grid_of(state, Scene::Still); }
void BM_VisibleCardsReady(benchmark::State& state) { grid_of(state, Scene::Ready); }
void BM_GridScrolledTopToBottom(benchmark::State& state) { grid_of(state, Scene::Scroll); }

}  // namespace

// Iterations are frames; the measuring ends the run when it is done, well before these.
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_GridOf5Still)->Unit(benchmark::kMillisecond)->Iterations(200000);
BENCHMARK(BM_GridStill)->Unit(benchmark::kMillisecond)->Iterations(200000);
BENCHMARK(BM_VisibleCardsReady)->Unit(benchmark::kMillisecond)->Iterations(200000);
BENCHMARK(BM_GridScrolledTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(200000);
BENCHMARK_MAIN();
