#pragma once
// For test apps that draw one scene: asks for a screenshot a few frames in, keeps it, and closes
// the window once it came (or after a long wait).
#include <imgui.h>

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "folvex/platform/window.h"

namespace folvex_platform::window::testing {

inline void shoot_once(Frame &frame, std::shared_ptr<const Image> &shot) {
  for (const InputEvent &e : frame.input().events) {
    if (e.kind == InputEvent::Kind::Image && e.image)
      shot = e.image;
  }
  if (shot || frame.input().pass > 600) {
    frame.send(ViewportCommand::close());
  } else if (frame.input().pass == 4) {
    frame.send(ViewportCommand::screenshot(1));
  }
}

// Draws one scene into the list of one window as large as the display, and keeps its screenshot.
class SceneApp : public App {
public:
  SceneApp(std::function<void(ImDrawList *)> draw, std::optional<std::array<float, 4>> clear,
           std::shared_ptr<const Image> &shot)
      : draw_(std::move(draw)), clear_(clear), shot_(shot) {}

  void ui(Frame &frame) override {
    frame.request_redraw();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("Scene", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoInputs);
    draw_(ImGui::GetWindowDrawList());
    ImGui::End();
    shoot_once(frame, shot_);
  }
  std::array<float, 4> clear_color() const override {
    return clear_ ? *clear_ : App::clear_color();
  }
  bool persist_gui_memory() const override { return false; }

private:
  std::function<void(ImDrawList *)> draw_;
  std::optional<std::array<float, 4>> clear_;
  std::shared_ptr<const Image> &shot_;
};

// The screenshot of `draw`'s scene in a window of 640 by 480 on the current display, or the
// reason there is none.
inline std::expected<std::shared_ptr<const Image>, std::string>
shoot_scene(const char *title, std::function<void(ImDrawList *)> draw,
            std::optional<std::array<float, 4>> clear = std::nullopt) {
  std::shared_ptr<const Image> shot;
  Options o;
  o.title = title;
  o.window_class = "folvex-test";
  o.inner_size = {640, 480};
  o.vsync = false;
  auto run = window::run(
      "folvex-test", o, [&](CreationContext &) -> std::expected<std::unique_ptr<App>, std::string> {
        return std::make_unique<SceneApp>(std::move(draw), clear, shot);
      });
  if (!run)
    return std::unexpected(run.error().message());
  if (!shot || shot->width != 640 || shot->height != 480)
    return std::unexpected(std::string("no screenshot of 640 by 480 came"));
  return shot;
}

} // namespace folvex_platform::window::testing
