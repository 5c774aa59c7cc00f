// One frame of the dock area drawing the default three-panel arrangement plus three floating
// windows, next to an empty toolkit frame, both in a windowless toolkit context (no GPU), in
// the same run. The bodies draw nothing, so the figure is the dock area's own cost.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "folvex/platform/window_headless.h"
#include "folvex/quarn-ui/docking/surface.h"

namespace w = folvex_platform::window;
namespace dock = quarn_ui::docking;
namespace surface = quarn_ui::docking::surface;

namespace {

using N = dock::model::Node<int>;
using dock::model::SplitAxis;
using dock::model::SplitSize;

// Panels are plain ints that also index the titles in BM_DockFrame, so a new panel number needs a
// title at the same position.
constexpr int document = 0;

dock::model::Layout<int> arrangement() {
  dock::model::Layout<int> l;
  // The outer split holds panel 1 at 272 and the inner one holds panel 2 at 330, leaving the
  // document roughly 1440 - 272 - 330 = 838 of the width.
  l.root = N::make_split(SplitAxis::Horizontal, SplitSize::fixed_first(272), N::group({1}),
                         N::make_split(SplitAxis::Horizontal, SplitSize::fixed_second(330),
                                       N::group({document}), N::group({2})));
  // The floating windows span 200 to 520, 560 to 860 and 900 to 1180 across, so they cover the
  // docked panels but not each other.
  l.floating.push_back({{3}, 0, {200, 120, 320, 260}});
  l.floating.push_back({{4, 5}, 1, {560, 200, 300, 240}});
  l.floating.push_back({{6}, 0, {900, 420, 280, 300}});
  return l;
}

// The baseline: the same context size with nothing drawn between begin and end.
void BM_EmptyFrame(benchmark::State& state) {
  w::HeadlessGui gui({1440, 920});
  for (auto _ : state) {
    gui.begin_frame();
    gui.end_frame();
  }
}

void BM_DockFrame(benchmark::State& state) {
  w::HeadlessGui gui({1440, 920});
  gui.inject(w::InputEvent::focus(true));
  const auto layout = arrangement();
  const std::string titles[] = {"Document", "Tools", "Inspector", "Bookmarks",
                                "Pages",    "Layers", "Signatures"};
  surface::DockStyle style;
  style.min_panel = 96;
  style.tab_fill = quarn_ui::Rgba::white();
  style.tab_fill_active = quarn_ui::Rgba::opaque(0xe6eefd);
  style.body_fill = quarn_ui::Rgba::white();
  style.tab_text_active = quarn_ui::Rgba::opaque(0x222226);
  style.tab_text = quarn_ui::Rgba::opaque(0x5e5e66);
  style.accent = quarn_ui::Rgba::opaque(0x1b63e0);
  style.stroke = {1, quarn_ui::Rgba::opaque(0xe8e8eb)};
  // The title callback holds titles by reference, so the array must outlive the callbacks.
  const surface::Callbacks<int> callbacks{
      [&](const int& p) { return titles[p]; },
      [](const int& p) {
        return p == document ? dock::model::Permissions{false, false, false, false}
                             : dock::model::Permissions{};
      },
      [](const int&) { return surface::SizeLimits{{120, 120}, {1e6f, 1e6f}}; },
  };
  surface::BodyContent<int> content([](w::Frame&, const int&) {});
  const surface::DockArea<int> area{{}, surface::area_id("bench-docking"), std::nullopt};
  std::size_t actions = 0;
  // The layout is const and returned actions are only counted, never applied, so every frame draws
  // the same arrangement.
  auto frame = [&] {
    w::Frame& f = gui.begin_frame();
    // Position, size and padding must be set before Begin, which reads them. The padding is popped
    // right after it so that it affects the host window alone.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1440, 920));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("host", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    actions += area.show_customized(f, layout, style, callbacks, content).actions.size();
    ImGui::End();
    gui.end_frame();
  };
  // Five untimed frames let first-use work and window sizes settle. Their actions still go into
  // the total.
  for (int i = 0; i < 5; ++i) frame();
  for (auto _ : state) frame();
  state.counters["actions"] = static_cast<double>(actions);  // a still frame asks for nothing
}

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DockFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
