// The password forms: PDFDocEncoding bytes for revisions 2 to 4, SASLprep for 5 and 6.
#include <algorithm>
#include <utility>

#include "folvex/crypt/keys.h"
#include "folvex/platform/icu.h"

namespace folvex_crypt {

namespace {

// Characters PDFDocEncoding places at 0x18..0x1F and 0x80..0xA0, with their bytes.
constexpr std::pair<char32_t, std::uint8_t> pdfdoc_specials[] = {
    {0x02D8, 0x18}, {0x02C7, 0x19}, {0x02C6, 0x1A}, {0x02D9, 0x1B}, {0x02DD, 0x1C}, {0x02DB, 0x1D},
    {0x02DA, 0x1E}, {0x02DC, 0x1F}, {0x2022, 0x80}, {0x2020, 0x81}, {0x2021, 0x82}, {0x2026, 0x83},
    {0x2014, 0x84}, {0x2013, 0x85}, {0x0192, 0x86}, {0x2044, 0x87}, {0x2039, 0x88}, {0x203A, 0x89},
    {0x2212, 0x8A}, {0x2030, 0x8B}, {0x201E, 0x8C}, {0x201C, 0x8D}, {0x201D, 0x8E}, {0x2018, 0x8F},
    {0x2019, 0x90}, {0x201A, 0x91}, {0x2122, 0x92}, {0xFB01, 0x93}, {0xFB02, 0x94}, {0x0141, 0x95},
    {0x0152, 0x96}, {0x0160, 0x97}, {0x0178, 0x98}, {0x017D, 0x99}, {0x0131, 0x9A}, {0x0142, 0x9B},
    {0x0153, 0x9C}, {0x0161, 0x9D}, {0x017E, 0x9E}, {0x20AC, 0xA0},
};

constexpr char32_t replacement = 0xFFFD;

// The characters of UTF-8 text; each ill-formed part becomes U+FFFD.
template <class F> void for_each_char(std::string_view utf8, F &&fn) {
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    std::size_t need = 0;
    char32_t c = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b < 0x80) {
      fn(char32_t{b});
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      // The lead byte supplies the top bits and each continuation byte adds six: C3 A9 starts as 3
      // and becomes 3 * 64 + 0x29 = 0xE9.
      need = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, c = b & 0x0F;
      if (b == 0xE0)
        lo = 0xA0;
      if (b == 0xED)
        hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, c = b & 0x07;
      if (b == 0xF0)
        lo = 0x90;
      if (b == 0xF4)
        hi = 0x8F;
    } else {
      fn(replacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t got = 0;
    for (; got < need && j < n; ++got, ++j) {
      const auto cont = static_cast<std::uint8_t>(utf8[j]);
      if (cont < lo || cont > hi)
        break;
      c = (c << 6) | (cont & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    // A cut or broken sequence gives one replacement, and reading resumes at the byte that did not
    // fit.
    fn(got == need ? c : replacement);
    i = j;
  }
}

} // namespace

std::optional<std::uint8_t> pdfdoc_byte(char32_t c) {
  // In PDFDocEncoding these byte values stand for other characters, so the control characters with
  // the same numbers have no byte. This test must come before the direct mapping below: U+00E9
  // maps to E9 and U+2022 to 80, but U+0080 to nothing.
  if ((c >= 0x18 && c <= 0x1F) || (c >= 0x80 && c <= 0xA0))
    return std::nullopt;
  if (c < 0x100)
    return static_cast<std::uint8_t>(c);
  for (const auto &[character, byte] : pdfdoc_specials) {
    if (character == c)
      return byte;
  }
  return std::nullopt;
}

bool has_non_pdfdoc(std::string_view utf8) {
  bool missing = false;
  // U+FFFD has no byte either, so ill-formed UTF-8 also counts as missing, and open_legacy then
  // tries the raw bytes too.
  for_each_char(utf8, [&](char32_t c) { missing = missing || !pdfdoc_byte(c); });
  return missing;
}

Bytes legacy_password(std::string_view utf8) {
  Bytes out;
  for_each_char(utf8, [&](char32_t c) {
    // The limit counts bytes written, not characters read. Characters without a byte are left out
    // and use up none of it.
    if (out.size() >= legacy_password_max)
      return;
    if (auto byte = pdfdoc_byte(c))
      out.push_back(*byte);
  });
  return out;
}

Bytes sasl_password(std::string_view utf8) {
  auto prepared = folvex_platform::icu::saslprep(utf8);
  // When SASLprep refuses the text, the password is used as it was given. The view may point into
  // prepared, which therefore has to live until the bytes are copied.
  const std::string_view text = prepared ? std::string_view(*prepared) : utf8;
  // The cut is made after the preparation, in bytes, and may fall inside a character.
  const std::size_t n = std::min(text.size(), sasl_password_max);
  return Bytes(reinterpret_cast<const std::uint8_t *>(text.data()),
               reinterpret_cast<const std::uint8_t *>(text.data()) + n);
}

} // namespace folvex_crypt
