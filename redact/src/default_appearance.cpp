// The overlay text's colour, size and font from a Redact annotation's DA string.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "mark_parts.h"

namespace folvex_redact {

namespace {

// One code point from UTF-8; an invalid sequence gives U+FFFD and moves on by one byte.
char32_t next_code_point(std::string_view s, std::size_t &i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The number of continuation bytes the lead byte announces; 4 stands for a byte that can't start
  // a sequence.
  const std::size_t extra = b < 0x80           ? 0
                            : (b >> 5) == 0x6  ? 1
                            : (b >> 4) == 0xE  ? 2
                            : (b >> 3) == 0x1E ? 3
                                               : 4;
  if (extra == 0) {
    ++i;
    return b;
  }
  // Also covers a sequence cut off by the end of the string, so the loop below never reads past
  // it.
  if (extra == 4 || i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F,
  // leaving 3; the next byte adds 0x29, which gives U+00E9.
  char32_t cp = b & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Moves on by one byte only, so the byte that broke the sequence is tried again as a start.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

bool white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::vector<std::string> tokens(std::string_view bytes) {
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(bytes, i);
    if (white(cp)) {
      if (!current.empty())
        out.push_back(std::move(current));
      // A moved-from string has unspecified content, so it is cleared before reuse.
      current.clear();
    } else if (cp == 0xFFFD && i - start == 1 && static_cast<unsigned char>(bytes[start]) >= 0x80) {
      // One consumed byte tells an invalid byte from a real U+FFFD, which takes three bytes and is
      // copied as it stands.
      current += "\xEF\xBF\xBD";
    } else {
      current.append(bytes.substr(start, i - start));
    }
  }
  if (!current.empty())
    out.push_back(std::move(current));
  return out;
}

// A plain decimal number: an optional sign, digits with at most one point.
std::optional<double> number(std::string_view t) {
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  bool digit = false, point = false;
  // Letters are refused here, so the exponents, "inf" and "nan" that from_chars would accept do
  // not count as numbers.
  for (std::size_t k = i; k < t.size(); ++k) {
    if (t[k] >= '0' && t[k] <= '9') {
      digit = true;
    } else if (t[k] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit)
    return std::nullopt;
  // from_chars takes a leading minus but no plus, so the plus is cut off.
  std::string text(t.substr(t[0] == '+' ? 1 : 0));
  double v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Leading slashes are ignored, and a name not listed here falls back to Helvetica.
OverlayFont font_named(std::string_view name) {
  while (!name.empty() && name.front() == '/')
    name.remove_prefix(1);
  if (name == "TimesRoman" || name == "Times-Roman" || name == "TiRo")
    return OverlayFont::TimesRoman;
  if (name == "Courier" || name == "Cour")
    return OverlayFont::Courier;
  return OverlayFont::Helvetica;
}

} // namespace

// Operands stand before their operator, so each operator looks back at the tokens before it, and a
// later one overrides an earlier one. "0 0 1 rg /Cour 9 Tf" gives blue Courier at size 9. An
// operator with too few tokens before it is passed over, as is a colour with an unreadable
// operand.
Appearance read_da(std::string_view bytes) {
  Appearance look;
  const std::vector<std::string> t = tokens(bytes);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "g" && i >= 1) {
      if (const auto v = number(t[i - 1]))
        look.colour = {*v, *v, *v};
    } else if (t[i] == "rg" && i >= 3) {
      const auto r = number(t[i - 3]), g = number(t[i - 2]), b = number(t[i - 1]);
      if (r && g && b)
        look.colour = {*r, *g, *b};
    } else if (t[i] == "Tf" && i >= 2) {
      look.font = font_named(t[i - 2]);
      const auto size = number(t[i - 1]);
      // A negative or unreadable size becomes 0, while the font named with it still takes effect.
      look.size = size ? std::max(*size, 0.0) : 0.0;
    }
  }
  return look;
}

} // namespace folvex_redact
