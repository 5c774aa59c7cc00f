/*
 * Resolves a glyph name to a Unicode value, first by binary search in the byte-sorted name table,
 * then from the hexadecimal digits after "uni" or "u".
 */
#include <algorithm>

#include "folvex/fonts/cmap.h"
#include "glyph_names_table.h"

namespace folvex_fonts::pdf {
namespace {

// Hexadecimal digits with an optional leading "+", as a Unicode scalar value.
std::optional<char32_t> hex_scalar(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  char32_t v = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<char32_t>(d);  // at most 6 digits: no overflow
  }
  // Surrogates and values past U+10FFFF are not characters, so they give nullopt.
  if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<char32_t> glyph_unicode(std::string_view name) {
  const auto& t = tables::glyph_names;
  auto it =
      std::lower_bound(t.begin(), t.end(), name,
                       [](const tables::GlyphName& g, std::string_view n) { return g.name < n; });
  if (it != t.end() && it->name == name) return it->value;
  if (name.size() < 3) return std::nullopt;
  // Tested before the plain "u" form, which would read "uni0041" as the digits "ni0041" and fail.
  if (name.size() == 7 && name.starts_with("uni")) return hex_scalar(name.substr(3));
  // Four to six characters may follow, a "+" included: "u1F600" gives U+1F600 and "u+0041" gives
  // U+0041.
  if (name.size() >= 5 && name.size() <= 7 && name.starts_with("u"))
    return hex_scalar(name.substr(1));
  return std::nullopt;
}

}  // namespace folvex_fonts::pdf
