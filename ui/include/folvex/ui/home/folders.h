#pragma once
// Folders pinned to the Home page: the list (a setting), their newest PDFs as listed by the
// "folvex-folders" worker, and the labels that name a folder and say where it lives.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_ui::folders_ui {

constexpr std::size_t max_pinned = 8;
constexpr std::size_t max_folder_chars = 4096;
constexpr std::size_t max_entries_examined = 20000;  // directory entries read per folder
constexpr std::size_t max_listed_files = 100;        // newest PDFs kept per folder
constexpr double refresh_seconds = 5;                // between listings of an unchanged list
// A listing that runs longer is given up: the folder it is stuck on (an unreachable mount)
// shows as unavailable and later listings are not held up by it.
constexpr double abandon_seconds = 30;

// Trimmed, trailing separators removed (unless after ":"), accepted when it starts with "/";
// empty, overlong and NUL-holding text is refused. The file system is not consulted.
std::optional<std::string> clean(std::string_view text);

struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;
  bool operator==(const FileTime&) const = default;
};

struct FolderFile {
  std::string name;  // invalid UTF-8 replaced by U+FFFD
  std::string path;
  std::optional<FileTime> modified;
  std::uint64_t size = 0;
  bool operator==(const FolderFile&) const = default;
};

struct FolderListing {
  std::string path;  // the pinned path it was made for
  std::vector<FolderFile> files;  // newest first, at most max_listed_files
  std::uint64_t total = 0;        // matching files before the cut
  bool unreadable = false;
  bool operator==(const FolderListing&) const = default;
};

// The result slot of the listing in flight, shared by the UI thread and the worker.
struct ListingSlot {
  std::mutex mutex;
  std::optional<std::vector<FolderListing>> result;
  std::size_t current = 0;  // index of the folder being listed (for an abandoned listing)
};

struct PinnedFolders {
  std::vector<std::string> folders;  // cleaned, distinct, at most max_pinned, in pinning order
  std::vector<FolderListing> listings;
  std::vector<std::string> expanded;
  std::shared_ptr<ListingSlot> pending;
  std::vector<std::string> pending_folders;  // the list the running listing was started with
  double pending_since = 0;                   // input-clock seconds it started
  bool dirty = false;
  std::optional<double> last_refresh;
};

// Lists one folder (one level, hidden files skipped, "pdf" in any case, regular files after
// following links), newest first.
FolderListing list(const std::string& path);

// Starts a detached thread for the body; false when it could not. The test seam of the worker.
using ThreadStarter = std::function<bool(std::function<void()> body)>;
bool start_named_thread(std::function<void()> body);

// The labels of a pinned folder.
std::string folder_name(std::string_view path);
std::string location_in(std::string_view path, std::optional<std::string_view> home);
std::string cloud_drive(std::string_view name);

}  // namespace folvex_ui::folders_ui
