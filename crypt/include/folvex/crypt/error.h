#pragma once
// The security handler's one error type. Its message() is the text users see inside the object
// layer's "unsupported security: {}" (or, for BadPassword, the object layer's password texts).
#include <string>

// The standard headers fmt/format.h used to bring along here, which sources rely on.
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

namespace folvex_crypt {

struct CryptError {
  enum class Kind {
    BadPassword,         // no password matched
    UnsupportedHandler,  // "unsupported security handler: {text}"
    MalformedDictionary, // "malformed encryption dictionary: {text}"
    ServiceFailed,       // "cryptographic service failed: {text}" (libcrypto, random source)
  };

  Kind kind = Kind::BadPassword;
  std::string text;

  static CryptError bad_password() { return {Kind::BadPassword, {}}; }
  static CryptError unsupported_handler(std::string why) {
    return {Kind::UnsupportedHandler, std::move(why)};
  }
  static CryptError malformed_dictionary(std::string why) {
    return {Kind::MalformedDictionary, std::move(why)};
  }
  static CryptError service_failed(std::string why) {
    return {Kind::ServiceFailed, std::move(why)};
  }

  std::string message() const;
  bool operator==(const CryptError &) const = default;
};

} // namespace folvex_crypt

template <> struct fmt::formatter<folvex_crypt::CryptError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_crypt::CryptError &e,
                                       fmt::format_context &ctx) const;
};
