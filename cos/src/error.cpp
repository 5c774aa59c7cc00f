/*
 * Turns a CosError into one line of text, chosen by its kind, and lets fmt print the error
 * directly. The fields a message uses depend on the kind: a syntax error shows offset and text, a
 * missing object only its number.
 */
#include "folvex/cos/error.h"

#include <fmt/format.h>

namespace folvex_cos {

std::string CosError::message() const {
  switch (kind) {
    case Kind::NotPdf:
      return "not a PDF file (no %PDF- header)";
    case Kind::Syntax:
      return fmt::format("syntax error at byte {}: {}", offset, text);
    case Kind::Missing:
      return fmt::format("object {} is missing", num);
    case Kind::NotDictionary:
      return fmt::format("object {} {} R is not a dictionary", num, gen);
    case Kind::Decode:
      return fmt::format("stream data could not be decoded: {}", text);
    case Kind::PasswordRequired:
      return "the document is protected by a password";
    case Kind::WrongPassword:
      return "the password is incorrect";
    case Kind::UnsupportedSecurity:
      return fmt::format("unsupported security: {}", text);
    case Kind::Poisoned:
      return "internal lock poisoned";
    case Kind::ReadOnly:
      return "this document was opened read-only with a decode limit and cannot be saved";
  }
  // Reached only when kind holds none of the values above.
  return {};
}

}  // namespace folvex_cos

fmt::format_context::iterator
fmt::formatter<folvex_cos::CosError>::format(const folvex_cos::CosError &e,
                                             fmt::format_context &ctx) const {
  // Handing the text to the string formatter makes width and alignment work on the whole message,
  // as in "{:>60}".
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
