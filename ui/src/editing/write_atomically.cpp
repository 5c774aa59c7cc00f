// The interface's names for the shared atomic writer, and the short form of a path in messages.
#include <string_view>

#include "../utf8.h"
#include "folvex/platform/files.h"
#include "folvex/ui/editing.h"

namespace folvex_ui::editing {

namespace files = folvex_platform::files;

// Keeps folvex_platform's types out of this interface: the permissions are translated on the way
// in and the error on the way out.
std::expected<void, IoError> write_atomically(std::string_view target,
                                              std::span<const std::uint8_t> bytes,
                                              Permissions permissions) {
  // Anything other than OwnerOnly becomes LikeReplaced, so a further enumerator would silently be
  // written that way until it is mapped here.
  auto written = files::write_atomically(target, bytes,
                                         permissions == Permissions::OwnerOnly
                                             ? files::Permissions::OwnerOnly
                                             : files::Permissions::LikeReplaced);
  if (!written) return std::unexpected(IoError{written.error().code, std::move(written.error().text)});
  return {};
}

void set_write_seams(WriteSeams seams) {
  files::set_write_seams(files::WriteSeams{std::move(seams.keys), std::move(seams.write)});
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::uint64_t value) {
  return files::siphash13(k0, k1, value);
}

// "/home/plans/a.pdf" gives "a.pdf". A path ending in a slash, or whose last part is "." or "..",
// comes back whole, since that part alone would say nothing; an empty path stays empty.
std::string short_name(std::string_view path) {
  if (!path.empty() && path.back() == '/') return std::string(path);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::string(path);
  return utf8::lossy(name);
}

}  // namespace folvex_ui::editing
