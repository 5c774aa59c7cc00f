#pragma once
// Frames of the application's dock frame in a window-less toolkit context at 1440 x 920, with
// input injected through the same binding as the window's.
#include <imgui.h>

#include <string>
#include <vector>

#include "folvex/platform/window_headless.h"
#include "folvex/platform/window_tree.h"
#include "folvex/ui/app.h"
#include "folvex/ui/docking/app/show.h"

namespace folvex_ui_tests {

namespace w = folvex_platform::window;

class DockFrames {
 public:
  DockFrames() : app_(folvex_ui::FolvexApp::make()) {
    gui_.inject(w::InputEvent::focus(true));
    run(2);
  }
  folvex_ui::FolvexApp& app() { return app_; }
  w::HeadlessGui& gui() { return gui_; }

  // One frame: the panels fill a host window covering the display.
  void frame() {
    w::Frame& f = gui_.begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1440, 920));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("host", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar(2);
    folvex_ui::docking::show(app_, f);
    ImGui::End();
    tree_ = f.tree().nodes();
    gui_.end_frame();
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) frame();
  }
  // Queues events and runs frames until the binding has applied them all, then one more.
  void send(std::vector<w::InputEvent> events) {
    for (auto& e : events) gui_.inject(std::move(e));
    int guard = 0;
    do {
      frame();
    } while (gui_.waiting() > 0 && ++guard < 64);
    frame();
  }
  void move(float x, float y) { send({w::InputEvent::pointer_moved({x, y})}); }
  void press(float x, float y, w::PointerButton b = w::PointerButton::Primary) {
    send({w::InputEvent::pointer_button({x, y}, b, true)});
  }
  void release(float x, float y, w::PointerButton b = w::PointerButton::Primary) {
    send({w::InputEvent::pointer_button({x, y}, b, false)});
  }
  // Press at from, move past the drag threshold, then to `to`; the button stays down.
  void drag_to(w::Vec2 from, w::Vec2 to) {
    move(from.x, from.y);
    press(from.x, from.y);
    move(from.x + 10, from.y);
    move(to.x, to.y);
  }

  const std::vector<w::WidgetNode>& tree() const { return tree_; }
  const w::WidgetNode* find(w::Role role, std::string_view label) const {
    for (const auto& n : tree_)
      if (n.role == role && n.label == label) return &n;
    return nullptr;
  }

 private:
  w::HeadlessGui gui_{{1440, 920}};
  folvex_ui::FolvexApp app_;
  std::vector<w::WidgetNode> tree_;
};

}  // namespace folvex_ui_tests
