#include <array>

#include "folvex/cos/object.h"
#include "folvex/cos/utf8.h"

namespace folvex_cos::object {
namespace {

// Code points of the single-byte text encoding where they differ from the byte's own value.
constexpr std::array<char32_t, 8> low_table = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                               0x02DD, 0x02DB, 0x02DA, 0x02DC};  // 0x18..0x1F
constexpr std::array<char32_t, 33> high_table = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};  // 0x80..0xA0

char32_t doc_encoding(std::uint8_t b) {
  if (b >= 0x18 && b <= 0x1F) return low_table[b - 0x18];
  if (b >= 0x80 && b <= 0xA0) return high_table[b - 0x80];
  return b;
}

void append_utf16be(std::string& out, char32_t cp) {
  auto unit = [&out](std::uint32_t u) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  };
  if (cp >= 0x10000) {
    const std::uint32_t v = cp - 0x10000;
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  } else {
    unit(cp);
  }
}

std::string from_utf16be(std::string_view s) {
  std::string out;
  const std::size_t units = s.size() / 2;
  auto unit_at = [&s](std::size_t k) {
    return static_cast<std::uint32_t>((static_cast<std::uint8_t>(s[2 * k]) << 8) |
                                      static_cast<std::uint8_t>(s[2 * k + 1]));
  };
  for (std::size_t k = 0; k < units; ++k) {
    const std::uint32_t u = unit_at(k);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k + 1 < units) {
        const std::uint32_t low = unit_at(k + 1);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          ++k;
          continue;
        }
      }
      utf8::append(out, utf8::replacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      utf8::append(out, utf8::replacement);
    } else {
      utf8::append(out, u);
    }
  }
  return out;
}

}  // namespace

PdfString PdfString::text(std::string_view text) {
  const std::string chars = utf8::lossy(text);
  bool plain = true;
  for (const char ch : chars) {
    const auto c = static_cast<unsigned char>(ch);
    if (!((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r')) {
      plain = false;
      break;
    }
  }
  if (plain) return PdfString{chars, false};
  std::string bytes = "\xFE\xFF";
  std::size_t i = 0;
  while (i < chars.size()) {
    char32_t cp = 0;
    if (!utf8::next(chars, i, cp)) cp = utf8::replacement;
    append_utf16be(bytes, cp);
  }
  return PdfString{std::move(bytes), false};
}

std::string PdfString::to_text() const { return text_of(bytes); }

std::string PdfString::text_of(std::string_view s) {
  std::string out;
  if (s.size() >= 2 && s[0] == '\xFE' && s[1] == '\xFF') {
    out = from_utf16be(s.substr(2));
  } else if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") {
    out = utf8::lossy(s.substr(3));
  } else {
    bool high = false;
    for (const char ch : s) {
      if (static_cast<unsigned char>(ch) >= 0x80) {
        high = true;
        break;
      }
    }
    if (high && utf8::valid(s)) {
      out = std::string(s);
    } else {
      out.reserve(s.size());
      for (const char ch : s) utf8::append(out, doc_encoding(static_cast<std::uint8_t>(ch)));
    }
  }
  // A byte order mark at the start carries no text, however often it was written.
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  std::size_t skip = 0;
  while (out.compare(skip, bom.size(), bom) == 0) skip += bom.size();
  out.erase(0, skip);
  return out;
}

}  // namespace folvex_cos::object
