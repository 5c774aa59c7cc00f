/*
 * Ties a child process and the reading end of its output pipe to one object's lifetime. The
 * constructor does the whole start and reports no error itself: started() tells whether it worked,
 * and line() gives nothing after a failed start. Output is gathered in a buffer that outlives each
 * call to line(), so text read too early is kept for the next one. The destructor blocks until the
 * child has ended.
 */
#pragma once
// A helper program running beside a test: started by argument vector with extra environment,
// its standard output readable line by line, killed and reaped when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace folvex_file_dialog_tests {

class Background {
public:
  // argv must hold at least the program's name, which is looked up on PATH.
  Background(const std::vector<std::string> &argv, const std::vector<std::string> &extra_env = {}) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on its
    // standard output doesn't carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
      return;
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
      env.emplace_back(*e);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char *> raw_env;
    for (auto &e : env)
      raw_env.push_back(e.data());
    raw_env.push_back(nullptr);
    // posix_spawn wants pointers to non-const characters, hence the copies. The raw pointers lead
    // into these strings, so the vectors may not change once the pointers are taken.
    std::vector<std::string> args = argv;
    std::vector<char *> raw;
    for (auto &a : args)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (::posix_spawnp(&pid_, raw[0], &actions, nullptr, raw.data(), raw_env.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's writing end is closed by now; while it was open, a read would not see the end
    // of output when the child exits.
    out_ = fds[0];
  }
  ~Background() {
    // The guard matters: kill with -1 would signal every process we may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0)
      ::close(out_);
  }
  // A copy would signal, reap and close the same child and descriptor twice.
  Background(const Background &) = delete;
  Background &operator=(const Background &) = delete;

  bool started() const { return pid_ > 0; }
  // The next line of its output, waiting at most `limit`.
  std::optional<std::string> line(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The deadline is fixed once, so a child that sends a line in small pieces can't stretch the
    // wait.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
      // The buffer comes first: if one read brought "a\nb\n", the second call returns "b" without
      // touching the pipe.
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return std::nullopt;
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      // End of output or a read error. Text without a closing line feed stays in the buffer and
      // isn't returned.
      if (n <= 0)
        return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

} // namespace folvex_file_dialog_tests
