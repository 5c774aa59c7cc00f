#pragma once
// What the signature library's sources share and nobody else sees.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Binds var to the value of expr, an expected, or returns its error from the calling function.
#define SIGN_TRY(var, expr)                                                                        \
  auto var = (expr);                                                                               \
  if (!var)                                                                                        \
  return std::unexpected(std::move(var.error()))

namespace folvex_platform::crypto {
enum class HashKind : std::uint8_t;
}

namespace folvex_sign::keys {
class DigestAlg;
}

namespace folvex_sign::detail {

// The platform's digest of the kind.
folvex_platform::crypto::HashKind hash_kind(keys::DigestAlg digest);

// Appends a verification note once.
inline void add_note(std::vector<std::string> &notes, std::string_view note) {
  if (std::find(notes.begin(), notes.end(), note) == notes.end())
    notes.emplace_back(note);
}

} // namespace folvex_sign::detail
