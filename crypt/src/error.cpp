/*
 * Turns a CryptError into readable text, by a direct call or through fmt, where the formatter
 * hands the finished message to the string formatter. The wrong-password text is fixed, while the
 * other three kinds append the detail held in text.
 */
#include "folvex/crypt/error.h"

#include <fmt/format.h>

namespace folvex_crypt {

std::string CryptError::message() const {
  switch (kind) {
  case Kind::BadPassword:
    return "the password is incorrect";
  case Kind::UnsupportedHandler:
    return fmt::format("unsupported security handler: {}", text);
  case Kind::MalformedDictionary:
    return fmt::format("malformed encryption dictionary: {}", text);
  case Kind::ServiceFailed:
    return fmt::format("cryptographic service failed: {}", text);
  }
  // A kind that matches no case above gives an empty string.
  return {};
}

} // namespace folvex_crypt

fmt::format_context::iterator
fmt::formatter<folvex_crypt::CryptError>::format(const folvex_crypt::CryptError &e,
                                                 fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
