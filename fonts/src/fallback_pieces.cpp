// A line split into pieces for the standard font and the built-in faces, in visual order: the
// bidirectional algorithm orders the runs, right-to-left runs are shaped (and, for the standard
// font, reversed) right to left.
#include "folvex/fonts/fallback_text.h"

#include <algorithm>

#include "folvex/cos/utf8.h"
#include "folvex/fonts/text.h"
#include "folvex/platform/icu.h"
#include "folvex/platform/icu_chars.h"

namespace folvex_fonts::fallback {

namespace {

bool standard_has(char32_t c) { return c == '\t' || folvex_fonts::win_ansi_byte(c).has_value(); }

// Spaces and punctuation between letters of a face stay with it, so that a phrase is shaped as
// one run.
bool joins_previous(char32_t c) {
  return c == ' ' || c == 0xA0 || c == ',' || c == '.' || c == '-' || c == ':' || c == ';' ||
         c == '!' || c == '?' || c == '\'' || c == '"';
}

bool rtl_base(const std::u32string &text) {
  for (const char32_t c : text) {
    const auto strong = folvex_platform::icu::bidi_strong(c);
    if (strong == folvex_platform::icu::BidiStrong::Left)
      return false;
    if (strong == folvex_platform::icu::BidiStrong::Right)
      return true;
  }
  return false;
}

// The pieces of one run of one embedding level, in logical order.
std::vector<Piece> logical_pieces(std::u32string_view run) {
  std::vector<Piece> out;
  for (const char32_t c : run) {
    const Face *face = nullptr;
    if (!standard_has(c))
      face = face_for(c);
    else if (joins_previous(c) && !out.empty() && out.back().face && face_has(*out.back().face, c))
      face = out.back().face;
    if (out.empty() || out.back().face != face)
      out.push_back(Piece{face, {}, {}});
    folvex_cos::utf8::append(out.back().text, c);
  }
  return out;
}

std::string reversed(std::string_view text) {
  std::u32string chars = folvex_cos::utf8::decode(text);
  std::reverse(chars.begin(), chars.end());
  return folvex_cos::utf8::encode(chars);
}

} // namespace

double Piece::width() const {
  if (!face)
    return folvex_fonts::helvetica_width(text, 1);
  double w = 0;
  for (const Glyph &g : glyphs)
    w += g.advance;
  return w;
}

bool wanted(std::string_view text) {
  bool any = false;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (!any && !standard_has(c) && c != '\r' && c != '\n' && face_for(c))
      any = true;
  });
  return any;
}

std::vector<Piece> pieces(std::string_view line) {
  const std::u32string chars = folvex_cos::utf8::decode(line);
  std::vector<folvex_platform::icu::BidiRun> runs;
  if (auto visual = folvex_platform::icu::bidi_visual_runs(chars, rtl_base(chars)))
    runs = std::move(*visual);
  else
    runs.push_back({0, chars.size(), 0});
  std::vector<Piece> out;
  for (const auto &run : runs) {
    if (run.start > chars.size() || run.length > chars.size() - run.start)
      continue;
    const bool rtl = run.level % 2 == 1;
    auto logical = logical_pieces(std::u32string_view(chars).substr(run.start, run.length));
    if (rtl)
      std::reverse(logical.begin(), logical.end());
    for (Piece &piece : logical) {
      if (piece.face) {
        if (auto shaped = shape(*piece.face, piece.text, rtl)) {
          piece.glyphs = std::move(*shaped);
          piece.text.clear();
        } else {
          piece.face = nullptr;
        }
      }
      if (!piece.face && rtl)
        piece.text = reversed(piece.text);
      out.push_back(std::move(piece));
    }
  }
  return out;
}

} // namespace folvex_fonts::fallback
