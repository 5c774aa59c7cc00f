// Writing a result beside others: the numbered names, never replacing what is there (also a
// file made between two tries), and the refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "folvex/platform/files.h"
#include "folvex/testing/testing.h"

namespace {

namespace fs = std::filesystem;
namespace files = folvex_platform::files;

std::expected<std::string, files::IoError> write_text(const fs::path& folder, std::string_view name,
                                                      std::string_view text) {
  const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  return files::write_new_file(folder.string(), name, std::span(&piece, 1));
}

std::string read_text(const fs::path& path) {
  const auto bytes = folvex_testing::read_file(path);
  return {bytes.begin(), bytes.end()};
}

// No temporary file is left in the folder.
void expect_no_temporary(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".folvex-"), std::string::npos) << entry.path();
}

TEST(WriteNewFile, NumberedNames) {
  struct Case {
    std::string_view name;
    std::uint32_t n;
    std::string_view expected;
  };
  constexpr Case cases[] = {
      {"report.pdf", 1, "report.pdf"},     {"report.pdf", 2, "report (2).pdf"},
      {"report.pdf", 10000, "report (10000).pdf"},
      {"scan", 2, "scan (2)"},             {".profile", 2, ".profile (2)"},
      {"a.tar.gz", 3, "a.tar (3).gz"},     {"..", 2, ".. (2)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files::numbered_name(c.name, c.n), c.expected) << c.name << " " << c.n;
}

TEST(WriteNewFile, TakesTheFirstFreeNameAndLeavesTheOthersAlone) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "report.pdf", std::string("original"));
  auto first = write_text(dir.path(), "report.pdf", "one");
  ASSERT_TRUE(first) << first.error().text;
  EXPECT_EQ(*first, (dir / "report (2).pdf").string());
  auto second = write_text(dir.path(), "report.pdf", "two");
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(*second, (dir / "report (3).pdf").string());
  EXPECT_EQ(read_text(dir / "report.pdf"), "original");
  EXPECT_EQ(read_text(dir / "report (2).pdf"), "one");
  EXPECT_EQ(read_text(dir / "report (3).pdf"), "two");
  // A folder and a dangling link count as taken, like a file.
  fs::create_directory(dir / "scan");
  fs::create_symlink(dir / "nowhere", dir / "scan (2)");
  auto scan = write_text(dir.path(), "scan", "s");
  ASSERT_TRUE(scan) << scan.error().text;
  EXPECT_EQ(*scan, (dir / "scan (3)").string());
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  // A new name is written as is.
  auto fresh = write_text(dir.path(), ".profile", "p");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, (dir / ".profile").string());
  expect_no_temporary(dir.path());
}

TEST(WriteNewFile, AFileMadeBetweenTwoTriesStaysIntact) {
  folvex_testing::TempDir dir;
  int made = 0;
  files::WriteSeams seams;
  seams.before_claim = [&](const std::string& target) {
    // Another program takes the first name just before it is claimed.
    if (made++ == 0) folvex_testing::write_file(target, std::string("theirs"));
  };
  files::set_write_seams(std::move(seams));
  auto written = write_text(dir.path(), "x.pdf", "ours");
  files::set_write_seams({});
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(*written, (dir / "x (2).pdf").string());
  EXPECT_EQ(read_text(dir / "x.pdf"), "theirs");
  EXPECT_EQ(read_text(dir / "x (2).pdf"), "ours");
  expect_no_temporary(dir.path());
}

TEST(WriteNewFile, Refusals) {
  folvex_testing::TempDir dir;
  for (std::string_view bad : {"", "..", ".", "a/b"}) {
    auto written = write_text(dir.path(), bad, "x");
    ASSERT_FALSE(written) << bad;
    EXPECT_EQ(written.error().text, "invalid input parameter");
  }
  // Every name taken: the seam makes each one just before it is tried.
  files::WriteSeams seams;
  seams.before_claim = [](const std::string& target) {
    if (!fs::exists(fs::symlink_status(target))) fs::create_directory(target);
  };
  files::set_write_seams(std::move(seams));
  auto full = write_text(dir.path(), "all.pdf", "x");
  files::set_write_seams({});
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().code, EEXIST);
  EXPECT_EQ(full.error().text, "entity already exists");
  EXPECT_TRUE(fs::is_directory(dir / "all (10000).pdf"));
  expect_no_temporary(dir.path());
  // A folder that does not exist: the system's text.
  auto missing = write_text(dir / "missing", "a.pdf", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

}  // namespace
