#pragma once
// The report of a fault that ends a thread: logged, with a backtrace when FOLVEX_BACKTRACE=1.
#include <string>
#include <string_view>

namespace folvex {

// "internal error: {description}" plus the backtrace when enabled.
std::string internal_error_text(std::string_view description, bool with_backtrace);

// Logs the report at level error (target "folvex"), or writes "folvex: {report}" to standard
// error when the logger would not take it. Crash guards call this too.
void report_internal_error(std::string_view description);

// Makes uncaught exceptions go through the report before the process ends.
void install_internal_error_hook();

} // namespace folvex
