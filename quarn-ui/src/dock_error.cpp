/*
 * Gives each docking refusal a fixed English sentence, and lets fmt print the error through its
 * string formatter, so a width or alignment spec acts on that sentence.
 */
#include "folvex/quarn-ui/docking/types.h"

#include <fmt/format.h>

namespace quarn_ui::docking::model {

// The view points at string literals, so it stays valid after the error object is gone.
std::string_view DockError::message() const {
  switch (kind) {
    case TooLarge: return "docking layout exceeds its size or depth limit";
    case DuplicatePanel: return "panel occurs in more than one docking location";
    case MissingPanel: return "source panel is not present in the docking layout";
    case MissingTarget: return "docking destination is no longer present";
    case ActiveOutOfBounds: return "active docking tab is out of bounds";
    case InvalidGeometry: return "docking geometry is not finite and bounded";
    case UnsupportedPlacement: return "docking destination does not support this placement";
    case NotPermitted: return "this panel does not allow the requested docking operation";
  }
  // Reached only when kind matches none of the cases above.
  return "docking operation refused";
}

}  // namespace quarn_ui::docking::model

fmt::format_context::iterator fmt::formatter<quarn_ui::docking::model::DockError>::format(
    const quarn_ui::docking::model::DockError &e, fmt::format_context &ctx) const {
  return fmt::formatter<std::string_view>::format(e.message(), ctx);
}
