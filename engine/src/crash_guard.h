#pragma once
// Runs a step that could crash on hostile input and turns an escaping exception (the crash
// channel: std::bad_alloc, internal errors of checked accessors) into its text.
#include <exception>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "folvex/engine/session.h"

namespace folvex_engine {

// The crash's text when it carries one, "unknown error" otherwise.
std::string crash_message(std::exception_ptr crash) noexcept;

template <class F>
auto crash_guard(F &&step) noexcept -> std::expected<std::invoke_result_t<F>, std::string> {
  using R = std::invoke_result_t<F>;
  try {
    if constexpr (std::is_void_v<R>) {
      std::forward<F>(step)();
      return {};
    } else {
      return std::forward<F>(step)();
    }
  } catch (...) {
    return std::unexpected(crash_message(std::current_exception()));
  }
}

// Calls the test seam of opening and refreshing (set_open_hook_for_testing) at a step.
void run_hook(OpenStep step);

} // namespace folvex_engine
