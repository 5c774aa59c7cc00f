#pragma once
// The app's own work in its most recent frames: its logic and widgets as the window shell timed
// them, without the drawing that follows. On a machine that draws with software OpenGL the
// drawing dwarfs the app's share of a frame, so the automation channel reports this share on
// its own and a window test can hold it to a bound.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace folvex_ui {

struct FrameWork {
  // The frames kept: about 17 s at 60 frames a second, enough for a test to poll between.
  static constexpr std::size_t kept = 1024;
  struct Frame {
    double wall_ms = 0;  // from the start of the logic to the end of the widgets
    double cpu_ms = 0;   // the window thread's processor time over the same span
  };
  std::uint64_t timed = 0;  // frames timed since the start; the last `recent` are kept
  std::deque<Frame> recent;

  void add(Frame frame) {
    recent.push_back(frame);
    if (recent.size() > kept) recent.pop_front();
    ++timed;
  }
  // The number of the first kept frame, counting from 0.
  std::uint64_t first_kept() const { return timed - recent.size(); }
};

}  // namespace folvex_ui
