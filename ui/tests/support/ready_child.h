#pragma once
// A helper program that a test starts to stand for another instance: it does its work, answers
// 'y' (done) or 'n' (failed) with one byte on its descriptor 3, then waits to be killed. Started
// with posix_spawn, never a fork of the test process: other tests' threads may hold a lock
// (malloc's, the sanitizer's) at the moment of a fork, and a child that goes on to build an
// application would wait for it forever.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace folvex_ui_tests {

// The descriptor on which the helper answers.
constexpr int ready_child_answer_fd = 3;
// An application start, a file opened and one autosave take a few seconds under the sanitizers
// on a loaded machine; a helper silent for this long is stuck.
constexpr std::chrono::seconds ready_child_limit{90};

class ReadyChild {
 public:
  // Starts the helper with its arguments (argv[1]...). Its standard input is a pipe the test
  // holds: the helper ends by itself when it reads the end of it, so a test process that dies
  // leaves no helper behind.
  explicit ReadyChild(const std::vector<std::string>& args,
                      const std::string& program = FOLVEX_RECOVERY_CHILD) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Close-on-exec: a program another thread starts meanwhile must not keep either pipe open.
    int answer[2] = {-1, -1};
    int life[2] = {-1, -1};
    if (!make_pipe(answer) || !make_pipe(life)) {
      failure_ = std::string("no pipe for the helper: ") + std::strerror(errno);
      close_all(answer);
      close_all(life);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, life[0], 0);
    posix_spawn_file_actions_adddup2(&actions, answer[1], ready_child_answer_fd);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(answer[1]);
    ::close(life[0]);
    answer_fd_ = answer[0];
    life_fd_ = life[1];
    if (rc != 0) {
      pid_ = -1;
      failure_ = "cannot start " + program + ": " + std::strerror(rc);
    }
  }
  ReadyChild(const ReadyChild&) = delete;
  ReadyChild& operator=(const ReadyChild&) = delete;
  ~ReadyChild() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      reap();
    }
    if (answer_fd_ >= 0) ::close(answer_fd_);
    if (life_fd_ >= 0) ::close(life_fd_);
  }

  pid_t pid() const { return pid_; }

  // Waits for the helper's answer; anything but 'y' (a failed start, 'n', an end without an
  // answer, no answer within the limit) kills and reaps it and says why.
  ::testing::AssertionResult wait_ready(std::chrono::milliseconds limit = ready_child_limit) {
    if (pid_ < 0) return ::testing::AssertionFailure() << failure_;
    const auto until = std::chrono::steady_clock::now() + limit;
    char answer = 0;
    ssize_t n = -1;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd p{answer_fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      n = ::read(answer_fd_, &answer, 1);
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (n == 1 && answer == 'y') return ::testing::AssertionSuccess();
    ::kill(pid_, SIGKILL);
    const int status = reap();
    if (n == 1)
      return ::testing::AssertionFailure()
             << "the helper " << pid_ << " could not do its work (answered '" << answer << "')";
    if (n == 0)
      return ::testing::AssertionFailure()
             << "the helper " << pid_ << " ended without an answer: " << describe(status);
    return ::testing::AssertionFailure() << "the helper " << pid_ << " gave no answer in "
                                         << limit.count() << " ms; killed";
  }

  // Kills the helper as a crash would and reaps it.
  ::testing::AssertionResult kill_and_reap() {
    if (!running()) return ::testing::AssertionFailure() << "the helper is not running";
    ::kill(pid_, SIGKILL);
    const int status = reap();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the helper " << pid_ << " was not ended by the kill: " << describe(status);
  }

  // The usual sequence: the work done, then the crash.
  ::testing::AssertionResult crash_once_ready() {
    auto ready = wait_ready();
    if (!ready) return ready;
    return kill_and_reap();
  }

 private:
  // Both ends above the helper's descriptors 0 to 3, so that each dup2 moves a descriptor (a
  // dup2 onto itself would leave close-on-exec set).
  static bool make_pipe(int (&fds)[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    for (int& fd : fds) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, ready_child_answer_fd + 1);
      if (moved < 0) return false;
      ::close(fd);
      fd = moved;
    }
    return true;
  }
  static void close_all(int (&fds)[2]) {
    for (int& fd : fds)
      if (fd >= 0) ::close(fd);
  }
  static std::string describe(int status) {
    if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + ::strsignal(WTERMSIG(status));
    return "status word " + std::to_string(status);
  }
  bool running() const { return pid_ > 0 && !reaped_; }
  int reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int answer_fd_ = -1;
  int life_fd_ = -1;
  std::string failure_;
};

}  // namespace folvex_ui_tests
