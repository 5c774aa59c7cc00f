// The right panel's Pages tab in the whole application window on text1500.pdf and big200k.pdf:
// the time from a jump of the tab's column (its scroll bar dragged elsewhere) to the frame that
// shows every visible cell with its thumbnail, next to `mutool draw` of the same pages at the
// thumbnails' pixel size in the same run. Needs a display: bench/side-panels.sh runs it on a
// private one.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/window_textures.h"
#include "outside_tool.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int jumps = 5;

// What the jumps leave for the outside tool: the pages last shown and their thumbnails' size,
// per input.
struct Shown {
  std::vector<std::size_t> pages;
  std::uint32_t width = 0, height = 0;
};
std::map<std::string, Shown> last_shown;

// The processor time of every thread of this process (the render workers, the window's and the
// software GL driver's) in milliseconds.
double process_cpu_ms() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 +
         (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
}

std::filesystem::path jump_input(const std::string &name) {
  return folvex_bench::inputs_dir() / name;
}

// The panel's scrolling column as the toolkit keeps it.
ImGuiWindow *pages_column() {
  for (ImGuiWindow *win : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(win->Name).find("right-panel-body") != std::string_view::npos &&
        win->WasActive)
      return win;
  }
  return nullptr;
}

std::vector<std::size_t> cells_on_screen(const folvex_ui::canvas::DocView &view) {
  std::vector<std::size_t> out;
  for (const auto &[p, on] : view.thumb_demand)
    if (on)
      out.push_back(p);
  return out;
}

bool thumbnail_drawable(const folvex_ui::canvas::DocView &view, std::size_t p) {
  const auto it = view.thumbs.find(p);
  return it != view.thumbs.end() && it->second.tex && it->second.tex->gui_id != 0 &&
         !view.stale_thumbs.contains(p);
}

class JumpApp : public w::App {
public:
  JumpApp(benchmark::State &state, w::CreationContext &context, std::string input)
      : state_(state), input_(std::move(input)), shown_(last_shown[input_]) {
    app_.textures = &context.textures();
    page_textures_ = folvex_bench::page_textures(app_, context);
    app_.open_path(jump_input(input_));
    if (!app_.active())
      state_.SkipWithError("the document did not open");
  }
  ~JumpApp() override { app_.views.clear(); }
  JumpApp(const JumpApp &) = delete;
  JumpApp &operator=(const JumpApp &) = delete;

  void raw_input_hook(w::Frame &frame) override { app_.raw_input_hook(frame); }
  void logic(w::Frame &frame) override { app_.logic(frame); }
  void ui(w::Frame &frame) override {
    if (finished_)
      return;
    folvex_ui::canvas::DocView *view = app_.active();
    const auto *record = view ? app_.session.find(view->doc) : nullptr;
    if (!record || record->pending_summary || record->info.pages.size() != view->page_count) {
      frame.request_redraw();
      app_.ui(frame);
      return;
    }
    if (!panel_chosen_) {
      app_.choose_right_panel(folvex_ui::RightPanel::Pages);
      panel_chosen_ = true;
    }
    step(frame, *view);
    if (!finished_)
      app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }

private:
  // Before this frame draws: the last frame's demand is what the column showed.
  void step(w::Frame &frame, folvex_ui::canvas::DocView &view) {
    const auto shown = cells_on_screen(view);
    const bool all_drawn =
        !shown.empty() && std::ranges::all_of(shown, [&](std::size_t p) {
          return thumbnail_drawable(view, p);
        });
    if (!jumped_) {
      // The first screen of the column and the page view settle before the first jump.
      if (!all_drawn || !view.page_tex.contains(view.page)) {
        frame.request_redraw_after(std::chrono::milliseconds(20));
        return;
      }
      ImGuiWindow *column = pages_column();
      if (!column || column->ScrollMax.y <= 0) {
        frame.request_redraw();
        return;
      }
      if (!state_.KeepRunning()) {
        finish(frame);
        return;
      }
      // Another part of the document each time, so that nothing shown before is reused.
      const float fraction = 0.15f + 0.17f * static_cast<float>(jump_);
      ImGui::SetScrollY(column, std::round(column->ScrollMax.y * fraction));
      before_ = shown;
      jumped_ = true;
      frames_ = 0;
      start_ = Clock::now();
      cpu_at_start_ = process_cpu_ms();
      return;
    }
    ++frames_;
    const bool moved = !shown.empty() && std::ranges::none_of(shown, [&](std::size_t p) {
      return std::ranges::find(before_, p) != before_.end();
    });
    if (moved && all_drawn) {
      state_.SetIterationTime(std::chrono::duration<double>(Clock::now() - start_).count());
      shown_.pages = shown;
      const auto &tex = view.thumbs.at(shown.front()).tex;
      shown_.width = tex->width;
      shown_.height = tex->height;
      cells_ = static_cast<double>(shown.size());
      cpu_ms_ += process_cpu_ms() - cpu_at_start_;
      total_frames_ += frames_;
      jumped_ = false;
      ++jump_;
      frame.request_redraw();
      return;
    }
    // The program wakes itself when a render is done; this slow poll only guards the run.
    frame.request_redraw_after(std::chrono::milliseconds(100));
  }

  void finish(w::Frame &frame) {
    state_.counters["cells"] = cells_;
    state_.counters["cpu_ms"] = jump_ > 0 ? cpu_ms_ / jump_ : 0;
    state_.counters["frames_per_jump"] = jump_ > 0 ? static_cast<double>(total_frames_) / jump_ : 0;
    state_.counters["thumb_px_w"] = shown_.width;
    state_.counters["thumb_px_h"] = shown_.height;
    finished_ = true;
    frame.send(w::ViewportCommand::close());
  }

  benchmark::State &state_;
  std::string input_;
  Shown &shown_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  std::unique_ptr<folvex_ui::canvas::WindowTextures> page_textures_;
  bool finished_ = false, jumped_ = false, panel_chosen_ = false;
  int jump_ = 0, frames_ = 0, total_frames_ = 0;
  double cells_ = 0, cpu_ms_ = 0, cpu_at_start_ = 0;
  std::vector<std::size_t> before_;
  Clock::time_point start_;
};

void BM_PagesTabJumpThumbnails(benchmark::State &state, const char *input) {
  if (!std::filesystem::exists(jump_input(input))) {
    state.SkipWithError("the input is missing: run ../shared/bench/make-inputs.sh");
    return;
  }
  folvex_bench::run_window(state, "Folvex Pages tab jump bench",
                           [&](benchmark::State &st, w::CreationContext &context) {
                             return std::make_unique<JumpApp>(st, context, input);
                           });
}

// mutool draw of the pages the last jump showed, each at the thumbnails' pixel size.
void BM_MutoolDrawSamePages(benchmark::State &state, const char *input) {
  const Shown &shown = last_shown[input];
  if (shown.pages.empty()) {
    state.SkipWithError("the jump benchmark did not run");
    return;
  }
  std::string list;
  for (const std::size_t p : shown.pages)
    list += (list.empty() ? "" : ",") + std::to_string(p + 1);
  folvex_bench::time_outside_tool(state,
                                  {"/usr/bin/mutool", "draw", "-q", "-w", std::to_string(shown.width),
                                   "-h", std::to_string(shown.height), "-o", "/dev/null",
                                   jump_input(input).string(), list},
                                  "mutool draw");
  state.counters["cells"] = static_cast<double>(shown.pages.size());
}

// Each input's jumps, then mutool on the pages they ended on.
BENCHMARK_CAPTURE(BM_PagesTabJumpThumbnails, text1500, "text1500.pdf")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(jumps);
BENCHMARK_CAPTURE(BM_MutoolDrawSamePages, text1500, "text1500.pdf")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(jumps);
BENCHMARK_CAPTURE(BM_PagesTabJumpThumbnails, big200k, "big200k.pdf")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(jumps);
BENCHMARK_CAPTURE(BM_MutoolDrawSamePages, big200k, "big200k.pdf")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(jumps);

} // namespace

BENCHMARK_MAIN();
