#pragma once
// Frames of the application state without a window: the toolkit context of HeadlessGui, with
// the logic and the drawing run in the window shell's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "app_test_support.h"

namespace folvex_ui_tests {

namespace w = folvex_platform::window;

struct FrameHarness {
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  std::vector<std::string> executed;
  std::vector<w::ViewportCommand> commands;  // not visible through the headless frame

  explicit FrameHarness(w::Vec2 display = {1440, 920}) : gui(display) {
    app.executor = [this](folvex_ui::FolvexApp&, std::string_view id) {
      executed.emplace_back(id);
    };
    gui.inject(w::InputEvent::focus(true));
  }

  // One frame: logic, drawing, and what `during` does after them (inside the frame).
  template <typename F>
  void frame(F&& during) {
    w::Frame& f = gui.begin_frame();
    app.logic(f);
    app.ui(f);
    during(f);
    gui.end_frame();
  }
  void frame() {
    frame([](w::Frame&) {});
  }
  // The first two frames: fonts and theme, then the first drawing.
  void start() {
    frame();
    frame();
  }
  // Opens a file as the active tab and waits for the rest of its record (comments, labels,
  // fields), which an opening reads on the summary thread.
  void open(const std::filesystem::path& path) {
    app.open_path(path);
    ASSERT_TRUE(app.active()) << toast_text(app);
    app.settle_document(app.active()->doc);
  }
};

// A primary click at a screen point: the pointer moved there, pressed and released in frames of
// their own, and three frames for what the click does.
inline void click_at(FrameHarness& h, w::Vec2 at) {
  h.gui.inject(w::InputEvent::pointer_moved(at));
  h.frame();
  h.gui.inject(w::InputEvent::pointer_button(at, w::PointerButton::Primary, true, {}));
  h.frame();
  h.gui.inject(w::InputEvent::pointer_button(at, w::PointerButton::Primary, false, {}));
  for (int i = 0; i < 3; ++i) h.frame();
}

}  // namespace folvex_ui_tests
