// The watcher against a stand-in gsettings on PATH, and the time-limited probe of helpers.
#include "folvex/platform/desktop_theme.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "folvex/platform/child_probe.h"

namespace fs = std::filesystem;
namespace dt = folvex_platform::desktop_theme;
namespace probe = folvex_platform::child_probe;
using namespace std::chrono_literals;

namespace {

fs::path make_folder(const char *tag) {
  std::string pattern = (fs::temp_directory_path() / (std::string("folvex-") + tag + "-XXXXXX")).string();
  return fs::path(mkdtemp(pattern.data()));
}

void write_script(const fs::path &path, const std::string &body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, fs::perms::owner_all);
}

// Empty when the file cannot be read. A file of /proc whose thread or process ends between its
// listing and the reading is such a file (a stream would throw there).
std::string read_all(const fs::path &path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// The processes, running or ended and not yet waited for, whose parent is this one.
int children_left() {
  int count = 0;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (const auto &entry : fs::directory_iterator("/proc", error)) {
    const std::string stat = read_all(entry.path() / "stat");
    // After the name in parentheses: the state, then the parent's id.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos)
      continue;
    std::istringstream rest(stat.substr(name_end + 1));
    std::string state, parent;
    if (rest >> state >> parent && parent == self)
      ++count;
  }
  return count;
}

template <class F> std::optional<bool> wait_for_change(dt::DesktopTheme &watcher, F done) {
  for (int i = 0; i < 400; ++i) {
    if (auto change = watcher.take_change(); change && done(*change))
      return change;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

} // namespace

TEST(ColorScheme, ProbeOutputsMeanDarkLightOrNothing) {
  EXPECT_EQ(dt::read_color_scheme("'prefer-dark'\n"), std::optional<bool>(true));
  EXPECT_EQ(dt::read_color_scheme("'prefer-light'\n"), std::optional<bool>(false));
  EXPECT_EQ(dt::read_color_scheme("'default'\n"), std::optional<bool>(false));
  EXPECT_EQ(dt::read_color_scheme("'dark'\n"), std::nullopt);
  EXPECT_EQ(dt::read_color_scheme(""), std::nullopt);
}

class DesktopThemeWatcher : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = make_folder("theme");
    state_ = folder_ / "scheme";
    std::ofstream(state_) << "'prefer-dark'\n";
    // The stand-in records its arguments so the test sees it ran without a shell's help.
    write_script(folder_ / "gsettings", "printf '%s|' \"$@\" > '" + (folder_ / "args").string() +
                                            "'\ncat '" + state_.string() + "'\necho >> '" +
                                            (folder_ / "calls").string() + "'\n");
    old_path_ = getenv("PATH");
    setenv("PATH", (folder_.string() + ":" + old_path_).c_str(), 1);
  }
  // Waits until the stand-in has run twice more, so the watcher has seen the current state.
  void wait_for_two_probes() {
    auto count = [&] {
      std::string calls = read_all(folder_ / "calls");
      return std::count(calls.begin(), calls.end(), '\n');
    };
    auto start = count();
    for (int i = 0; i < 1000 && count() < start + 2; ++i)
      std::this_thread::sleep_for(5ms);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    // The test's watcher is gone; its thread ends after its current probe and pause. Until then
    // the stand-in may still write into the folder.
    for (int i = 0; i < 1000 && watcher_threads() > 0; ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(watcher_threads(), 0) << "the watcher thread outlived its theme by 10 s";
    fs::remove_all(folder_);
  }
  static int watcher_threads() {
    int count = 0;
    for (const auto &task : fs::directory_iterator("/proc/self/task"))
      if (read_all(task.path() / "comm") == "folvex-desktop-\n")
        ++count;
    return count;
  }
  fs::path folder_, state_;
  std::string old_path_;
};

TEST_F(DesktopThemeWatcher, DarkThenDefaultGivesDarkThenLightAndOnlyTheLatest) {
  auto watcher = dt::DesktopTheme::start_with_interval(20ms);
  auto first = wait_for_change(watcher, [](bool) { return true; });
  ASSERT_EQ(first, std::optional<bool>(true));
  EXPECT_EQ(read_all(folder_ / "args"), "get|org.gnome.desktop.interface|color-scheme|");
  std::ofstream(state_) << "'default'\n";
  auto second = wait_for_change(watcher, [](bool dark) { return !dark; });
  EXPECT_EQ(second, std::optional<bool>(false));
  // A reading that does not change is not sent again.
  wait_for_two_probes();
  EXPECT_EQ(watcher.take_change(), std::nullopt);

  // Several readings queued between two takes: only the latest is returned.
  std::ofstream(state_) << "'prefer-dark'\n";
  wait_for_two_probes();
  std::ofstream(state_) << "'prefer-light'\n";
  wait_for_two_probes();
  EXPECT_EQ(watcher.take_change(), std::optional<bool>(false));
  EXPECT_EQ(watcher.take_change(), std::nullopt);
}

TEST_F(DesktopThemeWatcher, SystemShowsTheTruncatedThreadName) {
  auto watcher = dt::DesktopTheme::start_with_interval(20ms);
  ASSERT_TRUE(wait_for_change(watcher, [](bool) { return true; }).has_value());
  bool found = false;
  for (const auto &task : fs::directory_iterator("/proc/self/task"))
    if (read_all(task.path() / "comm") == "folvex-desktop-\n")
      found = true;
  EXPECT_TRUE(found);
}

TEST(DesktopThemeWithoutThread, NeverReportsAChange) {
  auto watcher = dt::DesktopTheme::without_thread();
  EXPECT_EQ(watcher.take_change(), std::nullopt);
  EXPECT_EQ(watcher.take_change(), std::nullopt);
}

TEST(ChildProbe, ReadsOutputKillsSlowProgramsAndUsesNoShell) {
  fs::path folder = make_folder("probe");
  // Only the slow case is about the time limit; the others get a generous one, so that a busy
  // machine starting the shell slowly does not turn them into kills.
  const probe::Limits roomy{std::chrono::seconds(20), std::chrono::milliseconds(5), 256};
  EXPECT_EQ(probe::capture({"/bin/echo", "$HOME;", "*"}, roomy),
            std::optional<std::string>("$HOME; *\n"));
  EXPECT_EQ(probe::capture({(folder / "missing").string()}), std::nullopt);

  // The slow program is the shell itself turned into sleep, so that killing it leaves no
  // child of its own running on. It ends by itself only after a minute, without output: a
  // probe that waited for it would return "" then, not nothing.
  write_script(folder / "slow", "exec sleep 60\n");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(probe::capture({(folder / "slow").string()}), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - started, probe::Limits{}.time)
      << "killed before its time";
  EXPECT_EQ(children_left(), 0) << "the slow program was left running or not waited for";

  write_script(folder / "chatty", "head -c 1000 /dev/zero | tr '\\0' x\n");
  auto chatty = probe::capture({(folder / "chatty").string()}, roomy);
  ASSERT_TRUE(chatty);
  EXPECT_EQ(chatty->size(), 256u);
  EXPECT_EQ(children_left(), 0);
  fs::remove_all(folder);
}
