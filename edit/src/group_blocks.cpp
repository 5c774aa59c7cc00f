// Lines grouped into paragraphs, and the tests the grouping and the rewriters share.
#include <cmath>

#include "folvex/cos/utf8.h"
#include "folvex/edit/paragraphs.h"

namespace folvex_edit::text {

namespace {

// Joins text lines into paragraph blocks and finds the operators whose lines overlap given
// rectangles. group_blocks makes one pass in the order given and compares a line only with the
// last line of the newest block, so the lines of a paragraph must arrive consecutively, top to
// bottom. Blocks hold indices into the caller's vector, which mean nothing once that vector is
// reordered.
std::string trim_separators(std::string_view text) {
  const std::u32string chars = folvex_cos::utf8::decode(text);
  std::size_t begin = 0, end = chars.size();
  while (begin < end && paragraph_separator(chars[begin])) ++begin;
  while (end > begin && paragraph_separator(chars[end - 1])) --end;
  return folvex_cos::utf8::encode(std::u32string_view(chars).substr(begin, end - begin));
}

// Different font resources still match when both lines carry equal fallbacks; two absent fallbacks
// do not count as equal.
bool same_face(const TextLine& upper, const TextLine& lower) {
  const bool font = upper.font == lower.font ||
                    (upper.fallback && lower.fallback && *upper.fallback == *lower.fallback);
  return font && upper.base_font == lower.base_font;
}

TextBlock block_of(const TextLine& line, std::size_t index) {
  TextBlock block;
  block.text = trim_separators(line.text);
  block.base_font = line.base_font;
  block.lines = {index};
  block.bbox = line.bbox;
  block.size = line.size;
  block.color = line.color;
  block.bold = line.bold;
  block.italic = line.italic;
  return block;
}

}  // namespace

// U+3000, the ideographic space, counts as text, so trimming keeps a full-width indent.
bool paragraph_separator(char32_t c) {
  return c != 0x3000 && folvex_cos::utf8::is_white_space(c);
}

// One agreeing left edge, centre or right edge is enough. At size 12, lines starting at x 72 and
// 80 align, being 8 apart.
bool aligned(const TextLine& upper, const TextLine& lower) {
  const double t = std::max(lower.size, 1.0);
  if (std::fabs(upper.x - lower.x) < t) return true;
  const double upper_centre = (upper.bbox[0] + upper.bbox[2]) / 2;
  const double lower_centre = (lower.bbox[0] + lower.bbox[2]) / 2;
  if (std::fabs(upper_centre - lower_centre) < t) return true;
  return std::fabs(upper.bbox[2] - lower.bbox[2]) < t;
}

std::vector<TextBlock> group_blocks(const std::vector<TextLine>& lines) {
  std::vector<TextBlock> blocks;
  std::optional<double> gap;  // baseline distance of the last block's first join
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    bool joins = false;
    double distance = 0;
    if (!blocks.empty()) {
      const TextLine& upper = lines[blocks.back().lines.back()];
      distance = upper.y - line.y;
      // With y growing upwards, a lower line gives a positive distance. At size 10 it must lie
      // between 8 and 25; after a first join at 12, later ones must lie between 9.6 and 14.4.
      joins = upper.stream == line.stream && same_face(upper, line) &&
              upper.bold == line.bold && upper.italic == line.italic &&
              upper.color == line.color && std::fabs(upper.size - line.size) < 0.01 &&
              aligned(upper, line) && 0.8 * line.size < distance &&
              distance < 2.5 * line.size &&
              (!gap || std::fabs(distance - *gap) < 0.2 * *gap);
    }
    if (!joins) {
      blocks.push_back(block_of(line, i));
      gap.reset();
      continue;
    }
    TextBlock& block = blocks.back();
    // Only the first join sets the gap, so spacing cannot drift line by line.
    if (!gap) gap = distance;
    if (block.text.ends_with('-'))
      block.text.pop_back();
    else
      block.text.push_back(' ');
    block.text += trim_separators(line.text);
    block.bbox = {std::min(block.bbox[0], line.bbox[0]), std::min(block.bbox[1], line.bbox[1]),
                  std::max(block.bbox[2], line.bbox[2]), std::max(block.bbox[3], line.bbox[3])};
    block.lines.push_back(i);
  }
  return blocks;
}

std::set<std::size_t> coincident_ops(const std::vector<TextLine>& lines,
                                     const std::vector<Box>& rects) {
  const auto area = [](const Box& b) {
    return std::max(b[2] - b[0], 0.0) * std::max(b[3] - b[1], 0.0);
  };
  std::set<std::size_t> out;
  for (const TextLine& line : lines) {
    for (const Box& rect : rects) {
      // Dividing by the smaller area lets a short line wholly inside a large rectangle score 1.
      const double smaller = std::min(area(line.bbox), area(rect));
      // The negated test skips empty boxes and NaN areas before the division.
      if (!(smaller > 0)) continue;
      const double w = std::max(std::min(line.bbox[2], rect[2]) - std::max(line.bbox[0], rect[0]), 0.0);
      const double h = std::max(std::min(line.bbox[3], rect[3]) - std::max(line.bbox[1], rect[1]), 0.0);
      if (w * h / smaller > 0.5) {
        out.insert(line.ops.begin(), line.ops.end());
        break;
      }
    }
  }
  return out;
}

}  // namespace folvex_edit::text
