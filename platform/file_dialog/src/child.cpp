/*
 * Runs a helper program and collects what it prints, blocking the caller until the program has
 * closed its output and exited. The child reads from /dev/null and writes into a pipe, which is
 * drained to its end before the exit status is collected. Separate helpers look a program up on
 * PATH and split the collected output into lines.
 */
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "folvex/platform/file_dialog.h"

extern char **environ;

namespace folvex_platform::file_dialog::detail {

namespace {

struct Fd {
  // Negative means nothing to close; otherwise the descriptor is closed on whichever return is
  // taken.
  int fd = -1;
  ~Fd() {
    if (fd >= 0)
      ::close(fd);
  }
};

// Gives -1 when the child was ended by a signal or could not be waited for, so it cannot be
// mistaken for an exit code.
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::expected<ChildResult, std::string> run_child(const std::vector<std::string> &argv) {
  if (argv.empty())
    return std::unexpected("no program");
  std::array<int, 2> pipe_fds{-1, -1};
  // Close-on-exec on both ends: only the dup2 below reaches the child.
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0)
    return std::unexpected(fmt::format("couldn't make a pipe: {}", std::strerror(errno)));
  Fd read_end{pipe_fds[0]};
  Fd write_end{pipe_fds[1]};

  // The argument vector needs writable, null-terminated strings, so raw points into this copy,
  // which must stay unchanged until the spawn.
  std::vector<std::string> args = argv;
  std::vector<char *> raw;
  raw.reserve(args.size() + 1);
  for (auto &a : args)
    raw.push_back(a.data());
  raw.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDOUT_FILENO);
  pid_t pid = 0;
  // The error comes back as the result, not in errno.
  const int rc = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return std::unexpected(fmt::format("couldn't start {}: {}", argv[0], std::strerror(rc)));
  ::close(write_end.fd);
  // Reading meets the end of the output only when no write end is open, so the parent's goes
  // before the loop; -1 keeps the destructor from closing that number again.
  write_end.fd = -1;

  ChildResult result;
  bool too_long = false;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(read_end.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    if (result.output.size() + static_cast<std::size_t>(n) > max_answer_bytes) {
      too_long = true; // keep reading so that the child is not stuck on a full pipe
      continue;
    }
    result.output.append(buffer.data(), static_cast<std::size_t>(n));
  }
  // Waiting comes after draining, as a child blocked on a full pipe would not exit; an overlong
  // answer is still waited for, leaving no zombie.
  result.exit_code = wait_for(pid);
  if (too_long)
    return std::unexpected(fmt::format("{} answered more than {} bytes", argv[0], max_answer_bytes));
  return result;
}

bool on_path(const std::string &program) {
  const char *path = std::getenv("PATH");
  if (path == nullptr)
    return false;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty entry in PATH, as in "/bin::/usr/bin", means the current directory.
    if (dir.empty())
      dir = ".";
    const std::string candidate = dir + "/" + program;
    // Directories can carry the execute permission too, hence the check for a regular file.
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos)
      return false;
    rest.remove_prefix(colon + 1);
  }
}

std::vector<std::string> answer_lines(const std::string &output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty lines are skipped and a last line needs no newline: "a\n\nb" gives "a" and "b".
  while (start <= output.size()) {
    auto end = output.find('\n', start);
    if (end == std::string::npos)
      end = output.size();
    if (end > start)
      lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

} // namespace folvex_platform::file_dialog::detail
