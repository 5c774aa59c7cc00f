// Decoding a word-list file and making its entries.
#include "folvex/ui/files/word_list.h"

#include <array>

#include "base/utf8.h"
#include "folvex/redact/patterns.h"

namespace folvex_ui::files {

namespace {

// Windows-1252's characters at 0x80 to 0x9F; 0 where the code page has none (kept as U+FFFD).
constexpr std::array<char32_t, 32> cp1252_high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Expects the byte order mark to be removed already, as decode_text does. A last odd byte has no
// partner and is dropped.
std::string from_utf16(std::span<const std::uint8_t> b, bool big_endian) {
  std::string out;
  const auto unit = [&](std::size_t i) -> char32_t {
    return big_endian ? (char32_t{b[i]} << 8) | b[i + 1] : (char32_t{b[i + 1]} << 8) | b[i];
  };
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    char32_t c = unit(i);
    // The i + 3 test makes sure that both bytes of the second unit exist. For D83D DE00 the sum is
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips the second unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < b.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the lone high surrogate is replaced. i isn't moved on, so the unit after it is
        // decoded in its own right.
        c = utf8::replacement;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = utf8::replacement;
    }
    utf8::append(out, c);
  }
  return out;
}

}  // namespace

// The order matters: marks first, then a UTF-8 check, and the single-byte reading last, because
// that one accepts any bytes and would garble valid UTF-8.
std::string decode_text(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return utf8::lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()) + 3, bytes.size() - 3));
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return from_utf16(bytes.subspan(2), false);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return from_utf16(bytes.subspan(2), true);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8::valid(text)) return std::string(text);
  std::string out;
  for (const std::uint8_t b : bytes) {
    // Only this range needs the table, indexed from 0 to 31. Other bytes equal their code points,
    // so 0xE9 becomes U+00E9.
    if (b >= 0x80 && b <= 0x9F) {
      const char32_t c = cp1252_high[b - 0x80];
      utf8::append(out, c ? c : utf8::replacement);
    } else {
      utf8::append(out, b);
    }
  }
  return out;
}

std::vector<std::string> word_list(std::string_view text) {
  // The redaction library's rule, so that a typed list and a loaded one give the same entries.
  return folvex_redact::patterns::word_list(text);
}

}  // namespace folvex_ui::files
