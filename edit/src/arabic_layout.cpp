// Laying out one line of an Arabic text box: visual runs by the bidirectional algorithm, Arabic
// segments shaped with the built-in face, the rest kept for the standard font (mirrored where a
// right-to-left run shows it).
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "arabic_common.h"
#include "folvex/edit/added_arabic.h"
#include "folvex/platform/icu.h"
#include "folvex/platform/icu_chars.h"

namespace folvex_edit::added {

namespace {

// Swaps the paired brackets and guillemets; any other character comes back unchanged.
char32_t layout_mirrored(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'<': return U'>';
    case U'>': return U'<';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case U'\u00AB': return U'\u00BB';
    case U'\u00BB': return U'\u00AB';
    default: return c;
  }
}

bool layout_alphanumeric(char32_t c) {
  // The range check comes first because std::isalnum is undefined for values that don't fit an
  // unsigned char.
  return (c < 0x80 && std::isalnum(static_cast<int>(c)) != 0) ||
         folvex_platform::icu::is_alphanumeric(c);
}

// A stretch of one run that goes to a single font, with its characters in logical order.
struct LayoutSegment {
  bool arabic = false;
  std::u32string chars;
};

}  // namespace

EditError arabic_failure(folvex_fonts::script::OutlineFailure failure, std::string_view text) {
  using folvex_fonts::script::OutlineFailure;
  switch (failure) {
    case OutlineFailure::NoFace:
      return EditError::message_of(
          "Arabic text needs Folvex's Arabic font, which this build doesn't include (to build it "
          "in, set QUARN_FONTS_DIR to a quarn-fonts checkout that has an Arab face)");
    case OutlineFailure::TooComplex:
      return EditError::message_of(
          fmt::format("the Arabic font's glyphs for \"{}\" are too complex", text));
    // Leaves the switch for the general message below. The text is used there and for TooComplex,
    // but not for NoFace.
    case OutlineFailure::Unusable: break;
  }
  return EditError::message_of(fmt::format("the Arabic font can't show \"{}\"", text));
}

// Fills pieces from left to right, the order in which draw_laid_arabic places them, and adds up
// their width at the text's size. It leaves the line's text unset.
std::expected<LaidLine, EditError> arabic_layout(const Text& text, std::string_view line,
                                                 bool rtl) {
  LaidLine out;
  out.rtl = rtl;
  // An empty line has no pieces and no width, but still takes up a line's height when drawn.
  if (line.empty()) return out;
  const std::u32string chars = folvex_cos::utf8::decode(line);
  const auto runs = folvex_platform::icu::bidi_visual_runs(chars, rtl);
  if (!runs) return std::unexpected(EditError::message_of(runs.error().message()));
  for (const auto& run : *runs) {
    const bool run_rtl = run.level % 2 == 1;
    std::vector<LayoutSegment> segments;
    const std::size_t end = std::min(run.start + run.length, chars.size());
    for (std::size_t i = run.start; i < end; ++i) {
      const char32_t c = chars[i];
      // These characters have done their work in the bidirectional ordering. Dropping them before
      // the segments are formed keeps them from splitting one.
      if (is_direction_control(c)) continue;
      // In a right-to-left run, spaces and punctuation go to the Arabic face if it has them, so
      // they are shaped together with the letters around them. Letters and digits outside the
      // Arabic range stay with the standard font.
      bool arabic = in_arabic_range(c);
      if (!arabic && run_rtl && !layout_alphanumeric(c))
        arabic = folvex_fonts::arabic::arabic_has(c);
      if (segments.empty() || segments.back().arabic != arabic) segments.push_back({arabic, {}});
      segments.back().chars.push_back(c);
    }
    // Segments were gathered in logical order, so a right-to-left run has to show its last segment
    // first.
    if (run_rtl) std::reverse(segments.begin(), segments.end());
    for (auto& segment : segments) {
      if (segment.arabic) {
        const std::string utf8 = folvex_cos::utf8::encode(segment.chars);
        auto shaped = folvex_fonts::arabic::shape_arabic(utf8, run_rtl);
        if (!shaped) return std::unexpected(arabic_failure(shaped.error(), utf8));
        ArabicPiece piece{std::move(*shaped)};
        for (const auto& cluster : piece.clusters) out.width += text.size * cluster.advance;
        out.pieces.emplace_back(std::move(piece));
        continue;
      }
      if (run_rtl) {
        // The standard font draws from left to right, so the characters are put in visual order
        // first: "(!" is reversed to "!(" and then mirrored to "!)".
        std::reverse(segment.chars.begin(), segment.chars.end());
        for (char32_t& c : segment.chars) c = layout_mirrored(c);
      }
      LatinPiece piece{folvex_cos::utf8::encode(segment.chars)};
      out.width += latin_width(text, piece.text);
      out.pieces.emplace_back(std::move(piece));
    }
  }
  return out;
}

std::expected<std::vector<LaidLine>, EditError> draw_arabic(const Text& text,
                                                            const std::vector<WrappedLine>& lines) {
  std::vector<LaidLine> out;
  for (const auto& line : lines) {
    auto laid = arabic_layout(text, line.text, line.rtl);
    if (!laid) return std::unexpected(laid.error());
    // draw_laid_arabic counts the spaces of this text to justify the line; without it no space
    // would be widened.
    laid->text = line.text;
    out.push_back(std::move(*laid));
  }
  return out;
}

}  // namespace folvex_edit::added
