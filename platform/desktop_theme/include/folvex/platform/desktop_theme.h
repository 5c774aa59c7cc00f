#pragma once
// Watches the desktop's dark or light appearance on a background thread and hands changes to
// the UI thread without ever making it wait.
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace folvex_platform::desktop_theme {

struct Channel;

// What one probe output means: dark (true), light (false) or undetermined.
std::optional<bool> read_color_scheme(std::string_view output);

class DesktopTheme {
public:
  // Starts the watcher thread ("folvex-desktop-theme"); never fails: without a thread the
  // watcher has no channel and never reports a change.
  static DesktopTheme start();
  // Test seam: another pause between probes.
  static DesktopTheme start_with_interval(std::chrono::milliseconds interval);
  // A watcher without a thread, as when the thread could not be started.
  static DesktopTheme without_thread() { return DesktopTheme(nullptr); }

  // The latest reading queued since the last call; none when nothing new (or undetermined).
  std::optional<bool> take_change();

private:
  explicit DesktopTheme(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  std::shared_ptr<Channel> channel_;
};

} // namespace folvex_platform::desktop_theme
