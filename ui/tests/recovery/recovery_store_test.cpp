// The recovery folder: descriptions written and read, the tidying of a listing, keys that
// could name other paths, files that would hang a reader, and copies of a running instance.
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "folvex/ui/recovery/recovery.h"
#include "../support/ready_child.h"

namespace {

namespace rc = folvex_ui::recovery;
namespace fs = std::filesystem;
using folvex_ui::recovery::RecoveryMeta;

// This is a view, not a copy: the span points at the string's own characters and must not outlive
// them. The callers here pass string literals, which last for the whole run.
std::span<const std::uint8_t> store_test_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The mask drops the file type bits, so a folder whose st_mode is 040700 compares as plain 0700.
// If stat fails, the expectation records it and the zeroed struct gives mode 0.
unsigned store_test_mode(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
  return info.st_mode & 0777;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// membership.
std::vector<std::string> keys_of(const std::vector<RecoveryMeta>& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(m.key);
  return out;
}

TEST(RecoveryStore, DescriptionFormAndReading) {
  // The quotes in the name and path make the exact text below a check of the escaping too.
  const RecoveryMeta meta{"1700000000-42-3", "Q \"1\".pdf", "/home/u/Q \"1\".pdf", 1700000000, true};
  const std::string text = rc::write_meta(meta);
  EXPECT_EQ(text,
            "{\n  \"key\": \"1700000000-42-3\",\n  \"name\": \"Q \\\"1\\\".pdf\",\n"
            "  \"path\": \"/home/u/Q \\\"1\\\".pdf\",\n  \"saved_at\": 1700000000,\n"
            "  \"encrypted\": true\n}");
  EXPECT_EQ(rc::read_meta(text), meta);
  struct Case {
    std::string text;
    bool readable;
  };
  // Members may come in any order and unknown ones are passed over. A null path still reads, while
  // a missing required member, a repeated one or a value of the wrong kind makes the whole
  // description unreadable.
  const std::vector<Case> cases = {
      {R"({"saved_at": 5, "encrypted": false, "name": "n", "key": "1-2-3", "extra": [1]})", true},
      {R"({"key": "1-2-3", "name": "n", "saved_at": 5, "encrypted": false, "path": null})", true},
      {R"({"key": "1-2-3", "name": "n", "saved_at": 5})", false},                 // no "encrypted"
      {R"({"key": "1-2-3", "saved_at": 5, "encrypted": false})", false},          // no "name"
      {R"({"key": "1-2-3", "key": "1-2-4", "name": "n", "saved_at": 5, "encrypted": false})", false},
      {R"({"key": "1-2-3", "name": "n", "saved_at": -5, "encrypted": false})", false},
      {R"({"key": "1-2-3", "name": "n", "saved_at": 5, "encrypted": "yes"})", false},
      {R"({"key": "1-2-3", "name": {"key": 1}, "saved_at": 5, "encrypted": false})", false},
      {"[1, 2]", false},
      {"not json", false},
  };
  for (const Case& c : cases) EXPECT_EQ(rc::read_meta(c.text).has_value(), c.readable) << c.text;
  const auto nested = rc::read_meta(
      R"({"key": "1-2-3", "name": "n", "saved_at": 5, "encrypted": false, "x": {"key": 2}})");
  ASSERT_TRUE(nested) << "a key inside another value is no repeat";
  // A description without a "path" member still reads, and the optional is left empty.
  EXPECT_FALSE(nested->path);
}

TEST(RecoveryStore, FolderFollowsPortableModeAndTheEnvironment) {
  // The first argument wins when it is set and gets only "Recovery" appended; the other two go
  // through a "Folvex" folder.
  EXPECT_EQ(rc::folder_for(fs::path("/opt/f/FolvexData"), nullptr, nullptr),
            fs::path("/opt/f/FolvexData/Recovery"));
  EXPECT_EQ(rc::folder_for(std::nullopt, "/xdg", "/home/u"), fs::path("/xdg/Folvex/Recovery"));
  // A relative second argument is passed over as if it were null, so the folder comes from the
  // third one.
  EXPECT_EQ(rc::folder_for(std::nullopt, "relative", "/home/u"),
            fs::path("/home/u/.local/share/Folvex/Recovery"));
  EXPECT_EQ(rc::folder_for(std::nullopt, nullptr, "/home/u"),
            fs::path("/home/u/.local/share/Folvex/Recovery"));
  // An empty or null third argument gives no folder at all, even though "/xdg" is absolute and was
  // enough to place the folder above.
  EXPECT_FALSE(rc::folder_for(std::nullopt, "/xdg", ""));
  EXPECT_FALSE(rc::folder_for(std::nullopt, "/xdg", nullptr));
}

TEST(RecoveryStore, WriteMakesAPrivateFolderAndPrivateFiles) {
  folvex_testing::TempDir dir;
  // With the mask at 0 nothing is taken off a requested mode, so the 0700 and 0600 below must come
  // from the store. The mask belongs to the whole process, so it is put back before the first
  // ASSERT, which could leave the test early.
  const mode_t old_mask = ::umask(0);  // the folder and files must not rely on the mask
  // Neither "a" nor "Recovery" exists yet, so the write has to make both levels.
  rc::RecoveryStore store(dir / "a" / "Recovery");
  auto written = store.write({"5-1-1", "n.pdf", std::nullopt, 5, false}, store_test_bytes("%PDF-1.7"));
  ::umask(old_mask);
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(store_test_mode(dir / "a" / "Recovery"), 0700u);
  EXPECT_EQ(store_test_mode(dir / "a" / "Recovery" / "5-1-1.pdf"), 0600u);
  EXPECT_EQ(store_test_mode(dir / "a" / "Recovery" / "5-1-1.json"), 0600u);
  auto bytes = store.read("5-1-1");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string((*bytes)->begin(), (*bytes)->end()), "%PDF-1.7");
  // A key becomes part of a file name: "../x" would put the copy beside the folder instead of in
  // it. Both writing and reading must refuse such keys.
  EXPECT_FALSE(store.write({"../x", "n", std::nullopt, 5, false}, store_test_bytes("x")));
  EXPECT_FALSE(store.read("../../etc/passwd"));
}

TEST(RecoveryStore, ListTidiesTheFolder) {
  folvex_testing::TempDir dir;
  rc::RecoveryStore store(dir.path());
  const auto put = [&](const std::string& name, const std::string& text) {
    folvex_testing::write_file(dir / name, text);
  };
  const auto meta = [](std::string key, std::uint64_t at) {
    return rc::write_meta({key, key + ".pdf", std::nullopt, at, false});
  };
  // Equal times keep the folder's order, whatever that is.
  put("10-1-1.pdf", "a"); put("10-1-1.json", meta("10-1-1", 10));
  // Same time as 10-1-1, so the two tie when the list is sorted.
  put("10-1-2.pdf", "b"); put("10-1-2.json", meta("10-1-2", 10));
  put("20-1-3.pdf", "c"); put("20-1-3.json", meta("20-1-3", 20));
  put("30-1-4.pdf", "orphan");                            // no description
  put("30-1-5.json", meta("30-1-5", 30));                 // its copy is missing
  put("broken.json", "{");                                // unreadable
  put("notes.txt", "kept");                               // another kind of file
  // A key that would lead elsewhere: the description is dropped, the file it names is not.
  fs::create_directory(dir / "Documents");
  put("Documents/thesis.pdf", "precious");
  put("40-1-6.json", rc::write_meta({"Documents/thesis", "t", std::nullopt, 40, false}));
  put("40-1-7.pdf", "x");
  put("40-1-7.json", meta("40-1-8", 40));                  // a key that is not its own name
  // Opening a FIFO to read blocks until someone opens it to write, and nobody does here. The
  // listing has to get past this entry without waiting.
  ASSERT_EQ(::mkfifo((dir / "50-1-9.json").c_str(), 0600), 0);  // would hang a plain reader

  // The folder's own order of the two tied entries, read before list() starts deleting files. The
  // first six characters of "10-1-1.json" are the key.
  std::vector<std::string> order;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const auto name = e.path().filename().string();
    if (name == "10-1-1.json" || name == "10-1-2.json") order.push_back(name.substr(0, 6));
  }
  const auto listed = store.list();
  // Newest first: time 20, then the two with time 10. The entries timed 30 and 40 are newer but
  // each has a fault that keeps it out.
  EXPECT_EQ(keys_of(listed), (std::vector<std::string>{"20-1-3", order[0], order[1]}));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  // 40-1-7.pdf goes as well, since the description beside it names another key. The subfolder and
  // the text file are not the store's kind of file and stay. Names are sorted because a folder has
  // no fixed order.
  EXPECT_EQ(left, (std::vector<std::string>{"10-1-1.json", "10-1-1.pdf", "10-1-2.json",
                                            "10-1-2.pdf", "20-1-3.json", "20-1-3.pdf", "Documents",
                                            "notes.txt"}));
  EXPECT_TRUE(fs::exists(dir / "Documents" / "thesis.pdf"));
  store.remove("../Documents/thesis");
  EXPECT_TRUE(fs::exists(dir / "Documents" / "thesis.pdf"));
  // One call takes both the copy and its description.
  store.remove("20-1-3");
  EXPECT_FALSE(fs::exists(dir / "20-1-3.pdf"));
  EXPECT_FALSE(fs::exists(dir / "20-1-3.json"));
}

TEST(RecoveryStore, CopiesOfARunningInstanceAreLeftAlone) {
  folvex_testing::TempDir dir;
  // Another instance: holds its lock and has a copy (and an orphan being written).
  folvex_ui_tests::ReadyChild other({"store", "--folder", dir.path().string()});
  // Listing before the child is ready could find its files without its lock, or no files yet.
  ASSERT_TRUE(other.wait_ready());
  // Kept in a variable because the names are still looked up after the child has been reaped.
  const pid_t child = other.pid();
  rc::RecoveryStore mine(dir.path());
  ASSERT_TRUE(mine.hold_lock());
  EXPECT_TRUE(mine.list().empty()) << "a running instance's copies are not offered";
  EXPECT_TRUE(fs::exists(dir / fmt::format("2-{}-2.pdf", child))) << "nor tidied";
  EXPECT_TRUE(fs::exists(dir / fmt::format("1-{}-1.json", child)));
  ASSERT_TRUE(other.kill_and_reap());
  // Once it is gone its copies are a crash's: offered, the orphan and the stale lock tidied.
  EXPECT_EQ(keys_of(mine.list()), std::vector<std::string>{fmt::format("1-{}-1", child)});
  // A copy without a description can't be offered, so it is deleted once its writer is gone.
  EXPECT_FALSE(fs::exists(dir / fmt::format("2-{}-2.pdf", child)));
  EXPECT_FALSE(fs::exists(dir / fmt::format("{}.lock", child)));
  // The tidying must tell a stale lock from a held one: this process still holds its own.
  EXPECT_TRUE(fs::exists(dir / fmt::format("{}.lock", ::getpid())));
}

}  // namespace
