#pragma once
// The interface library's one error type. Its message() is the text users (or the log) see.
#include <string>

// The standard headers fmt/format.h used to bring along here, which sources rely on.
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

namespace folvex_ui {

struct UiError {
  enum class Kind {
    UnknownEscape,      // "unknown escape \{text}; use \n, \t or \\"
    TrailingBackslash,  // "trailing backslash; use \\ for a literal backslash"
    Docking,            // a refused change of the panel arrangement; text is the whole message
  };

  Kind kind = Kind::UnknownEscape;
  std::string text;  // UnknownEscape: the character after the backslash; Docking: the message

  static UiError unknown_escape(std::string c) { return {Kind::UnknownEscape, std::move(c)}; }
  static UiError trailing_backslash() { return {Kind::TrailingBackslash, {}}; }
  static UiError docking(std::string message) { return {Kind::Docking, std::move(message)}; }

  std::string message() const;
  bool operator==(const UiError&) const = default;
};

}  // namespace folvex_ui

template <>
struct fmt::formatter<folvex_ui::UiError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_ui::UiError &e, fmt::format_context &ctx) const;
};
