#pragma once
// Putting files on disk whole or not at all (the platform's atomic writer, under the names the
// interface's callers use), and the short form of a path in messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/platform/files.h"

namespace folvex_ui::editing {

using folvex_platform::files::IoError;
using folvex_platform::files::Permissions;
using folvex_platform::files::set_write_seams;
using folvex_platform::files::siphash13;
using folvex_platform::files::write_atomically;
using folvex_platform::files::WriteSeams;

// The path's last component when it is an ordinary name (invalid UTF-8 replaced), else the
// whole path.
std::string short_name(std::string_view path);

// Which file a path names and how it stood: another program's save (a new file renamed over it,
// or one written in place) changes it.
struct FileStamp {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0;
  bool same_file(const FileStamp& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file the path names (links followed); none when there is none.
std::optional<FileStamp> stamp_of(const std::string& path);

}  // namespace folvex_ui::editing
