#pragma once
// The signature library's one error type; message() is the text users see.
#include <optional>
#include <string>

#include "folvex/cos/error.h"

namespace folvex_sign {

struct SignError {
  enum class Kind {
    Malformed,     // "malformed data: {text}"
    Unsupported,   // "not supported: {text}"
    WrongPassword, // "the password is incorrect"
    Crypto,        // the text alone (key generation, randomness, signing operations)
    Signing,       // the text alone (why a document cannot be signed as asked)
    Pdf,           // the object layer's own text
  };

  Kind kind = Kind::Malformed;
  std::string text;
  std::optional<folvex_cos::CosError> pdf; // Pdf only

  static SignError malformed(std::string why) { return {Kind::Malformed, std::move(why), {}}; }
  static SignError unsupported(std::string what) {
    return {Kind::Unsupported, std::move(what), {}};
  }
  static SignError wrong_password() { return {Kind::WrongPassword, {}, {}}; }
  static SignError crypto(std::string why) { return {Kind::Crypto, std::move(why), {}}; }
  static SignError signing(std::string why) { return {Kind::Signing, std::move(why), {}}; }
  static SignError from_pdf(folvex_cos::CosError e) { return {Kind::Pdf, {}, std::move(e)}; }

  std::string message() const;
  bool operator==(const SignError &) const = default;
};

} // namespace folvex_sign
