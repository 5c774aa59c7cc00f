/*
 * Turns an unhandled failure into one report before the process aborts. The terminate hook
 * describes the current exception, the text gains a backtrace when FOLVEX_BACKTRACE is exactly 1,
 * and the result goes to the installed logger or, failing that, to standard error.
 */
#include "folvex/app/internal_error.h"

#include <execinfo.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "folvex/app/logging.h"

namespace folvex {
namespace {

std::string backtrace_text() {
  std::array<void *, 64> frames;
  int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  char **names = ::backtrace_symbols(frames.data(), count);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i)
      text += '\n';
    // backtrace_symbols returns null when it cannot allocate; each frame then shows as a question
    // mark.
    text += names ? names[i] : "?";
  }
  std::free(names); // allocated by backtrace_symbols
  return text;
}

void on_terminate() {
  std::string description = "terminated";
  // Null when terminate was called without an exception in flight, for instance by destroying a
  // joinable thread; the plain description then stands.
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception &e) {
      description = fmt::format("uncaught exception: {}", e.what());
    } catch (...) {
      description = "uncaught exception of an unknown type";
    }
  }
  report_internal_error(description);
  // A terminate handler must not return.
  std::abort();
}

} // namespace

std::string internal_error_text(std::string_view description, bool with_backtrace) {
  if (with_backtrace)
    return fmt::format("internal error: {}\n{}", description, backtrace_text());
  return fmt::format("internal error: {}", description);
}

void report_internal_error(std::string_view description) {
  const char *wanted = std::getenv("FOLVEX_BACKTRACE");
  std::string report = internal_error_text(description, wanted && std::strcmp(wanted, "1") == 0);
  logging::AppLogger *logger = logging::installed();
  // A filter that turns errors off for this target would swallow the report, so it then falls
  // through to standard error.
  if (logger && logger->enabled(logging::Level::Error, "folvex")) {
    logger->log(logging::Level::Error, "folvex", report);
    return;
  }
  std::string line = fmt::format("folvex: {}\n", report);
  [[maybe_unused]] auto written = ::write(2, line.data(), line.size());
}

void install_internal_error_hook() { std::set_terminate(&on_terminate); }

} // namespace folvex
