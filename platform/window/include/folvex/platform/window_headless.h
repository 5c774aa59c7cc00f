#pragma once
// A toolkit context without a window, configured as the window shell configures its own, for
// layout tests that need no display. Frames run through the same input binding.
#include <memory>
#include <vector>

#include "folvex/platform/window_frame.h"

struct ImGuiContext;

namespace folvex_platform::window {

class HeadlessGui {
public:
  explicit HeadlessGui(Vec2 display_size = {1440, 920});
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui &) = delete;
  HeadlessGui &operator=(const HeadlessGui &) = delete;

  // Queues events for the next frame (they wait as in the window: one change per key a frame).
  void inject(InputEvent event);
  // Starts a frame; the returned frame is valid until end_frame.
  Frame &begin_frame();
  void end_frame();
  // Device pixels per point from the next frame on (1 at first).
  void set_pixels_per_point(float pixels_per_point);
  // The input clock the next frames report (seconds; 0 at first).
  void set_time(double seconds);
  // Events still waiting after the last frame.
  std::size_t waiting() const;
  ImGuiContext *gui() const;

private:
  struct State;
  std::unique_ptr<State> state_;
};

} // namespace folvex_platform::window
