/*
 * Spawns a program with its output on a pipe, polls until it ends or its time is up, then reads
 * the start of what it wrote. Nothing is read while it runs, so the output must fit in the pipe.
 * The exit status is not examined: a failing program's output is returned too.
 */
#include "folvex/platform/child_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char **environ;

namespace folvex_platform::child_probe {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0)
      ::close(read);
    if (write >= 0)
      ::close(write);
  }
};

} // namespace

std::optional<std::string> capture(const std::vector<std::string> &argv, Limits limits) {
  if (argv.empty())
    return std::nullopt;
  Pipe out;
  int fds[2];
  // Both ends close on exec; the child keeps only the copy that dup2 puts on descriptor 1.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return std::nullopt;
  out.read = fds[0];
  out.write = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char *> args;
  args.reserve(argv.size() + 1);
  for (const std::string &arg : argv)
    args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return std::nullopt;
  ::close(out.write);
  // With the parent's write end closed, reading can reach end of file; -1 stops the destructor
  // from closing that number again.
  out.write = -1;

  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid)
      break;
    if (done < 0 && errno != EINTR)
      return std::nullopt;
    if (std::chrono::steady_clock::now() - started >= limits.time) {
      ::kill(pid, SIGKILL);
      // Waiting after the kill reaps the child, so no zombie remains.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return std::nullopt;
    }
    std::this_thread::sleep_for(limits.poll);
  }

  // The program has ended: what it wrote waits in the pipe.
  std::string text(limits.max_bytes, '\0');
  std::size_t got = 0;
  // One read may return only part of the output.
  while (got < text.size()) {
    ssize_t n = ::read(out.read, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

} // namespace folvex_platform::child_probe
