// Which characters an added text box can draw: the standard fonts' WinAnsiEncoding repertoire,
// and Arabic letters through the built-in Arabic face.
#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/edit/added_writing.h"
#include "folvex/fonts/arabic.h"
#include "folvex/fonts/text.h"

namespace folvex_edit {

// The character is quoted as UTF-8 and also given as its code in at least four hex digits, such as
// U+0416, so that one without a visible shape can still be identified.
EditError undrawable(char32_t c) {
  std::string shown;
  folvex_cos::utf8::append(shown, c);
  return EditError::message_of(fmt::format(
      "the standard fonts can't draw \"{}\" (U+{:04X}); only Western European characters can be "
      "added as text for now",
      shown, static_cast<std::uint32_t>(c)));
}

}  // namespace folvex_edit

namespace folvex_edit::added {

namespace {

// The characters of WinAnsiEncoding above Latin-1 (its 0x80..0x9F row).
constexpr char32_t checks_win_ansi_extra[] = {
    0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E, 0x0192, 0x02C6, 0x02DC,
    0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021,
    0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122};

// Codes 0x7F to 0x9F fall between the two ranges and are refused, unlike é (0xE9), which passes by
// range, and the euro sign (0x20AC), which passes by the table.
bool checks_in_win_ansi(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return true;
  for (char32_t extra : checks_win_ansi_extra)
    if (c == extra) return true;
  return false;
}

}  // namespace

// The last range stops at 0xFEFC, which keeps the byte order mark 0xFEFF out.
bool in_arabic_range(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x0870 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFC);
}

bool is_direction_control(char32_t c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The subtraction matters for 0x061C alone, the one direction control that lies inside the Arabic
// ranges.
bool is_arabic_letter(char32_t c) { return in_arabic_range(c) && !is_direction_control(c); }

// Tests the range, not the letters, so a lone 0x061C already sends a text down the Arabic path in
// wrapped and write_text.
bool has_arabic(std::string_view text) {
  bool found = false;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    found = found || in_arabic_range(c);
  });
  return found;
}

// Goes through the text twice, so an Arabic letter the built-in face lacks is reported ahead of
// other refused characters, even those standing before it.
std::optional<char32_t> first_undrawable(const Text& text) {
  std::optional<char32_t> missing;
  folvex_cos::utf8::for_each(text.text, [&](char32_t c, std::size_t, std::size_t) {
    if (!missing && is_arabic_letter(c) && !folvex_fonts::arabic::arabic_has(c)) missing = c;
  });
  if (missing) return missing;
  // Line feeds separate the lines; every other character must be in the repertoire.
  folvex_cos::utf8::for_each(text.text, [&](char32_t c, std::size_t, std::size_t) {
    if (!missing && c != U'\n' && c != U'\t' && !checks_in_win_ansi(c)) missing = c;
  });
  return missing;
}

// Arabic letters pass by range alone, without asking the face for a glyph; draw_arabic can still
// refuse the text later, in write_text. The first refused character is the one named.
std::expected<void, EditError> validate(std::string_view text) {
  std::optional<char32_t> refused;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (refused || is_arabic_letter(c) || c == U'\t' || c == U'\n' || folvex_fonts::win_ansi_byte(c)) return;
    refused = c;
  });
  if (refused) return std::unexpected(undrawable(*refused));
  return {};
}

}  // namespace folvex_edit::added
