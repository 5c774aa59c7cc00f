#include "crash_guard.h"

#include <atomic>
#include <new>
#include <stdexcept>

namespace folvex_engine {

std::string crash_message(std::exception_ptr crash) noexcept {
  try {
    try {
      std::rethrow_exception(std::move(crash));
    } catch (const std::exception &e) {
      return e.what();
    } catch (const std::string &text) {
      return text;
    } catch (const char *text) {
      return text ? std::string(text) : std::string("unknown error");
    } catch (...) {
      return "unknown error";
    }
  } catch (...) {
    // Copying the text itself ran out of memory.
    return {};
  }
}

namespace {
std::atomic<OpenHook> open_hook{nullptr};
} // namespace

void run_hook(OpenStep step) {
  if (const OpenHook hook = open_hook.load())
    hook(step);
}

void set_open_hook_for_testing(OpenHook hook) { open_hook.store(hook); }

} // namespace folvex_engine
