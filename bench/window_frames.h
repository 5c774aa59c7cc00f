#pragma once
// What the whole-frame benches share: a PDF written from numbered objects, the page textures of
// the window's renderer, running an application window for one benchmark until the app closes
// it, and the app's own processor time per frame.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/window_textures.h"

namespace folvex_bench {

// The objects numbered from 1 (object 1 the catalog) with their cross-reference table.
inline std::string pdf_of_objects(const std::vector<std::string> &objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t off : offsets) {
    std::string n = std::to_string(off);
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// The page textures of the window's renderer, handed to the app as the program does: without
// them no page is drawn and no render is asked for. The app's views go before they do.
inline std::unique_ptr<folvex_ui::canvas::WindowTextures>
page_textures(folvex_ui::FolvexApp &app, folvex_platform::window::CreationContext &context) {
  auto textures = std::make_unique<folvex_ui::canvas::WindowTextures>(
      context.textures(), context.waker(), context.renderer().max_texture_size);
  app.texture_maker = textures.get();
  return textures;
}

// A window without vsync (1440 × 920 unless told) running the app `make(state, context)` builds.
template <typename Make>
void run_window(benchmark::State &state, const char *title, Make make, float width = 1440,
                float height = 920) {
  namespace w = folvex_platform::window;
  w::Options o;
  o.title = title;
  o.inner_size = {width, height};
  o.vsync = false;
  auto result = w::run(
      "folvex-bench", o,
      [&](w::CreationContext &context) -> std::expected<std::unique_ptr<w::App>, std::string> {
        return make(state, context);
      });
  if (!result)
    state.SkipWithError(result.error().message().c_str());
}

// The calling thread's processor time in milliseconds: the window's thread, without the GL
// driver's threads.
inline double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median and 99th percentile of the frames' processor times as "app_" counters.
inline void report_app_times(benchmark::State &state, std::vector<double> works) {
  if (works.empty())
    return;
  std::ranges::sort(works);
  state.counters["app_median_ms"] = works[works.size() / 2];
  state.counters["app_p99_ms"] = works[std::min(works.size() - 1, works.size() * 99 / 100)];
  state.counters["frames"] = static_cast<double>(works.size());
}

} // namespace folvex_bench
