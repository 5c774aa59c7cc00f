#pragma once
// The form engine's one error type. Its message() is the text users see.
#include <string>
#include <utility>

#include <fmt/core.h>

#include "folvex/cos/error.h"

namespace folvex_forms {

struct FormError {
  enum class Kind {
    Cos,      // the object layer's error, unchanged
    NoFields, // "the document has no form fields"
    NoField,  // "there is no field named {name}", the name quoted
    ReadOnly, // "{name} is read-only", the name quoted
    Invalid,  // "{text}"
  };

  Kind kind = Kind::NoFields;
  std::string text; // NoField, ReadOnly: the field's full name; Invalid: the message
  folvex_cos::CosError cos;

  static FormError from_cos(folvex_cos::CosError error) {
    return {Kind::Cos, {}, std::move(error)};
  }
  static FormError no_fields() { return {}; }
  static FormError no_field(std::string name) { return {Kind::NoField, std::move(name), {}}; }
  static FormError read_only(std::string name) { return {Kind::ReadOnly, std::move(name), {}}; }
  static FormError invalid(std::string message) { return {Kind::Invalid, std::move(message), {}}; }

  std::string message() const;
  bool operator==(const FormError &) const = default;
};

// A field name as form messages write it: in double quotes, with backslash escapes.
std::string quoted_name(std::string_view name);

} // namespace folvex_forms

template <> struct fmt::formatter<folvex_forms::FormError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_forms::FormError &e,
                                       fmt::format_context &ctx) const;
};
