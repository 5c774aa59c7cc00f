// Text files into text: a byte-order mark decides; otherwise valid UTF-8 stands; otherwise the
// bytes are Windows-1252, or Windows-1254 when they use the Turkish letters and none of the
// accented vowels Turkish lacks.
#include <array>

#include "folvex/cos/utf8.h"
#include "folvex/create/create.h"

namespace folvex_create {
namespace {

constexpr char32_t replacement = folvex_cos::utf8::replacement;

void append_utf8(std::string &out, char32_t c) { folvex_cos::utf8::append(out, c); }

std::string_view as_chars(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char *>(b.data()), b.size()};
}

// Decodes two bytes at a time and joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600. A surrogate without its partner becomes the replacement character, so broken
// input still yields text.
std::string utf16(std::span<const std::uint8_t> b, bool little) {
  std::string out;
  // Reads b[i + 1] unchecked; callers have to make sure that i + 1 is below the size.
  auto unit = [&](std::size_t i) -> char32_t {
    return little ? char32_t(b[i] | b[i + 1] << 8) : char32_t(b[i] << 8 | b[i + 1]);
  };
  std::size_t i = 0;
  for (; i + 1 < b.size(); i += 2) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 < b.size()) {
        const char32_t low = unit(i + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          // Together with the loop's own step this passes over both halves of the pair.
          i += 2;
          continue;
        }
      }
      // Just the high half is used up, so the unit after it is decoded on its own in the next
      // round.
      append_utf8(out, replacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, replacement);
    } else {
      append_utf8(out, u);
    }
  }
  if (i < b.size()) append_utf8(out, replacement);  // a lone last byte
  return out;
}

// Windows-1252 from 0x80 to 0x9F; the five unassigned bytes keep their C1 code points.
constexpr std::array<char32_t, 32> cp1252_high{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside the table and the six Turkish letters, a byte's value is already its code point: 0xE9 is
// U+00E9.
char32_t windows_char(std::uint8_t byte, bool turkish) {
  if (byte >= 0x80 && byte <= 0x9F) return cp1252_high[byte - 0x80];
  if (turkish) {
    switch (byte) {
    case 0xD0: return 0x011E;  // Ğ
    case 0xDD: return 0x0130;  // İ
    case 0xDE: return 0x015E;  // Ş
    case 0xF0: return 0x011F;  // ğ
    case 0xFD: return 0x0131;  // ı
    case 0xFE: return 0x015F;  // ş
    default: break;
    }
  }
  return byte;
}

// One vowel from the second list settles it, even after Turkish letters were seen, so the scan
// cannot stop at the first letter. 0xFD alone gives true, 0xFD with 0xE1 gives false.
bool looks_turkish(std::span<const std::uint8_t> b) {
  bool letters = false;
  for (const std::uint8_t c : b) {
    switch (c) {
    case 0xD0: case 0xDD: case 0xDE: case 0xF0: case 0xFD: case 0xFE: letters = true; break;
    case 0xC1: case 0xCD: case 0xD3: case 0xDA: case 0xE1: case 0xED: case 0xF3: case 0xFA:
      return false;
    default: break;
    }
  }
  return letters;
}

} // namespace

std::string decode_text(std::span<const std::uint8_t> bytes) {
  // The mark is cut off and does not reach the text. After it, invalid UTF-8 goes through the
  // lossy conversion and is not retried as a Windows code page.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return folvex_cos::utf8::lossy(as_chars(bytes.subspan(3)));
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    return utf16(bytes.subspan(2), true);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    return utf16(bytes.subspan(2), false);
  if (folvex_cos::utf8::valid(as_chars(bytes))) return std::string(bytes.begin(), bytes.end());
  // Decided once for the whole file, so a byte such as 0xFD means the same letter throughout.
  const bool turkish = looks_turkish(bytes);
  std::string out;
  // A first guess only: a byte can become three, as 0x80 does (U+20AC), and the string then grows.
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t c : bytes) append_utf8(out, windows_char(c, turkish));
  return out;
}

} // namespace folvex_create
