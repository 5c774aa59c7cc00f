// Codes of shown strings: splitting, widths, text, glyph presence and encoding new text.
#include <algorithm>
#include <unordered_set>

#include "folvex/fonts/pdf.h"
#include "pdf_metrics_internal.h"
#include "text_utf8.h"
#include "text_widths.h"

namespace folvex_fonts::pdf {
namespace {

// What cid returns when first_cid plus the offset does not fit in 32 bits.
constexpr std::uint32_t largest_code = 0xFFFFFFFFu;

// Each byte must lie within its own bounds; the code is not compared as one number. With low 81 40
// and high 9F FC, the bytes 85 20 fail because 20 is below 40. Too few bytes left is no match.
bool matches(const CodespaceRange& r, std::string_view rest) {
  if (rest.size() < r.length || r.low.size() < r.length || r.high.size() < r.length) return false;
  for (std::size_t i = 0; i < r.length; ++i) {
    const auto b = static_cast<std::uint8_t>(rest[i]);
    if (b < static_cast<std::uint8_t>(r.low[i]) || b > static_cast<std::uint8_t>(r.high[i])) {
      return false;
    }
  }
  return true;
}

// The one character of a text, or none when it holds zero or several.
std::optional<char32_t> single_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const utf8::Decoded d = utf8::decode_at(text, 0);
  if (d.length != text.size()) return std::nullopt;
  return d.c;
}

bool is_surrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The last n bytes of the code's 4-byte big-endian form.
std::string last_bytes(std::uint32_t code, std::size_t n) {
  std::string out;
  for (std::size_t i = n; i-- > 0;) out.push_back(static_cast<char>((code >> (8 * i)) & 0xFF));
  return out;
}

// The bytes that show a code: code_length bytes, or for codespace ranges the length of the
// shortest range that holds the code. None when those bytes would not split back into the code
// alone (a code too wide for the font's codes, or one that a shorter range cuts apart), since
// writing them would show other glyphs than the text asks for.
std::optional<std::string> code_bytes(const Metrics& m, std::uint32_t code) {
  std::size_t n = std::clamp<std::size_t>(m.code_length, 1, 4);
  if (const auto* ranges = std::get_if<Codes::Ranges>(&m.codes.value)) {
    for (const CodespaceRange& r : ranges->ranges) {
      // Skips ranges too short for the code. The length test also keeps the shift below 32 bits,
      // where it would be undefined.
      if (r.length > 4 || (r.length < 4 && code >> (8 * r.length) != 0)) continue;
      if (matches(r, last_bytes(code, r.length))) {
        n = r.length;
        break;
      }
    }
  }
  std::string bytes = last_bytes(code, n);
  // A one-byte font asked for code 0x141 would write 0x41, which reads back as another code, so
  // the result is nullopt.
  const std::vector<Code> back = m.codes(bytes);
  if (back.size() != 1 || back[0].code != code) return std::nullopt;
  return bytes;
}

}  // namespace

// Splits a string into codes without skipping a byte. Every step goes through push, which keeps
// pos within the string.
std::vector<Code> Codes::operator()(std::string_view bytes) const {
  std::vector<Code> out;
  std::size_t pos = 0;
  const auto push = [&](std::size_t length) {
    // At least one byte is taken, so the loops end, and at most what is left: three bytes in a
    // two-byte font give a code of length 2 and one of length 1.
    length = std::clamp<std::size_t>(length, 1, bytes.size() - pos);
    out.push_back({big_endian(bytes.substr(pos, length)), length});
    pos += length;
  };
  if (std::holds_alternative<OneByte>(value)) {
    out.reserve(bytes.size());
    while (pos < bytes.size()) push(1);
  } else if (std::holds_alternative<TwoByte>(value)) {
    out.reserve((bytes.size() + 1) / 2);
    while (pos < bytes.size()) push(2);
  } else {
    const auto& ranges = std::get<Ranges>(value).ranges;
    while (pos < bytes.size()) {
      const std::string_view rest = bytes.substr(pos);
      // When no range matches, the first range's length is used, or 1 when there are no ranges;
      // otherwise the first match decides.
      std::size_t length = ranges.empty() ? 1 : ranges.front().length;
      for (const CodespaceRange& r : ranges) {
        if (matches(r, rest)) {
          length = r.length;
          break;
        }
      }
      push(length);
    }
  }
  return out;
}

std::size_t code_length_of(const Codes& codes) {
  if (std::holds_alternative<Codes::OneByte>(codes.value)) return 1;
  if (std::holds_alternative<Codes::TwoByte>(codes.value)) return 2;
  const auto& ranges = std::get<Codes::Ranges>(codes.value).ranges;
  return ranges.empty() ? 1 : ranges.back().length;
}

// Keeps the smallest code for a character, so the order in which encode offers its candidates does
// not matter.
void keep(CodeTable& table, char32_t c, std::uint32_t code) {
  auto [it, inserted] = table.try_emplace(c, code);
  if (!inserted && code < it->second) it->second = code;
}

// Without ranges the code is its own CID. Otherwise the first range that holds the code decides,
// and a code outside them all gives 0. With low 0x20 and first_cid 1, code 0x41 gives 1 + 0x21 =
// 34.
std::uint32_t Metrics::cid(std::uint32_t code) const {
  if (cid_ranges.empty()) return code;
  for (const CidRange& r : cid_ranges) {
    if (r.low <= code && code <= r.high) {
      std::uint32_t out;
      if (__builtin_add_overflow(r.first_cid, code - r.low, &out)) return largest_code;
      return out;
    }
  }
  return 0;
}

// By default the origin sits at half the glyph's width. For a composite font, the first vertical
// range holding the CID replaces all three values.
Vertical Metrics::vertical(std::uint32_t code) const {
  Vertical v{dw2_w1y * scale, width(code) / 2.0, dw2_vy * scale};
  if (!composite) return v;
  const std::uint32_t c = cid(code);
  for (const VerticalRange& r : vertical_ranges) {
    if (r.first <= c && c <= r.last) return {r.w1y * scale, r.vx * scale, r.vy * scale};
  }
  return v;
}

// Composite fonts look up the CID among single widths, then ranges, then take the default. Other
// fonts use the widths array first and standard_class only for codes outside it.
double Metrics::width(std::uint32_t code) const {
  if (composite) {
    const std::uint32_t c = cid(code);
    if (auto it = cid_widths.find(c); it != cid_widths.end()) return it->second * scale;
    for (const WidthRange& r : width_ranges) {
      if (r.first <= c && c <= r.last) return r.width * scale;
    }
    return default_width * scale;
  }
  // Testing against first_char first keeps the unsigned subtraction from wrapping round to a large
  // index.
  if (code >= first_char && code - first_char < widths.size()) {
    return widths[code - first_char] * scale;
  }
  switch (standard_class) {
    case 255:
      return default_width * scale;
    case 3:
      return 0.75;
    case 2:
      return 0.6;
    case 0:
    case 1: {
      // Control codes, surrogates and values past U+10FFFF have no width to measure, so the width
      // of "n" stands in for them.
      const bool measurable =
          code >= 32 && !(code >= 127 && code <= 159) && code <= 0x10FFFF && !is_surrogate(code);
      const double w = static_cast<double>(helvetica_units(measurable ? code : U'n')) / 1000.0;
      return standard_class == 1 ? 0.92 * w : w;
    }
    default:
      return default_width * scale;
  }
}

// True only when the code decodes to exactly this character and the width data suggest the font
// has the glyph.
bool Metrics::shows(std::uint32_t code, char32_t c) const {
  const std::optional<std::string> text = unicode.text(code);
  if (!text) return false;
  const auto only = single_char(*text);
  if (!only || *only != c) return false;
  if (composite) {
    const std::uint32_t id = cid(code);
    if (cid_widths.contains(id)) return true;
    for (const WidthRange& r : width_ranges) {
      if (r.first <= id && id <= r.last) return true;
    }
    // A CID with no listed width counts as absent from a subset font and as present in a full one.
    return !subset;
  }
  if (code >= first_char && code - first_char < widths.size()) {
    // A zero width is taken to mean that the glyph is missing, except for code 32.
    return widths[code - first_char] > 0 || code == 32;
  }
  if (!widths.empty()) return false;
  return !subset;
}

std::string Metrics::decode(std::string_view bytes) const {
  std::string out;
  for (const Code& c : codes(bytes)) {
    if (auto text = unicode.text(c.code)) out += *text;
  }
  return out;
}

// Finds a usable code for each distinct character from the single entries, the encoding and the
// ranges, then writes the text in a second pass. One character without a code makes the whole
// result nullopt, so partial text is not returned.
std::optional<std::string> Metrics::encode(std::string_view text) const {
  if (text.empty()) return std::string();
  std::unordered_set<char32_t> needed;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { needed.insert(c); });

  CodeTable table;
  const auto qualifies = [&](std::uint32_t code, char32_t c) {
    return shows(code, c) && code_bytes(*this, code).has_value();
  };
  const auto consider = [&](std::uint32_t code, char32_t c) {
    if (qualifies(code, c)) keep(table, c, code);
  };
  for (const auto& [code, entry] : unicode.single_map) {
    if (auto c = single_char(entry.text); c && needed.contains(*c)) consider(code, *c);
  }
  for (const auto& [code, entry] : unicode.encoding_map) {
    if (auto c = single_char(entry); c && needed.contains(*c)) consider(code, *c);
  }
  for (const BfRange& r : unicode.ranges) {
    if (r.high < r.low) continue;
    // The high < low test above keeps this subtraction from wrapping.
    const std::uint32_t span = r.high - r.low;
    if (r.units.size() == 1) {
      const std::uint32_t u = r.units[0];
      for (char32_t m : needed) {
        if (m > 0xFFFF) continue;
        if (m == utf8::replacement) {
          // U+FFFD stands for every unit that decodes to it: the surrogates and U+FFFD itself.
          // Walk those offsets in ascending order and take the first the font shows.
          std::vector<std::uint32_t> offsets;
          offsets.reserve(2049);
          for (std::uint32_t s = 0xD800; s <= 0xDFFF; ++s) offsets.push_back((s - u) & 0xFFFF);
          offsets.push_back((0xFFFD - u) & 0xFFFF);
          std::sort(offsets.begin(), offsets.end());
          for (std::uint32_t off : offsets) {
            if (off > span) break;
            if (qualifies(r.low + off, m)) {
              keep(table, m, r.low + off);
              break;
            }
          }
          continue;
        }
        // Solves for the offset instead of walking the range. With low 0x20 and first unit 0x41,
        // "C" (0x43) has offset 2 and so code 0x22. The mask lets units wrap at 16 bits.
        const std::uint32_t off = (m - u) & 0xFFFF;
        if (off <= span) consider(r.low + off, m);
      }
    } else if (r.units.size() == 2) {
      for (char32_t m : needed) {
        if (m <= 0xFFFF || m > 0x10FFFF) continue;
        // Only the low surrogate moves with the offset, so the high one must equal the range's
        // first unit. U+1F600 is D83D DE00; in a range starting at D83D DDFE its offset is 2.
        const std::uint32_t hi = 0xD800 + ((m - 0x10000) >> 10);
        const std::uint32_t lo = 0xDC00 + ((m - 0x10000) & 0x3FF);
        if (hi != r.units[0]) continue;
        const std::uint32_t off = (lo - r.units[1]) & 0xFFFF;
        if (off <= span) consider(r.low + off, m);
      }
    }
  }

  std::unordered_map<char32_t, std::string> written;
  // The dereference cannot fail, since codes enter the table only after qualifies has obtained
  // their bytes.
  for (const auto& [c, code] : table) written.emplace(c, *code_bytes(*this, code));
  std::string out;
  out.reserve(text.size() * std::clamp<std::size_t>(code_length, 1, 4));
  bool missing = false;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    auto it = written.find(c);
    if (it == written.end()) {
      // The return leaves only the lambda, so the flag carries the failure out of the loop.
      missing = true;
      return;
    }
    out += it->second;
  });
  if (missing) return std::nullopt;
  return out;
}

}  // namespace folvex_fonts::pdf
