// The portal backend against a fake FileChooser on a private session bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "background.h"
#include "folvex/platform/file_dialog.h"
#include "folvex/testing/testing.h"

namespace {

namespace fd = folvex_platform::file_dialog;
using folvex_file_dialog_tests::Background;
using Paths = std::vector<std::filesystem::path>;

// A private bus with the fake portal answering `answers` in turn.
struct PrivateBus {
  // Prints its address on standard output, where line() picks it up. Declared before the portal,
  // so it is destroyed after it and the bus outlasts its client.
  Background daemon{{"dbus-daemon", "--session", "--nofork", "--print-address=1"}};
  // Stays or becomes empty when any step of the start fails; ok() relies on this.
  std::string address;
  std::unique_ptr<Background> portal;
  std::optional<std::string> old_address;

  explicit PrivateBus(std::vector<std::string> answers) {
    if (!daemon.started()) return;
    address = daemon.line().value_or("");
    if (address.empty()) return;
    // The list becomes the command line of the fake portal: the program first, then its answers in
    // order.
    answers.insert(answers.begin(), FOLVEX_FAKE_PORTAL);
    // The child gets the address through its own environment, because this process switches to the
    // private bus only after the portal reports ready.
    portal = std::make_unique<Background>(answers,
                                          std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address});
    // Waiting for this line keeps a test from calling before the portal can answer.
    if (portal->line() != "ready") {
      address.clear();
      return;
    }
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_address = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  ~PrivateBus() {
    if (old_address) ::setenv("DBUS_SESSION_BUS_ADDRESS", old_address->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // Check this before call(), which uses a portal that is null if the daemon did not start.
  bool ok() const { return !address.empty(); }
  // Takes the next line the portal printed, so read it after each show() to keep calls and lines
  // in step.
  std::string call() { return portal->line().value_or("(no call)"); }
};

TEST(Portal, AnswersArePercentDecodedPathsAndCancelIsEmpty) {
  ASSERT_TRUE(folvex_testing::require_tool("dbus-daemon"));
  // One string per dialog. The third holds two addresses parted by a space, which cannot clash
  // with a space in a path, since that is written %20.
  PrivateBus bus({"file:///home/u/a%20b.pdf", "cancel",
                  "file:///x/1.pdf file://localhost/x/2%2Epdf", "file:///tmp/out%2Fdir"});
  ASSERT_TRUE(bus.ok()) << "the private bus or the fake portal did not start";
  const auto portal = fd::portal_backend();

  auto open = portal->show({fd::Kind::OpenFile, "Open", {{"PDF", {"pdf"}}}, std::nullopt});
  ASSERT_TRUE(open) << open.error().message();
  EXPECT_EQ(*open, Paths{"/home/u/a b.pdf"});
  EXPECT_EQ(bus.call(), "OpenFile\tOpen\tmodal=true\tfilters=PDF:*.[pP][dD][fF]");

  auto save = portal->show({fd::Kind::SaveFile, std::nullopt, {}, "report.csv"});
  ASSERT_TRUE(save) << save.error().message();
  // A cancel is a success without paths, not an error.
  EXPECT_EQ(*save, Paths{});
  EXPECT_EQ(bus.call(), "SaveFile\t\tmodal=true\tcurrent_name=report.csv");

  auto several = portal->show({fd::Kind::OpenFiles, "Combine", {}, std::nullopt});
  ASSERT_TRUE(several) << several.error().message();
  // %2E decodes to a dot and the localhost part is dropped, giving "/x/2.pdf".
  EXPECT_EQ(*several, (Paths{"/x/1.pdf", "/x/2.pdf"}));
  EXPECT_EQ(bus.call(), "OpenFile\tCombine\tmodal=true\tmultiple=true");

  auto folder = portal->show({fd::Kind::Folder, "Folder", {{"PDF", {"pdf"}}}, std::nullopt});
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(*folder, Paths{"/tmp/out/dir"});
  // A folder is asked for through OpenFile with directory=true, and the filter passed in is not
  // sent.
  EXPECT_EQ(bus.call(), "OpenFile\tFolder\tmodal=true\tdirectory=true");
}

TEST(Portal, AddressesOfOtherHostsSchemesOrWithNulAreRefused) {
  ASSERT_TRUE(folvex_testing::require_tool("dbus-daemon"));
  PrivateBus bus({"file://fileserver/x.pdf", "https://example.org/x.pdf", "file:///x%00.pdf"});
  ASSERT_TRUE(bus.ok());
  const auto portal = fd::portal_backend();
  // Each round uses up one answer: a foreign host, another scheme, then a NUL in the path. The
  // portal did reply, so the kind is Failed and not NoBackend.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto answer = portal->show({fd::Kind::OpenFile, "Open", {}, std::nullopt});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, fd::DialogError::Kind::Failed);
  }
}

TEST(Portal, TitlesThatAreNotTextReachTheBusSafely) {
  ASSERT_TRUE(folvex_testing::require_tool("dbus-daemon"));
  PrivateBus bus({"file:///a.pdf"});
  ASSERT_TRUE(bus.ok());
  auto answer = fd::portal_backend()->show(
      {fd::Kind::SaveFile, std::string("caf\xE9"), {}, std::string("n\xFF.pdf")});
  ASSERT_TRUE(answer) << answer.error().message();
  // D-Bus strings must be valid UTF-8, so the stray bytes E9 and FF each arrive as U+FFFD, the
  // bytes EF BF BD.
  EXPECT_EQ(bus.call(), "SaveFile\tcaf\xEF\xBF\xBD\tmodal=true\tcurrent_name=n\xEF\xBF\xBD.pdf");
}

TEST(Portal, ABusWithoutAPortalHasNoBackend) {
  ASSERT_TRUE(folvex_testing::require_tool("dbus-daemon"));
  // Started directly because PrivateBus would also bring up the fake portal.
  Background daemon{{"dbus-daemon", "--session", "--nofork", "--print-address=1"}};
  const auto address = daemon.line().value_or("");
  ASSERT_FALSE(address.empty());
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  auto answer = fd::portal_backend()->show({fd::Kind::OpenFile, "Open", {}, std::nullopt});
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_FALSE(answer);
  // A reachable bus is not enough: without a portal on it the kind must be NoBackend.
  EXPECT_EQ(answer.error().kind, fd::DialogError::Kind::NoBackend) << answer.error().message();
}

}  // namespace
