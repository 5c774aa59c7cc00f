#pragma once
// Type3 fonts built on the spot from the Japanese fallback face for text that neither a
// paragraph's own font nor the standard fonts can show: one glyph per distinct character, at
// most 240 to a font, under resource names beginning with "QvJp".
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"
#include "folvex/fonts/quarn.h"

namespace folvex_edit::text {

constexpr std::size_t glyphs_per_font = 240;  // one-byte codes 1..240

struct Type3Glyph {
  std::string procedure;
  double advance = 0;  // em
  char32_t character = 0;
  std::uint8_t code = 0;
};

struct Type3Fallback {
  std::vector<std::string> names;                       // resource names, one per font
  std::vector<std::pair<char32_t, double>> widths;      // advance in em, first-use order
  std::string family;                                   // of the face used
  std::map<char32_t, std::pair<std::size_t, std::uint8_t>> codes;  // font index, code

  Type3Fallback clone() const { return *this; }
};

// Some character other than a tab has no WinAnsiEncoding code.
bool needs_type3(std::string_view text);
// Builds the fonts for the text into the font resource dictionary, with the build's Japanese face.
std::expected<Type3Fallback, EditError> type3_font(folvex_cos::document::Document& document,
                                                   folvex_cos::object::Dict& fonts,
                                                   std::string_view text);
// The same with the given faces, in order (none: the build-message refusal).
std::expected<Type3Fallback, EditError> type3_font(
    folvex_cos::document::Document& document, folvex_cos::object::Dict& fonts,
    std::string_view text, std::span<const folvex_fonts::quarn::QuarnFont> faces);
// Runs of (resource name, codes); none when some character has no glyph.
std::optional<std::vector<std::pair<std::string, std::string>>> type3_encode(
    const Type3Fallback& fallback, std::string_view text);
// The refusal of a build without the fallback face.
EditError no_japanese_font();
// Glyph-procedure numbers: integers bare, else four decimals without trailing zeros.
std::string pdf_num(double value);

}  // namespace folvex_edit::text
