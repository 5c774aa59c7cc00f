/*
 * Breaks text into lines no wider than a limit, using a width function the caller supplies or the
 * Helvetica estimate. CR and LF split the text into paragraphs, and each paragraph is filled word
 * by word, falling back to breaks between characters.
 */
#include "folvex/fonts/text.h"
#include "text_utf8.h"

namespace folvex_fonts {
namespace {

// Lays out one paragraph (no CR or LF inside), appending its lines.
void wrap_paragraph(const WidthMeasure& measure, std::string_view paragraph, double size,
                    double max_width, std::vector<std::string>& lines) {
  std::string line;
  std::string trial;
  const auto fits = [&](std::string_view s) { return measure(s, size) <= max_width; };
  std::size_t start = 0;
  while (true) {
    const std::size_t space = paragraph.find(' ', start);
    const std::string_view word = paragraph.substr(
        start, space == std::string_view::npos ? std::string_view::npos : space - start);
    // The candidate is measured as a whole rather than by adding word widths, so the measure sees
    // the joining space too.
    if (!line.empty()) {
      trial.assign(line);
      trial.push_back(' ');
      trial.append(word);
    }
    if (!line.empty() && fits(trial)) {
      line.swap(trial);
    } else if (line.empty() && fits(word)) {
      line.assign(word);
    } else {
      // Reached when the word does not fit after the current line or is too wide by itself. With
      // room for three characters, "aaaaa" becomes "aaa" and "aa", and the rest stays open for the
      // next word.
      if (!line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
      }
      utf8::for_each(word, [&](char32_t, std::size_t at, std::size_t length) {
        const std::string_view ch = word.substr(at, length);
        if (!line.empty()) {
          trial.assign(line);
          trial.append(ch);
          if (!fits(trial)) {
            lines.push_back(std::move(line));
            line.clear();
          }
        }
        // A first character is added without a width check, so one wider than max_width still gets
        // a line.
        line.append(ch);
      });
    }
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  // Runs for an empty paragraph too, so "a\n\nb" keeps its blank line.
  lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrap_with(const WidthMeasure& measure, std::string_view text, double size,
                                   double max_width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find_first_of("\r\n", start);
    wrap_paragraph(measure,
                   text.substr(start, end == std::string_view::npos ? text.npos : end - start),
                   size, max_width, lines);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> wrap(std::string_view text, double size, double max_width) {
  return wrap_with(helvetica_width, text, size, max_width);
}

}  // namespace folvex_fonts
