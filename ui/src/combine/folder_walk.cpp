// Listing a folder's combinable files. Each subfolder is opened relative to its parent without
// following links, and every folder (by device and inode) is listed once, so a link loop, a
// folder swapped for a link or a bind mount of a parent cannot make the walk list a tree again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "folvex/ui/combine/staging.h"

namespace folvex_ui::combine_ui {

namespace {

struct Walk {
  bool subfolders = false;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::size_t entries = 0;
  std::vector<std::filesystem::path> found;
};

bool takes_name(std::string_view name) {
  const auto extension = extension_of(name);
  return extension && combinable(*extension);
}

// Lists the open folder `fd` (taken over) at `path`, `depth` below the chosen one.
void list(Walk& walk, int fd, const std::filesystem::path& path, std::size_t depth) {
  struct stat self {};
  if (::fstat(fd, &self) != 0 || !walk.seen.insert({self.st_dev, self.st_ino}).second) {
    ::close(fd);
    return;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (walk.entries < max_folder_entries) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    ++walk.entries;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      folder = S_ISDIR(info.st_mode);
    }
    if (folder) {
      if (!walk.subfolders || depth >= max_folder_depth || name.starts_with('.')) continue;
      const int child = ::openat(::dirfd(dir), entry->d_name,
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) list(walk, child, path / entry->d_name, depth + 1);
      continue;
    }
    if (!takes_name(name)) continue;
    // Following links: a link to a regular file is taken, one to a device or a FIFO is not.
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    walk.found.push_back(path / entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace

FolderFiles combinable_in(const std::filesystem::path& folder, bool subfolders) {
  Walk walk;
  walk.subfolders = subfolders;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) list(walk, fd, folder, 0);
  std::ranges::stable_sort(walk.found, [](const auto& a, const auto& b) {
    return natural(a.string(), b.string()) < 0;
  });
  FolderFiles files;
  files.cut_short = walk.found.size() > max_folder_files;
  if (files.cut_short) walk.found.resize(max_folder_files);
  files.paths = std::move(walk.found);
  return files;
}

std::uint64_t staging_memory_limit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return std::uint64_t{4} << 30;  // unknown: assume 8 GiB
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) / 2;
}

}  // namespace folvex_ui::combine_ui
