// The key-value store: one JSON object of text values in store.json.
#include "folvex/platform/window_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "private_folders.h"
#include "folvex/platform/files.h"

namespace folvex_platform::window {
namespace {

// Loads text settings from a JSON file into a map, serves reads and edits from memory, and writes
// the map back when asked. Opening makes the folder, takes a lock held through lock_fd_, then
// reads the file; the lock comes first because its outcome decides whether an unreadable file may
// be moved aside. Edits touch only values_, so they outlast the process only after a successful
// save. saved_text_ holds the serialised form last loaded or written, which lets save skip a write
// that would change nothing.
constexpr std::string_view lock_file_name = "store.lock";
constexpr int max_aside_names = 16; // names tried for an unreadable file kept aside

// A read ends in one of three ways: missing is set, problem is set, or bytes holds the whole file.
// Bytes may hold part of the file when problem is set, so problem must be checked first.
struct FileRead {
  bool missing = false;
  std::string bytes;
  std::string problem; // why the file cannot be used; empty when it can
};

// Reads the store without ever blocking: a FIFO would block a plain open and /dev/zero never
// ends, so only a regular file of bounded size is read.
FileRead read_bounded(const std::filesystem::path &file) {
  FileRead r;
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      // A dangling link is missing too, but it is not ours to replace silently.
      struct stat lst {};
      if (::lstat(file.c_str(), &lst) == 0) {
        r.problem = "it is a link to nothing";
      } else {
        r.missing = true;
      }
      return r;
    }
    r.problem = std::strerror(errno);
    return r;
  }
  // Checking the open descriptor rather than the path means the file examined here is the one read
  // below, even if the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    r.problem = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > max_store_bytes) {
    r.problem = fmt::format("it is larger than {} bytes", max_store_bytes);
  } else {
    r.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (r.problem.empty()) {
      if (done == r.bytes.size()) {
        // The file may have grown since fstat; read on, within the limit.
        if (r.bytes.size() >= max_store_bytes) {
          // At the limit the buffer can't grow, so one extra byte tells a file of exactly
          // max_store_bytes, which is accepted, from a longer one.
          char probe;
          if (::read(fd, &probe, 1) > 0) {
            r.problem = fmt::format("it is larger than {} bytes", max_store_bytes);
          }
          break;
        }
        // With a limit well above these sizes, a 100-byte file fills its buffer at once, grows it
        // to 65636, and the next read returns 0 and ends the loop. The same growth lets a file
        // reported as 0 bytes be read.
        r.bytes.resize(std::min<std::size_t>(r.bytes.size() + 65536, max_store_bytes));
      }
      ssize_t n = ::read(fd, r.bytes.data() + done, r.bytes.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        r.problem = std::strerror(errno);
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    // Cuts off the unused tail of the last growth, which would otherwise stay behind the text as
    // zero bytes.
    r.bytes.resize(done);
  }
  ::close(fd);
  return r;
}

// The stamp counts whole seconds, so two calls within one second give the same text; open adds a
// counter for that case. Its 16 characters fit well inside buf.
std::string utc_stamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

std::string serialise(const std::map<std::string, std::string, std::less<>> &values) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto &[k, v] : values)
    object[k] = v;
  // The json object keeps its keys sorted, so equal maps give equal text and save can compare
  // strings. Bytes that are not valid UTF-8 become the replacement character here, where the
  // default handler would throw.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string StoreError::message() const {
  switch (kind) {
  case Kind::Folder:
    return fmt::format("the settings folder could not be made: {}", detail);
  case Kind::Write:
    return fmt::format("the settings could not be saved: {}", detail);
  case Kind::ReadOnly:
    return fmt::format("the settings are not saved: {}", detail);
  }
  return detail;
}

Store Store::open(const std::filesystem::path &folder, WarningSink warn) {
  Store store;
  store.warn_ = warn ? std::move(warn) : [](std::string_view m) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(m.size()), m.data());
  };
  store.folder_ = folder;
  store.file_ = folder / store_file_name;
  if (auto made = make_private_folders(folder); !made) {
    store.warn_(fmt::format("the settings folder could not be made: {}", made.error()));
  }

  // Two windows writing one store would overwrite each other's settings: the first one holds
  // the lock, a later one only reads.
  const std::filesystem::path lock_path = folder / lock_file_name;
  // The lock sits on its own file because the store itself may be renamed below, and a lock on it
  // would move away with it. O_NOFOLLOW refuses a link at this path, which leaves the window
  // read-only.
  store.lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (store.lock_fd_ < 0 || ::flock(store.lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    store.read_only_ = true;
    store.read_only_reason_ =
        store.lock_fd_ < 0 ? fmt::format("the lock file {} cannot be opened: {}",
                                         lock_path.string(), std::strerror(errno))
                           : fmt::format("another running window holds the settings store {}",
                                         store.file_.string());
    store.warn_(fmt::format("{}; this window reads the settings but does not save them",
                            store.read_only_reason_));
  }

  FileRead read = read_bounded(store.file_);
  if (read.missing)
    return store;
  std::string problem = read.problem;
  if (problem.empty()) {
    nlohmann::json parsed = nlohmann::json::parse(read.bytes, nullptr, false);
    if (parsed.is_discarded()) {
      problem = "it is not valid JSON";
    } else if (!parsed.is_object()) {
      problem = "it is not a JSON object";
    } else {
      // One value that is not text rejects the whole file: for {"a":"1","b":2}, a is stored, b
      // sets the problem and ends the loop, and the map is cleared further down.
      for (auto it = parsed.begin(); it != parsed.end() && problem.empty(); ++it) {
        if (!it.value().is_string()) {
          problem = fmt::format("the value of \"{}\" is not text", it.key());
        } else {
          store.values_.emplace(it.key(), it.value().get<std::string>());
        }
      }
    }
  }
  if (problem.empty()) {
    // Serialising the loaded values rather than keeping the file's bytes means that different
    // spacing or key order alone does not count as a change to save.
    store.saved_text_ = serialise(store.values_);
    return store;
  }
  store.values_.clear();
  // Keep the unreadable file exactly as it is, out of the way of the next save.
  if (store.read_only_) {
    store.warn_(fmt::format("the settings store {} cannot be read ({}); this window starts with "
                            "empty settings",
                            store.file_.string(), problem));
    return store;
  }
  std::filesystem::path aside;
  // The first name has no counter, later ones end in -1, -2 and so on. lstat counts a dangling
  // link as a taken name.
  for (int n = 0; n < max_aside_names; ++n) {
    aside = folder / fmt::format("{}.unreadable-{}{}", store_file_name, utc_stamp(),
                                 n == 0 ? std::string() : fmt::format("-{}", n));
    struct stat st {};
    if (::lstat(aside.c_str(), &st) != 0)
      break;
  }
  if (::rename(store.file_.c_str(), aside.c_str()) == 0) {
    store.warn_(fmt::format("the settings store {} cannot be read ({}); it was kept as {} and "
                            "this window starts with empty settings",
                            store.file_.string(), problem, aside.string()));
  } else {
    // It cannot be moved aside, so it must not be written over either.
    store.read_only_ = true;
    store.read_only_reason_ =
        fmt::format("the unreadable settings store {} cannot be moved aside: {}",
                    store.file_.string(), std::strerror(errno));
    store.warn_(fmt::format("the settings store {} cannot be read ({}); {}", store.file_.string(),
                            problem, store.read_only_reason_));
  }
  return store;
}

Store::Store(Store &&other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)),
      values_(std::move(other.values_)), saved_text_(std::move(other.saved_text_)),
      read_only_(other.read_only_), read_only_reason_(std::move(other.read_only_reason_)),
      lock_fd_(other.lock_fd_), fail_next_save_(other.fail_next_save_),
      warn_(std::move(other.warn_)) {
  // The moved-from store must not close the descriptor, since that would release the lock the new
  // owner relies on.
  other.lock_fd_ = -1;
}

Store &Store::operator=(Store &&other) noexcept {
  if (this != &other) {
    // Closing gives up the lock this object held before it takes over the other's; the
    // self-assignment check above keeps a store from closing its own.
    if (lock_fd_ >= 0)
      ::close(lock_fd_);
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    values_ = std::move(other.values_);
    saved_text_ = std::move(other.saved_text_);
    read_only_ = other.read_only_;
    read_only_reason_ = std::move(other.read_only_reason_);
    lock_fd_ = other.lock_fd_;
    fail_next_save_ = other.fail_next_save_;
    warn_ = std::move(other.warn_);
    other.lock_fd_ = -1;
  }
  return *this;
}

Store::~Store() {
  if (lock_fd_ >= 0)
    ::close(lock_fd_);
}

std::optional<std::string> Store::get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end())
    return std::nullopt;
  return it->second;
}

void Store::set(std::string key, std::string value) {
  values_.insert_or_assign(std::move(key), std::move(value));
}

void Store::remove(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end())
    values_.erase(it);
}

// True means the file was written; false means nothing was written, because the store is read-only
// or its text is unchanged.
std::expected<bool, StoreError> Store::save() {
  if (read_only_)
    return false;
  std::string text = serialise(values_);
  if (text == saved_text_)
    return false;
  if (auto made = make_private_folders(folder_); !made) {
    return std::unexpected(StoreError{StoreError::Kind::Folder, made.error()});
  }
  bool fail = fail_next_save_;
  // Cleared before the write, so one request fails one save; a save that returned earlier leaves
  // it armed.
  fail_next_save_ = false;
  if (fail) {
    // The test seam: the next write(2) of this thread fails as a full disk would.
    files::set_write_seams({.keys = {}, .write = [](int, const void*, std::size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    }});
  }
  const auto written = files::write_atomically(
      file_.string(),
      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
      files::Permissions::OwnerOnly);
  // The seams go back before the result is examined, so the error return can't leave later writes
  // failing.
  if (fail) files::set_write_seams({});
  if (!written) {
    return std::unexpected(StoreError{StoreError::Kind::Write,
                                      fmt::format("{}: {}", file_.string(), written.error().text)});
  }
  // Updated only on success: after a failed write the texts still differ, and the next save tries
  // again.
  saved_text_ = std::move(text);
  return true;
}

} // namespace folvex_platform::window
