#include "xvfb.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

// Leaks reported inside the OpenGL driver, its compiler and the X libraries, by library name;
// never our own code. Built in, so that every way of running the tests uses them.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\n"
         "leak:libgallium\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libglapi.so\n"
         "leak:libdrm.so\n";
}

// The sanitizer of this compiler records the thread-local blocks that libraries loaded after
// start-up allocate on first use, and takes a block's bounds from a header that C libraries
// before 2.25 put in front of it whenever the block starts 16 bytes into a page. Today's C
// library writes no such header: when a block of a GL driver library lands there by chance, the
// leak check at exit scans whatever two words precede it as a range and crashes. Linking LLVM at
// start-up (platform/window/CMakeLists.txt) keeps LLVM's block off that path only while the
// driver's LLVM is the one found at build time, and the driver's other libraries stay on it.
// Without the record the exit is the same every time; the blocks belong to the driver, whose
// leaks are suppressed above.
extern "C" const char *__asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace folvex_platform::window::testing {

namespace {

using Clock = std::chrono::steady_clock;

// A loaded machine starts a server and reports its display within this.
constexpr std::chrono::seconds start_limit{20};
// A server asked to end removes its lock file and socket; one still running after this is killed.
constexpr std::chrono::seconds stop_limit{10};
// Where the server finds the pipe it writes its display number to ("-displayfd 3" below).
constexpr int display_fd = 3;

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Where execvp would find `program`; empty when it is not on PATH.
std::string find_on_path(std::string_view program) {
  const char *path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    std::string candidate = std::string(folder.empty() ? "." : folder) + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos)
      return {};
    rest.remove_prefix(colon + 1);
  }
}

// Moves `fd` above the numbers the child sets up, close-on-exec; -1 when it cannot.
int moved_up(int fd) {
  if (fd < 0)
    return -1;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, display_fd + 1);
  ::close(fd);
  return moved;
}

// The display number the server writes with a newline once it takes connections; empty when it
// ended, or wrote none before the deadline.
std::string read_display_number(int fd, Clock::time_point deadline) {
  std::string text;
  while (text.find('\n') == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, milliseconds_until(deadline));
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled <= 0)
      return {};
    char buffer[16];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return {};
    text.append(buffer, static_cast<std::size_t>(n));
  }
  text.resize(text.find('\n'));
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return {};
  return text;
}

// True once the child `pid` has ended (it is not reaped), false when it is still running at the
// deadline.
bool ends_by(pid_t pid, Clock::time_point deadline) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0)
    return false;
  for (;;) {
    pollfd ended{fd, POLLIN, 0};
    const int polled = ::poll(&ended, 1, milliseconds_until(deadline));
    if (polled < 0 && errno == EINTR)
      continue;
    ::close(fd);
    return polled > 0;
  }
}

// Ends the server and waits for it, so that no server, zombie or lock file outlives its object.
void stop_server(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (!ends_by(pid, Clock::now() + stop_limit))
    ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

} // namespace

Xvfb::Xvfb() {
  const std::string program = find_on_path("Xvfb");
  if (program.empty()) {
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  const int read_end = fds[0];
  const int write_end = moved_up(fds[1]);
  const int null = moved_up(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (write_end < 0 || null < 0) {
    error_ = "pipe failed";
    for (int fd : {read_end, write_end, null})
      if (fd >= 0)
        ::close(fd);
    return;
  }
  // Everything the child uses is made before the fork: another thread of the test process may
  // hold a lock of the allocator (or any other) at that moment, so until it execs the child
  // only makes calls that are safe in a signal handler.
  const std::array<const char *, 10> argv{"Xvfb",         "-displayfd", "3",   "-screen",  "0",
                                          "1920x1200x24", "-nolisten",  "tcp", "-noreset", nullptr};
  sigset_t no_signals;
  ::sigemptyset(&no_signals);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server dies with the test process, whatever ends it. (With the thread that forked, in
    // fact: the fixtures make their server on the test's main thread.) A parent that ended
    // before the request took effect is caught by the check after it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
      ::_exit(127);
    // A signal the test's thread blocks would stay blocked in the server, SIGTERM among them.
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::dup2(write_end, display_fd);
    // No other descriptor of the test process reaches the server: a pipe end it held would keep
    // another test from seeing its end of file.
    ::close_range(display_fd + 1, ~0U, 0);
    ::execve(program.c_str(), const_cast<char *const *>(argv.data()), environ);
    ::_exit(127);
  }
  ::close(write_end);
  ::close(null);
  if (pid_ < 0) {
    error_ = "fork failed";
    ::close(read_end);
    return;
  }
  const std::string number = read_display_number(read_end, Clock::now() + start_limit);
  ::close(read_end);
  if (number.empty()) {
    stop_server(pid_);
    pid_ = -1;
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    return;
  }
  display_ = ":" + number;
  ::setenv("DISPLAY", display_.c_str(), 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // The software driver draws on the calling thread: its worker threads made the leak
  // checker's stop-the-world pass crash now and then at exit. No shader cache thread either.
  ::setenv("LP_NUM_THREADS", "0", 1);
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  // The driver is unloaded when the window system shuts down; its leaks could then not be
  // traced to it and the leak report's suppressions (by library name) would not match.
  for (const char *lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
    ::dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  }
}

Xvfb::~Xvfb() {
  if (pid_ > 0)
    stop_server(pid_);
}

} // namespace folvex_platform::window::testing
