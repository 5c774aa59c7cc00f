/*
 * Runs a settings store against real files: every test works in temporary folders of its own,
 * opens a Store there and checks what it returns, warns about and leaves in store.json. Opening
 * reads the file and claims the folder, so a second store opened while the first lives is
 * read-only. Changes made with set stay in memory until save, which answers true when it wrote,
 * false when it had nothing to write or may not write, and an error when writing failed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "folvex/platform/window_store.h"
#include "folvex/testing/testing.h"

namespace fs = std::filesystem;
using folvex_platform::window::Store;

namespace {

struct Captured {
  std::vector<std::string> lines;
  // The returned sink points back at this object, so a Captured is declared before the Store that
  // warns through it and must not be moved meanwhile.
  folvex_platform::window::WarningSink sink() {
    return [this](std::string_view m) { lines.emplace_back(m); };
  }
};

// Directory iteration has no fixed order; sorting the names lets two listings be compared
// directly.
std::vector<fs::path> entries(const fs::path &folder) {
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(folder))
    out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// Finds the kept file by its prefix, whatever the rest of its name, and returns the path with the
// folder, the form the warning is checked for.
std::optional<fs::path> aside_file(const fs::path &folder) {
  for (const auto &e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with("store.json.unreadable-"))
      return e.path();
  }
  return std::nullopt;
}

// Binary mode keeps every byte as stored. A file that cannot be opened reads as empty text.
std::string read_text(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(Store, MissingFileGivesEmptyStoreWithoutWarning) {
  folvex_testing::TempDir dir;
  Captured warnings;
  // The folder itself does not exist yet, which must be as quiet as a missing file.
  Store store = Store::open(dir.path() / "settings", warnings.sink());
  EXPECT_TRUE(store.values().empty());
  EXPECT_FALSE(store.read_only());
  EXPECT_TRUE(warnings.lines.empty());
}

TEST(Store, ValidFileGivesItsValuesAndRoundTrips) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir.path() / "store.json",
                             std::string_view(R"({"folvex":"{\"a\":1}","b":"caf\u00e9 \u6f22"})"));
  {
    // The inner scope ends this store before the folder is opened again; otherwise the second one
    // would be read-only.
    Store store = Store::open(dir.path());
    EXPECT_EQ(store.get("folvex"), "{\"a\":1}");
    EXPECT_EQ(store.get("b"), "caf\xC3\xA9 \xE6\xBC\xA2");
    EXPECT_EQ(store.get("missing"), std::nullopt);
    store.set("c", "new");
    ASSERT_TRUE(store.save().value());
  }
  Store again = Store::open(dir.path());
  EXPECT_EQ(again.get("c"), "new");
  EXPECT_EQ(again.get("b"), "caf\xC3\xA9 \xE6\xBC\xA2");
}

// Every unreadable file is kept aside exactly as it was, a warning is logged and the store
// starts empty; the next save writes a fresh file.
TEST(Store, UnreadableFileIsKeptAsideAndStoreStartsEmpty) {
  struct Case {
    const char *name;
    std::function<void(const fs::path &)> make;
    // Checked per case because not every entry can be read back: reading the FIFO would block and
    // /dev/zero has no end.
    std::function<void(const fs::path &)> check_aside;
    const char *reason;
  };
  const std::string bad_json = "{\"a\": \"unterminated";
  // The inner lambda keeps its own copy of the bytes, since it runs long after this call has
  // returned.
  auto same_bytes = [](std::string bytes) {
    return [bytes](const fs::path &aside) { EXPECT_EQ(read_text(aside), bytes); };
  };
  const std::vector<Case> cases = {
      {"bad JSON", [&](const fs::path &p) { folvex_testing::write_file(p, bad_json); },
       same_bytes(bad_json), "not valid JSON"},
      {"not an object",
       [](const fs::path &p) { folvex_testing::write_file(p, std::string_view("[\"a\"]")); },
       same_bytes("[\"a\"]"), "not a JSON object"},
      {"non-text value",
       [](const fs::path &p) {
         folvex_testing::write_file(p, std::string_view("{\"a\":\"x\",\"b\":2}"));
       },
       same_bytes("{\"a\":\"x\",\"b\":2}"), "is not text"},
      {"above the limit",
       [](const fs::path &p) {
         int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
         // Sets the length without writing data: 256 MiB is 268435456 bytes, so the file is one
         // byte longer and takes almost no disk space.
         ASSERT_EQ(::ftruncate(fd, (256ll << 20) + 1), 0);
         ::close(fd);
       },
       [](const fs::path &aside) { EXPECT_EQ(fs::file_size(aside), (256ull << 20) + 1); },
       "larger than"},
      {"a folder", [](const fs::path &p) { fs::create_directory(p); },
       [](const fs::path &aside) { EXPECT_TRUE(fs::is_directory(aside)); }, "a folder"},
      {"a FIFO", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       [](const fs::path &aside) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(aside))); },
       "not a regular file"},
      {"a link to /dev/zero", [](const fs::path &p) { fs::create_symlink("/dev/zero", p); },
       [](const fs::path &aside) { EXPECT_EQ(fs::read_symlink(aside), "/dev/zero"); },
       "not a regular file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that aside_file cannot find what an earlier case left.
    folvex_testing::TempDir dir;
    const fs::path file = dir.path() / "store.json";
    c.make(file);
    Captured warnings;
    Store store = Store::open(dir.path(), warnings.sink());
    EXPECT_TRUE(store.values().empty());
    EXPECT_FALSE(store.read_only());
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find(c.reason), std::string::npos) << warnings.lines[0];
    auto aside = aside_file(dir.path());
    ASSERT_TRUE(aside.has_value());
    EXPECT_NE(warnings.lines[0].find(aside->string()), std::string::npos);
    c.check_aside(*aside);
    // symlink_status looks at the entry itself, so a link left behind would be noticed whatever
    // its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    store.set("k", "v");
    ASSERT_TRUE(store.save().value());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read_text(file), "{\"k\":\"v\"}");
  }
}

TEST(Store, UnchangedContentIsNotRewritten) {
  folvex_testing::TempDir dir;
  // Spaced differently from what we write: equal content still counts as unchanged.
  folvex_testing::write_file(dir.path() / "store.json", std::string_view("{ \"a\" : \"1\" }"));
  struct stat before {};
  ASSERT_EQ(::stat((dir.path() / "store.json").c_str(), &before), 0);
  Store store = Store::open(dir.path());
  // With nothing set since opening, save reports false rather than an error.
  EXPECT_FALSE(store.save().value());
  store.set("a", "1");
  EXPECT_FALSE(store.save().value());
  struct stat after {};
  ASSERT_EQ(::stat((dir.path() / "store.json").c_str(), &after), 0);
  // The same inode shows that the file was not replaced by a new one; the odd spacing checked next
  // rules out a rewrite in place.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(read_text(dir.path() / "store.json"), "{ \"a\" : \"1\" }");
  store.set("a", "2");
  EXPECT_TRUE(store.save().value());
  EXPECT_EQ(read_text(dir.path() / "store.json"), "{\"a\":\"2\"}");
}

TEST(Store, FolderIsPrivateAndFileIsOwnerOnly) {
  folvex_testing::TempDir dir;
  const fs::path folder = dir.path() / "a" / "b";
  ::umask(022);
  Store store = Store::open(folder);
  store.set("signature", "secret strokes");
  ASSERT_TRUE(store.save().value());
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // Under the umask of 022, a folder created with mode 0777 would end up 0755 and a file created
  // with 0666 would be 0644, so these modes must come from the store. The mask 0777 drops the file
  // type bits.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir.path() / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "store.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Store, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir.path() / "store.json", std::string_view("{\"a\":\"old\"}"));
  Store store = Store::open(dir.path());
  // Listed after opening, so anything the open store itself keeps in the folder is in both
  // listings.
  const auto before = entries(dir.path());
  store.set("a", "new");
  // Affects one save: the next fails and the one after it goes through.
  store.fail_next_save_for_tests();
  auto saved = store.save();
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().message().find("could not be saved"), std::string::npos);
  EXPECT_EQ(read_text(dir.path() / "store.json"), "{\"a\":\"old\"}");
  EXPECT_EQ(entries(dir.path()), before);
  // The change is still pending and the next save writes it.
  EXPECT_TRUE(store.save().value());
  EXPECT_EQ(read_text(dir.path() / "store.json"), "{\"a\":\"new\"}");
}

TEST(Store, SecondInstanceReadsButNeverWrites) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir.path() / "store.json", std::string_view("{\"a\":\"1\"}"));
  // Must stay alive to the end of the test, as it is what makes the second store read-only.
  Store first = Store::open(dir.path());
  Captured warnings;
  Store second = Store::open(dir.path(), warnings.sink());
  EXPECT_FALSE(first.read_only());
  EXPECT_TRUE(second.read_only());
  EXPECT_FALSE(second.read_only_reason().empty());
  EXPECT_EQ(second.get("a"), "1");
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("does not save"), std::string::npos);
  // A read-only store still accepts the change in memory; its save answers false and leaves the
  // file alone.
  second.set("a", "2");
  EXPECT_FALSE(second.save().value());
  EXPECT_EQ(read_text(dir.path() / "store.json"), "{\"a\":\"1\"}");
  first.set("a", "3");
  EXPECT_TRUE(first.save().value());
  EXPECT_EQ(read_text(dir.path() / "store.json"), "{\"a\":\"3\"}");
}

TEST(Store, LockIsReleasedWhenTheStoreGoes) {
  folvex_testing::TempDir dir;
  { Store first = Store::open(dir.path()); }
  // Still the same process, so the folder was freed by the first store's destruction, not by a
  // program ending.
  Store next = Store::open(dir.path());
  EXPECT_FALSE(next.read_only());
}

TEST(Store, ReadOnlyInstanceLeavesAnUnreadableFileInPlace) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir.path() / "store.json", std::string_view("not json"));
  Store first = Store::open(dir.path()); // moves it aside
  // The first store has moved the earlier file away, so this puts a new unreadable one in its
  // place while that store still holds the folder.
  folvex_testing::write_file(dir.path() / "store.json", std::string_view("still not json"));
  Store second = Store::open(dir.path());
  EXPECT_TRUE(second.read_only());
  EXPECT_EQ(read_text(dir.path() / "store.json"), "still not json");
}
