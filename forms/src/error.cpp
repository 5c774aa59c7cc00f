/*
 * Builds the wording of a form error from its kind and lets fmt print it; the text member is a
 * field name to quote for some kinds and the finished message for others.
 */
#include "folvex/forms/error.h"

#include <fmt/format.h>

#include "folvex/cos/object.h"

namespace folvex_forms {

std::string quoted_name(std::string_view name) { return folvex_cos::object::quoted(name); }

std::string FormError::message() const {
  switch (kind) {
  case Kind::Cos:
    return cos.message();
  case Kind::NoFields:
    return "the document has no form fields";
  case Kind::NoField:
    return fmt::format("there is no field named {}", quoted_name(text));
  case Kind::ReadOnly:
    return fmt::format("{} is read-only", quoted_name(text));
  case Kind::Invalid:
    return text;
  }
  // Reached only when kind holds none of the values above, so the function still returns a string.
  return text;
}

} // namespace folvex_forms

fmt::format_context::iterator
fmt::formatter<folvex_forms::FormError>::format(const folvex_forms::FormError &e,
                                                fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
