// Line breaking of added text boxes: paragraphs at line feeds, lines at spaces, never a broken
// word; an Arabic paragraph is measured laid out, as it will be drawn.
#include <algorithm>
#include <cmath>

#include "folvex/cos/utf8.h"
#include "folvex/edit/added_arabic.h"
#include "folvex/edit/added_writing.h"
#include "folvex/fonts/text.h"
#include "folvex/platform/icu_chars.h"

namespace folvex_edit::added {

namespace {

using folvex_platform::icu::BidiStrong;

// The first strong character outside isolates decides; a separator or the end means left to
// right.
bool wrap_first_strong_rtl(std::string_view paragraph) {
  // Stays empty until a character decides, after which the rest of the paragraph is passed over.
  std::optional<bool> rtl;
  std::size_t depth = 0;
  folvex_cos::utf8::for_each(paragraph, [&](char32_t c, std::size_t, std::size_t) {
    if (rtl) return;
    switch (folvex_platform::icu::bidi_strong(c)) {
      case BidiStrong::IsolateOpen: ++depth; break;
      // A close without an open is ignored; the unsigned depth would otherwise wrap round and hide
      // all later strong characters.
      case BidiStrong::IsolateClose: if (depth > 0) --depth; break;
      case BidiStrong::Separator: rtl = false; break;
      case BidiStrong::Left: if (depth == 0) rtl = false; break;
      case BidiStrong::Right: if (depth == 0) rtl = true; break;
      case BidiStrong::None: break;
    }
  });
  return rtl.value_or(false);
}

// Gives one piece more than there are separators, empty ones included: "a  b" split at spaces is
// "a", "" and "b". The result is therefore never empty, and joining the pieces again keeps double
// spaces. The pieces point into text.
std::vector<std::string_view> wrap_split(std::string_view text, char at) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(at, start);
    out.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

}  // namespace

// Times and bold are estimates scaled from other widths. Courier takes 0.6 of the size for each
// character, so ten characters at 12 points are 72 wide, or 75.6 in bold.
double latin_width(const Text& text, std::string_view line) {
  double width = 0;
  switch (text.family) {
    case Family::Helvetica: width = folvex_fonts::helvetica_width(line, text.size); break;
    case Family::Times: width = folvex_fonts::helvetica_width(line, text.size) * 0.9; break;
    case Family::Courier:
      width = static_cast<double>(folvex_cos::utf8::decode(line).size()) * 0.6 * text.size;
      break;
  }
  return text.bold ? width * 1.05 : width;
}

// The limit is never below the font size, however narrow the box.
std::vector<WrappedLine> wrapped(const Text& text) {
  // The corners may come in either order: the box is as wide as they are apart.
  const double wrap_width = std::max(std::fabs(text.rect[2] - text.rect[0]), text.size);
  std::vector<WrappedLine> out;
  for (std::string_view paragraph : wrap_split(text.text, '\n')) {
    const bool arabic = has_arabic(paragraph);
    const bool rtl = arabic && wrap_first_strong_rtl(paragraph);
    // When an Arabic layout fails, the piece is measured as Latin text so that wrapping can go on.
    const auto width = [&](std::string_view piece) {
      if (arabic)
        if (auto laid = arabic_layout(text, piece, rtl)) return laid->width;
      return latin_width(text, piece);
    };
    const std::vector<std::string_view> words = wrap_split(paragraph, ' ');
    // The first word is taken without a width test, so a word wider than the box gets a line to
    // itself.
    std::string current(words.front());
    double current_width = arabic ? width(current) : 0;
    const double space_width = arabic ? width(" ") : 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::string candidate = current + " " + std::string(words[i]);
      const double word_width = arabic ? width(words[i]) : 0;
      // Arabic lines add up the widths of words and spaces, which spares laying out the growing
      // line at each word; other lines are measured whole, and current_width goes unused.
      const double candidate_width =
          arabic ? current_width + space_width + word_width : width(candidate);
      if (candidate_width > wrap_width) {
        out.push_back({std::move(current), rtl});
        current = std::string(words[i]);
        current_width = word_width;
      } else {
        current = std::move(candidate);
        current_width = candidate_width;
      }
    }
    // Also runs for an empty paragraph, so "a\n\nb" gives three lines with a blank one between.
    out.push_back({std::move(current), rtl});
  }
  return out;
}

std::vector<std::string> lines(const Text& text) {
  std::vector<std::string> out;
  for (auto& line : wrapped(text)) out.push_back(std::move(line.text));
  return out;
}

}  // namespace folvex_edit::added
