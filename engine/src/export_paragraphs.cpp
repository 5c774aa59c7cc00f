// Lines of runs, then paragraphs of lines, for the office export.
#include "export_paragraphs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "folvex/cos/utf8.h"

namespace folvex_engine::export_paragraphs {
namespace {

using folvex_edit::text::TextLine;
using folvex_export::Block;
using folvex_export::Run;

// Of the size: pieces closer than this continue one printed line (a space is about a quarter;
// the gap between two table cells is wider).
constexpr double piece_gap = 0.35;
constexpr double blank_gap = 0.2; // a gap wider than this is a blank between words
constexpr double blank_share = 0.3; // about the width of one blank
// A page of more lines is measured line by line only: comparing every pair would cost too much.
constexpr std::size_t max_compared_lines = 2000;
// Of the line's size: a piece whose baseline is this much higher, set smaller, is a raised mark.
constexpr double raised_baseline = 0.15;
constexpr double smaller_mark = 0.9;
// Of the size: left edges this close are one indent.
constexpr double indent_slack = 0.5;
// A word's estimated width is taken this much wider before it is found to fit, so that a line
// of ragged-right text stays in its paragraph when the estimate is short.
constexpr double fit_margin = 1.1;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The text without white space at its start, its end, or both.
std::string trimmed(std::string_view text, bool start, bool end_too) {
  const std::u32string chars = folvex_cos::utf8::decode(text);
  std::size_t begin = 0, end = chars.size();
  while (start && begin < end && folvex_edit::text::paragraph_separator(chars[begin])) ++begin;
  while (end_too && end > begin && folvex_edit::text::paragraph_separator(chars[end - 1])) --end;
  return folvex_cos::utf8::encode(std::u32string_view(chars).substr(begin, end - begin));
}

Run run_of(const TextLine &line) {
  // The font's name decides: the paragraph model's own flag follows other evidence.
  const std::string font = lower_ascii(line.base_font);
  const auto has = [&](std::string_view word) { return font.find(word) != std::string::npos; };
  Run run;
  run.text = line.text;
  run.size = line.size;
  run.r = line.color[0];
  run.g = line.color[1];
  run.b = line.color[2];
  run.bold = has("bold") || has("black") || has("heavy");
  run.italic = has("italic") || has("oblique");
  return run;
}

bool same_style(const Run &a, const Run &b) {
  return a.bold == b.bold && a.italic == b.italic && a.r == b.r && a.g == b.g && a.b == b.b &&
         std::fabs(a.size - b.size) < 0.01 && a.superscript == b.superscript;
}

// One printed line: the lines of the model that continue it, as runs.
struct Printed {
  std::vector<Run> runs;
  std::vector<std::size_t> lines; // into the model's lines
  folvex_edit::text::Box box{};
  double size = 0; // of its longest run
  bool uniform = true;
};

// A piece that begins with its own blank continues a line across a gap wider by a blank: the
// width of the piece before, measured from the font's widths, may fall short of where the
// writer went on.
bool continues(const Printed &printed, const TextLine &line, bool starts_blank) {
  const auto &box = printed.box;
  const double size = std::max({printed.size, line.size, 1.0});
  const double overlap = std::min(box[3], line.bbox[3]) - std::max(box[1], line.bbox[1]);
  const double smaller = std::min(box[3] - box[1], line.bbox[3] - line.bbox[1]);
  const double gap = line.bbox[0] - box[2];
  const double widest = starts_blank ? piece_gap + blank_share : piece_gap;
  return overlap > smaller / 2 && gap > -0.3 * size && gap < widest * size;
}

// Whether a line down is drawn between a printed line and a piece after it: the border of two
// table cells.
bool ruled_between(const Printed &printed, const TextLine &line,
                   const std::vector<folvex_export::Rule> &rules) {
  const double middle = (line.bbox[1] + line.bbox[3]) / 2;
  return std::any_of(rules.begin(), rules.end(), [&](const folvex_export::Rule &r) {
    return r.x0 == r.x1 && r.x0 > printed.box[2] - 1 && r.x0 < line.bbox[0] + 1 &&
           r.y0 < middle && r.y1 > middle;
  });
}

std::vector<Printed> printed_lines(const std::vector<TextLine> &lines,
                                   const std::vector<folvex_export::Rule> &rules) {
  std::vector<Printed> out;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine &line = lines[i];
    Run run = run_of(line);
    if (!out.empty() && lines[out.back().lines.back()].stream == line.stream &&
        continues(out.back(), line, run.text.starts_with(' ')) &&
        !ruled_between(out.back(), line, rules)) {
      Printed &p = out.back();
      const double gap = line.bbox[0] - p.box[2];
      Run &last = p.runs.back();
      const TextLine &base = lines[p.lines.front()];
      // A piece on a raised baseline at a smaller size is a mark of the word before it.
      run.superscript = line.y - base.y > raised_baseline * std::max(base.size, 1.0) &&
                        line.size < smaller_mark * base.size;
      // A change of style adds nothing: the page's own blanks are in the text or in the gap.
      const bool apart = gap > blank_gap * std::max(line.size, 1.0);
      if (apart && !last.text.ends_with(' ') && !run.text.starts_with(' '))
        last.text.push_back(' ');
      if (run.text.size() > longest) {
        longest = run.text.size();
        p.size = run.size;
      }
      p.uniform = p.uniform && same_style(p.runs.front(), run);
      if (same_style(last, run))
        last.text += run.text;
      else
        p.runs.push_back(std::move(run));
      p.lines.push_back(i);
      p.box = {std::min(p.box[0], line.bbox[0]), std::min(p.box[1], line.bbox[1]),
               std::max(p.box[2], line.bbox[2]), std::max(p.box[3], line.bbox[3])};
      continue;
    }
    longest = run.text.size();
    out.push_back(Printed{{std::move(run)}, {i}, line.bbox, line.size, true});
  }
  return out;
}

// The model's line that stands for a printed line in the alignment test: its first piece, with
// the whole line's box.
TextLine standing(const Printed &p, const std::vector<TextLine> &lines) {
  TextLine line = lines[p.lines.front()];
  line.bbox = p.box;
  line.size = p.size;
  return line;
}

// The run most of a printed line is set in, raised marks left aside.
const Run &dominant(const Printed &p) {
  const Run *best = &p.runs.front();
  for (const Run &r : p.runs)
    if (!r.superscript && (best->superscript || r.text.size() > best->text.size()))
      best = &r;
  return *best;
}

std::size_t characters(std::string_view text) { return folvex_cos::utf8::decode(text).size(); }

// The text of a printed line.
std::string text_of(const Printed &p) {
  std::string out;
  for (const Run &r : p.runs)
    out += r.text;
  return out;
}

// Whether the first word of the lower line would have fitted after the upper one within
// `right`, the right edge of the text the two lines start in. A line that ends short of where
// its next word would have gone ends its paragraph: a word processor breaks a line only where
// the next word no longer fits. Widths are estimated from the lower line's own letters.
bool next_word_fits(const Printed &upper, const Printed &lower, double right) {
  const std::string text = trimmed(text_of(lower), true, true);
  const std::size_t letters = characters(text);
  if (letters == 0)
    return false;
  const double letter = (lower.box[2] - lower.box[0]) / static_cast<double>(letters);
  const std::size_t space = text.find(' ');
  const std::size_t word = characters(std::string_view(text).substr(0, space));
  const double needed = letter * (1 + fit_margin * static_cast<double>(word));
  return upper.box[2] + needed < right;
}

// Whether the lower printed line continues the paragraph of the upper one: one stream, one
// size, one style for most of each line, aligned, at a line's distance that the paragraph keeps,
// not indented further, and the upper line full as far as the lower line's first word goes.
bool joins(const Printed &upper, const Printed &lower, const std::vector<TextLine> &lines,
           std::optional<double> gap, double right) {
  const TextLine up = standing(upper, lines), low = standing(lower, lines);
  const double distance = up.y - low.y;
  const double slack = indent_slack * std::max(low.size, 1.0);
  const bool lefts = std::fabs(upper.box[0] - lower.box[0]) <= slack;
  const bool centres =
      std::fabs((upper.box[0] + upper.box[2]) - (lower.box[0] + lower.box[2])) <= 2 * slack;
  const bool rights = std::fabs(upper.box[2] - lower.box[2]) <= slack;
  const bool indented = lower.box[0] > upper.box[0] + slack && !centres && !rights;
  return up.stream == low.stream && same_style(dominant(upper), dominant(lower)) &&
         std::fabs(upper.size - lower.size) < 0.01 && folvex_edit::text::aligned(up, low) &&
         0.8 * low.size < distance && distance < 2.5 * low.size &&
         (!gap || std::fabs(distance - *gap) < 0.2 * *gap) && !indented &&
         !(lefts && next_word_fits(upper, lower, right));
}

// Whether a line across is drawn between the two printed lines, under some of both.
bool ruled_apart(const Printed &upper, const Printed &lower,
                 const std::vector<folvex_export::Rule> &rules) {
  const double left = std::max(upper.box[0], lower.box[0]);
  const double right = std::min(upper.box[2], lower.box[2]);
  return std::any_of(rules.begin(), rules.end(), [&](const folvex_export::Rule &r) {
    // Strictly between the two: an underline lies inside its line's box.
    return r.y0 == r.y1 && r.y0 <= upper.box[1] && r.y0 >= lower.box[3] && r.x0 < right &&
           r.x1 > left;
  });
}

// Whether each printed line has text level with it and beside it: a line of a column, or a cell
// of a row.
std::vector<bool> beside_others(const std::vector<Printed> &printed) {
  std::vector<bool> out(printed.size(), false);
  if (printed.size() > max_compared_lines)
    return std::vector<bool>(printed.size(), true);
  for (std::size_t i = 0; i < printed.size(); ++i)
    for (std::size_t k = i + 1; k < printed.size(); ++k) {
      const auto &a = printed[i].box, &b = printed[k].box;
      const bool level = std::min(a[3], b[3]) > std::max(a[1], b[1]);
      if (level && (a[2] <= b[0] || b[2] <= a[0]))
        out[i] = out[k] = true;
    }
  return out;
}

// The right edge of the text a printed line starts in: the furthest reach of the lines around
// it, in reading order, that start at the same left edge in its stream. The column beside it
// and a line across the page further on have edges of their own. A line with nothing beside it
// also measures against the page's other such lines at its left edge and size: two short lines
// over a table or a picture have no wider neighbour of their own, so it measures against every
// line of its stream that starts no further left, table cells too: the text it stands in is at
// least as wide as what is set within it.
double right_edge(const std::vector<Printed> &printed, const std::vector<TextLine> &lines,
                  const std::vector<bool> &beside, std::size_t i) {
  const Printed &p = printed[i];
  const double slack = indent_slack * std::max(p.size, 1.0);
  const std::size_t stream = lines[p.lines.front()].stream;
  const auto same = [&](const Printed &other) {
    return lines[other.lines.front()].stream == stream &&
           std::fabs(other.box[0] - p.box[0]) <= slack;
  };
  double right = p.box[2];
  for (std::size_t k = i; k-- > 0 && same(printed[k]);)
    right = std::max(right, printed[k].box[2]);
  for (std::size_t k = i + 1; k < printed.size() && same(printed[k]); ++k)
    right = std::max(right, printed[k].box[2]);
  if (!beside[i])
    for (std::size_t k = 0; k < printed.size(); ++k)
      if (lines[printed[k].lines.front()].stream == stream && printed[k].box[0] >= p.box[0] - slack)
        right = std::max(right, printed[k].box[2]);
  return right;
}

Block block_of(const std::vector<Run> &runs, const folvex_edit::text::Box &box) {
  Block b;
  b.x0 = box[0];
  b.y0 = box[1];
  b.x1 = box[2];
  b.y1 = box[3];
  // The paragraph's own size and colour are those of most of its text.
  std::size_t most = 0;
  b.bold = b.italic = true;
  for (const Run &r : runs) {
    b.text += r.text;
    b.bold = b.bold && r.bold;
    b.italic = b.italic && r.italic;
    if (r.text.size() > most) {
      most = r.text.size();
      b.size = r.size;
      b.r = r.r;
      b.g = r.g;
      b.b = r.b;
    }
  }
  if (runs.size() > 1)
    b.runs = runs;
  return b;
}

} // namespace

std::vector<Block> paragraphs(const std::vector<TextLine> &lines,
                              const std::vector<folvex_export::Rule> &rules) {
  const std::vector<Printed> printed = printed_lines(lines, rules);
  const std::vector<bool> beside = beside_others(printed);
  std::vector<Block> out;
  std::vector<Run> runs;
  folvex_edit::text::Box box{};
  std::optional<double> gap;
  const auto flush = [&] {
    if (runs.empty())
      return;
    // White space at the paragraph's ends goes, as the paragraph model trims it.
    runs.front().text = trimmed(runs.front().text, true, false);
    runs.back().text = trimmed(runs.back().text, false, true);
    std::erase_if(runs, [](const Run &r) { return r.text.empty(); });
    if (!runs.empty())
      out.push_back(block_of(runs, box));
    runs.clear();
  };
  for (std::size_t i = 0; i < printed.size(); ++i) {
    const Printed &p = printed[i];
    if (i > 0 && joins(printed[i - 1], p, lines, gap, right_edge(printed, lines, beside, i - 1)) &&
        !ruled_apart(printed[i - 1], p, rules)) {
      if (!gap)
        gap = lines[printed[i - 1].lines.front()].y - lines[p.lines.front()].y;
      Run &last = runs.back();
      while (last.text.ends_with(' '))
        last.text.pop_back();
      if (last.text.ends_with('-'))
        last.text.pop_back();
      else
        last.text.push_back(' ');
      for (const Run &r : p.runs) {
        if (same_style(runs.back(), r))
          runs.back().text += r.text;
        else
          runs.push_back(r);
      }
      box = {std::min(box[0], p.box[0]), std::min(box[1], p.box[1]), std::max(box[2], p.box[2]),
             std::max(box[3], p.box[3])};
      continue;
    }
    flush();
    runs = p.runs;
    box = p.box;
    gap.reset();
  }
  flush();
  return out;
}

} // namespace folvex_engine::export_paragraphs
