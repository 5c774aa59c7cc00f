// zenity on a private X display, answered through xdotool as a user would: a typed path and
// Enter, or Escape. (How titles and answers cross to the program is tested without a display,
// with a stand-in program, in file_dialog_test.cpp.)
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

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

// Waits for the answer; a dialog that did not react is closed (and its program ended) so that
// the test ends.
template <typename Future>
bool answered(Future& answer, const std::string& window) {
  if (answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
  if (!window.empty()) folvex_testing::run_tool({"xdotool", "windowkill", window});
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    folvex_testing::run_tool({"pkill", "-x", "zenity"});
  answer.wait();
  return false;
}

// Sends a key sequence until the dialog answers: on a loaded machine the chooser can take its
// first keys before it is ready for them.
template <typename Future>
bool answered_after(Future& answer, const std::string& window,
                    const std::function<void()>& send) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    send();
    if (answer.wait_for(std::chrono::seconds(8)) == std::future_status::ready) return true;
  }
  return answered(answer, window);
}

// The window takes the input focus and the keys are sent to it directly: without a window
// manager, keys from the keyboard device reach no realised widget of the chooser.
void keys(const std::string& window, std::initializer_list<std::string> seq) {
  // The chooser realises its widgets a moment after the window maps (seconds on a busy
  // machine); keys sent earlier are lost.
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));
  folvex_testing::run_tool({"xdotool", "windowfocus", "--sync", window});
  for (const auto& k : seq) {
    folvex_testing::run_tool({"xdotool", "key", "--window", window, k});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

void type(const std::string& window, const std::string& text) {
  // The location field appears after Ctrl+L; characters typed before it is realised are lost.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  folvex_testing::run_tool({"xdotool", "windowfocus", "--sync", window});
  folvex_testing::run_tool({"xdotool", "type", "--window", window, "--delay", "15", text});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// One X server for the suite: a second server on a reused display number confused GTK.
class Zenity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = std::make_unique<folvex_platform::window::testing::Xvfb>(); }
  static void TearDownTestSuite() { xvfb_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(folvex_testing::require_tool("zenity"));
    ASSERT_TRUE(folvex_testing::require_tool("xdotool"));
    ASSERT_TRUE(xvfb_->ok()) << xvfb_->error();
    // No desktop bus here: GTK would try to start one for its settings.
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
  }
  static std::unique_ptr<folvex_platform::window::testing::Xvfb> xvfb_;
};
std::unique_ptr<folvex_platform::window::testing::Xvfb> Zenity::xvfb_;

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
  ASSERT_TRUE(answered_after(answer, window, [&] {
    keys(window, {"ctrl+l", "ctrl+a"});
    type(window, file.string());
    keys(window, {"Return"});
  }));
  const auto got = answer.get();
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, Paths{file});

  auto cancelled = std::async(std::launch::async, [&] {
    return backend->show({fd::Kind::Folder, std::string("Pick a folder"), {}, std::nullopt});
  });
  const auto second = dialog_window("Pick a folder");
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(answered_after(cancelled, second, [&] { keys(second, {"Escape"}); }));
  const auto none = cancelled.get();
  ASSERT_TRUE(none) << none.error().message();
  EXPECT_TRUE(none->empty());
}

}  // namespace
