#include "folvex/platform/window_headless.h"

#include <imgui.h>

#include "frame_state.h"

namespace folvex_platform::window {

struct HeadlessGui::State {
  ImGuiContext *gui = nullptr;
  FrameState frame_state;
  std::optional<Frame> frame;
  Vec2 size;
};

namespace {

// The atlas and its pixels, as the window builds them (there is no texture to upload).
void rebuild_fonts(ImGuiIO &io, const std::vector<FontFace> &faces) {
  build_fonts(io, faces, 1);
  unsigned char *pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(nullptr);
}

} // namespace

HeadlessGui::HeadlessGui(Vec2 display_size) : state_(std::make_unique<State>()) {
  state_->size = display_size;
  state_->frame_state.waker = std::make_shared<WakerState>();
  ImGuiContext *previous = ImGui::GetCurrentContext();
  state_->gui = ImGui::CreateContext();
  ImGui::SetCurrentContext(state_->gui);
  ImGuiIO &io = ImGui::GetIO();
  configure_gui(io);
  rebuild_fonts(io, {});
  if (previous)
    ImGui::SetCurrentContext(previous);
}

HeadlessGui::~HeadlessGui() { ImGui::DestroyContext(state_->gui); }

void HeadlessGui::inject(InputEvent event) {
  Waker(state_->frame_state.waker).inject(std::move(event));
}

Frame &HeadlessGui::begin_frame() {
  ImGui::SetCurrentContext(state_->gui);
  FrameState &fs = state_->frame_state;
  begin_frame_state(fs);
  take_queued(fs);
  fs.redraw = false;
  fs.input.zoom = 1;
  fs.input.points_per_wheel_line = fs.next_points_per_line;
  fs.input.pixels_per_point = 1;
  fs.input.framebuffer_size = state_->size;
  fs.input.inner_rect = {{0, 0}, state_->size};
  ImGuiIO &io = ImGui::GetIO();
  // Fonts change only between frames, as in the window.
  if (fs.new_fonts) {
    rebuild_fonts(io, *fs.new_fonts);
    fs.new_fonts.reset();
  }
  io.DisplaySize = ImVec2(state_->size.x, state_->size.y);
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
  state_->frame.reset();
}

std::size_t HeadlessGui::waiting() const { return state_->frame_state.waiting.size(); }
ImGuiContext *HeadlessGui::gui() const { return state_->gui; }

} // namespace folvex_platform::window
