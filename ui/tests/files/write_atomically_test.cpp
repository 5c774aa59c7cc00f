// The atomic writer: temporary names, permission bits, failures that leave nothing behind, and
// the name hash checked against Python's own SipHash-1-3 (its bytes hash with the seed 0).
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "folvex/ui/editing/editing.h"

namespace {

namespace writer = folvex_ui::editing;
namespace fs = std::filesystem;

// The span borrows the string's bytes and copies nothing, so the string must outlive it. The
// callers pass literals, or strings that live until the write has returned.
std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A directory iterator gives entries in no fixed order, so the sort is what lets tests compare the
// result with a written list. It also skips "." and "..", so a name here that starts with a dot is
// a real file, which is how the tests spot temporaries.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// Keeps the nine permission bits and drops the file type. If stat fails, the test is marked as
// failed and the zeroed struct gives 0.
unsigned mode_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
  return info.st_mode & 0777;
}

// Restores the real calls when a test ends.
struct Seams {
  // Running this in a destructor covers the early return of a failed ASSERT too. Without it, later
  // tests in the process would still write through a fake call.
  ~Seams() { writer::set_write_seams({}); }
};

// The temporary name each attempt of a call with these keys uses.
std::string temp_name(std::string_view base, std::uint64_t k0, std::uint64_t k1, int attempt) {
  // The attempt number is the hashed message and the keys come from the seam, so fixed keys make
  // every name predictable. The hash is padded to 16 hex digits, so a small value gives a name of
  // the same length.
  return fmt::format(".{}.folvex-{:016x}.tmp", base, writer::siphash13(k0, k1, attempt));
}

TEST(WriteAtomically, NameHashMatchesPythonSipHash13) {
  ASSERT_TRUE(folvex_testing::require_tool("python3"));
  const std::vector<std::uint64_t> values = {0, 1, 15, 0x0123456789abcdefULL};
  std::string script = "import sys\n";
  // Python hashes the value as eight little-endian bytes, so the two sides agree only if siphash13
  // takes its 64-bit message in that byte order.
  for (const auto v : values)
    script += fmt::format("print(hash(({}).to_bytes(8, 'little')))\n", v);
  const auto run = folvex_testing::run_tool({"env", "PYTHONHASHSEED=0", "python3", "-c", script});
  ASSERT_EQ(run.exit_code, 0);
  std::istringstream lines(run.output);
  // The script prints one line per value in this same order, so the output is read back in step
  // with the list.
  for (const auto v : values) {
    long long expected = 0;
    lines >> expected;
    // Python prints a signed number. The cast turns hashes from 2^63 up into the matching negative
    // ones.
    auto got = static_cast<long long>(writer::siphash13(0, 0, v));
    if (got == -1) got = -2;  // Python keeps -1 for errors
    EXPECT_EQ(got, expected) << v;
  }
}

TEST(WriteAtomically, Table) {
  folvex_testing::TempDir dir;
  const std::string long_name = [] {
    // 100 two-byte characters and ".pdf" make 204 bytes. With the base cut to 128 bytes, the
    // temporary name is 1 + 128 + 8 + 16 + 4 = 157 bytes long.
    std::string s;
    while (s.size() < 200) s += "é";  // two bytes each
    return s + ".pdf";
  }();
  struct Case {
    std::string target;   // relative to the folder
    std::string base;     // what the temporary name must carry
    // Not used by the "sub/.." case, which writes its own "x".
    std::string content;
  };
  const std::vector<Case> cases = {
      {"report.pdf", "report.pdf", "%PDF-1.7 one"},
      {long_name, long_name.substr(0, 128), "long"},      // 64 whole characters
      {"sub/..", "save", ""},                            // not an ordinary name
      {std::string("bad\xff\xfe.pdf"), "save", "x"},     // not UTF-8
      {"empty.pdf", "empty.pdf", ""},                     // an empty file replaces nothing yet
  };
  // The folder part of "sub/.." is sub, so it has to exist for a temporary to be made there. The
  // write seam looks in both folders for the same reason.
  fs::create_directory(dir / "sub");
  Seams restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> created;
    // The seams are set again for each case because the write seam holds a reference to that
    // case's own list. The keys 7 and 9 are the ones passed to temp_name below.
    writer::set_write_seams({[] { return std::pair<std::uint64_t, std::uint64_t>{7, 9}; },
                         [&](int fd, const void* data, std::size_t size) -> ssize_t {
                           // What the temporary is called while it is written.
                           for (const auto& folder : {dir.path(), dir / "sub"})
                             for (const auto& name : names_in(folder))
                               if (name.starts_with(".")) created.push_back(name);
                           return ::write(fd, data, size);
                         }});
    const std::string target = (dir / c.target).string();
    if (c.target == "sub/..") {
      // ".." names the folder itself: the rename must fail and leave nothing.
      auto written = writer::write_atomically(target, as_bytes("x"));
      EXPECT_FALSE(written);
      ASSERT_EQ(created.size(), 1u);
      EXPECT_EQ(created[0], temp_name("save", 7, 9, 0));
      EXPECT_TRUE(names_in(dir / "sub").empty());
      continue;
    }
    ASSERT_TRUE(writer::write_atomically(target, as_bytes(c.content)));
    EXPECT_EQ(folvex_testing::read_file(target), std::vector<std::uint8_t>(c.content.begin(), c.content.end()));
    // With no content there may be no write call, and then no name is recorded to compare.
    if (!c.content.empty()) {
      ASSERT_EQ(created.size(), 1u);
      EXPECT_EQ(created[0], temp_name(c.base, 7, 9, 0));
    }
  }
  // Nothing but the targets is left.
  for (const auto& name : names_in(dir.path())) EXPECT_FALSE(name.starts_with(".")) << name;
}

TEST(WriteAtomically, BareNameGoesToTheCurrentFolder) {
  folvex_testing::TempDir dir;
  // The current folder belongs to the whole process. It is put back before the first assertion, so
  // a failure can't leave later tests inside a folder that is about to be removed.
  const auto before = fs::current_path();
  fs::current_path(dir.path());
  auto written = writer::write_atomically("bare.pdf", as_bytes("bare"));
  fs::current_path(before);
  ASSERT_TRUE(written) << written.error().text;
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"bare.pdf"});
}

TEST(WriteAtomically, SixteenTakenNamesFailAndEarlierTemporariesStay) {
  folvex_testing::TempDir dir;
  Seams restore;
  // The empty second seam keeps the real write. Fixed keys let the test create the names of
  // attempts 0 to 15 in advance.
  writer::set_write_seams({[] { return std::pair<std::uint64_t, std::uint64_t>{1, 2}; }, {}});
  for (int i = 0; i < 16; ++i) folvex_testing::write_file(dir / temp_name("a.pdf", 1, 2, i), "old");
  auto written = writer::write_atomically((dir / "a.pdf").string(), as_bytes("new"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, EEXIST);
  EXPECT_EQ(written.error().text, "every temporary file name tried is taken");
  EXPECT_FALSE(fs::exists(dir / "a.pdf"));
  // The count is still 16, so the failed call neither added a file nor removed one it had not
  // made.
  EXPECT_EQ(names_in(dir.path()).size(), 16u);
  // One free name is enough: the crashed writes' files are left alone.
  fs::remove(dir / temp_name("a.pdf", 1, 2, 15));
  // Only the name of attempt 15 is free, so success shows that the last of the sixteen attempts is
  // really made.
  ASSERT_TRUE(writer::write_atomically((dir / "a.pdf").string(), as_bytes("new")));
  EXPECT_EQ(names_in(dir.path()).size(), 16u);  // 15 old ones and the target
}

TEST(WriteAtomically, FailuresLeaveTheTargetAndNoTemporary) {
  folvex_testing::TempDir dir;
  const auto target = dir / "doc.pdf";
  folvex_testing::write_file(target, "original");
  Seams restore;
  struct Case {
    const char* what;
    // Stands in for ::write and keeps its contract: the number of bytes taken, or -1 with errno
    // set. A result of 0 sets no errno, so the writer must stop with a text of its own and not
    // loop for ever.
    std::function<ssize_t(int, const void*, std::size_t)> write;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"disk full", [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; },
       "No space left on device"},
      {"no progress", [](int, const void*, std::size_t) -> ssize_t { return 0; },
       "failed to write whole buffer"},
      {"interrupted, then full",
       [n = 0](int fd, const void* d, std::size_t s) mutable -> ssize_t {
         // The first call must be retried, the second takes one byte of "replacement" and the
         // third fails. The expected text is reached only if the writer goes on after both an
         // interruption and a short write.
         if (++n == 1) { errno = EINTR; return -1; }
         if (n == 2) return ::write(fd, d, 1);
         errno = ENOSPC;
         return -1;
       },
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copying the function copies its counter too, so the count starts from 0 for this call.
    writer::set_write_seams({{}, c.write});
    auto written = writer::write_atomically(target.string(), as_bytes("replacement"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text, c.text);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.pdf"});
    const auto kept = folvex_testing::read_file(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "original");
  }
  // With the real calls back, the error below can come only from the missing folder and not from
  // the last case's fake write.
  writer::set_write_seams({});
  auto missing = writer::write_atomically((dir / "no-such-folder" / "x.pdf").string(), as_bytes("x"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST(WriteAtomically, RealFullDiskOnASmallFileSystem) {
  // /dev/shm is a tmpfs where one exists; a file larger than its free space fails on write.
  // Without room to test, the seam above covers the same path.
  folvex_testing::TempDir dir;
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const auto mount_point = dir / "small";
  fs::create_directory(mount_point);
  const auto run = folvex_testing::run_tool(
      {"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mount_point.string()}, true);
  if (run.exit_code != 0) GTEST_SKIP() << "this system does not allow mounting: " << run.output;
  const auto target = mount_point / "doc.pdf";
  folvex_testing::write_file(target, "original");
  // 1 MiB is sixteen times the 64 KiB of the mounted file system, so the write must run out of
  // room.
  const std::string big(1 << 20, 'x');
  auto written = writer::write_atomically(target.string(), as_bytes(big));
  // Names and content are read while the file system is mounted, and the assertions wait until
  // after umount. A failed ASSERT before it would return with the mount still inside the temporary
  // folder.
  const auto left = names_in(mount_point);
  const auto kept = folvex_testing::read_file(target);
  folvex_testing::run_tool({"umount", mount_point.string()});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, "No space left on device");
  EXPECT_EQ(left, std::vector<std::string>{"doc.pdf"});
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "original");
}

// A file given in pieces is their bytes in order, across the steps at which the writer starts
// the device on what it has written (every 8 MiB); a failure in a later piece leaves nothing.
TEST(WriteAtomically, PiecesAreWrittenInOrder) {
  folvex_testing::TempDir dir;
  const auto target = dir / "doc.pdf";
  // 9 MiB and 5 bytes pass the 8 MiB step once and end off any round boundary.
  std::vector<std::uint8_t> large((std::size_t{9} << 20) + 5);
  // The pattern repeats every 251 bytes, which divides no power of two, so a block that is
  // repeated, lost or moved by such a size changes the content.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31 % 251);
  const std::span<const std::uint8_t> whole(large);
  const auto step = std::size_t{8} << 20;
  struct Case {
    const char* what;
    // The spans own nothing. They point into large or into string literals, which outlive the
    // cases.
    std::vector<std::span<const std::uint8_t>> pieces;
  };
  // The last case cuts at step - 3 and step + 3, so its middle piece of six bytes lies across the
  // 8 MiB mark. No pieces at all must give an empty file.
  const std::vector<Case> cases = {
      {"no pieces", {}},
      {"empty pieces around one", {as_bytes(""), as_bytes("%PDF-1.7"), as_bytes("")}},
      {"a large file and its update", {whole, as_bytes("\nupdate\n%%EOF\n")}},
      {"a piece ending at the step", {whole.first(step), whole.subspan(step)}},
      {"pieces across the step", {whole.first(step - 3), whole.subspan(step - 3, 6),
                                  whole.subspan(step + 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> expected;
    for (const auto piece : c.pieces) expected.insert(expected.end(), piece.begin(), piece.end());
    ASSERT_TRUE(writer::write_atomically(target.string(), c.pieces));
    EXPECT_TRUE(folvex_testing::read_file(target) == expected);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.pdf"});
  }

  Seams restore;
  // This device has room for exactly the bytes of large. The first piece fits whole, then left is
  // 0 and the write of "tail" fails, which puts the error in the second piece.
  writer::set_write_seams({{}, [left = large.size()](int fd, const void* d, std::size_t s) mutable -> ssize_t {
                         if (left == 0) {
                           errno = ENOSPC;
                           return -1;
                         }
                         const auto n = ::write(fd, d, std::min(s, left));
                         if (n > 0) left -= static_cast<std::size_t>(n);
                         return n;
                       }});
  const std::vector<std::span<const std::uint8_t>> pieces = {whole, as_bytes("tail")};
  auto written = writer::write_atomically(target.string(), pieces);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, "No space left on device");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"doc.pdf"});
  // The three pieces of the last case join up to large again, so the target must still equal it
  // after the failed call.
  EXPECT_TRUE(folvex_testing::read_file(target) == large) << "the file of the last case is kept";
}

TEST(WriteAtomically, PermissionBitsFollowTheReplacedFile) {
  folvex_testing::TempDir dir;
  const auto private_doc = dir / "private.pdf";
  folvex_testing::write_file(private_doc, "secret");
  // The bits are set explicitly so that the starting mode doesn't depend on the umask.
  fs::permissions(private_doc, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(writer::write_atomically(private_doc.string(), as_bytes("still secret")));
  EXPECT_EQ(mode_of(private_doc), 0600u) << "a private document stays private";

  // The umask belongs to the whole process, so the old one is kept to be put back. 0666 without
  // the bits of 027 is 0640.
  const mode_t old_mask = ::umask(027);
  ASSERT_TRUE(writer::write_atomically((dir / "new.pdf").string(), as_bytes("new")));
  ::umask(old_mask);
  EXPECT_EQ(mode_of(dir / "new.pdf"), 0640u) << "0666 minus the umask";

  // OwnerOnly decides the mode of a new file by itself: 0600, without the group and other bits
  // that 0666 would allow.
  ASSERT_TRUE(writer::write_atomically((dir / "own.json").string(), as_bytes("{}"),
                                   writer::Permissions::OwnerOnly));
  EXPECT_EQ(mode_of(dir / "own.json"), 0600u);
}

TEST(WriteAtomically, ShortName) {
  // A path that ends in ".." or a slash has no file name to show and comes back whole. The byte
  // 0xff is not UTF-8 and is replaced by U+FFFD, which is ef bf bd in UTF-8.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/u/report.pdf", "report.pdf"},
      {"report.pdf", "report.pdf"},
      {"/home/u/..", "/home/u/.."},
      {"/home/u/", "/home/u/"},
      {"", ""},
      {"/x/bad\xff.pdf", "bad\xef\xbf\xbd.pdf"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(writer::short_name(path), expected) << path;
}

}  // namespace
