/*
 * Runs Dear ImGui frames without a window or GPU. Injected events go through the shared waker, and
 * begin_frame takes what is queued, sets the display metrics, applies the input and opens a Frame,
 * which end_frame renders and closes. Size, scale and clock come from the caller, so no display is
 * asked for them. Each begin_frame needs its end_frame before the next.
 */
#include "folvex/platform/window_headless.h"

#include <imgui.h>

#include <cstdint>

#include "frame_state.h"

namespace folvex_platform::window {

struct HeadlessGui::State {
  ImGuiContext *gui = nullptr;
  FrameState frame_state;
  std::optional<Frame> frame;
  Vec2 size;
  float pixels_per_point = 1;
  double time = 0;
  std::vector<FontFace> fonts;
};

HeadlessGui::HeadlessGui(Vec2 display_size) : state_(std::make_unique<State>()) {
  state_->size = display_size;
  state_->frame_state.waker = std::make_shared<WakerState>();
  // Saved and put back at the end, so that making a second GUI leaves the caller's context
  // current.
  ImGuiContext *previous = ImGui::GetCurrentContext();
  state_->gui = ImGui::CreateContext();
  ImGui::SetCurrentContext(state_->gui);
  ImGuiIO &io = ImGui::GetIO();
  configure_gui(io);
  // As the window's OpenGL renderer does: one window's list may pass 65,536 vertices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  build_fonts(io, {}, 1);
  unsigned char *pixels = nullptr;
  int w = 0, h = 0;
  // The pixels go unused here: asking for them makes Dear ImGui build the atlas if it is not built
  // yet.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  // No GPU here: the two atlas textures get stand-in ids that tests can tell apart.
  state_->frame_state.font_textures.plain = reinterpret_cast<void *>(std::uintptr_t{1});
  state_->frame_state.font_textures.heavier = reinterpret_cast<void *>(std::uintptr_t{2});
  // This points into the heap-held State, which outlives the context that the destructor destroys.
  io.UserData = &state_->frame_state.font_textures;
  state_->frame_state.font_textures.select(io);
  if (previous)
    ImGui::SetCurrentContext(previous);
}

HeadlessGui::~HeadlessGui() {
  ImGuiContext *previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(state_->gui);
  release_font_data(ImGui::GetIO());
  ImGui::DestroyContext(state_->gui);
  // When this GUI's own context was current, it has just been destroyed and must not be made
  // current again.
  if (previous && previous != state_->gui)
    ImGui::SetCurrentContext(previous);
}

void HeadlessGui::inject(InputEvent event) {
  Waker(state_->frame_state.waker).inject(std::move(event));
}

Frame &HeadlessGui::begin_frame() {
  ImGui::SetCurrentContext(state_->gui);
  FrameState &fs = state_->frame_state;
  begin_frame_state(fs);
  take_queued(fs);
  if (fs.new_fonts) {
    // Fonts change only between frames, as in the window.
    state_->fonts = std::move(*fs.new_fonts);
    fs.new_fonts.reset();
    build_fonts(ImGui::GetIO(), state_->fonts, 1);
    unsigned char *pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    fs.font_textures.select(ImGui::GetIO());
  }
  fs.redraw = false;
  fs.input.zoom = fs.next_zoom; // a pending zoom applies from the next frame, as in the window
  fs.input.points_per_wheel_line = fs.next_points_per_line;
  fs.input.time = state_->time;
  const float ppp = state_->pixels_per_point;
  fs.input.pixels_per_point = ppp;
  fs.input.framebuffer_size = {state_->size.x * ppp, state_->size.y * ppp};
  fs.input.inner_rect = {{0, 0}, state_->size};
  ImGuiIO &io = ImGui::GetIO();
  const float zoom = fs.input.zoom;
  // Zoom shrinks the layout space and raises the scale by as much, so the framebuffer keeps its
  // size: 800 points wide at 2 pixels per point and zoom 1.25 gives 640 units at scale 2.5, still
  // 1600 pixels.
  io.DisplaySize = ImVec2(state_->size.x / zoom, state_->size.y / zoom);
  io.DisplayFramebufferScale = ImVec2(ppp * zoom, ppp * zoom);
  // A fixed step, independent of set_time, which moves only the input's clock.
  io.DeltaTime = 1.0f / 60;
  apply_input(io, fs, ImGui::GetFontSize() > 0 ? ImGui::GetFontSize() : 13);
  fs.input.pass += 1;
  ImGui::NewFrame();
  fs.has_imgui_frame = true;
  state_->frame.emplace(fs);
  return *state_->frame;
}

void HeadlessGui::end_frame() {
  ImGui::SetCurrentContext(state_->gui);
  state_->frame_state.has_imgui_frame = false;
  ImGui::Render();
  // Ends the life of the reference begin_frame returned.
  state_->frame.reset();
}

void HeadlessGui::set_pixels_per_point(float pixels_per_point) {
  // Zero, negative values, NaN and 16 or more are ignored and the last scale stays; a new one
  // shows from the next begin_frame.
  if (pixels_per_point > 0 && pixels_per_point < 16)
    state_->pixels_per_point = pixels_per_point;
}

void HeadlessGui::set_time(double seconds) { state_->time = seconds; }

std::size_t HeadlessGui::waiting() const { return state_->frame_state.waiting.size(); }
ImGuiContext *HeadlessGui::gui() const { return state_->gui; }

} // namespace folvex_platform::window
