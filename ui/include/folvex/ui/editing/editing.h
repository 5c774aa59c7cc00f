#pragma once
// Putting files on disk whole or not at all (the platform's atomic writer, under the names the
// interface's callers use), and the short form of a path in messages.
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

}  // namespace folvex_ui::editing
