#pragma once
// Outside programs started by argument list (never through a shell), in a process group of their
// own, with variables added over the inherited environment, standard output and error captured
// up to a limit, and a deadline at which the whole group is killed and the child reaped.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace folvex_platform::process {

using Clock = std::chrono::steady_clock;

constexpr std::size_t default_output_limit = 16777216;  // 16 MiB kept of each output

struct Command {
  std::vector<std::string> argv;                            // argv[0] is looked up in PATH
  std::vector<std::pair<std::string, std::string>> env;     // set over the inherited environment
  bool input_pipe = false;                                  // else standard input is /dev/null
  std::size_t output_limit = default_output_limit;          // the rest is read and dropped
};

// When the child's time is up; movable by another thread (the writer of its input) while the
// output is being read. Starts at "never".
class Deadline {
 public:
  void set(Clock::time_point at) { at_.store(at.time_since_epoch().count()); }
  void never() { at_.store(Clock::duration::max().count()); }
  Clock::time_point get() const { return Clock::time_point(Clock::duration(at_.load())); }

 private:
  std::atomic<Clock::rep> at_{Clock::duration::max().count()};
};

struct Finished {
  std::optional<int> exit_code;  // none when the child ended by a signal
  std::string out;
  std::string err;
  bool timed_out = false;        // the deadline passed: the group was killed
};

// A started child. The destructor kills its group and reaps it when that has not happened.
class Child {
 public:
  // The system's error text when it cannot be started (no such program included).
  static std::expected<Child, std::string> start(const Command& command);
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  ~Child();

  // The write end of the child's standard input (-1 without input_pipe), handed over: the taker
  // closes it. Non-blocking, so that a writer can give up on a child that stops reading.
  int take_input();
  // Reads both outputs to their ends and waits for the exit; when the deadline passes first,
  // kills the group, stops reading and reaps the child. The error is the wait's failure.
  std::expected<Finished, std::string> finish(const Deadline& deadline);
  // Kills the group at once and reaps the child.
  void kill();
  int pid() const { return pid_; }

 private:
  Child() = default;
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::size_t limit_ = default_output_limit;
  bool reaped_ = false;
};

// Starts the command with standard input from /dev/null and finishes it within `timeout`.
std::expected<Finished, std::string> run(const Command& command, Clock::duration timeout);

struct WriteError {
  std::string text;   // the system's text
  bool idle = false;  // the reader took nothing for the idle time
};

// Writes all bytes to a non-blocking descriptor, retrying interrupted writes, with SIGPIPE
// blocked on the calling thread so that a reader that went away gives EPIPE. Gives up when the
// reader takes nothing for `idle`.
std::expected<void, WriteError> write_all(int fd, std::span<const std::uint8_t> bytes,
                                          Clock::duration idle);

}  // namespace folvex_platform::process
