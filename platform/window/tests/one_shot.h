#pragma once
// For test apps that draw one scene: asks for a screenshot a few frames in, keeps it, and closes
// the window once it came (or after a long wait).
#include <memory>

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

} // namespace folvex_platform::window::testing
