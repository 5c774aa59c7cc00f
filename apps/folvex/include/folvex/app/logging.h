#pragma once
// The process-wide logger: filters records by target and level, writes each accepted record as
// one line to standard error and to the log file, and keeps lines in memory until start-up has
// opened the file.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex::logging {

enum class Level : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };
// Off passes nothing; a record passes when the filter is at least as verbose as its level.
enum class LevelFilter : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

constexpr std::string_view startup_filter = "warn,folvex*=info";
constexpr std::size_t max_pending_lines = 512;
constexpr std::uint64_t log_file_limit = 16'777'216;

struct Directive {
  std::string target;
  LevelFilter level;
};

struct Filter {
  LevelFilter default_level = LevelFilter::Error;
  std::vector<Directive> directives;
  LevelFilter max_level() const;
  bool enabled(Level level, std::string_view target) const;
};

// Comma-separated pieces: "target=level", a bare level (the default) or a bare target (trace).
Filter parse_filter(std::string_view text);

// "2025-01-02T03:04:05.678Z INFO  [main] folvex: message\n"
std::string format_line(std::chrono::system_clock::time_point when, Level level,
                        std::string_view thread, std::string_view target,
                        std::string_view message);

// Where accepted lines go. Guarded by the logger's lock.
class Sink {
public:
  Sink() = default;
  Sink(const Sink &) = delete;
  Sink &operator=(const Sink &) = delete;
  ~Sink();

  // Keeps a line while no file is open (at most 512; beyond that only counts).
  void keep(std::string line);
  // Makes `file` the sink's file (closing one held) and writes the kept lines to it, then the
  // count of dropped lines when there was one.
  void set_file(std::FILE *file);
  // Writes to the file up to the cap; a failed write closes the file.
  void append(std::string_view line);

  bool has_file() const { return file_ != nullptr; }
  bool full() const { return full_; }
  std::uint64_t dropped() const { return dropped_; }
  const std::vector<std::string> &pending() const { return pending_; }

private:
  std::vector<std::string> pending_;
  std::uint64_t dropped_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t limit_ = log_file_limit;
  std::FILE *file_ = nullptr;
  bool full_ = false;
};

class AppLogger {
public:
  explicit AppLogger(Filter filter) : filter_(std::move(filter)) {}
  bool enabled(Level level, std::string_view target) const {
    return filter_.enabled(level, target);
  }
  void log(Level level, std::string_view target, std::string_view message);
  void flush() {}
  const Filter &filter() const { return filter_; }

  // Runs `work` on the sink under the lock.
  template <class F> auto with_sink(F &&work) {
    std::lock_guard guard(lock_);
    return work(sink_);
  }

  // Test seam: lines written to standard error go here instead.
  void set_echo_for_tests(std::FILE *echo) { echo_ = echo; }

private:
  Filter filter_;
  std::mutex lock_;
  Sink sink_;
  std::FILE *echo_ = stderr;
};

// Creates the single logger (a second call keeps the first) and installs it as the process
// logger, which the interface library's warnings also reach. None when it was already
// installed by an earlier call.
AppLogger *install(std::string_view filter_text);
// The installed logger, or none.
AppLogger *installed();

// The filter text start-up uses: the environment's when it is usable, else the default.
std::string filter_from_environment(const char *value);

// Writes one record through the installed logger (to standard error without one).
void log(Level level, std::string_view target, std::string_view message);
inline void error(std::string_view target, std::string_view m) { log(Level::Error, target, m); }
inline void warn(std::string_view target, std::string_view m) { log(Level::Warn, target, m); }
inline void info(std::string_view target, std::string_view m) { log(Level::Info, target, m); }

} // namespace folvex::logging
