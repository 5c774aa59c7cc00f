// The program itself: the version without a display, the refusal without one, and under a
// private Xvfb the window, the OpenGL second run and the creator's refusal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "folvex/testing/pnm.h"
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
    // posix_spawn, not fork: another thread of this process may hold a lock (malloc's, the
    // sanitizer's) at the fork, and a child that allocates before its exec would wait for it
    // forever. Everything the start needs is made here, in the parent.
    std::vector<char *> argv{program.data()};
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env)
      envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      // A program that cannot be started ends as a shell reports it.
      pid_ = -1;
      status_ = 127;
      start_error_ = std::strerror(rc);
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
    if (pid_ < 0)
      return status_;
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
  std::string err() const { return pid_ < 0 ? "cannot start: " + start_error_ : read_all(err_); }

private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string start_error_;
};

std::vector<std::string> base_env(const fs::path &home) {
  // The software driver keeps its shader cache under XDG_CACHE_HOME, or else under the home the
  // system's user list names, whatever HOME says: the test's home holds it.
  std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                  "XDG_CACHE_HOME=" + (home / ".cache").string(),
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

namespace {

using folvex_testing::read_pnm;
using folvex_testing::Rgb;

int worst_channel(const unsigned char *a, const unsigned char *b) {
  int worst = 0;
  for (int c = 0; c < 3; ++c)
    worst = std::max(worst, std::abs(int{a[c]} - int{b[c]}));
  return worst;
}

struct Placed {
  int x = -1, y = -1;        // the page's top left in the screenshot; -1 when not found
  double mean = 0;           // mean channel error over the compared pixels
  std::size_t compared = 0, off = 0;
};

// Finds the outside renderer's page in the screenshot and compares every pixel of it that lies
// at least `bottom_margin` above the screenshot's bottom (the view may cut the page there).
// The search tries every position with a sample of the page's inked pixels.
Placed place_page(const Rgb &shot, const Rgb &page, int bottom_margin) {
  Placed best;
  const int rows = std::min(page.height, shot.height - bottom_margin);
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < std::min(rows, page.height / 2); ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.at(x, y)[0] < 100)
        ink.emplace_back(x, y);
  if (ink.size() < 50)
    return best;
  std::vector<std::pair<int, int>> sample;
  for (std::size_t i = 0; i < ink.size(); i += std::max<std::size_t>(1, ink.size() / 200))
    sample.push_back(ink[i]);
  for (int oy = 0; oy + page.height / 2 <= shot.height && best.x < 0; ++oy) {
    for (int ox = 0; ox + page.width <= shot.width; ++ox) {
      int misses = 0;
      for (const auto &[x, y] : sample) {
        if (oy + y >= shot.height || worst_channel(shot.at(ox + x, oy + y), page.at(x, y)) > 64)
          ++misses;
        if (misses > 4)
          break;
      }
      if (misses <= 4) {
        best.x = ox;
        best.y = oy;
        break;
      }
    }
  }
  if (best.x < 0)
    return best;
  double sum = 0;
  for (int y = 0; y < page.height && best.y + y < shot.height - bottom_margin; ++y)
    for (int x = 0; x < page.width; ++x) {
      const unsigned char *a = shot.at(best.x + x, best.y + y);
      const unsigned char *b = page.at(x, y);
      for (int c = 0; c < 3; ++c)
        sum += std::abs(int{a[c]} - int{b[c]});
      ++best.compared;
      if (worst_channel(a, b) > 64)
        ++best.off;
    }
  if (best.compared)
    best.mean = sum / (3.0 * static_cast<double>(best.compared));
  return best;
}

struct PageCase {
  std::string name;
  std::vector<std::string> options; // before the file
  int dpi;
};

void PrintTo(const PageCase &c, std::ostream *os) { *os << c.name; }

class ProgramPage : public ProgramWindow, public ::testing::WithParamInterface<PageCase> {};

} // namespace

// The whole program opens a file given on its command line and its window shows page 1 as the
// outside renderer draws it: in the docking workspace's document panel and in Read mode.
TEST_P(ProgramPage, ShowsPageOneAsTheOutsideRendererDrawsIt) {
  if (!folvex_testing::require_tool("mutool") || !folvex_testing::require_tool("import"))
    return;
  const PageCase &c = GetParam();
  const fs::path file = folvex_testing::corpus_dir() / "qpdf" / "lin1.pdf";
  const Rgb page = read_pnm(
      folvex_testing::run_tool({"mutool", "draw", "-r", std::to_string(c.dpi), "-c", "rgb", "-F",
                                "pnm", "-o", "-", file.string(), "1"})
          .output);
  ASSERT_GT(page.width, 0);
  std::vector<std::string> args = c.options;
  args.push_back(file.string());
  ProgramRun run(args, env_, home_.path);
  std::string id;
  for (int i = 0; i < 600 && id.empty(); ++i) {
    id = find_window(xvfb_.display());
    if (id.empty())
      std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(id.empty()) << run.err();
  // The page arrives from the render workers a few frames after the window shows.
  Placed placed;
  std::string shot_bytes;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    shot_bytes = folvex_testing::run_tool({"env", "DISPLAY=" + xvfb_.display(), "import", "-window",
                                           id, "-depth", "8", "ppm:-"})
                     .output;
    const Rgb shot = read_pnm(shot_bytes);
    if (shot.width > 0) {
      placed = place_page(shot, page, 20);
      if (placed.x >= 0 && placed.mean < 2.0)
        break;
    }
    std::this_thread::sleep_for(200ms);
  }
  write_file(fs::path(FOLVEX_PROGRAM_SHOTS) / (c.name + ".ppm"), shot_bytes);
  ASSERT_GE(placed.x, 0) << "page 1 is not in the window; see " << c.name << ".ppm";
  // The window is 1440 points wide and its page view lies right of the window's left edge.
  EXPECT_GT(placed.y, 86) << "below the top bar and the mode bar";
  EXPECT_GT(placed.compared, 100000u);
  EXPECT_LT(placed.mean, 2.0);
  EXPECT_LT(static_cast<double>(placed.off), 0.002 * static_cast<double>(placed.compared));
  write_file(home_.path / "close", "");
  EXPECT_EQ(run.wait(), 0) << run.err();
  EXPECT_EQ(run.err().find("ERROR"), std::string::npos) << run.err();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgramPage,
    ::testing::Values(PageCase{"docked-75", {"--zoom", "75"}, 72},
                      PageCase{"read-100", {"--mode", "read", "--zoom", "100", "--panel", "none"}, 96}),
    [](const auto &info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });
