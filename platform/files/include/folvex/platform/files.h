#pragma once
// Putting files on disk whole or not at all.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace folvex_platform::files {

// A failed write: the system's error number (EEXIST for "every temporary file name tried is
// taken") and the text the callers put into their messages.
struct IoError {
  int code = 0;
  std::string text;
  const std::string& message() const { return text; }
};

// Writes the bytes into a new temporary file beside the target (".NAME.folvex-<16 hex>.tmp"),
// flushes it, renames it over the target and flushes the folder. A reader sees the old file or
// the new one; on failure the target is unchanged and no temporary file is left. The new file
// keeps the permission bits of the regular file it replaces, else 0666 minus the umask.
// Owner-only files (recovery copies, settings) take OwnerOnly and are never readable by others,
// not even for a moment.
enum class Permissions : std::uint8_t { LikeReplaced, OwnerOnly };
std::expected<void, IoError> write_atomically(std::string_view target,
                                              std::span<const std::uint8_t> bytes,
                                              Permissions permissions = Permissions::LikeReplaced);
// The same with the file's bytes given as pieces written one after another, so that a file
// held in parts (a document and the update that follows it) is never joined in memory first.
std::expected<void, IoError> write_atomically(
    std::string_view target, std::span<const std::span<const std::uint8_t>> pieces,
    Permissions permissions = Permissions::LikeReplaced);

// A result written beside others: the bytes as a new file in `folder`, under `name` or, when
// an entry of that name exists (a file, a folder, a link), the first free of "{stem} ({n}).{ext}"
// ("{name} ({n})" without an extension) for n = 2 … max_numbered_name. Each name is claimed by an
// exclusive rename of one flushed temporary sibling, so nothing already there is ever replaced,
// not even a file made between two tries. Gives the path written; "invalid input parameter"
// for a name that is not one plain component, "entity already exists" when every name is taken.
inline constexpr std::uint32_t max_numbered_name = 10000;
std::expected<std::string, IoError> write_new_file(
    std::string_view folder, std::string_view name,
    std::span<const std::span<const std::uint8_t>> pieces);
// The n-th name tried (the name itself for n < 2). The stem and extension split at the last
// dot; a name whose only dot is its first character, and "..", have no extension.
std::string numbered_name(std::string_view name, std::uint32_t n);

// Test seams for the calling thread only; an empty function restores the real call.
struct WriteSeams {
  std::function<std::pair<std::uint64_t, std::uint64_t>()> keys;  // the hash keys of each call
  std::function<ssize_t(int, const void*, std::size_t)> write;     // in place of write(2)
  std::function<void(const std::string&)> before_claim;  // write_new_file, before each name
};
void set_write_seams(WriteSeams seams);

// SipHash-1-3 of one unsigned 64-bit value (its 8 bytes in little-endian order).
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::uint64_t value);

}  // namespace folvex_platform::files
