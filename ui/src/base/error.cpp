/*
 * Maps each error kind to a text for the user and prints an error through fmt as that text; a
 * docking error carries its whole message in its own text.
 */
#include "folvex/ui/base/error.h"

#include <fmt/format.h>

namespace folvex_ui {

std::string UiError::message() const {
  switch (kind) {
    case Kind::UnknownEscape:
      return fmt::format("unknown escape \\{}; use \\n, \\t or \\\\", text);
    case Kind::TrailingBackslash:
      return "trailing backslash; use \\\\ for a literal backslash";
    case Kind::Docking:
      return text;
  }
  // Reached when kind holds none of the values above.
  return "interface error";
}

}  // namespace folvex_ui

fmt::format_context::iterator
fmt::formatter<folvex_ui::UiError>::format(const folvex_ui::UiError &e,
                                           fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
