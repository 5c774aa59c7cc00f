/*
 * Finds and reads the test corpus, runs outside tools, looks into /proc and builds small PDF
 * files. The corpus functions share one handler pointer, which they call when the folder they need
 * is absent; while it is null they carry on with the path alone. Tools start in spawn_piped(),
 * which gives back a process and the read end of a pipe, and finish in read_and_wait(), which
 * drains that pipe and then reaps the process. run_tool_group() adds a watchdog thread around the
 * same pair.
 */
#include "folvex/testing/testing.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace folvex_testing {
namespace fs = std::filesystem;

namespace {
// Constant-initialized, so it is null before any source file's dynamic initializer runs; a handler
// installed by such an initializer is not overwritten later.
void (*corpus_missing)(const fs::path&, const char*) = nullptr;

// Neither checks the folder nor calls the handler, so corpus_present() and corpus_dir() can both
// build on it. FOLVEX_SHARED plays no part: without FOLVEX_CORPUS the built-in default is used.
fs::path corpus_folder() {
  if (const char* env = std::getenv("FOLVEX_CORPUS")) return env;
  return fs::path(FOLVEX_DEFAULT_SHARED) / "corpus";
}
}  // namespace

void on_corpus_missing(void (*handler)(const fs::path& folder, const char* variable)) {
  corpus_missing = handler;
}

bool corpus_present() {
  std::error_code ec;
  // The error_code form makes a folder that is missing or cannot be examined answer false instead
  // of throwing.
  return fs::is_directory(corpus_folder(), ec);
}

fs::path corpus_dir() {
  fs::path folder = corpus_folder();
  // The handler may leave by an exception, which ends the call here; if it returns, the caller
  // still gets the folder's name.
  if (corpus_missing && !corpus_present()) corpus_missing(folder, "FOLVEX_CORPUS");
  return folder;
}

fs::path shared_dir() {
  const char* env = std::getenv("FOLVEX_SHARED");
  fs::path folder = env ? fs::path(env) : fs::path(FOLVEX_DEFAULT_SHARED);
  std::error_code ec;
  if (corpus_missing && !fs::is_directory(folder, ec)) corpus_missing(folder, "FOLVEX_SHARED");
  return folder;
}

std::vector<fs::path> corpus_pdfs() {
  if (!corpus_present()) return {corpus_dir() / "missing.pdf"};
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(corpus_dir())) {
    if (e.is_regular_file() && e.path().extension() == ".pdf") out.push_back(e.path());
  }
  // Directory iteration has no fixed order; sorting keeps the list the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

std::chrono::nanoseconds process_cpu_time() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
  // The check on the path itself lets files elsewhere, such as those in a TempDir, be read as
  // usual while the corpus is missing.
  std::error_code ec;
  // A file of the missing corpus, named before the test ran (a case of a listed suite).
  if (corpus_missing && !corpus_present() && !fs::exists(path, ec))
    corpus_missing(corpus_folder(), "FOLVEX_CORPUS");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string read_proc_file(const fs::path& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[1024];
  // Read until nothing more comes rather than by file size, as /proc files commonly report a size
  // of 0.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

std::vector<int> children_named(std::string_view name) {
  std::vector<int> found;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string stat = read_proc_file(entry.path() / "stat");
    // "pid (name) state parent ...": the name may hold spaces and parentheses.
    const auto open = stat.find('('), close = stat.rfind(')');
    // Entries of /proc that are not processes give an empty text here, so they have no parentheses
    // and are passed over.
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, parent;
    // For "42 (a) b) S 17 ..." the name is "a) b", the state S and the parent 17. std::stoi then
    // reads the leading 42 and stops at the space.
    if (std::string_view(stat).substr(open + 1, close - open - 1) == name &&
        rest >> state >> parent && parent == self)
      found.push_back(std::stoi(stat));
  }
  return found;
}

std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
    std::string name = read_proc_file(task.path() / "comm");
    if (name.empty()) continue;  // ended between the listing and the read
    if (name.back() == '\n') name.pop_back();
    names.push_back(std::move(name));
  }
  return names;
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = fs::temp_directory_path() / fmt::format("folvex-test-{:016x}",
                                                             (std::uint64_t{rd()} << 32) | rd());
    std::error_code ec;
    // create_directory() answers false for an existing folder as well as for an error, so a name
    // already in use leads to another draw. A folder made by someone else is never adopted, which
    // matters because the destructor removes the whole tree.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // A failed removal is ignored, since an exception leaving a destructor would end the program.
  fs::remove_all(path_, ec);
}

namespace {

// A started tool with its standard output on a pipe.
struct Spawned {
  pid_t pid = 0;
  int out = -1;  // the read end
  // An errno value. When it is not 0, no process is running, `out` stays -1 and there is nothing
  // to close or wait for.
  int error = 0;
};

// On success the caller owns the read end and must reap the process; read_and_wait() does both.
Spawned spawn_piped(const std::vector<std::string>& argv, bool keep_stderr, bool own_group) {
  Spawned spawned;
  int pipefd[2];
  // Close-on-exec: a program another thread starts meanwhile (a dialog the test answers) must
  // not inherit the write end, or this read would wait for that program to end.
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    spawned.error = errno;
    return spawned;
  }
  // posix_spawn rather than fork: forking a large sanitizer-built test process is slow.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these actions out in the order added: the write end must be copied to
  // standard output before the original is closed. The copy does not inherit close-on-exec, so it
  // survives into the tool.
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  posix_spawn_file_actions_addclose(&actions, pipefd[1]);
  if (!keep_stderr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (own_group) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);  // the child leads a group of its own
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Searches PATH, and returns the error number instead of setting errno.
  spawned.error = posix_spawnp(&spawned.pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must give up its own write end, or reading would never reach the end of the output.
  close(pipefd[1]);
  if (spawned.error != 0) {
    close(pipefd[0]);
  } else {
    spawned.out = pipefd[0];
  }
  return spawned;
}

// Everything the tool writes until the pipe closes, then its exit code.
int read_and_wait(const Spawned& spawned, std::string& output) {
  char buf[65536];
  ssize_t n;
  // Drain first, wait second: a tool that has filled the pipe blocks until someone reads, so
  // waiting first could hang. The end comes only when every copy of the write end is closed, those
  // held by the tool's helpers included.
  while ((n = read(spawned.out, buf, sizeof buf)) > 0)
    output.append(buf, static_cast<std::size_t>(n));
  close(spawned.out);
  int status = 0;
  waitpid(spawned.pid, &status, 0);
  // A tool ended by a signal, such as the watchdog's SIGKILL, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ToolResult run_tool(const std::vector<std::string>& argv, bool keep_stderr) {
  ToolResult result;
  if (argv.empty()) return result;
  const Spawned spawned = spawn_piped(argv, keep_stderr, false);
  if (spawned.error != 0) {
    // The shell's code for a command not found, used here for any failure to start the tool.
    result.exit_code = 127;
    return result;
  }
  result.exit_code = read_and_wait(spawned, result.output);
  return result;
}

GroupResult run_tool_group(const std::vector<std::string>& argv, int limit_seconds) {
  GroupResult result;
  if (argv.empty()) return result;
  const Spawned spawned = spawn_piped(argv, false, true);
  if (spawned.error != 0) {
    result.exit_code = 127;
    return result;
  }
  // The child leads its group, so its process id is also the group's id, and a negative id makes
  // kill() reach the whole group.
  const pid_t group = spawned.pid;
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  bool fired = false;
  std::jthread watchdog([&]() noexcept {
    try {
      std::unique_lock held(lock);
      // Gives false only if the limit passes with `done` still false; a spurious wake-up goes back
      // to waiting. Killing the group closes its write ends, which frees the main thread from its
      // read.
      if (!ended.wait_for(held, std::chrono::seconds(limit_seconds), [&] { return done; })) {
        fired = true;
        kill(-group, SIGKILL);
      }
    } catch (...) {
      kill(-group, SIGKILL);  // never leave the group running unwatched
    }
  });
  result.exit_code = read_and_wait(spawned, result.output);
  {
    // Changed under the lock, so the watchdog cannot miss the notice between testing `done` and
    // starting to wait.
    std::lock_guard held(lock);
    done = true;
  }
  ended.notify_all();
  // `fired` may be read only after this join, as the watchdog writes it.
  watchdog.join();
  kill(-group, SIGKILL);  // helpers the leader left behind
  // Can be true beside exit code 0, when the leader ended normally but a helper held the pipe open
  // until the limit.
  result.timed_out = fired;
  return result;
}

std::string office_convert(const std::vector<fs::path>& files, std::string_view filter,
                           const fs::path& out_dir, const fs::path& profile_dir) {
  constexpr int office_limit_seconds = 180;  // a fresh profile's first start is slow
  // A file URL needs an absolute path, hence fs::absolute() for the profile.
  std::vector<std::string> argv = {
      "soffice", "--headless", "--norestore", "--nolockcheck",
      "-env:UserInstallation=file://" + fs::absolute(profile_dir).string(), "--convert-to",
      std::string(filter), "--outdir", out_dir.string()};
  for (const fs::path& file : files) argv.push_back(file.string());
  const GroupResult run = run_tool_group(argv, office_limit_seconds);
  if (run.timed_out)
    return fmt::format("LibreOffice did not finish converting to {} within {} seconds", filter,
                       office_limit_seconds);
  if (run.exit_code != 0)
    return fmt::format("LibreOffice failed converting to {} (exit {}): {}", filter, run.exit_code,
                       run.output);
  return {};
}

namespace {

// Whether `name` is an executable file on PATH (or at that path, when it holds a slash), as the
// shell's `command -v` finds programs; looked up in the process rather than by starting a shell,
// as most tests ask for their tools and a process start costs far more than the lookup.
bool on_path(std::string_view name) {
  const auto executable = [](const fs::path& candidate) {
    std::error_code ec;
    // The file type is checked too, because X_OK also succeeds on folders that may be entered.
    return fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0;
  };
  if (name.empty()) return false;
  if (name.find('/') != std::string_view::npos) return executable(fs::path(name));
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (true) {
    const std::size_t colon = dirs.find(':');
    // PATH "/a::/b" gives "/a", "" and "/b"; an empty piece means the current folder. At the last
    // piece `colon` is npos, so substr() takes all that is left.
    const std::string_view dir = dirs.substr(0, colon);
    if (executable(fs::path(dir.empty() ? "." : dir) / name)) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

// A missing tool aborts the whole test program after the message, so a call that returns has
// answered true.
bool require_tool(std::string_view name) {
  if (on_path(name)) return true;
  std::fprintf(stderr, "required outside tool '%.*s' is not installed (scripts/install-deps)\n",
               static_cast<int>(name.size()), name.data());
  std::abort();
}

std::vector<std::vector<std::string>> pdfimages_rows(const std::string& pdf) {
  // The exit code is not looked at: a run without output simply gives no rows.
  std::istringstream lines(run_tool({"pdfimages", "-list", pdf}).output);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    rows.push_back(row);
  }
  return rows;
}

std::string shell_quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string pdf_with_objects(const std::vector<std::pair<std::uint32_t, std::string>>& objects,
                             std::string_view trailer) {
  std::string file = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::map<std::uint32_t, std::size_t> offsets;
  std::uint32_t highest = 0;
  for (const auto& [num, body] : objects) {
    // Taken before the object is appended, so it points at the object's number. If a number comes
    // twice, both bodies are written and the later offset wins.
    offsets[num] = file.size();
    file += fmt::format("{} 0 obj\n{}\nendobj\n", num, body);
    highest = std::max(highest, num);
  }
  const std::size_t xref = file.size();
  // The count includes entry 0: objects 1 and 3 give "0 4", with 2 listed as free.
  file += fmt::format("xref\n0 {}\n0000000000 65535 f \n", highest + 1);
  for (std::uint32_t n = 1; n <= highest; ++n) {
    const auto it = offsets.find(n);
    // Each entry must stay exactly 20 bytes, including the space before the newline, because
    // readers find entry n by multiplication.
    file += it == offsets.end() ? std::string("0000000000 00000 f \n")
                                : fmt::format("{:010} 00000 n \n", it->second);
  }
  file += fmt::format("trailer\n<< /Size {} {} >>\nstartxref\n{}\n%%EOF\n", highest + 1, trailer,
                      xref);
  return file;
}

}  // namespace folvex_testing
