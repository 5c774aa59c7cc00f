/*
 * Walks text one sequence at a time: a single decoder judges the front of the view, and the
 * validity check and the repairing copy both advance by its answer.
 */
#pragma once
// UTF-8 checks of start-up's texts (arguments, environment values).
#include <string>
#include <string_view>

namespace folvex::utf8 {

// Length of the well-formed sequence at the start of `s`, or 0.
inline std::size_t sequence_length(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  // `s` must not be empty; both loops below test that first.
  unsigned char c = byte(0);
  if (c < 0x80)
    return 1;
  // C0 and C1 are left out: they could only spell ASCII in two bytes.
  if (c >= 0xC2 && c <= 0xDF)
    return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2))
      return 0;
    unsigned char d = byte(1);
    // E0 before 80..9F is overlong; ED before A0..BF is a surrogate.
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F))
      return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3))
      return 0;
    unsigned char d = byte(1);
    // F4 90 would already lie past U+10FFFF.
    if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
      return 0;
    return 4;
  }
  return 0;
}

inline bool valid(std::string_view s) {
  while (!s.empty()) {
    std::size_t n = sequence_length(s);
    if (n == 0)
      return false;
    s.remove_prefix(n);
  }
  return true;
}

// Replaces each ill-formed byte with U+FFFD.
inline std::string lossy(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    std::size_t n = sequence_length(s);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skips one byte only, so "\xE6" followed by "A" keeps the A.
      s.remove_prefix(1);
    } else {
      out.append(s.substr(0, n));
      s.remove_prefix(n);
    }
  }
  return out;
}

} // namespace folvex::utf8
