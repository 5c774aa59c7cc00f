/*
 * Passes warnings and information lines to two replaceable process-wide sinks, kept in atomics so
 * that one thread can swap a sink while another logs.
 */
#include "folvex/ui/base/log.h"

#include <atomic>
#include <cstdio>

namespace folvex_ui::log {
namespace {

void to_stderr(std::string_view target, std::string_view message) {
  // A string_view need not end in a null, so its length goes in as the precision, which printf
  // takes as an int.
  std::fprintf(stderr, "WARN %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
               static_cast<int>(message.size()), message.data());
}

std::atomic<Sink> current_sink{&to_stderr};

void info_to_stderr(std::string_view target, std::string_view message) {
  std::fprintf(stderr, "INFO %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
               static_cast<int>(message.size()), message.data());
}

std::atomic<Sink> current_info_sink{&info_to_stderr};

}  // namespace

// Null restores the stderr default, so warn always has a sink to call.
Sink set_warning_sink(Sink sink) { return current_sink.exchange(sink ? sink : &to_stderr); }

void warn(std::string_view target, std::string_view message) {
  current_sink.load()(target, message);
}

Sink set_info_sink(Sink sink) {
  return current_info_sink.exchange(sink ? sink : &info_to_stderr);
}

void info(std::string_view target, std::string_view message) {
  current_info_sink.load()(target, message);
}

}  // namespace folvex_ui::log
