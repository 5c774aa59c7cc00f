// A steady frame of the interface gallery (every shared widget, 186 icons, both notices) next to
// an empty toolkit frame, both in a windowless toolkit context (no GPU), in the same run. After
// the warm-up frames nothing may be rasterised again and the heap must not keep growing.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <malloc.h>

#include <map>

#include "folvex/platform/window.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "gallery.h"

namespace w = folvex_platform::window;

namespace {

class NullTextures final : public w::Textures {
 public:
  std::uint64_t create(const w::Image&) override { return ++next_; }
  bool update(std::uint64_t, const w::Image&) override { return true; }
  void remove(std::uint64_t) override {}

 private:
  std::uint64_t next_ = 100;
};

constexpr int warm_up_frames = 10;

void BM_EmptyFrame(benchmark::State& state) {
  w::HeadlessGui gui({1100, 860});
  for (auto _ : state) {
    gui.begin_frame();
    gui.end_frame();
  }
}

void BM_GalleryFrame(benchmark::State& state) {
  w::HeadlessGui gui({1100, 860});
  gui.set_time(1.0);  // a still clock: the toast stays and the gloss stands still
  NullTextures textures;
  folvex_ui::icons::ImageLoaders loaders(textures);
  {
    w::Frame& f = gui.begin_frame();
    folvex_ui::theme::install_fonts(f, folvex_ui::theme::installed_font_definitions());
    gui.end_frame();
  }
  folvex_ui::gallery::Layout layout;
  std::optional<folvex_ui::widgets::ToastSlot> toast = folvex_ui::widgets::ToastSlot{"Saved", 0};
  const folvex_ui::widgets::ProgressRecord progress{"Optimizing… cleaning up", 0.62f, true};
  auto frame = [&] {
    w::Frame& f = gui.begin_frame();
    folvex_ui::theme::apply(false);
    folvex_ui::gallery::draw_gallery(f, layout, toast, progress);
    // As the program's frames: what the first ones draw is baked during the warm-up.
    folvex_ui::theme::complete_atlas(f);
    gui.end_frame();
  };
  for (int i = 0; i < warm_up_frames; ++i) frame();
  const std::size_t rasterised = loaders.rasterised();
  const std::size_t heap = mallinfo2().uordblks;
  for (auto _ : state) frame();
  state.counters["rasterised_after_warm_up"] =
      static_cast<double>(loaders.rasterised() - rasterised);
  state.counters["heap_growth_bytes"] =
      static_cast<double>(static_cast<long long>(mallinfo2().uordblks) -
                          static_cast<long long>(heap));
}

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
