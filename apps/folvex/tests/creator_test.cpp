// The quit default, the control-file writer and the desktop events queue.
#include "folvex/app/creator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using folvex_app_testing::read_all;
using folvex_app_testing::TempFolder;
using folvex_app_testing::write_file;
using folvex_app_testing::write_script;

// Each pass overwrites the same script with one that prints a different answer. Only the exact
// spellings count, after blanks are trimmed: " yes " is accepted and "Yes" is not. "exit 1" stands
// for empty output, and the byte 0xFF for output that is not UTF-8.
TEST(QuitDefault, AnswerFromTheProgramsOutput) {
  TempFolder dir;
  const std::pair<std::string, bool> cases[] = {
      {"echo 1", true},          {"printf ' yes \\n'", true}, {"echo YES", true},
      {"echo true", true},       {"echo no", false},          {"echo 0", false},
      {"echo Yes", false},       {"exit 1", false},           {"printf '\\377'", false},
      // The exit status is not looked at.
      {"echo 1; exit 3", true},
  };
  for (const auto &[body, answer] : cases) {
    SCOPED_TRACE(body);
    write_script(dir.path / "defaults", body + "\n");
    EXPECT_EQ(folvex::read_quit_default((dir.path / "defaults").string()), answer);
  }
  EXPECT_FALSE(folvex::read_quit_default((dir.path / "missing").string()));
  // The real program of this system is absent.
  EXPECT_FALSE(folvex::read_quit_default());
}

TEST(QuitDefault, SlowProgramIsKilledAtTheLimit) {
  TempFolder dir;
  // exec turns the shell itself into the sleep. Without it the sleep could be the shell's child
  // and outlive a killed shell.
  write_script(dir.path / "defaults", "exec sleep 120\n");
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(folvex::read_quit_default((dir.path / "defaults").string()));
  auto waited = std::chrono::steady_clock::now() - started;
  // A script that failed to start would also give false, but at once; the lower bound shows that
  // the call really waited.
  EXPECT_GE(waited, 490ms);
  // Far below the program's two minutes; a loaded machine may take a while to reap it.
  EXPECT_LT(waited, 60s);
}

TEST(ControlFile, CompactPrivateAndReplacedWhole) {
  EXPECT_EQ(folvex::control_file_text(4242, 51234, "ab\"c"),
            R"({"pid":4242,"port":51234,"token":"ab\"c"})");
  TempFolder dir;
  fs::path path = dir.path / "control.json";
  // The old file is longer than the new text and readable by others. Writing over it in place
  // would leave x's behind the text or keep mode 0644, and the checks below would catch either.
  write_file(path, std::string(1000, 'x'));
  ::chmod(path.c_str(), 0644);
  std::string text = folvex::control_file_text(1, 2, "t");
  ASSERT_TRUE(folvex::write_control_file(path, text));
  EXPECT_EQ(read_all(path), text);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One entry means that no temporary copy is left beside the control file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// "/" has no last component and ".." names a folder, so both are refused by name. The third path
// has a good name and fails with the system's own error text.
TEST(ControlFile, RefusedPaths) {
  EXPECT_EQ(folvex::write_control_file("/", "{}").error(), "not a file name");
  EXPECT_EQ(folvex::write_control_file("x/..", "{}").error(), "not a file name");
  EXPECT_EQ(folvex::write_control_file("/nonexistent-folder/c.json", "{}").error(),
            "No such file or directory");
}

TEST(ControlFile, SixteenTakenNamesEndTheWrite) {
  TempFolder dir;
  // With the key fixed, the writer tries the same names that control_temp_name gives for 7 and 9,
  // so the test can occupy them beforehand.
  folvex::set_control_key_for_tests(7, 9);
  EXPECT_TRUE(folvex::control_temp_name("c.json", 7, 9, 0).starts_with(".c.json."));
  EXPECT_EQ(folvex::control_temp_name("c.json", 7, 9, 0).size(), std::string(".c.json.").size() + 20);
  EXPECT_NE(folvex::control_temp_name("c.json", 7, 9, 0), folvex::control_temp_name("c.json", 7, 9, 1));
  // Takes attempts 0 to 14, which leaves attempt 15 as the last free name.
  for (std::uint64_t attempt = 0; attempt < 15; ++attempt)
    write_file(dir.path / folvex::control_temp_name("c.json", 7, 9, attempt), "taken");
  // With 15 taken the 16th name is used.
  ASSERT_TRUE(folvex::write_control_file(dir.path / "c.json", "{}"));
  EXPECT_EQ(read_all(dir.path / "c.json"), "{}");
  // The successful write gave its temporary name up again, so the test now takes that one too and
  // all sixteen are occupied.
  write_file(dir.path / folvex::control_temp_name("c.json", 7, 9, 15), "taken");
  EXPECT_EQ(folvex::write_control_file(dir.path / "c.json", "{\"a\":1}").error(),
            "no free name for the control file's temporary copy");
  // A failed write leaves the earlier control file as it was, and the files in the way are not
  // overwritten either.
  EXPECT_EQ(read_all(dir.path / "c.json"), "{}");
  EXPECT_EQ(read_all(dir.path / folvex::control_temp_name("c.json", 7, 9, 3)), "taken");
  EXPECT_EQ(folvex::control_failure("/x/c.json", "not a file name"),
            "--control /x/c.json: not a file name. Use a control file in a folder only you can "
            "write, such as ~/.folvex-control.json");
}

TEST(DesktopEvents, QueuedInOrderWakingAndDrainedOnce) {
  using namespace folvex::apple_events;
  AppleEvents events = AppleEvents::register_events();
  events.deliver(OpenDocuments{{"/early.pdf"}}); // before the creator connected
  int wakes = 0;
  Drain drain = events.connect([&] { ++wakes; });
  events.deliver(OpenDocuments{{"/a.pdf", "/b\xFF.pdf"}});
  events.deliver(Quit{});
  // Two wakes for three events: the early one was queued before there was anything to wake, and
  // connecting does not make up for it. A caller must drain once by itself to see such events
  // without waiting for a later one.
  EXPECT_EQ(wakes, 2);
  std::vector<Event> taken = drain();
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(std::get<OpenDocuments>(taken[0]).paths, std::vector<std::string>{"/early.pdf"});
  // The byte 0xFF is not UTF-8 and arrives as U+FFFD, so the receiver gets valid text.
  EXPECT_EQ(std::get<OpenDocuments>(taken[1]).paths,
            (std::vector<std::string>{"/a.pdf", "/b\xEF\xBF\xBD.pdf"}));
  EXPECT_TRUE(std::holds_alternative<Quit>(taken[2]));
  EXPECT_TRUE(drain().empty());
}
