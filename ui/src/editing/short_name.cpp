// The short form of a path in messages.
#include <string_view>

#include "folvex/ui/editing/editing.h"
#include "base/utf8.h"

namespace folvex_ui::editing {

std::string short_name(std::string_view path) {
  if (!path.empty() && path.back() == '/') return std::string(path);
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::string(path);
  return utf8::lossy(name);
}

}  // namespace folvex_ui::editing
