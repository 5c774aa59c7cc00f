// Filter names and the filter library's error texts.
#include <fmt/format.h>

#include <array>

#include "folvex/filters/filters.h"

namespace folvex_filters {
namespace {

// Maps filter names to kinds and back through one table, and builds and words the errors of the
// filter library. A name found in the table, full or abbreviated, becomes a bare kind; an unknown
// one becomes Other and keeps its text as valid UTF-8, which display_name gives back. Each
// FilterError factory fills the fields that message reads for its kind and leaves the others empty
// or zero.
struct Naming {
  Filter::Kind kind;
  std::string_view full;
  std::string_view abbreviation;  // empty: the filter has none
};

constexpr std::array<Naming, 10> namings{{
    {Filter::Kind::Flate, "FlateDecode", "Fl"},
    {Filter::Kind::Lzw, "LZWDecode", "LZW"},
    {Filter::Kind::AsciiHex, "ASCIIHexDecode", "AHx"},
    {Filter::Kind::Ascii85, "ASCII85Decode", "A85"},
    {Filter::Kind::RunLength, "RunLengthDecode", "RL"},
    {Filter::Kind::Dct, "DCTDecode", "DCT"},
    {Filter::Kind::Jpx, "JPXDecode", ""},
    {Filter::Kind::Jbig2, "JBIG2Decode", ""},
    {Filter::Kind::CcittFax, "CCITTFaxDecode", "CCF"},
    {Filter::Kind::Crypt, "Crypt", ""},
}};

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes as UTF-8 text; every maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte.
    std::size_t length = 0;
    // The narrower bounds below shut out overlong forms (E0 80 to 9F, F0 80 to 8F), surrogates (ED
    // A0 to BF) and values above U+10FFFF (F4 90 to BF).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // Counts the bytes of the well-formed prefix, at least 1 so that the loop moves on. For E2 82
    // 41 it stops at 2: one U+FFFD replaces E2 82, and 41 is then read afresh as 'A'.
    std::size_t taken = 1;
    if (length != 0 && i + 1 < bytes.size()) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      if (second >= low && second <= high) {
        taken = 2;
        while (taken < length && i + taken < bytes.size() &&
               continuation(static_cast<unsigned char>(bytes[i + taken]))) {
          ++taken;
        }
      }
    }
    // Lead bytes 80 to C1 and F5 to FF leave length at 0 and are replaced one at a time.
    if (length != 0 && taken == length) {
      out.append(bytes.substr(i, length));
    } else {
      out.append(replacement);
    }
    i += taken;
  }
  return out;
}

}  // namespace

Filter Filter::from_name(std::string_view name) {
  if (name.starts_with('/')) name.remove_prefix(1);
  for (const Naming& n : namings) {
    // The check for an empty abbreviation keeps an empty name from matching a filter that has
    // none; such a name becomes Other.
    if (name == n.full || (!n.abbreviation.empty() && name == n.abbreviation)) {
      return Filter{n.kind, {}};
    }
  }
  return Filter{Kind::Other, utf8_lossy(name)};
}

std::string Filter::display_name() const {
  for (const Naming& n : namings) {
    if (n.kind == kind) return std::string(n.full);
  }
  // Other has no row in the table, so its name comes from the stored text.
  return other;
}

// run refuses a chain by this answer, so a kind added here also needs its case in decode_step.
bool Filter::decoded_here() const {
  switch (kind) {
    case Kind::Flate:
    case Kind::Lzw:
    case Kind::AsciiHex:
    case Kind::Ascii85:
    case Kind::RunLength:
      return true;
    default:
      return false;
  }
}

FilterError FilterError::corrupt(std::string filter, std::string detail) {
  return FilterError{Kind::Corrupt, std::move(filter), std::move(detail), 0};
}

FilterError FilterError::too_large(std::uint64_t limit) {
  return FilterError{Kind::TooLarge, {}, {}, limit};
}

FilterError FilterError::unsupported(std::string filter) {
  return FilterError{Kind::UnsupportedFilter, std::move(filter), {}, 0};
}

std::string FilterError::message() const {
  switch (kind) {
    case Kind::Corrupt:
      return fmt::format("{}: corrupt data: {}", filter, detail);
    case Kind::TooLarge:
      return fmt::format("decoded output exceeds the limit of {} bytes", limit);
    case Kind::UnsupportedFilter:
      return fmt::format("unsupported filter: {}", filter);
  }
  return {};
}

}  // namespace folvex_filters
