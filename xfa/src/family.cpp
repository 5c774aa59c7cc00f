// Picks a standard family by words in the typeface's name.
#include <string>

#include "folvex/xfa/text.h"

namespace folvex_xfa::text {

Family Family::of(std::string_view typeface) {
  std::string lower(typeface);
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
  if (has("courier") || has("mono"))
    return {Mono};
  if (has("times") || has("georgia") || has("garamond") || has("minion"))
    return {Serif};
  if (has("serif") && !has("sans"))
    return {Serif};
  return {Sans};
}

} // namespace folvex_xfa::text
