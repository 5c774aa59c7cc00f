#pragma once
// Runs a helper program by argument list (never through a shell) with its standard input and
// standard error on /dev/null, and reads a little of its standard output once it has ended.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace folvex_platform::child_probe {

struct Limits {
  std::chrono::milliseconds time{500};  // killed (signal 9) and reaped after this long
  std::chrono::milliseconds poll{5};    // pause between checks for its end
  std::size_t max_bytes = 256;          // at most this much output is read
};

// The program's output (at most max_bytes) when it ended within the time; none when it could
// not be started or had to be killed. argv[0] is looked up on PATH when it has no "/".
std::optional<std::string> capture(const std::vector<std::string> &argv, Limits limits = {});

} // namespace folvex_platform::child_probe
