// The page view in a window: opening a file to the first frame that paints its page 1 (next to
// `mutool draw -r 96 -o /dev/null FILE 1` in the same run), the frame times while scrolling
// text1500.pdf at 20 pages a second, and the texture bytes and the process's resident memory
// during that scroll. Needs a display: bench/page-view.sh runs it on a private virtual one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "outside_tool.h"
#include "canvas_host.h"
#include "folvex/ui/canvas/page_layout.h"


namespace {

namespace w = folvex_platform::window;
using namespace folvex_ui::canvas;
using folvex_ui_tests::CanvasHost;
using folvex_ui_tests::Step;
using Clock = std::chrono::steady_clock;

constexpr w::Vec2 window_size{1100, 900};

// `hundred`: opened at 100 %, which the opening knows page 1's first image from, so it starts
// drawing it at once. Otherwise at fit width into a page view that has not drawn yet, as the
// first file of a run opens: the image is asked for by the first frame.
void open_to_first_page(benchmark::State& state, const std::string& name, bool hundred = true) {
  const auto path = folvex_bench::inputs_dir() / name;
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the input is missing; run ../shared/bench/make-inputs.sh");
    return;
  }
  for (auto _ : state) {
    Clock::time_point start;
    double seconds = -1;
    bool painted_next = false;
    int settle = 3;  // the first frames build the font atlas; open after them
    const std::string failure = folvex_ui_tests::run_host(
        window_size, [](CanvasHost&) {},
        {[&](CanvasHost& h, w::Frame&) {
          if (settle-- > 0) return false;
          start = Clock::now();
          // From here frames come only when the page view asks, as in the program.
          h.redraw_every_frame = false;
          h.app.view_defaults.fit = hundred ? Fit::None : Fit::Width;
          h.app.view_defaults.zoom = 1.0f;
          h.app.open_path(path);
          if (h.app.views.empty()) return true;
          h.app.active_view = 0;
          return true;
        },
         [&](CanvasHost& h, w::Frame&) {
          if (h.app.views.empty()) return true;
          const double t = std::chrono::duration<double>(Clock::now() - start).count();
          // The texture made at the end of one frame is painted by the next.
          if (painted_next) {
            seconds = t;
            return true;
          }
          const auto& v = h.view();
          const auto it = v.page_tex.find(0);
          painted_next = it != v.page_tex.end() && it->second.key == render_key(render_scale(1, v.zoom));
          return false;
        }});
    if (!failure.empty() || seconds < 0) {
      state.SkipWithError(failure.empty() ? "the document did not open" : failure.c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

void mutool_page_one(benchmark::State& state, const std::string& name) {
  const std::string path = (folvex_bench::inputs_dir() / name).string();
  folvex_bench::time_outside_tool(
      state, {"/usr/bin/mutool", "draw", "-r", "96", "-o", "/dev/null", path, "1"}, "mutool draw");
}

void BM_OpenToFirstPage_text1500(benchmark::State& s) { open_to_first_page(s, "text1500.pdf"); }
void BM_OpenToFirstPage_big200k(benchmark::State& s) { open_to_first_page(s, "big200k.pdf"); }
void BM_OpenToFirstPageFitWidth_text1500(benchmark::State& s) {
  open_to_first_page(s, "text1500.pdf", false);
}
void BM_OpenToFirstPageFitWidth_big200k(benchmark::State& s) {
  open_to_first_page(s, "big200k.pdf", false);
}
void BM_MutoolDrawPage1_text1500(benchmark::State& s) { mutool_page_one(s, "text1500.pdf"); }
void BM_MutoolDrawPage1_big200k(benchmark::State& s) { mutool_page_one(s, "big200k.pdf"); }

std::uint64_t rss_bytes() {
  std::ifstream in("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  in >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::ranges::sort(v);
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Scrolls 20 pages a second by the input clock for `seconds`, at zoom 1 (96 dpi).
void BM_ScrollText1500(benchmark::State& state) {
  const auto path = folvex_bench::inputs_dir() / "text1500.pdf";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the input is missing; run ../shared/bench/make-inputs.sh");
    return;
  }
  constexpr double seconds = 5.0;
  constexpr double pages_per_second = 20.0;
  for (auto _ : state) {
    std::vector<double> canvas_ms, frame_ms;
    double last = -1, end = -1, longest_wait = 0;
    std::uint64_t rss_start = 0, rss_growth = 0, texture_max = 0, texture_at_rss_max = 0,
                  over_budget = 0, onscreen_max = 0;
    const std::string failure = folvex_ui_tests::run_host(
        window_size,
        [&](CanvasHost& h) {
          h.app.open_path(path);
          h.app.active_view = 0;
          h.view().fit = Fit::None;
          h.view().zoom = 1.0f;
        },
        {folvex_ui_tests::settled(),
         [&](CanvasHost& h, w::Frame& f) {
           const double now = f.input().time;
           auto& v = h.view();
           if (last < 0) {
             end = now + seconds;
             rss_start = rss_bytes();
           } else {
             frame_ms.push_back((now - last) * 1000);
             canvas_ms.push_back(h.canvas_seconds * 1000);
           }
           const float step = 792.0f * points_per_pdf_point + page_gap;
           v.scroll_delta += static_cast<float>(pages_per_second * (last < 0 ? 0 : now - last)) * step;
           last = now;
           for (const auto& [p, since] : v.first_seen) {
             if (v.visible_pages.contains(p)) longest_wait = std::max(longest_wait, now - since);
           }
           const RasterMemory m = v.raster_memory();
           const std::uint64_t held = m.page_bytes + m.tile_bytes;
           if (m.page_bytes > page_budget || m.tile_bytes > tile_budget) ++over_budget;
           texture_max = std::max(texture_max, held);
           std::uint64_t onscreen = 0;
           for (const auto& [p, r] : v.page_rects) {
             onscreen += texture_bytes(static_cast<std::uint64_t>(r.width()), static_cast<std::uint64_t>(r.height()));
           }
           onscreen_max = std::max(onscreen_max, onscreen);
           const std::uint64_t rss = rss_bytes();
           if (rss > rss_start && rss - rss_start > rss_growth) {
             rss_growth = rss - rss_start;
             texture_at_rss_max = held;
           }
           return now >= end;
         }});
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    state.SetIterationTime(seconds);
    constexpr double mib = 1048576.0;
    state.counters["canvas_p50_ms"] = percentile(canvas_ms, 0.5);
    state.counters["canvas_p99_ms"] = percentile(canvas_ms, 0.99);
    state.counters["canvas_max_ms"] = percentile(canvas_ms, 1.0);
    state.counters["frame_p99_ms"] = percentile(frame_ms, 0.99);
    state.counters["frame_max_ms"] = percentile(frame_ms, 1.0);
    state.counters["frames"] = static_cast<double>(frame_ms.size());
    state.counters["placeholder_max_ms"] = longest_wait * 1000;
    state.counters["textures_max_MiB"] = static_cast<double>(texture_max) / mib;
    state.counters["frames_over_budget"] = static_cast<double>(over_budget);
    state.counters["onscreen_max_MiB"] = static_cast<double>(onscreen_max) / mib;
    state.counters["rss_growth_MiB"] = static_cast<double>(rss_growth) / mib;
    state.counters["textures_at_rss_max_MiB"] = static_cast<double>(texture_at_rss_max) / mib;
  }
}

}  // namespace

BENCHMARK(BM_MutoolDrawPage1_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToFirstPage_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToFirstPageFitWidth_text1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MutoolDrawPage1_big200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToFirstPage_big200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToFirstPageFitWidth_big200k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollText1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
