// Text between UTF-8 and the engine's strings, and numbers written as the language writes them.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "folvex/platform/duktape.h"
#include "text_codec.h"

namespace folvex_platform::duktape {
namespace {

// Writes a 16-bit unit as three bytes, surrogates included, which strict UTF-8 does not allow:
// 0xD83D becomes ED A0 BD. Units below 0x800 need a shorter form and must not come here.
void put_unit(std::string &out, unsigned unit) {
  out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
  out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
}

void put_utf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    put_unit(out, static_cast<unsigned>(c));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The surrogate unit encoded at s[i..i+3), or 0 when there is none.
unsigned surrogate_at(std::string_view s, std::size_t i) {
  // Too few bytes left counts as no surrogate, so from_engine can ask about i + 3 without checking
  // the end itself.
  if (i + 3 > s.size())
    return 0;
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  // After 0xED, a second byte below 0xA0 belongs to an ordinary character up to U+D7FF; A0 to BF
  // covers exactly D800 to DFFF.
  if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || !continuation(b2))
    return 0;
  return 0xD000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
}

} // namespace

std::string to_engine(std::string_view utf8) {
  if (!engine_differs(utf8))
    return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 >= 0xF0 && b0 <= 0xF4 && i + 4 <= utf8.size() &&
        continuation(static_cast<unsigned char>(utf8[i + 1])) &&
        continuation(static_cast<unsigned char>(utf8[i + 2])) &&
        continuation(static_cast<unsigned char>(utf8[i + 3]))) {
      const char32_t c = ((b0 & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) |
                         ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
      // Refuses overlong forms and values past U+10FFFF, such as F4 90 80 80; their bytes are
      // copied unchanged below.
      if (c >= 0x10000 && c <= 0x10FFFF) {
        // For U+1F600, v is 0xF600: the upper ten bits give D83D and the lower ten DE00, so four
        // bytes become six.
        const char32_t v = c - 0x10000;
        put_unit(out, 0xD800u + static_cast<unsigned>(v >> 10));
        put_unit(out, 0xDC00u + static_cast<unsigned>(v & 0x3FF));
        i += 4;
        continue;
      }
    }
    out.push_back(utf8[i]);
    ++i;
  }
  return out;
}

std::string from_engine(std::string_view cesu) {
  // Every surrogate starts with 0xED: most texts hold none and come back as they are.
  if (cesu.find('\xED') == std::string_view::npos)
    return std::string(cesu);
  std::string out;
  out.reserve(cesu.size());
  for (std::size_t i = 0; i < cesu.size();) {
    const unsigned unit = surrogate_at(cesu, i);
    if (!unit) {
      out.push_back(cesu[i]);
      ++i;
      continue;
    }
    if (unit < 0xDC00) {
      const unsigned low = surrogate_at(cesu, i + 3);
      if (low >= 0xDC00) {
        // Undoes the split in to_engine: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
        // U+1F600.
        put_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
        i += 6;
        continue;
      }
    }
    char escaped[8];
    // A high unit followed by another high one is escaped alone, and the second is then examined
    // afresh. Six characters and the terminator fit the buffer.
    std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
    out += escaped;
    i += 3;
  }
  return out;
}

std::string number_text(double value) {
  if (std::isnan(value))
    return "NaN";
  // Tested before the sign is looked at, so negative zero is written as "0" too.
  if (value == 0)
    return "0";
  if (std::isinf(value))
    return value < 0 ? "-Infinity" : "Infinity";
  std::string out;
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  // The shortest digits that read back as the value, closest to it: the language's s and k.
  char buf[64];
  // 123.45 comes out as 1.2345e+02, giving the digits 12345, k = 5 and n = 3, and so "123.45".
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at))
    if (c != '.')
      digits.push_back(c);
  const int k = static_cast<int>(digits.size());
  int exp = 0;
  // from_chars accepts a minus but no plus, so a plus is stepped over.
  std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+'), sci.data() + sci.size(), exp);
  const int n = exp + 1;  // the decimal point sits after n digits
  // 1e20 has n = 21 and is written out with twenty zeros; 1e21 has n = 22 and becomes "1e+21".
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.000001 has n = -5: five zeros, then the 1. For 1e-7, n is -6 and the exponent form takes
    // over.
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(n - 1 < 0 ? '-' : '+');
    // The sign is already written, so only the magnitude follows: n = -6 gives 7.
    out += std::to_string(n - 1 < 0 ? 1 - n : n - 1);
  }
  return out;
}

} // namespace folvex_platform::duktape
