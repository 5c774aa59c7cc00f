#include "folvex/platform/desktop_theme.h"

#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "folvex/platform/child_probe.h"
#include "folvex/platform/thread_name.h"

namespace folvex_platform::desktop_theme {

// The unbounded channel: the watcher sends, the UI thread drains. The receiving end is the
// DesktopTheme's reference; when it is gone the thread ends before its next probe.
struct Channel {
  std::mutex lock;
  std::deque<std::optional<bool>> readings;
};

namespace {

constexpr std::chrono::milliseconds probe_time{1000};

std::string_view trim(std::string_view text) {
  const std::string_view blanks = " \t\r\n'\"";
  auto begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos)
    return {};
  auto end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

std::optional<bool> probe() {
  auto output = child_probe::capture(
      {"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"},
      child_probe::Limits{probe_time, std::chrono::milliseconds{5}, 256});
  if (!output)
    return std::nullopt;
  return read_color_scheme(*output);
}

void watch(std::weak_ptr<Channel> weak, std::chrono::milliseconds interval) {
  try {
    thread_name::set("folvex-desktop-theme");
    bool sent_any = false;
    std::optional<bool> last;
    // A watcher whose theme is gone stops probing, even when its readings never change.
    while (!weak.expired()) {
      std::optional<bool> reading = probe();
      if (!sent_any || reading != last) {
        auto channel = weak.lock();
        if (!channel)
          return;
        std::lock_guard guard(channel->lock);
        channel->readings.push_back(reading);
        sent_any = true;
        last = reading;
      }
      std::this_thread::sleep_for(interval);
    }
  } catch (...) {
    // The watcher only informs; without it the application follows the window or the user.
  }
}

} // namespace

std::optional<bool> read_color_scheme(std::string_view output) {
  std::string_view value = trim(output);
  if (value == "prefer-dark")
    return true;
  if (value == "prefer-light" || value == "default")
    return false;
  return std::nullopt;
}

DesktopTheme DesktopTheme::start() { return start_with_interval(std::chrono::seconds{4}); }

DesktopTheme DesktopTheme::start_with_interval(std::chrono::milliseconds interval) {
  auto channel = std::make_shared<Channel>();
  try {
    std::thread(watch, std::weak_ptr<Channel>(channel), interval).detach();
  } catch (...) {
    return DesktopTheme(nullptr);
  }
  return DesktopTheme(std::move(channel));
}

std::optional<bool> DesktopTheme::take_change() {
  if (!channel_)
    return std::nullopt;
  std::deque<std::optional<bool>> taken;
  {
    std::lock_guard guard(channel_->lock);
    taken.swap(channel_->readings);
  }
  if (taken.empty())
    return std::nullopt;
  return taken.back();
}

} // namespace folvex_platform::desktop_theme
