// The settings folder, the move of the earlier product's folder, log rotation and portable mode.
#include "folvex/app/settings_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "folvex/ui/app/portable.h"
#include "test_folder.h"

namespace fs = std::filesystem;
using folvex_app_testing::read_all;
using folvex_app_testing::TempFolder;
using folvex_app_testing::write_file;

namespace {

// Masks off the file type and keeps the nine permission bits, so a folder whose st_mode is 040700
// compares equal to 0700.
unsigned mode_of(const fs::path &path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Lets Info lines through and sends the echo to /dev/null. The tests open a block around it where
// they read the log or open it again afterwards, so that the logger is gone by then.
struct QuietLogger {
  QuietLogger() : logger(folvex::logging::parse_filter("info")) { logger.set_echo_for_tests(echo); }
  ~QuietLogger() { std::fclose(echo); }
  std::FILE *echo = std::fopen("/dev/null", "w");
  folvex::logging::AppLogger logger;
};

} // namespace

TEST(SettingsFolder, FromXdgDataHomeOrHome) {
  EXPECT_EQ(folvex::user_settings_folder("/x/data", "/home/u"), fs::path("/x/data/Folvex"));
  // A relative data folder is passed over for the home folder, so the settings never depend on the
  // working directory.
  EXPECT_EQ(folvex::user_settings_folder("relative", "/home/u"),
            fs::path("/home/u/.local/share/Folvex"));
  EXPECT_EQ(folvex::user_settings_folder(nullptr, "/home/u"), fs::path("/home/u/.local/share/Folvex"));
  // With no usable base folder the result is nullopt, not a path built from nothing.
  EXPECT_EQ(folvex::user_settings_folder("", ""), std::nullopt);
  EXPECT_EQ(folvex::user_settings_folder(nullptr, nullptr), std::nullopt);
}

TEST(SettingsFolder, EarlierFolderMovedOnceAndNeverOverAnExistingOne) {
  TempFolder home;
  fs::path share = home.path / ".local" / "share";
  fs::create_directories(share / "Tamberlyne");
  write_file(share / "Tamberlyne" / "store.json", "{}");
  // Only the new folder is passed in; the earlier one is looked for beside it, under the same
  // parent.
  EXPECT_TRUE(folvex::move_earlier_folder(share / "Folvex"));
  EXPECT_EQ(read_all(share / "Folvex" / "store.json"), "{}");
  EXPECT_FALSE(fs::exists(share / "Tamberlyne"));

  // Now both folders exist: the call must return false and leave both stores as they were, neither
  // merged nor replaced.
  fs::create_directories(share / "Tamberlyne");
  write_file(share / "Tamberlyne" / "store.json", "old");
  EXPECT_FALSE(folvex::move_earlier_folder(share / "Folvex"));
  EXPECT_EQ(read_all(share / "Folvex" / "store.json"), "{}");
  EXPECT_EQ(read_all(share / "Tamberlyne" / "store.json"), "old");

  // Parents of the new folder are made; a file of the old name is not moved.
  TempFolder other;
  write_file(other.path / "Tamberlyne", "a file");
  EXPECT_FALSE(folvex::move_earlier_folder(other.path / "Folvex"));
}

TEST(LogFile, RotatesGenerationsAndIsPrivate) {
  TempFolder home;
  fs::path settings = home.path / "share" / "Folvex";
  fs::path logs = settings / "logs";
  {
    QuietLogger q;
    auto opened = folvex::open_log_file(q.logger, settings);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, logs / "folvex.log");
  }
  // Neither the settings folder nor its parent existed, so opening the log made the whole chain.
  // The modes are compared exactly: the owner alone may enter the folders or read the log.
  EXPECT_EQ(mode_of(settings), 0700u);
  EXPECT_EQ(mode_of(logs), 0700u);
  EXPECT_EQ(mode_of(logs / "folvex.log"), 0600u);
  EXPECT_NE(read_all(logs / "folvex.log").find("INFO  [main] folvex: Folvex 0.6.0, log file "),
            std::string::npos);
  EXPECT_FALSE(fs::exists(logs / "folvex.1.log"));

  // Without generation 1 the current file still moves to it.
  write_file(logs / "folvex.log", "run A\n");
  {
    QuietLogger q;
    ASSERT_TRUE(folvex::open_log_file(q.logger, settings));
  }
  // With no generation 1 to push on, a single step happens: the current file becomes folvex.1.log
  // and generation 2 stays absent.
  EXPECT_EQ(read_all(logs / "folvex.1.log"), "run A\n");
  EXPECT_FALSE(fs::exists(logs / "folvex.2.log"));

  // Before this opening the current file holds run B, generation 1 run A and generation 2
  // "oldest". Afterwards A is in 2, B in 1, and "oldest" is gone. Generation 1 has to move before
  // the current file takes its name, or run A would be lost.
  write_file(logs / "folvex.log", "run B\n");
  write_file(logs / "folvex.2.log", "oldest\n");
  {
    QuietLogger q;
    ASSERT_TRUE(folvex::open_log_file(q.logger, settings));
    q.logger.log(folvex::logging::Level::Info, "folvex", "run C");
  }
  EXPECT_EQ(read_all(logs / "folvex.2.log"), "run A\n");
  EXPECT_EQ(read_all(logs / "folvex.1.log"), "run B\n");
  EXPECT_NE(read_all(logs / "folvex.log").find("folvex: run C"), std::string::npos);
}

TEST(LogFile, LogFolderThatCannotBeMadeIsAnError) {
  TempFolder home;
  fs::path settings = home.path / "Folvex";
  fs::create_directories(settings);
  write_file(settings / "logs", "a file in the way");
  QuietLogger q;
  auto opened = folvex::open_log_file(q.logger, settings);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (settings / "logs").string() + ": not a folder");
}

TEST(LogFile, UnwritableFolderIsAnErrorNamingTheLogFolder) {
  // Root is not held back by permission bits, so the folder would be made and the expected error
  // would not come.
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes anywhere";
  TempFolder home;
  fs::path settings = home.path / "Folvex";
  fs::create_directories(settings);
  // Read and enter without write: the settings folder itself can be opened, but "logs" cannot be
  // created in it, which is why the error names "logs".
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_exec);
  QuietLogger q;
  // Logged before there is a file. The failed opening must not drop it: the sink still holds this
  // one entry as pending and has no file.
  q.logger.log(folvex::logging::Level::Info, "folvex", "kept");
  auto opened = folvex::open_log_file(q.logger, settings);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (settings / "logs").string() + ": Permission denied");
  q.logger.with_sink([](folvex::logging::Sink &sink) {
    EXPECT_FALSE(sink.has_file());
    EXPECT_EQ(sink.pending().size(), 1u);
  });
}

TEST(Portable, MarkerBesideTheExecutableTurnsItOn) {
  TempFolder exe;
  EXPECT_FALSE(folvex_ui::portable::resolve(exe.path).data_folder);
  write_file(exe.path / "Folvex.portable", "");
  auto state = folvex_ui::portable::resolve(exe.path);
  ASSERT_TRUE(state.data_folder);
  EXPECT_EQ(*state.data_folder, exe.path / "FolvexData");
  EXPECT_TRUE(fs::is_directory(exe.path / "FolvexData"));
  // The file that tries whether the folder can be written must not stay behind.
  EXPECT_FALSE(fs::exists(exe.path / "FolvexData" / ".write-test"));

  // Returns instead of skipping, since the first half has already been checked and counts for root
  // too.
  if (::geteuid() == 0)
    return;
  TempFolder locked;
  write_file(locked.path / "portable.txt", "");
  // Locked only after the marker is written, as the marker could not be created later. FolvexData
  // then cannot be made, so portable mode stays off and the result carries the folder and the
  // system's reason.
  fs::permissions(locked.path, fs::perms::owner_read | fs::perms::owner_exec);
  auto off = folvex_ui::portable::resolve(locked.path);
  EXPECT_FALSE(off.data_folder);
  ASSERT_TRUE(off.unwritable);
  EXPECT_EQ(off.unwritable->folder, locked.path / "FolvexData");
  EXPECT_EQ(off.unwritable->error, "Permission denied");
}
