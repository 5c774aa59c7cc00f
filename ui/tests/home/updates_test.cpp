// The update check: version texts, the newer test, the pages "Download" may open, and the
// command with and without a source (the worker is real; the source is the test's).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "folvex/testing/testing.h"
#include "folvex/ui/home/updates.h"
#include "../support/app_test_support.h"
#include "../support/child_processes.h"

namespace folvex_ui_tests {
namespace {

namespace up = folvex_ui::updates;
using folvex_ui::FolvexApp;

// Blanks around the text and leading v's are dropped, a suffix starting with "-" or "+" is cut,
// and one to three dotted numbers must remain. Missing parts count as 0, so "1.2+build5" gives 1,
// 2, 0. Empty parts, a fourth part, inner blanks and a leading sign give nullopt.
TEST(Updates, ParseVersionTexts) {
  struct Case {
    std::string text;
    std::optional<up::Triple> out;
  };
  const Case cases[] = {
      {"V1.2.3", up::Triple{1, 2, 3}},
      {"v1.2.3", up::Triple{1, 2, 3}},
      {"vV1.2.3", up::Triple{1, 2, 3}},
      {" V0.7.0-beta.2 ", up::Triple{0, 7, 0}},
      {"1.2+build5", up::Triple{1, 2, 0}},
      {"2", up::Triple{2, 0, 0}},
      {"0.7.0-rc1", up::Triple{0, 7, 0}},
      {"18446744073709551615", up::Triple{18446744073709551615ull, 0, 0}},
      {"18446744073709551616", std::nullopt},  // beyond 64 bits
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.x.0", std::nullopt},
      {"-1.0.0", std::nullopt},
      {"+1", std::nullopt},
      {"1. 2", std::nullopt},
      {"v", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(up::parse(c.text), c.out) << "'" << c.text << "'";
}

TEST(Updates, NewerComparesPartsAsNumbers) {
  EXPECT_TRUE(up::is_newer("V0.6.1", "0.6.0"));
  // The suffix plays no part in the comparison, so a release candidate counts as its full version,
  // 0.7.0.
  EXPECT_TRUE(up::is_newer("0.7.0-rc1", "0.6.0"));
  // Compared as text, "0.10.0" would sort before "0.9.9"; as numbers, 10 is greater than 9.
  EXPECT_TRUE(up::is_newer("0.10.0", "0.9.9"));
  EXPECT_TRUE(up::is_newer("1", "0.99.99"));
  EXPECT_FALSE(up::is_newer("0.6.0", "0.6.0"));
  EXPECT_FALSE(up::is_newer("0.5.9", "0.6.0"));
  // If either side can't be read as a version the answer is false, so a malformed text doesn't
  // announce an update.
  EXPECT_FALSE(up::is_newer("banana", "0.6.0"));
  EXPECT_FALSE(up::is_newer("9.9.9", "own"));
  EXPECT_EQ(up::shown_version("vV0.6.1"), "0.6.1");
}

TEST(Updates, DownloadOpensOnlyWebAddresses) {
  struct Case {
    std::string page;
    bool kept;
  };
  // A page is kept when it starts with http or https in either case, names a host and holds no
  // blanks or line breaks. The leading dash matters because the address becomes a command
  // argument, where it could be taken for an option. The last long case shows that length is
  // bounded too.
  const Case cases[] = {
      {"https://folvex.org/releases/v0.6.1", true},
      {"HTTPS://example.com/x", true},
      {"http://example.com/x", true},
      {"file:///etc/passwd", false},
      {"smb://host/share", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"-https://x", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"https://example.com/" + std::string(3000, 'a'), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(up::safe_page(c.page).has_value(), c.kept) << c.page.substr(0, 40);
}

TEST(Updates, ReleasesFromTheNetworkAreCheckedBeforeShowing) {
  EXPECT_TRUE(up::checked(up::Release{"v0.7.0", "https://x"}));
  // Sixty-five digits are too long for a version and also beyond 64 bits.
  const auto overlong = up::checked(up::Release{std::string(65, '1'), "https://x"});
  ASSERT_FALSE(overlong);
  EXPECT_EQ(overlong.error(), "the release service sent a version that isn't one");
  // The version is shown to the user, so a control sequence or a byte that isn't UTF-8 makes the
  // whole release an error.
  EXPECT_FALSE(up::checked(up::Release{"1.0\x1b[2J", "https://x"}));
  EXPECT_FALSE(up::checked(up::Release{"1.0\xff", "https://x"}));
  // An error from the source passes through with its own text, so the user reads why the check
  // failed.
  EXPECT_EQ(up::checked(std::unexpected(std::string("offline"))).error(), "offline");
}

// A stand-in for the desktop's opener on PATH, recording what it was asked to open.
struct StandInOpener {
  folvex_testing::TempDir dir;
  // PATH is copied before the constructor body changes it, because setenv may invalidate the
  // pointer that getenv returned.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  StandInOpener() {
    const auto script = dir / "xdg-open";
    // The script appends its arguments one per line, so a second call or an extra argument shows
    // up as another line. The folder goes in front of the old PATH below, so this script is found
    // before a real opener.
    folvex_testing::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                                           (dir / "args.txt").string() + "'\n");
    ::chmod(script.c_str(), 0700);
    ::setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);
  }
  // The destructor body runs before the members are destroyed, so PATH stops naming the folder
  // before the folder is deleted.
  ~StandInOpener() { ::setenv("PATH", old_path.c_str(), 1); }
  // What every opener started so far was asked to open, once they have all ended.
  std::string opened() {
    // The opener is a separate process, and reading before it ends could miss its output. If
    // nothing was opened there is no file, and the result is an empty text.
    EXPECT_TRUE(children_named_end("xdg-open")) << "an opener is still running";
    std::ifstream in(dir / "args.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST(Updates, WithoutASourceTheCommandOpensTheReleasesPage) {
  StandInOpener opener;
  auto app = FolvexApp::make();
  EXPECT_FALSE(app.update_source);
  app.check_for_updates();
  EXPECT_FALSE(app.update_window_open);
  EXPECT_EQ(app.update_state.phase, up::Updates::Phase::NotRun);
  EXPECT_EQ(opener.opened(), std::string(up::releases_page) + "\n");
}

// Polling is what moves the state from Running to Finished. After about 2.5 seconds this gives up
// without failing; the caller's check of the phase then reports it.
void wait_finished(FolvexApp& app) {
  for (int i = 0; i < 500 && app.update_state.phase == up::Updates::Phase::Running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app.poll_updates();
  }
}

TEST(Updates, ACheckRunsOnceAtATimeAndItsResultIsTaken) {
  auto app = FolvexApp::make();
  std::atomic<int> calls = 0;
  // The source waits for this flag on the worker's thread, which holds the check in the Running
  // phase until the test has looked at it. Both counters and the flag are shared between threads,
  // hence atomic.
  std::atomic<bool> go = false;
  app.update_source = std::make_shared<const std::function<up::Result()>>([&]() -> up::Result {
    ++calls;
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return up::Release{"V0.6.1", "https://folvex.org/releases/v0.6.1"};
  });
  std::atomic<int> wakes = 0;
  app.wake = [&] { ++wakes; };
  app.check_for_updates();
  EXPECT_TRUE(app.update_window_open);
  EXPECT_EQ(app.update_state.phase, up::Updates::Phase::Running);
  // Closing the dialog first makes it visible that the second command opens it again; calls
  // staying at 1 below shows that it started no second check.
  app.update_window_open = false;
  app.check_for_updates();  // running: only the dialog opens again
  EXPECT_TRUE(app.update_window_open);
  app.poll_updates();
  EXPECT_EQ(app.update_state.phase, up::Updates::Phase::Running);
  go = true;
  wait_finished(app);
  ASSERT_EQ(app.update_state.phase, up::Updates::Phase::Finished);
  // There are two layers: the outer one says that a result has arrived, the inner one that it is a
  // release and not an error.
  ASSERT_TRUE(app.update_state.finished && *app.update_state.finished);
  EXPECT_EQ((*app.update_state.finished)->version, "V0.6.1");
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(wakes.load(), 1);
}

TEST(Updates, AWorkerThatEndsWithoutAResultIsReported) {
  auto app = FolvexApp::make();
  app.update_source = std::make_shared<const std::function<up::Result()>>(
      []() -> up::Result { throw std::runtime_error("boom"); });
  // An exception leaving a thread's function would end the program, so it has to be contained in
  // the worker. The app then reports a fixed text, not the exception's "boom".
  app.check_for_updates();
  wait_finished(app);
  ASSERT_EQ(app.update_state.phase, up::Updates::Phase::Finished);
  ASSERT_TRUE(app.update_state.finished);
  ASSERT_FALSE(*app.update_state.finished);
  EXPECT_EQ(app.update_state.finished->error(), "the update check stopped unexpectedly");
}

}  // namespace
}  // namespace folvex_ui_tests
