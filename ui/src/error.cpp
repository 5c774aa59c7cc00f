/*
 * Turns a UiError into readable text; UnknownEscape and Docking use the stored text, and a kind
 * outside the switch gets a general phrase.
 */
#include "folvex/ui/error.h"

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
  return "interface error";
}

}  // namespace folvex_ui
