#pragma once
// Warnings of the interface library. They go to standard error until the application installs
// its own sink (its log file).
#include <string_view>

namespace folvex_ui::log {

// Receives one warning: the log target (such as "folvex_ui::i18n") and the message.
using Sink = void (*)(std::string_view target, std::string_view message);

// Installs a sink for all threads and returns the previous one; nullptr restores standard error.
Sink set_warning_sink(Sink sink);

// Writes one warning through the installed sink.
void warn(std::string_view target, std::string_view message);

// Information records (such as the interface's fallback font) go through a sink of their own,
// standard error until one is installed.
Sink set_info_sink(Sink sink);
void info(std::string_view target, std::string_view message);

}  // namespace folvex_ui::log
