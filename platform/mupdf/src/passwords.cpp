/*
 * Turns null, empty, refused and unchanged passwords alike into an empty string, so a non-empty
 * result is always a second candidate.
 */
#include "passwords.h"

#include "folvex/platform/icu.h"

namespace folvex_platform::mupdf::detail {

std::string prepared_password(const char* password) {
  if (!password || !*password) return {};
  const std::string text(password);
  auto prepared = folvex_platform::icu::saslprep(text);
  if (!prepared || *prepared == text) return {};
  return std::move(*prepared);
}

}  // namespace folvex_platform::mupdf::detail
