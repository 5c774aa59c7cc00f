#pragma once
// The programs this test process started and has not yet waited for, found by /proc: a test
// that hands a program to the application waits for it to end before it reads what it wrote.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace folvex_ui_tests {

// Children of this process named `name`, running or ended and not yet waited for.
inline int children_named(std::string_view name) {
  int count = 0;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    // Read without a stream: one whose process has just ended would throw.
    std::string stat;
    const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      stat.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // "pid (name) state parent ..."
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, parent;
    if (std::string_view(stat).substr(open + 1, close - open - 1) == name &&
        rest >> state >> parent && parent == self)
      ++count;
  }
  return count;
}

// Waits until every child named `name` has ended and been waited for, or 20 s (a loaded
// machine) have passed; whether none is left.
inline bool children_named_end(std::string_view name) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (children_named(name) > 0) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace folvex_ui_tests
