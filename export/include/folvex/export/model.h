#pragma once
// The export page model (paragraphs with their boxes and styles, and the page's images) and the
// one ordered flow of items the writers walk: paragraphs, two heading levels, tables rebuilt from
// aligned blocks, images and page breaks. Coordinates are points with y growing upwards.
#include <cstdint>
#include <string>
#include <vector>

namespace folvex_export {

// A stretch of a paragraph in one style: a word set in italic or bold inside a sentence.
struct Run {
  std::string text; // UTF-8, the blank before the next run included
  double size = 0;
  double r = 0, g = 0, b = 0;
  bool bold = false;
  bool italic = false;
  bool superscript = false; // set on a raised baseline at a smaller size: a footnote mark
};

// One paragraph of a page.
struct Block {
  std::string text; // UTF-8, as extracted, not trimmed
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double size = 0;            // font size in points
  double r = 0, g = 0, b = 0; // 0 … 1
  bool bold = false;   // the whole paragraph
  bool italic = false; // the whole paragraph
  // The paragraph's stretches in order when it mixes styles; empty when all of it is in the
  // block's own style.
  std::vector<Run> runs;
};

// One image of a page: its encoded bytes, "png" or "jpg", and where it lands.
struct Image {
  std::vector<std::uint8_t> data;
  std::string ext;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A straight line the page draws along or across it, such as a border of a ruled table's cell:
// horizontal when y0 == y1 (x0 < x1), vertical when x0 == x1 (y0 < y1).
struct Rule {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Page {
  std::vector<Block> blocks; // reading order
  std::vector<Image> images; // reading order
  double width = 0, height = 0;
  std::vector<Rule> rules; // in drawing order
};

struct Cell {
  std::string text; // trimmed; blocks of one cell joined with a blank
  double size = 11;
  double r = 0, g = 0, b = 0;
  int span = 1; // columns covered, at least 1
  bool bold = false;
  bool italic = false;
  int rows = 1;        // rows covered from this one down, at least 1
  bool merged = false; // lies under a cell of an earlier row that covers it; holds nothing
  // The cell's stretches in order when it mixes styles (a number and its raised mark); empty
  // when all of it is in the cell's own style.
  std::vector<Run> runs;
};

struct Table {
  std::vector<double> columns; // left x of every column, ascending
  std::vector<std::vector<Cell>> rows;
  double left = 0, bottom = 0, right = 0, top = 0;
  std::vector<double> ends; // per column, the right edge of its widest one-column cell text
};

// One element of the flow. Text and Image items point into the pages they came from.
struct Item {
  enum class Kind : std::uint8_t { Text, Table, Image, PageBreak };
  Kind kind = Kind::PageBreak;
  const Block *block = nullptr; // Text
  int level = 0;                // Text: 0 paragraph, 1 or 2 heading
  Table table;                  // Table
  const Image *image = nullptr; // Image
};

constexpr double default_body_size = 11; // when there is no text to vote
constexpr double table_tolerance = 4;    // points of slack in every alignment test
constexpr std::size_t max_table_columns = 63;

// The size most text is set in: sizes rounded to half points, weighted by text bytes; the later
// first occurrence wins a tie; 11 without blocks.
double body_size(const std::vector<Page> &pages);

// The whole flow for all pages in output order; `pages` must outlive it.
std::vector<Item> items(const std::vector<Page> &pages);

} // namespace folvex_export
