// The page organiser in a window on text1500.pdf: the frame times while the grid is scrolled
// from top to bottom at zoom 1 (against a 60 Hz frame), with the thumbnails' texture bytes
// sampled every frame; and the time from a jump into the middle to the frame in which every
// visible cell has its thumbnail, next to `mutool draw` of the same pages at the thumbnail scale
// in the same run. Needs a display: bench/organize-vs-mutool.sh runs it on a private virtual one.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/organize.h"
#include "bench_inputs.h"
#include "canvas_host.h"
#include "outside_tool.h"

namespace {

namespace w = folvex_platform::window;
using namespace folvex_ui::canvas;
using folvex_ui_tests::CanvasHost;
using folvex_ui_tests::Step;
using Clock = std::chrono::steady_clock;

constexpr w::Vec2 window_size{1100, 900};

std::uint64_t thumbnail_bytes(const DocView& v) {
  std::uint64_t total = 0;
  for (const auto& [p, t] : v.thumbs)
    if (t.tex) total += texture_bytes(t.tex->width, t.tex->height);
  for (const auto& [p, t] : v.grid_tex)
    if (t.second) total += texture_bytes(t.second->width, t.second->height);
  return total;
}

// Opens the input in the organiser and waits for its first screen of thumbnails.
std::vector<Step> open_organiser(const std::filesystem::path& path) {
  auto settle = std::make_shared<int>(3);
  return {[=](CanvasHost& h, w::Frame&) {
            if ((*settle)-- > 0) return false;
            h.app.open_path(path);
            if (h.app.views.empty()) return true;
            h.app.active_view = 0;
            h.view().organize = true;
            return true;
          },
          folvex_ui_tests::frames(10)};
}

// Every cell on screen shows an image of its page.
bool cells_shown(const DocView& v, const std::vector<std::size_t>& pages) {
  return std::ranges::all_of(pages, [&](std::size_t p) { return v.thumbs.contains(p) || v.grid_tex.contains(p); });
}

// The pages whose cells lie in the window's grid area after a jump to `page`.
std::vector<std::size_t> pages_on_screen(const DocView& v) {
  std::vector<std::size_t> out;
  for (const auto& [p, on] : v.thumb_demand)
    if (on) out.push_back(p);
  return out;
}

// The organiser's scroll area as the toolkit keeps it.
ImGuiWindow* organiser_area(const DocView& v) {
  const std::string id = "/organize-" + v.doc.debug_text();
  for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(win->Name).find(id) != std::string_view::npos) return win;
  }
  return nullptr;
}

std::vector<std::size_t> jumped_pages;  // for the outside tool
float jumped_scale = 0;

void BM_OrganizeScroll_text1500(benchmark::State& state) {
  const auto path = folvex_bench::inputs_dir() / "text1500.pdf";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the input is missing; run ../shared/bench/make-inputs.sh");
    return;
  }
  std::vector<double> frames;
  std::uint64_t peak = 0;
  for (auto _ : state) {
    frames.clear();
    auto steps = open_organiser(path);
    const auto start = std::make_shared<Clock::time_point>();
    steps.push_back([&](CanvasHost& h, w::Frame& f) {
      // Ten lines a frame with the pointer over the grid.
      f.waker().inject(w::InputEvent::pointer_moved({550, 500}));
      f.waker().inject(w::InputEvent::wheel({0, -10}, w::WheelUnit::Line));
      frames.push_back(h.canvas_seconds);
      peak = std::max(peak, thumbnail_bytes(h.view()));
      const auto& v = h.view();
      return v.thumb_demand.contains(v.page_count - 1) && frames.size() > 20;
    });
    const std::string failure = folvex_ui_tests::run_host(window_size, [](CanvasHost&) {}, steps);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    double sum = 0;
    for (const double s : frames) sum += s;
    state.SetIterationTime(sum);
  }
  std::vector<double> sorted = frames;
  std::ranges::sort(sorted);
  const auto at = [&](double q) { return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))] * 1000; };
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["frame_60Hz_ms"] = 16.7;
  state.counters["peak_thumb_MiB"] = static_cast<double>(peak) / 1048576.0;
  state.counters["budget_MiB"] = static_cast<double>(thumb_budget) / 1048576.0;
}
BENCHMARK(BM_OrganizeScroll_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OrganizeJumpThumbnails_text1500(benchmark::State& state) {
  const auto path = folvex_bench::inputs_dir() / "text1500.pdf";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the input is missing; run ../shared/bench/make-inputs.sh");
    return;
  }
  std::size_t jump = 700;
  for (auto _ : state) {
    Clock::time_point start;
    double seconds = -1;
    auto steps = open_organiser(path);
    steps.push_back([&](CanvasHost& h, w::Frame& f) {
      h.redraw_every_frame = false;
      // The grid's scroll area put at the row of `jump`, as a drag of its scroll bar does (a
      // reveal serves only a page already drawn).
      ImGuiWindow* area = organiser_area(h.view());
      if (!area) return false;
      const Vec2 cell = grid_cell_size(h.view().grid_zoom);
      const GridLayout g = grid_layout(h.view().page_count, cell, area->ContentRegionRect.GetWidth(), 0, 0, 0);
      ImGui::SetScrollY(area, grid_top_space + static_cast<float>(jump / g.cols) * cell.y);
      start = Clock::now();
      f.request_redraw();
      return true;
    });
    steps.push_back(folvex_ui_tests::frames(1));
    steps.push_back([&](CanvasHost& h, w::Frame& f) {
      const auto pages = pages_on_screen(h.view());
      // Measured only once the jump is on screen, its cells all with their images.
      if (std::ranges::find(pages, jump) != pages.end() && cells_shown(h.view(), pages)) {
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        jumped_pages = pages;
        const auto& info = h.app.session.find(h.view().doc)->info.pages[pages.front()];
        const auto it = h.view().thumbs.find(pages.front());
        if (it != h.view().thumbs.end() && it->second.tex)
          jumped_scale = static_cast<float>(it->second.tex->width) / std::max(info.view_width, 1.0f);
        return true;
      }
      f.request_redraw_after(std::chrono::milliseconds(2));
      return false;
    });
    const std::string failure = folvex_ui_tests::run_host(window_size, [](CanvasHost&) {}, steps);
    if (!failure.empty() || seconds < 0) {
      state.SkipWithError(failure.empty() ? "the document did not open" : failure.c_str());
      return;
    }
    state.SetIterationTime(seconds);
    jump += 97;  // another place each time, so nothing is cached from before
  }
  state.counters["cells"] = static_cast<double>(jumped_pages.size());
  state.counters["pixels_per_point"] = jumped_scale;
}
BENCHMARK(BM_OrganizeJumpThumbnails_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// mutool draw of the same pages at the same scale (pixels per point × 72 dpi).
void BM_MutoolDrawSamePages_text1500(benchmark::State& state) {
  if (jumped_pages.empty()) {
    state.SkipWithError("the jump benchmark did not run");
    return;
  }
  std::string list;
  for (const std::size_t p : jumped_pages) list += (list.empty() ? "" : ",") + std::to_string(p + 1);
  const std::string dpi = std::to_string(std::max(1.0f, jumped_scale * 72.0f));
  folvex_bench::time_outside_tool(
      state, {"/usr/bin/mutool", "draw", "-q", "-r", dpi, "-o", "/dev/null",
              (folvex_bench::inputs_dir() / "text1500.pdf").string(), list},
      "mutool draw");
  state.counters["cells"] = static_cast<double>(jumped_pages.size());
}
BENCHMARK(BM_MutoolDrawSamePages_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
