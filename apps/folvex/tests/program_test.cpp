// The program itself: the version without a display, the refusal without one, and under a
// private Xvfb the window, the OpenGL second run and the creator's refusal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "folvex/testing/testing.h"
#include "test_folder.h"
#include "xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using folvex_app_testing::read_all;
using folvex_app_testing::TempFolder;
using folvex_app_testing::write_file;

extern char **environ;

namespace {

// A run of the program with a chosen environment, its output in files.
class ProgramRun {
public:
  ProgramRun(const std::vector<std::string> &args, const std::vector<std::string> &env,
      const fs::path &folder, std::string program = FOLVEX_PROGRAM)
      : out_(folder / "stdout"), err_(folder / "stderr") {
    pid_ = ::fork();
    if (pid_ == 0) {
      int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char *> argv{program.data()};
      std::vector<std::string> args_copy = args;
      for (std::string &a : args_copy)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      std::vector<std::string> env_copy = env;
      std::vector<char *> envp;
      for (std::string &e : env_copy)
        envp.push_back(e.data());
      envp.push_back(nullptr);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~ProgramRun() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status, or -1 after `limit` (the program is then killed).
  int wait(std::chrono::milliseconds limit = 60s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  std::string out() const { return read_all(out_); }
  std::string err() const { return read_all(err_); }

private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

std::vector<std::string> base_env(const fs::path &home) {
  std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  if (const char *lsan = std::getenv("LSAN_OPTIONS"))
    env.push_back(std::string("LSAN_OPTIONS=") + lsan);
  return env;
}

std::string xprop(const std::string &display, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {"env", "DISPLAY=" + display, "xprop"};
  argv.insert(argv.end(), args.begin(), args.end());
  return folvex_testing::run_tool(argv).output;
}

// The pixels of an _NET_WM_ICON printed by xprop: width, height, then packed ARGB numbers.
std::vector<std::uint32_t> icon_pixels(const std::string &printed) {
  std::vector<std::uint32_t> values;
  const char *p = printed.c_str();
  while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
    ++p;
  while (*p) {
    char *end = nullptr;
    values.push_back(static_cast<std::uint32_t>(std::strtoul(p, &end, 10)));
    p = end;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
      ++p;
  }
  if (values.size() < 2)
    return {};
  return {values.begin() + 2, values.end()};
}

// The id of the client window with this title, when one is mapped.
std::string find_window(const std::string &display) {
  std::string root = xprop(display, {"-root", "_NET_CLIENT_LIST"});
  std::vector<std::string> argv = {"env", "DISPLAY=" + display, "xwininfo", "-root", "-tree"};
  std::string tree = folvex_testing::run_tool(argv).output;
  std::istringstream in(tree);
  for (std::string line; std::getline(in, line);)
    if (auto at = line.find("\"Folvex\""); at != std::string::npos) {
      std::istringstream words(line);
      std::string id;
      words >> id;
      return id;
    }
  return {};
}

} // namespace

TEST(Program, VersionWithoutADisplay) {
  TempFolder home;
  ProgramRun run({"--version"}, base_env(home.path), home.path);
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.out(), "folvex 0.6.0\n");
  EXPECT_EQ(run.err(), "");
  EXPECT_FALSE(fs::exists(home.path / ".local")); // ended before the settings folder
}

TEST(Program, WithoutADisplayOneLineAndStatus1) {
  TempFolder home;
  auto env = base_env(home.path);
  env.push_back("FOLVEX_LOG=off");
  ProgramRun run({}, env, home.path);
  EXPECT_EQ(run.wait(), 1);
  std::string err = run.err();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.starts_with("folvex: ")) << err;
  // The settings folder was settled and the log file opened all the same.
  EXPECT_TRUE(fs::exists(home.path / ".local/share/Folvex/logs/folvex.log"));
}

TEST(Program, WithoutALogFileStartUpGoesOn) {
  TempFolder home;
  fs::create_directories(home.path / ".local/share/Folvex");
  write_file(home.path / ".local/share/Folvex/logs", "in the way");
  ProgramRun run({}, base_env(home.path), home.path);
  EXPECT_EQ(run.wait(), 1); // it went on to the window, which has no display here
  std::string err = run.err();
  EXPECT_NE(err.find("WARN  [main] folvex: no log file: " + (home.path / ".local/share/Folvex/logs").string() +
                     ": not a folder\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("\nfolvex: "), std::string::npos) << err;
}

TEST(Program, ForcedGpuRendererIsRefused) {
  TempFolder home;
  auto env = base_env(home.path);
  env.push_back("FOLVEX_RENDERER= Vulkan");
  ProgramRun run({}, env, home.path);
  EXPECT_EQ(run.wait(), 1);
  EXPECT_NE(run.err().find("ERROR [main] folvex: the GPU renderer is not part of this build; unset "
                           "FOLVEX_RENDERER or set it to gl\n"),
            std::string::npos)
      << run.err();
}

TEST(Program, CopiedExecutableWithAMarkerKeepsItsSettingsBesideIt) {
  TempFolder home, portable;
  fs::copy_file(FOLVEX_PROGRAM, portable.path / "folvex");
  write_file(portable.path / "portable.txt", "");
  ProgramRun run({}, base_env(home.path), home.path, (portable.path / "folvex").string());
  EXPECT_EQ(run.wait(), 1); // no display
  std::string log = read_all(portable.path / "FolvexData/logs/folvex.log");
  EXPECT_NE(log.find("portable mode: settings are kept in " + (portable.path / "FolvexData").string()),
            std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(home.path / ".local/share/Folvex"));
}

class ProgramWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (!folvex_testing::require_tool("xprop") || !folvex_testing::require_tool("xwininfo"))
      return;
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    env_ = base_env(home_.path);
    env_.push_back("DISPLAY=" + xvfb_.display());
    env_.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    env_.push_back("FOLVEX_TEST_CLOSE_FILE=" + (home_.path / "close").string());
  }
  // Waits for the window, checks it, then asks the program to close.
  void expect_window_then_close(ProgramRun &run) {
    std::string id;
    for (int i = 0; i < 600 && id.empty(); ++i) {
      id = find_window(xvfb_.display());
      if (id.empty())
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(id.empty()) << run.err();
    EXPECT_NE(xprop(xvfb_.display(), {"-id", id, "WM_NAME"}).find("\"Folvex\""), std::string::npos);
    EXPECT_NE(xprop(xvfb_.display(), {"-id", id, "WM_CLASS"}).find("\"Folvex\""), std::string::npos);
    // The size limits are set just after the window is mapped.
    std::string hints;
    for (int i = 0; i < 100; ++i) {
      hints = xprop(xvfb_.display(), {"-id", id, "WM_NORMAL_HINTS"});
      if (hints.find("minimum size") != std::string::npos)
        break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_NE(hints.find("program specified minimum size: 820 by 520"), std::string::npos) << hints;
    // The icon is the logo drawn at 1024 pixels: its first two numbers are the sides; a corner
    // is clear and row 40 crosses the opaque blue square (only the first rows are read).
    // It is set just after the window is mapped, like the size limits.
    std::string icon;
    for (int i = 0; i < 100; ++i) {
      icon = xprop(xvfb_.display(), {"-id", id, "-notype", "-len", "400000", "-f", "_NET_WM_ICON", "32c",
                          "_NET_WM_ICON"});
      if (icon.rfind("_NET_WM_ICON = ", 0) == 0)
        break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(icon.rfind("_NET_WM_ICON = 1024, 1024, ", 0), 0u) << icon.substr(0, 200);
    std::vector<std::uint32_t> argb = icon_pixels(icon);
    if (argb.size() > 40 * 1024 + 512) {
      EXPECT_EQ(argb[40 * 1024 + 512], 0xFF1B63E0u);
      EXPECT_EQ(argb[0] >> 24, 0u);
    } else {
      ADD_FAILURE() << "the icon has " << argb.size() << " pixels";
    }
    std::vector<std::string> info = {"env", "DISPLAY=" + xvfb_.display(), "xwininfo", "-id", id};
    std::string geometry = folvex_testing::run_tool(info).output;
    EXPECT_NE(geometry.find("Width: 1440"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Height: 920"), std::string::npos) << geometry;
    write_file(home_.path / "close", "");
    EXPECT_EQ(run.wait(), 0) << run.err();
    EXPECT_TRUE(find_window(xvfb_.display()).empty());
  }
  folvex_platform::window::testing::Xvfb xvfb_;
  TempFolder home_;
  std::vector<std::string> env_;
};

TEST_F(ProgramWindow, OneWindowTitledFolvexAtItsSizeClosesCleanly) {
  ProgramRun run({}, env_, home_.path);
  expect_window_then_close(run);
  std::string err = run.err();
  EXPECT_NE(err.find("INFO  [main] folvex: renderer: OpenGL 3.3 core"), std::string::npos) << err;
  EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
  // The settings were stored at exit.
  EXPECT_NE(read_all(home_.path / ".local/share/Folvex/store.json").find("\"folvex\""),
            std::string::npos);
}

TEST_F(ProgramWindow, RendererStartFailureLeadsToASecondRunWithOpenGl) {
  env_.push_back("FOLVEX_TEST_GPU_START_FAIL=1");
  ProgramRun run({}, env_, home_.path);
  // The first run's window goes away before the second run opens its own.
  for (int i = 0; i < 600 && run.err().find("did not start") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  expect_window_then_close(run);
  std::string err = run.err();
  EXPECT_NE(err.find("ERROR [main] folvex: the GPU renderer did not start"), std::string::npos) << err;
  EXPECT_NE(err.find("FOLVEX_RENDERER=gl"), std::string::npos) << err;
}

TEST_F(ProgramWindow, CreatorFailureAfterTheCreatedFlagEndsWithoutASecondRun) {
  env_.push_back("FOLVEX_TEST_CREATOR_FAIL=1");
  ProgramRun run({}, env_, home_.path);
  EXPECT_EQ(run.wait(), 1);
  std::string err = run.err();
  EXPECT_NE(err.find("the creator was told to fail"), std::string::npos) << err;
  EXPECT_EQ(err.find("did not start"), std::string::npos) << err;
}

TEST_F(ProgramWindow, ControlPathThatIsNotAFileNameEndsStartUpWithStatus1) {
  const std::string path = (home_.path / "..").string();
  ProgramRun run({"--control", path}, env_, home_.path);
  EXPECT_EQ(run.wait(), 1);
  EXPECT_NE(run.err().find("ERROR [main] folvex: --control " + path +
                           ": not a file name. Use a control file in a folder only you can write, "
                           "such as ~/.folvex-control.json"),
            std::string::npos)
      << run.err();
}
