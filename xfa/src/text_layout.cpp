// Greedy line breaking of XFA paragraphs with the standard fonts' approximate widths (full-width
// CJK characters one em wide).
#include <algorithm>
#include <cmath>

#include "folvex/cos/utf8.h"
#include "folvex/fonts/text.h"
#include "folvex/xfa/text.h"

namespace folvex_xfa::text {
namespace {

namespace utf8 = folvex_cos::utf8;

// The width of a text of this many units (thousandths of an em: Helvetica's widths, Courier's
// 0.6 em, a full-width CJK letter's em). Every width goes through here, so a running sum over a
// word's characters gives exactly the number that measuring the whole piece does.
double width_from(std::uint64_t units, double size, Family family, bool bold) {
  const double width = static_cast<double>(units) * size / 1000.0;
  // Courier's letters are as wide in bold as in regular, so Mono leaves before the factors. 1000
  // units at size 10 give 10 for Mono, 9.2 for Serif, 9.6 for bold Serif and 10.4 for the bold of
  // the remaining family.
  if (family.value == Family::Mono)
    return width;
  if (family.value == Family::Serif)
    return width * (bold ? 0.96 : 0.92);
  return bold ? width * 1.04 : width;
}

std::uint64_t units_of(std::string_view text, Family family) {
  // Full-width CJK letters and punctuation count as the built-in face draws them.
  if (family.value != Family::Mono)
    return static_cast<std::uint64_t>(folvex_fonts::cjk_width(text, 1000.0));
  // A character without a CJK width counts 600, and so does a malformed piece: a Latin letter and
  // a letter one em wide give 1600. The loop ends only because decode_at reports a length of at
  // least one.
  std::uint64_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode_at(text, i);
    i += d.length;
    const auto em = d.well_formed ? folvex_fonts::cjk_em(d.c) : std::nullopt;
    units += em ? static_cast<std::uint64_t>(*em * 1000) : 600;
  }
  return units;
}

// Line breaks, invisible marks and typographic dashes and quotes as the standard fonts draw them.
std::string normalised(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode_at(text, i);
    const std::string_view raw = text.substr(i, d.length);
    i += d.length;
    // Malformed bytes are kept as they are, and d.c is not looked at for them.
    if (!d.well_formed) {
      out += raw;
      continue;
    }
    switch (d.c) {
    // words_of splits at plain spaces only, so this is what lets a line break after a tab or a
    // line end. A no-break space, U+00A0, takes the default branch and does not split.
    case U'\t': case U'\n': case U'\r': case 0x2009: case 0x2028: case 0x2029: case 0x202F:
    case 0x3000:
      out += ' ';
      break;
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0xFEFF:
      break;
    case 0x2010: case 0x2011: case 0x2012: case 0x2013:
      out += '-';
      break;
    case 0x2018: case 0x2019:
      out += '\'';
      break;
    default:
      out += raw;
    }
  }
  return out;
}

// Decides which neighbouring words share one span. A new style field has to be compared here, or
// words that differ in it would be merged and take the first one's look.
bool same_style(const Word &a, const Span &b) {
  return a.size == b.size && a.color == b.color && a.family == b.family && a.bold == b.bold &&
         a.italic == b.italic && a.underline == b.underline;
}

// Fills one open line, line_, and moves it to lines_ when it is closed. The caller puts a
// paragraph's words into words(), calls paragraph() to place and clear them, and calls take() once
// after the last paragraph.
class Breaker {
public:
  Breaker(double available, double indent, double default_size)
      : available_(available), indent_(indent), default_size_(default_size) {
    start(true);
  }

  void paragraph(const model::Paragraph &p, bool last) {
    // Has to be set before any word is placed, as close() stamps it on each line.
    align_ = p.align;
    start(true);
    bool any = false;
    for (Word &word : words_) {
      any = true;
      place(std::move(word));
    }
    words_.clear();
    // A paragraph without words still closes one blank line, of the default size, unless it is the
    // last: "a", "", "b" give three lines, while "a", "" give one.
    if (!line_.words.empty())
      close();
    else if (!any && !last)
      close();
  }

  std::vector<Word> &words() { return words_; }
  std::vector<Line> take() { return std::move(lines_); }

private:
  // Only a paragraph's first line loses the indent. The result can be zero or less if the indent
  // is wider than the box, and cut() then still places one character.
  double room() const { return available_ - (line_.first ? indent_ : 0); }

  void start(bool first) {
    line_ = Line{};
    line_.size = default_size_;
    line_.first = first;
  }

  void append(Word word) {
    line_.width += word.width;
    // The size starts at the default, so a line of 8-point words under a 12-point style keeps size
    // 12.
    line_.size = std::max(line_.size, word.size);
    line_.words.push_back(std::move(word));
  }

  void close() {
    line_.align = align_;
    lines_.push_back(std::move(line_));
    start(false);
  }

  // A word wider than the room left goes to a new line, and is cut only if it is too wide for that
  // one too. On an empty line it is cut at once: with a width of 100 and an indent of 20, a first
  // word 90 wide is cut at 80.
  void place(Word word) {
    if (word.width + line_.width <= room())
      return append(std::move(word));
    if (line_.words.empty())
      return cut(word);
    close();
    // The line just opened is not a first line, so the full width is available.
    if (word.width <= available_)
      return append(std::move(word));
    cut(word);
  }

  // Pieces of a word too wide for an empty line, each the longest prefix that fits (at least
  // one character). The piece's width is a running sum, so a long word costs time in
  // proportion to its length.
  void cut(const Word &word) {
    Word piece = word;
    piece.text.clear();
    std::uint64_t units = 0, chars = 0;
    const std::string_view text = word.text;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t length = utf8::decode_at(text, i).length;
      const std::string_view c = text.substr(i, length);
      i += length;
      const std::uint64_t c_units = units_of(c, word.family);
      const double wider = width_from(units + c_units, word.size, word.family, word.bold);
      // The second test holds once the piece has a character, so even the narrowest line takes
      // one. room() is asked again each time because the indent goes after the first close. With a
      // width of 20, an indent of 5 and characters 6 wide, the first piece has two and the next
      // ones three.
      if (wider > room() && chars + 1 >= 2) {
        piece.width = width_from(units, word.size, word.family, word.bold);
        append(piece);
        close();
        piece.text.assign(c);
        units = c_units;
        chars = 1;
        continue;
      }
      piece.text += c;
      units += c_units;
      chars += 1;
    }
    piece.width = width_from(units, word.size, word.family, word.bold);
    // The rest stays on the open line, so the next word can follow it.
    append(std::move(piece));
  }

  double available_, indent_, default_size_;
  std::optional<model::HAlign> align_;
  Line line_;
  std::vector<Line> lines_;
  std::vector<Word> words_;
};

// The words of one run, each closed by its space.
void words_of(const model::Run &run, const Style &style, const Embed &embed,
              std::vector<Word> &out) {
  Word base;
  base.bold = run.bold.value_or(style.bold);
  base.italic = run.italic.value_or(style.italic);
  base.underline = run.underline.value_or(style.underline);
  // The run may set its own size and weight, while colour and family come from the style alone.
  base.size = std::clamp(run.size.value_or(style.size), 1.0, 300.0);
  base.color = style.color;
  base.family = style.family;
  // An embedded value is shown exactly as given.
  const std::string text = run.embed ? (embed ? embed(*run.embed) : std::string())
                                     : normalised(run.text);
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t space = text.find(' ', from);
    // The space belongs to the word before it, so "a  b" gives "a ", " " and "b".
    const std::size_t end = space == std::string::npos ? text.size() : space + 1;
    Word w = base;
    w.text = text.substr(from, end - from);
    w.width = width_of(w.text, w.size, w.family, w.bold);
    out.push_back(std::move(w));
    from = end;
  }
}

} // namespace

double width_of(std::string_view text, double size, Family family, bool bold) {
  return width_from(units_of(text, family), size, family, bold);
}

Laid layout(const std::vector<model::Paragraph> &paragraphs, const model::Rect &box,
            const ParaFormat &format, const Style &style, const Embed &embed) {
  Laid out;
  const double available = std::max(box.w - format.margin_left - format.margin_right, 1.0);
  // NaN needs its own test, since std::max with NaN as its first argument returns NaN. A negative
  // indent counts as none.
  const double indent = std::isnan(format.text_indent) ? 0 : std::max(format.text_indent, 0.0);
  Breaker breaker(available, indent, style.size);
  double spacing = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    // All runs are gathered before the paragraph is broken, so words of different runs can share a
    // line.
    for (const auto &run : paragraphs[i].runs)
      words_of(run, style, embed, breaker.words());
    breaker.paragraph(paragraphs[i], i + 1 == paragraphs.size());
    spacing += format.space_above + format.space_below;
  }
  const std::vector<Line> lines = breaker.take();
  // Without a fixed line height, a line of size 10 is 11.5 high.
  const auto height_of = [&](const Line &l) { return format.line_height.value_or(1.15 * l.size); };
  out.height = spacing;
  for (const auto &l : lines)
    out.height += height_of(l);

  // Text taller than the box starts at the top and runs out below, as the offset is never
  // negative. In a box 100 high, text 40 high is moved down by 30 for Middle and by 60 for Bottom.
  double offset = 0;
  if (format.v_align == model::VAlign::Middle)
    offset = std::max((box.h - out.height) * 0.5, 0.0);
  else if (format.v_align == model::VAlign::Bottom)
    offset = std::max(box.h - out.height, 0.0);
  double cursor = box.y + offset + format.space_above;
  for (const auto &l : lines) {
    const double h = height_of(l);
    cursor += h;
    // A blank line takes its height but has no spans, and back() below needs at least one word.
    if (l.words.empty())
      continue;
    const Word &last = l.words.back();
    // The closing space is left out of the content, so right-aligned text ends at the edge with
    // its last letter.
    const double trailing = last.text.ends_with(' ')
                                ? width_of(" ", last.size, last.family, last.bold)
                                : 0;
    const double content = std::max(l.width - trailing, 0.0);
    const double own_indent = l.first ? indent : 0;
    const double slack = available - own_indent - content;
    double shift = 0;
    switch (l.align.value_or(format.h_align).value) {
    case model::HAlign::Center:
      shift = std::max(slack * 0.5, 0.0);
      break;
    case model::HAlign::Right:
      shift = std::max(slack, 0.0);
      break;
    default: // justified lines are set like left-aligned ones
      break;
    }
    // Half of the height beyond 0.8 of the size goes below the text, then 0.08 of the size. For a
    // height of 11.5 and size 10 the baseline is 1.75 + 0.8 = 2.55 above the line's bottom.
    const double baseline = cursor - std::max(h - 0.8 * l.size, 0.0) * 0.5 - 0.08 * l.size;
    double x = box.x + format.margin_left + own_indent + shift;
    std::size_t first_span = out.spans.size();
    for (const Word &w : l.words) {
      // The index test keeps a word from joining the last span of the line before, which has
      // another baseline.
      if (out.spans.size() > first_span && same_style(w, out.spans.back())) {
        out.spans.back().text += w.text;
        continue;
      }
      out.spans.push_back(Span{w.text, w.size, w.color, w.family, w.bold, w.italic, w.underline,
                               0, baseline});
    }
    // Positions are set only after merging, when each span has its whole text to measure.
    for (std::size_t k = first_span; k < out.spans.size(); ++k) {
      Span &s = out.spans[k];
      s.x = x;
      x += width_of(s.text, s.size, s.family, s.bold);
    }
  }
  return out;
}

double measure_height(const std::vector<model::Paragraph> &paragraphs, const ParaFormat &format,
                      const Style &style, const Embed &embed, double width) {
  // The height does not depend on the alignment or the box's height, so Top and a box of height 0
  // will do.
  ParaFormat top = format;
  top.v_align = model::VAlign::Top;
  return layout(paragraphs, {0, 0, std::max(width, 1.0), 0}, top, style, embed).height;
}

// Gives at least one paragraph: an empty text gives one empty one, and "a\n" gives "a" and an
// empty one.
std::vector<model::Paragraph> plain(std::string_view text) {
  std::vector<model::Paragraph> out;
  const auto add = [&](std::string_view piece) {
    model::Paragraph p;
    p.runs.push_back(model::Run{std::nullopt, std::string(piece), std::nullopt, {}, {}, {}});
    out.push_back(std::move(p));
  };
  std::size_t from = 0, i = 0;
  while (i < text.size()) {
    std::size_t sep = 0;
    // The pair is tested before the single characters, or "\r\n" would add an empty paragraph.
    // Stepping by bytes is enough, as in UTF-8 no separator can begin inside another character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      sep = 2;
    else if (text[i] == '\n' || text[i] == '\r')
      sep = 1;
    else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9")
      sep = 3;
    if (sep == 0) {
      ++i;
      continue;
    }
    add(text.substr(from, i - from));
    i += sep;
    from = i;
  }
  add(text.substr(from));
  return out;
}

} // namespace folvex_xfa::text
