// zenity on a private X display, answered through xdotool as a user would: a typed path and
// Enter, or Escape, each key once the chooser's pixels show it is ready for it. (How titles and
// answers cross to the program is tested without a display, with a stand-in program, in
// file_dialog_test.cpp.)
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "folvex/platform/file_dialog.h"
#include "folvex/testing/testing.h"
#include "xvfb.h"

namespace {

namespace fd = folvex_platform::file_dialog;
using Paths = std::vector<std::filesystem::path>;

// The window of the dialog with this exact title, found by zenity's class (the title may hold
// characters that a name search reads as a pattern).
std::string dialog_window(const std::string& title) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    const auto found = folvex_testing::run_tool({"xdotool", "search", "--onlyvisible", "--class", "zenity"});
    std::size_t start = 0;
    while (start < found.output.size()) {
      auto end = found.output.find('\n', start);
      if (end == std::string::npos) end = found.output.size();
      const std::string id = found.output.substr(start, end - start);
      start = end + 1;
      if (id.empty()) continue;
      auto name = folvex_testing::run_tool({"xdotool", "getwindowname", id}).output;
      if (!name.empty() && name.back() == '\n') name.pop_back();
      if (name == title) return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// Waits for the answer; a dialog that did not react is closed (and its program, ours alone,
// ended) so that the test ends.
template <typename Future>
bool answered(Future& answer, const std::string& window) {
  if (answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
  if (!window.empty()) folvex_testing::run_tool({"xdotool", "windowkill", window});
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    for (const int pid : folvex_testing::children_named("zenity")) ::kill(pid, SIGKILL);
  answer.wait();
  return false;
}

// The window's pixels as the server holds them; empty when they cannot be read.
std::string pixels(const std::string& window) {
  return folvex_testing::run_tool({"import", "-window", window, "-depth", "8", "rgb:-"}).output;
}

bool one_colour(const std::string& rgb) {
  for (std::size_t i = 3; i + 3 <= rgb.size(); i += 3)
    if (rgb.compare(i, 3, rgb, 0, 3) != 0) return false;
  return true;
}

// Polls the window's pixels until `done` holds for them, for up to `limit`.
template <typename Done>
bool pixels_until(const std::string& window, std::chrono::seconds limit, Done done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done(pixels(window))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The chooser has drawn itself and has the input focus. Without a window manager, keys from
// the keyboard device reach no widget of it: they are sent to the window itself.
bool ready_for_keys(const std::string& window) {
  if (!pixels_until(window, std::chrono::seconds(30),
                    [](const std::string& rgb) { return !rgb.empty() && !one_colour(rgb); }))
    return false;
  return folvex_testing::run_tool({"xdotool", "windowfocus", "--sync", window}).exit_code == 0;
}

// Sends `keys` until the chooser shows that it took them: keys that reach it before the widget
// they are for is realised are dropped, and only its pixels tell.
bool keys_until_redrawn(const std::string& window, std::initializer_list<std::string> keys) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::string before = pixels(window);
    for (const auto& k : keys) folvex_testing::run_tool({"xdotool", "key", "--window", window, k});
    if (pixels_until(window, std::chrono::seconds(5),
                     [&](const std::string& rgb) { return !rgb.empty() && rgb != before; }))
      return true;
  }
  return false;
}

// Presses `key` until the dialog answers: one that comes while the location field is still
// reading its folder is dropped.
template <typename Future>
bool key_until_answered(Future& answer, const std::string& window, const std::string& key) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    folvex_testing::run_tool({"xdotool", "key", "--window", window, key});
    if (answer.wait_for(std::chrono::seconds(1)) == std::future_status::ready) return true;
  }
  return answered(answer, window);
}

// One X server for the suite: a second server on a reused display number confused GTK.
class Zenity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // GTK keeps its recent files, settings and caches under HOME and the XDG folders: zenity gets
    // a home of the suite's own, so that none of it lands in the home of whoever runs the tests.
    home_ = std::make_unique<folvex_testing::TempDir>();
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [name, sub] : folders) {
      const auto folder = home_->path() / sub;
      std::filesystem::create_directories(folder);
      ::setenv(name, folder.c_str(), 1);
    }
    std::filesystem::permissions(home_->path() / "runtime", std::filesystem::perms::owner_all);
    xvfb_ = std::make_unique<folvex_platform::window::testing::Xvfb>();
  }
  static void TearDownTestSuite() {
    xvfb_.reset();
    home_.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(folvex_testing::require_tool("zenity"));
    ASSERT_TRUE(folvex_testing::require_tool("xdotool"));
    ASSERT_TRUE(folvex_testing::require_tool("import"));  // the chooser's pixels
    ASSERT_TRUE(xvfb_->ok()) << xvfb_->error();
    // No desktop bus here: GTK would try to start one for its settings.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
  }
  static std::unique_ptr<folvex_platform::window::testing::Xvfb> xvfb_;
  static std::unique_ptr<folvex_testing::TempDir> home_;
};
std::unique_ptr<folvex_platform::window::testing::Xvfb> Zenity::xvfb_;
std::unique_ptr<folvex_testing::TempDir> Zenity::home_;

TEST_F(Zenity, ATypedPathAndEnterAnswerEscapeCancels) {
  folvex_testing::TempDir dir;
  const auto file = dir / "Chosen File.PDF";
  folvex_testing::write_file(file, "%PDF-1.4\n");
  // The chooser opens in the working folder; a quiet one of our own keeps it quick to list.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  struct Back {
    std::filesystem::path to;
    ~Back() { std::filesystem::current_path(to); }
  } back{old};
  const auto backend = fd::zenity_backend();
  auto answer = std::async(std::launch::async, [&] {
    return backend->show({fd::Kind::OpenFile, std::string("Pick a PDF"), {{"PDF", {"pdf"}}}, std::nullopt});
  });
  const auto window = dialog_window("Pick a PDF");
  if (window.empty()) answered(answer, window);
  ASSERT_FALSE(window.empty()) << "the zenity dialog did not show";
  // Each key waits for the chooser to show the last one's effect; a failure closes the dialog
  // first, so that the test ends.
  if (!ready_for_keys(window)) {
    answered(answer, window);
    FAIL() << "the chooser did not draw itself or take the focus";
  }
  if (!keys_until_redrawn(window, {"ctrl+l"})) {
    answered(answer, window);
    FAIL() << "the location field did not open";
  }
  const std::string before_typing = pixels(window);
  folvex_testing::run_tool({"xdotool", "key", "--window", window, "ctrl+a"});
  folvex_testing::run_tool({"xdotool", "type", "--window", window, "--delay", "15", file.string()});
  if (!pixels_until(window, std::chrono::seconds(10), [&](const std::string& rgb) {
        return !rgb.empty() && rgb != before_typing;
      })) {
    answered(answer, window);
    FAIL() << "the typed path did not show";
  }
  ASSERT_TRUE(key_until_answered(answer, window, "Return"));
  const auto got = answer.get();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, Paths{file});

  auto cancelled = std::async(std::launch::async, [&] {
    return backend->show({fd::Kind::Folder, std::string("Pick a folder"), {}, std::nullopt});
  });
  const auto second = dialog_window("Pick a folder");
  if (second.empty() || !ready_for_keys(second)) answered(cancelled, second);
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(key_until_answered(cancelled, second, "Escape"));
  const auto none = cancelled.get();
  ASSERT_TRUE(none) << none.error().message();
  EXPECT_TRUE(none->empty());
}

}  // namespace
