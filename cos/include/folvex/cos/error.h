#pragma once
// The object layer's one error type. Its message() is the text users see.
#include <cstdint>
#include <string>

// The standard headers fmt/format.h used to bring along here, which sources rely on.
#include <bit>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

namespace folvex_cos {

struct CosError {
  enum class Kind {
    NotPdf,               // "not a PDF file (no %PDF- header)"
    Syntax,               // "syntax error at byte {offset}: {text}"
    Missing,              // "object {num} is missing"
    NotDictionary,        // "object {num} {gen} R is not a dictionary"
    Decode,               // "stream data could not be decoded: {text}"
    PasswordRequired,     // "the document is protected by a password"
    WrongPassword,        // "the password is incorrect"
    UnsupportedSecurity,  // "unsupported security: {text}"
    Poisoned,             // "internal lock poisoned"
    ReadOnly,             // "this document was opened read-only with a decode limit and cannot be saved"
  };

  Kind kind = Kind::Syntax;
  std::string text;          // Syntax message, Decode filter text, UnsupportedSecurity reason
  std::uint64_t offset = 0;  // Syntax: byte position where reading stopped (0 when none)
  std::uint32_t num = 0;     // Missing, NotDictionary
  std::uint16_t gen = 0;     // NotDictionary

  static CosError not_pdf() { return {Kind::NotPdf, {}, 0, 0, 0}; }
  static CosError syntax(std::string message, std::uint64_t at) {
    return {Kind::Syntax, std::move(message), at, 0, 0};
  }
  static CosError missing(std::uint32_t n) { return {Kind::Missing, {}, 0, n, 0}; }
  static CosError not_dictionary(std::uint32_t n, std::uint16_t g) {
    return {Kind::NotDictionary, {}, 0, n, g};
  }
  static CosError decode(std::string filter_text) { return {Kind::Decode, std::move(filter_text), 0, 0, 0}; }
  static CosError password_required() { return {Kind::PasswordRequired, {}, 0, 0, 0}; }
  static CosError wrong_password() { return {Kind::WrongPassword, {}, 0, 0, 0}; }
  static CosError unsupported_security(std::string why) {
    return {Kind::UnsupportedSecurity, std::move(why), 0, 0, 0};
  }
  static CosError poisoned() { return {Kind::Poisoned, {}, 0, 0, 0}; }
  static CosError read_only() { return {Kind::ReadOnly, {}, 0, 0, 0}; }

  std::string message() const;
  bool operator==(const CosError&) const = default;
};

}  // namespace folvex_cos

template <>
struct fmt::formatter<folvex_cos::CosError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_cos::CosError &e,
                                       fmt::format_context &ctx) const;
};
