/*
 * Filters log records by level and target, formats them as UTC lines and writes them to the echo
 * stream and a size-limited file. Records pass from the free log function to the installed logger,
 * which checks the filter, echoes the line and then hands it to the sink under a lock. Until a
 * file is set the sink holds a bounded number of lines, and setting the file writes them out
 * first. Before a logger is installed, records go straight to standard error.
 */
#include "folvex/app/logging.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <memory>

#include "folvex/platform/thread_name.h"
#include "folvex/ui/base/log.h"
#include "text_io.h"
#include "utf8.h"

namespace folvex::logging {
namespace {

using text_io::trim;
using text_io::write_all;

std::optional<LevelFilter> level_name(std::string_view word) {
  std::string lower(word);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  if (lower == "off")
    return LevelFilter::Off;
  if (lower == "error")
    return LevelFilter::Error;
  if (lower == "warn")
    return LevelFilter::Warn;
  if (lower == "info")
    return LevelFilter::Info;
  if (lower == "debug")
    return LevelFilter::Debug;
  if (lower == "trace")
    return LevelFilter::Trace;
  return std::nullopt;
}

// A trailing star matches any target with that prefix. Otherwise the target must be equal or
// continue with "::", so "folvex_ui" covers "folvex_ui::portable" but not "folvex_uix".
bool matches(std::string_view directive, std::string_view target) {
  if (directive.ends_with('*'))
    return target.starts_with(directive.substr(0, directive.size() - 1));
  if (target == directive)
    return true;
  return target.size() > directive.size() + 1 && target.starts_with(directive) &&
         target.substr(directive.size(), 2) == "::";
}

std::string_view level_text(Level level) {
  switch (level) {
  case Level::Error: return "ERROR";
  case Level::Warn: return "WARN";
  case Level::Info: return "INFO";
  case Level::Debug: return "DEBUG";
  case Level::Trace: return "TRACE";
  }
  return "?";
}

std::string_view thread_label() {
  const std::string &name = folvex_platform::thread_name::get();
  if (!name.empty())
    return name;
  // On Linux the main thread's id equals the process id, which identifies it even when it has no
  // name.
  return ::gettid() == ::getpid() ? std::string_view("main") : std::string_view("?");
}

std::atomic<AppLogger *> the_logger{nullptr};

void forward_ui_warning(std::string_view target, std::string_view message) {
  log(Level::Warn, target, message);
}

} // namespace

// Reads comma-separated pieces: "warn,folvex_ui=debug" sets the default to Warn and adds one
// directive. A bare word that is no level becomes a target at Trace. A piece with an empty target
// or an unknown level after "=" is skipped, and the last bare level wins.
Filter parse_filter(std::string_view text) {
  Filter filter;
  while (true) {
    auto comma = text.find(',');
    std::string_view piece = trim(text.substr(0, comma));
    if (!piece.empty()) {
      if (auto eq = piece.find('='); eq != std::string_view::npos) {
        std::string_view target = trim(piece.substr(0, eq));
        auto level = level_name(trim(piece.substr(eq + 1)));
        if (!target.empty() && level)
          filter.directives.push_back({std::string(target), *level});
      } else if (auto level = level_name(piece)) {
        filter.default_level = *level;
      } else {
        filter.directives.push_back({std::string(piece), LevelFilter::Trace});
      }
    }
    if (comma == std::string_view::npos)
      break;
    text.remove_prefix(comma + 1);
  }
  return filter;
}

LevelFilter Filter::max_level() const {
  LevelFilter most = default_level;
  for (const Directive &d : directives)
    most = std::max(most, d.level);
  return most;
}

bool Filter::enabled(Level level, std::string_view target) const {
  const Directive *best = nullptr;
  // The longest matching directive decides, whatever its level, and >= lets the later of two
  // equally long ones win. A trailing star counts towards the length.
  for (const Directive &d : directives)
    if (matches(d.target, target) && (!best || d.target.size() >= best->target.size()))
      best = &d;
  LevelFilter deciding = best ? best->level : default_level;
  // Compares across two enums, so their numbering must agree, with more verbose levels having
  // higher numbers.
  return static_cast<std::uint8_t>(deciding) >= static_cast<std::uint8_t>(level);
}

std::string format_line(std::chrono::system_clock::time_point when, Level level,
                        std::string_view thread, std::string_view target,
                        std::string_view message) {
  using namespace std::chrono;
  // Times before 1970 are clamped to zero, since a negative remainder would break the fields
  // below. For 90'061'001 ms the day is 1 and the rest 3'661'001, which prints as
  // 1970-01-02T01:01:01.001Z.
  auto ms = std::max<std::int64_t>(0, duration_cast<milliseconds>(when.time_since_epoch()).count());
  sys_days day{days{ms / 86'400'000}};
  year_month_day ymd{day};
  std::int64_t in_day = ms % 86'400'000;
  if (message.ends_with('\n'))
    message.remove_suffix(1);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z {:<5} [{}] {}: {}\n",
                     static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()), in_day / 3'600'000,
                     in_day / 60'000 % 60, in_day / 1000 % 60, in_day % 1000, level_text(level),
                     thread, target, message);
}

Sink::~Sink() {
  if (file_)
    std::fclose(file_);
}

// When the list is full the newest lines are the ones lost, and the counter stops at its maximum
// instead of wrapping to zero.
void Sink::keep(std::string line) {
  if (pending_.size() < max_pending_lines)
    pending_.push_back(std::move(line));
  else if (dropped_ != UINT64_MAX)
    ++dropped_;
}

// Takes ownership of the file and closes the one before. The kept lines go in ahead of the note
// about dropped ones, matching the order in which they arose.
void Sink::set_file(std::FILE *file) {
  if (file_)
    std::fclose(file_);
  file_ = file;
  std::vector<std::string> lines;
  lines.swap(pending_);
  for (const std::string &line : lines)
    append(line);
  if (dropped_ != 0) {
    append(fmt::format("{} earlier log lines were dropped before the log file was opened\n",
                       dropped_));
    dropped_ = 0;
  }
}

void Sink::append(std::string_view line) {
  if (full_ || !file_)
    return;
  std::uint64_t after = written_ + line.size();
  // The first test catches a sum that wrapped around. With a limit of 100 and 90 bytes written, a
  // 20-byte line is left out whole, and the notice takes its place without being counted, so the
  // file can end slightly above the limit.
  if (after < written_ || after > limit_) {
    full_ = true;
    std::string notice =
        fmt::format("log file reached {} bytes; later records go to standard error only\n", limit_);
    if (!write_all(::fileno(file_), notice)) {
      std::fclose(file_);
      file_ = nullptr;
    }
    return;
  }
  written_ = after;
  if (!write_all(::fileno(file_), line)) {
    std::fclose(file_);
    // Cleared after closing, as the destructor and set_file would otherwise close the same file
    // again.
    file_ = nullptr;
    full_ = true;
  }
}

void AppLogger::log(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level, target))
    return;
  std::string line =
      format_line(std::chrono::system_clock::now(), level, thread_label(), target, message);
  // Echoed before the lock is taken, so lines from different threads may appear here in another
  // order than in the file.
  write_all(::fileno(echo_), line);
  std::lock_guard guard(lock_);
  if (sink_.has_file())
    sink_.append(line);
  else
    sink_.keep(std::move(line));
}

AppLogger *install(std::string_view filter_text) {
  // Created once for the process; a later call keeps the first filter.
  static AppLogger created(parse_filter(filter_text));
  AppLogger *expected = nullptr;
  // Only the first call finds null and publishes the logger; later calls return null, which tells
  // the caller that its filter was not used.
  if (!the_logger.compare_exchange_strong(expected, &created))
    return nullptr;
  folvex_ui::log::set_warning_sink(&forward_ui_warning);
  return &created;
}

AppLogger *installed() { return the_logger.load(); }

// An unset, blank or non-UTF-8 value gives the startup filter.
std::string filter_from_environment(const char *value) {
  if (value) {
    std::string_view text = trim(value);
    if (!text.empty() && utf8::valid(text))
      return std::string(text);
  }
  return std::string(startup_filter);
}

// Without an installed logger no filter applies, and every record is written.
void log(Level level, std::string_view target, std::string_view message) {
  if (AppLogger *logger = installed()) {
    logger->log(level, target, message);
    return;
  }
  std::string line = format_line(std::chrono::system_clock::now(), level, thread_label(), target,
                                 message);
  write_all(2, line);
}

} // namespace folvex::logging
