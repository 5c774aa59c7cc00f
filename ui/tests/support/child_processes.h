#pragma once
// The programs this test process started and has not yet waited for, found by /proc: a test
// that hands a program to the application waits for it to end before it reads what it wrote.
#include <chrono>
#include <string_view>
#include <thread>

#include "folvex/testing/testing.h"

namespace folvex_ui_tests {

// Waits until every child named `name` has ended and been waited for, or 20 s (a loaded
// machine) have passed; whether none is left.
inline bool children_named_end(std::string_view name) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!folvex_testing::children_named(name).empty()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace folvex_ui_tests
