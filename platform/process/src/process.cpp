// Children by posix_spawn in a group of their own; both outputs read with poll so that a child
// that writes much to one of them never blocks on the other, and the exit watched through a
// process descriptor so that a child that closed its outputs but lives on still meets the
// deadline.
#include "folvex/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fmt/format.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace folvex_platform::process {
namespace {

// How often the reader looks at a deadline another thread may have moved, when nothing else
// wakes it.
constexpr auto deadline_check = std::chrono::milliseconds(50);

std::string system_text(int code) { return std::strerror(code); }

// Resetting to -1 makes a second call harmless, which the cleanup paths in start, finish and the
// destructor rely on.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The inherited environment with the command's variables set over it.
std::vector<std::string> environment_of(const Command& command) {
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const auto eq = text.find('=');
    // An entry without '=' has eq at npos, so the whole entry counts as its name.
    const std::string_view name = text.substr(0, eq);
    const bool replaced = std::any_of(command.env.begin(), command.env.end(),
                                      [&](const auto& pair) { return pair.first == name; });
    if (!replaced) out.emplace_back(text);
  }
  for (const auto& [name, value] : command.env) out.push_back(name + "=" + value);
  return out;
}

// The test for '=' right after the name keeps PATH from matching an entry such as PATHS=x. An
// unset variable and an empty one both give an empty string.
std::string variable_in(const std::vector<std::string>& env, std::string_view name) {
  for (const auto& entry : env)
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  return {};
}

// The program as the child's own PATH finds it; a name with a slash is used as given.
std::optional<std::string> find_program(const std::string& name, const std::string& path) {
  if (name.find('/') != std::string::npos) return name;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty PATH element means the current directory: "/usr/bin::/opt" tries /usr/bin, then
    // ".", then /opt.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    struct stat st {};
    // Directories usually pass the X_OK test as well, hence the check for a regular file first.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// The descriptor becomes readable when the process exits, so poll can wake for it. On -1 finish
// still notices the exit, through the waitpid it makes on each turn of its loop.
int open_pidfd(int pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

// Ties the two spawn objects to a scope, so that each way out of start destroys them.
struct SpawnParts {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnParts() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnParts() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

std::expected<Child, std::string> Child::start(const Command& command) {
  if (command.argv.empty()) return std::unexpected(std::string("no program"));
  const auto env = environment_of(command);
  // The lookup uses the environment the child will get, so a PATH set in command.env decides which
  // program runs.
  const auto program = find_program(command.argv[0], variable_in(env, "PATH"));
  if (!program) return std::unexpected(system_text(ENOENT));

  std::array<int, 2> out_pipe{-1, -1};
  std::array<int, 2> err_pipe{-1, -1};
  std::array<int, 2> in_pipe{-1, -1};
  auto close_all = [&] {
    for (auto* p : {&out_pipe, &err_pipe, &in_pipe}) {
      close_fd((*p)[0]);
      close_fd((*p)[1]);
    }
  };
  // Close-on-exec keeps these ends out of other programs started meanwhile; one that inherited a
  // write end would hold back the end of the output.
  if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0 || ::pipe2(err_pipe.data(), O_CLOEXEC) != 0 ||
      (command.input_pipe && ::pipe2(in_pipe.data(), O_CLOEXEC) != 0)) {
    // Saved first, because the closes may change errno.
    const int code = errno;
    close_all();
    return std::unexpected(system_text(code));
  }

  SpawnParts parts;
  if (command.input_pipe)
    posix_spawn_file_actions_adddup2(&parts.actions, in_pipe[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&parts.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 do not carry close-on-exec, so they stay open in the new program while
  // the original pipe ends close.
  posix_spawn_file_actions_adddup2(&parts.actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&parts.actions, err_pipe[1], STDERR_FILENO);
  // A group of its own, so that the deadline reaches what it starts too; the signals the
  // caller's threads block or ignore are the child's defaults again.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // Group 0 means a new group whose id is the child's own pid, which is why kill can address it as
  // -pid_.
  posix_spawnattr_setpgroup(&parts.attr, 0);
  posix_spawnattr_setsigmask(&parts.attr, &none);
  posix_spawnattr_setsigdefault(&parts.attr, &defaults);
  posix_spawnattr_setflags(&parts.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // posix_spawn takes arrays of non-const char* ending in a null pointer. The pointers lead into
  // these copies, which must stay unchanged until the call returns.
  std::vector<std::string> args = command.argv;
  std::vector<char*> argv_raw;
  for (auto& a : args) argv_raw.push_back(a.data());
  argv_raw.push_back(nullptr);
  std::vector<std::string> env_copy = env;
  std::vector<char*> env_raw;
  for (auto& e : env_copy) env_raw.push_back(e.data());
  env_raw.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program->c_str(), &parts.actions, &parts.attr,
                               argv_raw.data(), env_raw.data());
  // posix_spawn returns its error code instead of setting errno.
  if (rc != 0) {
    close_all();
    return std::unexpected(system_text(rc));
  }
  // The parent must drop the child's ends: while it held a write end itself, reading the outputs
  // would not come to an end.
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  close_fd(in_pipe[0]);
  Child child;
  child.pid_ = pid;
  child.out_ = out_pipe[0];
  child.err_ = err_pipe[0];
  child.in_ = in_pipe[1];
  child.limit_ = command.output_limit;
  // Affects the parent's end alone; the child's standard input is the other end of the pipe and
  // still blocks.
  if (child.in_ >= 0) ::fcntl(child.in_, F_SETFL, ::fcntl(child.in_, F_GETFL) | O_NONBLOCK);
  return child;
}

// The source is left with no pid, no descriptors and reaped_ set, so its destructor neither
// signals nor closes anything.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      limit_(other.limit_),
      reaped_(std::exchange(other.reaped_, true)) {}

Child::~Child() {
  close_fd(in_);
  if (pid_ > 0 && !reaped_) kill();
  close_fd(out_);
  close_fd(err_);
}

int Child::take_input() { return std::exchange(in_, -1); }

// The negative pid signals the group, but waitpid collects the direct child alone. The wait blocks
// until that child is gone, and so does a destructor that gets here.
void Child::kill() {
  if (pid_ <= 0 || reaped_) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

// Each turn checks for the exit, then for completion, then the deadline, and then polls and reads.
// in_ is not touched: a child that reads its input to the end keeps waiting until whoever called
// take_input closes it.
std::expected<Finished, std::string> Child::finish(const Deadline& deadline) {
  Finished result;
  int pidfd = open_pidfd(pid_);
  bool exited = false;
  int status = 0;
  std::array<char, 65536> buffer{};
  while (true) {
    if (!exited) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        exited = true;
        reaped_ = true;
      } else if (got < 0 && errno != EINTR) {
        const int code = errno;
        close_fd(pidfd);
        kill();
        return std::unexpected(system_text(code));
      }
    }
    // The exit alone is not enough: output may still sit in the pipes, or a grandchild may still
    // be writing to them.
    if (exited && out_ < 0 && err_ < 0) break;
    const auto now = Clock::now();
    const auto at = deadline.get();
    if (now >= at) {
      result.timed_out = true;
      if (exited)
        ::kill(-pid_, SIGKILL);  // what the child left behind in its group
      else
        kill();
      close_fd(out_);
      close_fd(err_);
      break;
    }
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    for (int fd : {out_, err_})
      if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (!exited && pidfd >= 0) fds[count++] = {pidfd, POLLIN, 0};
    // With "never" the difference is huge and is cut to 50 ms. Rounding up matters near the
    // deadline: 0.3 ms left becomes 1 ms, where 0 would make the loop spin.
    const auto wait = std::min<Clock::duration>(at - now, deadline_check);
    const int ms = static_cast<int>(
        std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    // With both outputs closed and no pidfd, count is 0 and this is a plain sleep. After an
    // interrupted poll the revents are still zero, so the loop below skips the entries.
    const int ready = ::poll(fds.data(), count, ms);
    if (ready < 0 && errno != EINTR) {
      const int code = errno;
      close_fd(pidfd);
      kill();
      return std::unexpected(system_text(code));
    }
    for (nfds_t i = 0; i < count; ++i) {
      // The pidfd serves only to wake the poll; waitpid at the top of the loop collects the
      // status.
      if (fds[i].fd == pidfd || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      // A reference to the member, so that close_fd below also marks that output as ended.
      int& fd = fds[i].fd == out_ ? out_ : err_;
      std::string& sink = fds[i].fd == out_ ? result.out : result.err;
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close_fd(fd);
        continue;
      }
      // With a limit of 1000 and 900 bytes kept, a read of 300 appends 100. At the limit room is
      // 0, yet reading goes on, so the child does not block on a full pipe.
      const std::size_t room = limit_ - std::min(limit_, sink.size());
      sink.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
    }
  }
  close_fd(pidfd);
  // A child killed at the deadline leaves exited false and gets no code. One that exited earlier
  // while its group held the pipes has both a code and timed_out.
  if (exited && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

std::expected<Finished, std::string> run(const Command& command, Clock::duration timeout) {
  // Nobody would feed or close an input pipe here, so a request for one is overridden in a copy.
  Command plain = command;
  plain.input_pipe = false;
  auto child = Child::start(plain);
  if (!child) return std::unexpected(child.error());
  Deadline deadline;
  deadline.set(Clock::now() + timeout);
  return child->finish(deadline);
}

std::expected<void, WriteError> write_all(int fd, std::span<const std::uint8_t> bytes,
                                          Clock::duration idle) {
  if (fd < 0) return std::unexpected(WriteError{"no pipe", false});
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  // A SIGPIPE caused by write goes to the writing thread, so blocking it on this thread is enough.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  std::expected<void, WriteError> result;
  auto last_progress = Clock::now();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      // Idle time counts from the last accepted byte, not from the start: with idle at 5 s, a
      // reader that takes something every 4 s does not trip it.
      last_progress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = last_progress + idle - Clock::now();
      if (left <= Clock::duration::zero()) {
        result = std::unexpected(WriteError{"the reader took nothing in time", true});
        break;
      }
      // The result of poll is not needed: the next write shows whether there is room, an error or
      // still nothing.
      pollfd p{fd, POLLOUT, 0};
      const int ms = static_cast<int>(
          std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
      ::poll(&p, 1, ms);
      continue;
    }
    // A write that returns 0 sets no errno, so EIO stands in for it.
    result = std::unexpected(WriteError{system_text(n < 0 ? errno : EIO), false});
    break;
  }
  // A SIGPIPE raised while blocked is taken here, so that unblocking does not deliver it.
  timespec zero{0, 0};
  while (sigtimedwait(&pipe_signal, nullptr, &zero) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

}  // namespace folvex_platform::process
