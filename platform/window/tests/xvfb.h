#pragma once
// A private X display for one test process: Xvfb on a free display number, killed when the
// object goes or the test process dies.
#include <array>
#include <optional>
#include <string>
#include <sys/types.h>

namespace folvex_platform::window::testing {

class Xvfb {
public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb &) = delete;
  Xvfb &operator=(const Xvfb &) = delete;
  bool ok() const { return !display_.empty(); }
  const std::string &display() const { return display_; }
  const std::string &error() const { return error_; }

private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

} // namespace folvex_platform::window::testing

namespace folvex_platform::window::testing {

// Asks the top-level window titled `title` on `display` to close as a window manager does (a
// WM_DELETE_WINDOW client message). False when no such window is mapped.
bool send_wm_delete(const std::string &display, const std::string &title);

// The colour the X server shows at (x, y) of that window: what the last swap put on the screen,
// not the back buffer a screenshot reads. Empty when no such window is mapped.
std::optional<std::array<int, 3>> shown_colour(const std::string &display, const std::string &title,
                                               int x, int y);

// Moves and resizes that window from another client, as a window manager or the user does.
// False when no such window is mapped.
bool move_resize_window(const std::string &display, const std::string &title, int x, int y,
                        int width, int height);

} // namespace folvex_platform::window::testing
