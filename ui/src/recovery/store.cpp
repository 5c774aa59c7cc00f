// The recovery folder: writing, listing, tidying and removing copies, and the per-instance lock
// that keeps two running instances off each other's copies.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "folvex/platform/json.h"
#include "folvex/ui/app.h"
#include "folvex/ui/app/portable.h"
#include "folvex/ui/recovery/recovery.h"

namespace folvex_ui::recovery {

namespace json = folvex_platform::json;

namespace {

// Keeps each copy as a pair, a .pdf with the document and a .json describing it, and works out
// which pairs no running instance owns. hold_lock keeps a flock on a file named after the process
// id; the same id is the middle number of a key, which leads list from a copy to its owner's lock.
// write stores the document before the description and remove deletes them in the opposite order,
// so an interruption tends to leave a lone document, which list clears away. Keys pass is_key
// before they are used to build a path for reading, writing or removing.
std::string lock_name(std::uint64_t pid) { return fmt::format("{}.lock", pid); }

// The process id inside a key (the middle number).
std::optional<std::uint64_t> key_pid(std::string_view key) {
  // is_key guarantees two dashes with digits around them, so neither find below can fail. In
  // 1000-42-3 the dashes are at 4 and 7, and the digits between them are 42.
  if (!is_key(key)) return std::nullopt;
  const auto first = key.find('-');
  const auto second = key.find('-', first + 1);
  std::uint64_t pid = 0;
  const auto digits = key.substr(first + 1, second - first - 1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // A number too large for 64 bits passes is_key but is turned down here.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

// The keys of the object's top level, in order (repeats included), or none when the text is
// not an object; the values themselves are checked by the JSON reader.
std::optional<std::vector<std::string>> top_level_keys(std::string_view text) {
  std::vector<std::string> keys;
  std::size_t depth = 0;
  bool in_string = false, escaped = false, expect_key = false;
  std::string current;
  bool reading_key = false;
  for (const char c : text) {
    if (in_string) {
      if (reading_key) current.push_back(c);
      // The character after a backslash is skipped, so an escaped quote doesn't end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        if (reading_key) {
          // The closing quote was already added above, so it is taken off again.
          current.pop_back();
          keys.push_back(std::move(current));
          current.clear();
          reading_key = false;
        }
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        // A string is a key only directly inside the outer object and just after its brace or a
        // comma. In {"a": ["b"], "c": "d"} that gives a and c: b is one level deeper, and d
        // follows no comma.
        reading_key = depth == 1 && expect_key;
        expect_key = false;
        break;
      case '{':
      case '[':
        ++depth;
        expect_key = depth == 1 && c == '{';
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        break;
      case ',': expect_key = depth == 1; break;
      default: break;
    }
  }
  return keys;
}

}  // namespace

std::string make_key(std::uint64_t seconds, std::uint64_t pid, std::uint64_t document) {
  return fmt::format("{}-{}-{}", seconds, pid, document);
}

// Accepts exactly three runs of digits joined by two dashes: 1-2-3 passes, while 1--3, 1-2- and
// 1-2-3-4 fail. As no slash or dot gets through, a file name built from a key stays inside the
// recovery folder.
bool is_key(std::string_view text) {
  int parts = 0;
  std::size_t run = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      ++run;
    } else if (c == '-' && run > 0) {
      ++parts;
      run = 0;
    } else {
      return false;
    }
  }
  return parts == 2 && run > 0;
}

std::string write_meta(const RecoveryMeta& meta) {
  // The texts go through the JSON writer, which quotes and escapes them; a missing path becomes a
  // bare null, which read_meta takes back as no path.
  return fmt::format(
      "{{\n  \"key\": {},\n  \"name\": {},\n  \"path\": {},\n  \"saved_at\": {},\n"
      "  \"encrypted\": {}\n}}",
      json::write(json::Value(meta.key)), json::write(json::Value(meta.name)),
      meta.path ? json::write(json::Value(*meta.path)) : std::string("null"), meta.saved_at,
      meta.encrypted ? "true" : "false");
}

std::optional<RecoveryMeta> read_meta(std::string_view text) {
  auto value = json::parse(text, 8);
  if (!value || !value->object()) return std::nullopt;
  auto keys = top_level_keys(text);
  if (!keys) return std::nullopt;
  // Sorting puts equal keys side by side, where adjacent_find sees them. A description that
  // repeats a key is rejected whole, so it never matters which of the values a lookup would
  // return.
  std::sort(keys->begin(), keys->end());
  if (std::adjacent_find(keys->begin(), keys->end()) != keys->end()) return std::nullopt;
  const auto* key = value->find("key");
  const auto* name = value->find("name");
  const auto* saved = value->find("saved_at");
  const auto* encrypted = value->find("encrypted");
  const auto* path = value->find("path");
  if (!key || !key->string() || !name || !name->string() || !saved || !encrypted ||
      !encrypted->boolean())
    return std::nullopt;
  RecoveryMeta meta;
  // The time may arrive as an unsigned or a signed integer; a negative number or another type
  // rejects the description.
  if (saved->unsigned_integer()) {
    meta.saved_at = *saved->unsigned_integer();
  } else if (saved->integer() && *saved->integer() >= 0) {
    meta.saved_at = static_cast<std::uint64_t>(*saved->integer());
  } else {
    return std::nullopt;
  }
  // A missing path and a null one both mean that the document had no file; any other value must be
  // a string.
  if (path && !path->is_null()) {
    if (!path->string()) return std::nullopt;
    meta.path = *path->string();
  }
  meta.key = *key->string();
  meta.name = *name->string();
  meta.encrypted = *encrypted->boolean();
  return meta;
}

std::optional<std::filesystem::path> folder_for(
    const std::optional<std::filesystem::path>& portable_data, const char* xdg_data_home,
    const char* home) {
  if (portable_data) return *portable_data / "Recovery";
  if (!home || !home[0]) return std::nullopt;
  // Only an absolute path counts. A relative one would make the folder depend on the working
  // directory, and an empty one fails the same test.
  if (xdg_data_home && xdg_data_home[0] == '/')
    return std::filesystem::path(xdg_data_home) / "Folvex" / "Recovery";
  return std::filesystem::path(home) / ".local" / "share" / "Folvex" / "Recovery";
}

std::optional<std::filesystem::path> RecoveryStore::default_dir() {
  return folder_for(portable::current().data_folder, std::getenv("XDG_DATA_HOME"),
                    std::getenv("HOME"));
}

// Leaving -1 behind gives the lock a single owner: the destructor of the moved-from store returns
// at once and doesn't delete the file.
RecoveryStore::RecoveryStore(RecoveryStore&& other) noexcept
    : folder_(std::move(other.folder_)),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      lock_path_(std::move(other.lock_path_)) {}

RecoveryStore& RecoveryStore::operator=(RecoveryStore&& other) noexcept {
  // Without this test, assigning a store to itself would delete and release its own lock.
  if (this != &other) {
    if (lock_fd_ >= 0) {
      ::unlink(lock_path_.c_str());
      ::close(lock_fd_);
    }
    folder_ = std::move(other.folder_);
    lock_fd_ = std::exchange(other.lock_fd_, -1);
    lock_path_ = std::move(other.lock_path_);
  }
  return *this;
}

RecoveryStore::~RecoveryStore() {
  // Only a store that holds the lock may delete the file. The name goes before the descriptor is
  // closed, so it disappears while the lock is still held.
  if (lock_fd_ < 0) return;
  ::unlink(lock_path_.c_str());
  ::close(lock_fd_);
  lock_fd_ = -1;
}

namespace {
// Creates the folder and its missing parents; the recovery folder itself is owner-only, since
// it holds the user's unsaved documents.
std::expected<void, std::string> make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  // mkdir sets the owner-only mode at creation, so a new folder is never open to others for a
  // moment. EEXIST is accepted because the folder normally remains from an earlier run.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(std::string(std::strerror(errno)));
  struct stat info {};
  // EEXIST is also what a plain file or a link of that name gives; lstat doesn't follow links, so
  // both are refused here.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return std::unexpected(std::string("not a folder"));
  return {};
}
}  // namespace

std::expected<void, std::string> RecoveryStore::hold_lock() {
  // A second call on a store that already holds its lock changes nothing.
  if (lock_fd_ >= 0) return {};
  if (auto made = make_folder(folder_); !made) return made;
  lock_path_ = folder_ / lock_name(static_cast<std::uint64_t>(::getpid()));
  // Another instance may delete a lock file it finds unheld just before the lock is taken;
  // the lock counts only when the name still leads to the locked file.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // A flock lasts as long as any copy of the descriptor is open. Close-on-exec keeps a started
    // program from inheriting it and holding the lock after this process has ended.
    const int fd =
        ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved first, because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return std::unexpected(std::string(std::strerror(err)));
    }
    struct stat held {}, named {};
    // Compares the locked file with the one the name leads to now. If another instance deleted the
    // file between open and flock, lstat fails or finds a different inode, and the next attempt
    // creates or opens a new file.
    if (::fstat(fd, &held) == 0 && ::lstat(lock_path_.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      lock_fd_ = fd;
      return {};
    }
    ::close(fd);
  }
  return std::unexpected(std::string("the lock file keeps disappearing"));
}

bool RecoveryStore::held_by_another(std::string_view base) const {
  const auto pid = key_pid(base);
  // A key without a readable process id has no lock to look for, and this process's own copies
  // aren't another's.
  if (!pid || *pid == static_cast<std::uint64_t>(::getpid())) return false;
  const auto path = folder_ / lock_name(*pid);
  // Nonblocking, so that a pipe under this name can't stall the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // A shared request fails with EWOULDBLOCK while the owner has its exclusive lock. If it succeeds
  // the owner is gone, and closing the descriptor gives the probe's own lock back.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

std::vector<RecoveryMeta> RecoveryStore::list() const {
  std::vector<RecoveryMeta> kept;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_, ec), end;
  if (ec) return kept;
  struct Entry {
    std::string name;
    std::filesystem::path path;
  };
  // The names are gathered before anything is deleted, so the deletions below can't disturb the
  // directory walk.
  std::vector<Entry> entries;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    entries.push_back({it->path().filename().string(), it->path()});
  }
  const auto exists = [](const std::filesystem::path& p) {
    struct stat info {};
    return ::lstat(p.c_str(), &info) == 0;
  };
  for (const Entry& entry : entries) {
    const auto dot = entry.name.rfind('.');
    // Skips names without an extension and those whose only dot comes first. 1000-42-3.json splits
    // into 1000-42-3 and json.
    if (dot == std::string::npos || dot == 0) continue;
    const std::string stem = entry.name.substr(0, dot);
    const std::string extension = entry.name.substr(dot + 1);
    // A lock's name is a bare process id, so 42 is wrapped as 0-42-0 to let key_pid check it; a
    // lock file with any other name is left alone.
    if (extension == "lock") {
      // A lock of an instance that ended without removing it.
      if (const auto pid = key_pid("0-" + stem + "-0");
          pid && *pid != static_cast<std::uint64_t>(::getpid())) {
        const int fd = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
          // Getting the exclusive lock shows that no process holds the file. It is deleted while
          // locked, so an instance that opened it meanwhile notices in hold_lock and tries again.
          if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entry.path.c_str());
          ::close(fd);
        }
      }
      continue;
    }
    if (extension != "json" && extension != "pdf") continue;
    // Has to come before the deletions below: a running instance writes the document first, so its
    // lone .pdf may just be waiting for its description.
    if (held_by_another(stem)) continue;
    if (extension == "pdf") {
      // A document without a description is what a write leaves when it stops between the two
      // files; with no name or time it can't be offered.
      if (!exists(folder_ / (stem + ".json"))) ::unlink(entry.path.c_str());
      continue;
    }
    auto text = read_regular_file(entry.path, max_description_bytes, false);
    std::optional<RecoveryMeta> meta;
    if (text) {
      meta = read_meta(std::string_view(reinterpret_cast<const char*>((*text)->data()),
                                        (*text)->size()));
    }
    // The key names the files that are later read and deleted: it must be this very
    // description's own base name, so that no other path is ever touched.
    if (!meta || !is_key(meta->key) || meta->key != stem) {
      ::unlink(entry.path.c_str());
      continue;
    }
    // A description whose document is gone has nothing to recover.
    if (!exists(folder_ / (meta->key + ".pdf"))) {
      ::unlink(entry.path.c_str());
      continue;
    }
    kept.push_back(std::move(*meta));
  }
  // Newest first; copies with the same time keep the order in which the folder gave them.
  std::stable_sort(kept.begin(), kept.end(), [](const RecoveryMeta& a, const RecoveryMeta& b) {
    return a.saved_at > b.saved_at;
  });
  return kept;
}

std::expected<folvex_cos::bytes::SharedBuffer, std::string> RecoveryStore::read(
    std::string_view key) const {
  if (!is_key(key)) return std::unexpected(std::string("the recovery key is not valid"));
  return read_regular_file(folder_ / fmt::format("{}.pdf", key), max_open_file_bytes, false);
}

std::expected<void, editing::IoError> RecoveryStore::write(
    const RecoveryMeta& meta, std::span<const std::uint8_t> bytes) const {
  if (!is_key(meta.key)) return std::unexpected(editing::IoError{EINVAL, "the recovery key is not valid"});
  if (auto made = make_folder(folder_); !made)
    return std::unexpected(editing::IoError{EIO, made.error()});
  const auto pdf = folder_ / (meta.key + ".pdf");
  const auto description = folder_ / (meta.key + ".json");
  using editing::Permissions;
  // The document comes first, so a failure here leaves the description untouched, and a new
  // description is never written for a document that wasn't stored.
  if (auto written = editing::write_atomically(pdf.string(), bytes, Permissions::OwnerOnly);
      !written)
    return written;
  const std::string text = write_meta(meta);
  if (auto written = editing::write_atomically(
          description.string(),
          std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
          Permissions::OwnerOnly);
      !written)
    return written;
  return {};
}

void RecoveryStore::remove(std::string_view key) const {
  // An invalid key is ignored without a report. The results of the deletions are ignored too, so
  // removing a copy that is already gone does no harm.
  if (!is_key(key)) return;
  ::unlink((folder_ / fmt::format("{}.json", key)).c_str());
  ::unlink((folder_ / fmt::format("{}.pdf", key)).c_str());
}

}  // namespace folvex_ui::recovery
