#pragma once
// Between our UTF-8 and the engine's strings, which hold UTF-16 units in UTF-8 form (CESU-8).
#include <string>
#include <string_view>

namespace folvex_platform::duktape {

// Characters above U+FFFF become surrogate pairs, each unit three bytes; other bytes unchanged.
std::string to_engine(std::string_view utf8);
// Whether to_engine would change the text: only a lead byte of a four-byte character does.
inline bool engine_differs(std::string_view utf8) {
  for (const char c : utf8)
    if (static_cast<unsigned char>(c) >= 0xF0)
      return true;
  return false;
}
// Surrogate pairs become one character; an unpaired surrogate becomes \uXXXX (upper-case hex).
std::string from_engine(std::string_view cesu);

} // namespace folvex_platform::duktape
