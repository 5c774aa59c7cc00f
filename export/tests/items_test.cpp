// The item flow: body size, heading levels, table detection and the order of items on a page.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "folvex/export/model.h"

namespace {

using folvex_export::Block;
using folvex_export::Image;
using folvex_export::Item;
using folvex_export::Page;

// A one-line block: its box is one line of its size high.
Block line(std::string text, double x0, double top, double size = 12, double x1 = -1) {
  Block b;
  b.text = std::move(text);
  b.x0 = x0;
  b.x1 = x1 < 0 ? x0 + 6.0 * static_cast<double>(b.text.size()) : x1;
  b.y1 = top;
  b.y0 = top - size * 1.2;
  b.size = size;
  return b;
}

Page page_of(std::vector<Block> blocks) {
  Page p;
  p.blocks = std::move(blocks);
  p.width = 612;
  p.height = 792;
  return p;
}

// Body text that sets the body size at 12 by its weight.
Block body_text(double top) { return line(std::string(150, 'x'), 72, top, 12, 500); }

std::vector<const Item *> of_kind(const std::vector<Item> &flow, Item::Kind kind) {
  std::vector<const Item *> out;
  for (const Item &i : flow)
    if (i.kind == kind)
      out.push_back(&i);
  return out;
}

TEST(ExportBodySize, VotesByTextBytesAndBreaksTiesTowardTheLaterSize) {
  EXPECT_EQ(folvex_export::body_size({}), 11);
  EXPECT_EQ(folvex_export::body_size({page_of({})}), 11);
  // Sizes round to half points: 11.8 and 12.2 both vote for 12, outweighing 30 bytes of 10.
  EXPECT_EQ(folvex_export::body_size({page_of({line(std::string(20, 'a'), 0, 700, 11.8),
                                               line(std::string(30, 'b'), 0, 680, 10),
                                               line(std::string(20, 'c'), 0, 660, 12.2)})}),
            12);
  // Equal weight: the size first seen later wins, across pages too.
  EXPECT_EQ(folvex_export::body_size(
                {page_of({line("aaaa", 0, 700, 9)}), page_of({line("bbbb", 0, 700, 14)})}),
            14);
}

TEST(ExportItems, HeadingLevelsFollowSizeLengthAndBoldness) {
  struct Case {
    const char *name;
    Block block;
    int level;
  };
  Block bold30 = line(std::string(30, 'H'), 72, 300, 12);
  bold30.bold = true;
  Block bold30_stop = bold30;
  bold30_stop.text.back() = '.';
  Block bold11 = line("Bold but small", 72, 300, 11);
  bold11.bold = true;
  Block bold_long = line(std::string(80, 'L'), 72, 300, 12);
  bold_long.bold = true;
  const Case cases[] = {
      {"20 points is a first-level heading (20 >= 19.2)", line("Big title", 72, 300, 20), 1},
      {"19 points is below 1.6 x 12", line("Nearly big", 72, 300, 19), 2},
      {"15 points is a second-level heading", line("Section", 72, 300, 15), 2},
      {"a bold 30-character line at body size", bold30, 2},
      {"the same line ending in a full stop", bold30_stop, 0},
      {"a bold line below the body size", bold11, 0},
      {"a bold line of 80 bytes", bold_long, 0},
      {"250 bytes at 30 points stay a paragraph", line(std::string(250, 'p'), 72, 300, 30), 0},
      {"plain body text", line("plain words", 72, 300, 12), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Body text far more than the case's own bytes keeps the body size at 12.
    std::vector<Block> blocks(6, body_text(700));
    for (std::size_t i = 0; i < blocks.size(); ++i)
      blocks[i].y1 = 700 - 20.0 * static_cast<double>(i);
    blocks.push_back(c.block);
    const std::vector<Page> pages{page_of(blocks)};
    const auto flow = folvex_export::items(pages);
    ASSERT_EQ(flow.size(), 7u);
    EXPECT_EQ(flow.back().block, &pages[0].blocks.back());
    EXPECT_EQ(flow.back().level, c.level);
  }
}

TEST(ExportItems, PagesAreSeparatedByBreaksAndTextAndImagesSortTopDownThenLeftToRight) {
  std::vector<Page> pages(3);
  pages[0].blocks = {line("right", 300, 500), line("left", 72, 500), line("higher", 200, 600)};
  Image img;
  img.ext = "png";
  img.x0 = 150;
  img.x1 = 250;
  img.y1 = 500;
  img.y0 = 400;
  pages[0].images = {img};
  // Identical keys: text first, then the image (insertion order kept by a stable sort).
  Image same;
  same.ext = "jpg";
  same.x0 = 72;
  same.y1 = 700;
  pages[2].images = {same};
  pages[2].blocks = {line("same place", 72, 700)};
  const auto flow = folvex_export::items(pages);
  std::vector<std::string> order;
  for (const Item &i : flow) {
    switch (i.kind) {
    case Item::Kind::Text:
      order.push_back(i.block->text);
      break;
    case Item::Kind::Image:
      order.push_back("image " + i.image->ext);
      break;
    case Item::Kind::PageBreak:
      order.push_back("break");
      break;
    case Item::Kind::Table:
      order.push_back("table");
      break;
    }
  }
  // The empty middle page still gets its break.
  EXPECT_EQ(order, (std::vector<std::string>{"higher", "left", "image png", "right", "break",
                                             "break", "same place", "image jpg"}));
}

TEST(ExportItems, APageOfOnlyImagesGivesOnlyTheImages) {
  Page p;
  p.images.resize(2);
  p.images[0].y1 = 100;
  p.images[1].y1 = 200;
  const std::vector<Page> pages{p};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 2u);
  EXPECT_EQ(flow[0].image, &pages[0].images[1]);
  EXPECT_EQ(flow[1].image, &pages[0].images[0]);
}

// A grid of label-value pairs: `rows` rows of two columns at x 72 and 200.
std::vector<Block> pairs(int rows) {
  std::vector<Block> out;
  for (int r = 0; r < rows; ++r) {
    out.push_back(line("Label " + std::to_string(r), 72, 600 - 20.0 * r, 12, 130));
    out.push_back(line("Value " + std::to_string(r), 200, 600 - 20.0 * r, 12, 260));
  }
  return out;
}

TEST(ExportTables, TwoColumnsNeedThreeRows) {
  {
    const std::vector<Page> pages{page_of(pairs(2))};
    const auto flow = folvex_export::items(pages);
    EXPECT_TRUE(of_kind(flow, Item::Kind::Table).empty());
    EXPECT_EQ(of_kind(flow, Item::Kind::Text).size(), 4u);
  }
  const std::vector<Page> pages{page_of(pairs(3))};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 1u);
  ASSERT_EQ(flow[0].kind, Item::Kind::Table);
  const auto &t = flow[0].table;
  EXPECT_EQ(t.columns, (std::vector<double>{72, 200}));
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[2][0].text, "Label 2");
  EXPECT_EQ(t.rows[2][1].text, "Value 2");
  EXPECT_EQ(t.left, 72);
  EXPECT_EQ(t.right, 264);
  EXPECT_EQ(t.top, 600);
  EXPECT_DOUBLE_EQ(t.bottom, 560 - 14.4);
}

TEST(ExportTables, BlocksTallerThanFiveLinesAreNotCells) {
  auto blocks = pairs(3);
  for (Block &b : blocks)
    b.y0 = b.y1 - 61; // more than 5 x 12 points high
  const std::vector<Page> pages{page_of(blocks)};
  EXPECT_TRUE(of_kind(folvex_export::items(pages), Item::Kind::Table).empty());
}

TEST(ExportTables, ATitleAboveAThreeColumnGridBecomesASpanningFirstRow) {
  std::vector<Block> blocks;
  // Starts at the first column and reaches past the second (x 200) but not the third (x 330).
  blocks.push_back(line("Quarterly figures", 73, 640, 12, 300));
  for (int r = 0; r < 2; ++r)
    for (double x : {72.0, 200.0, 330.0})
      blocks.push_back(line("c" + std::to_string(r) + "-" + std::to_string(int(x)), x,
                            600 - 20.0 * r, 12, x + 60));
  // Two blocks that start in one column of one row join in one cell.
  blocks.push_back(line("more", 201.5, 580, 12, 240));
  const std::vector<Page> pages{page_of(blocks)};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 1u);
  const auto &t = flow[0].table;
  ASSERT_EQ(t.columns.size(), 3u);
  ASSERT_EQ(t.rows.size(), 3u);
  // The filler after the title is dropped: it is empty and the title spans.
  ASSERT_EQ(t.rows[0].size(), 1u);
  EXPECT_EQ(t.rows[0][0].text, "Quarterly figures");
  EXPECT_EQ(t.rows[0][0].span, 2);
  EXPECT_EQ(t.rows[2][1].text, "c1-200 more");
  EXPECT_EQ(t.rows[2][1].span, 1);
  EXPECT_EQ(t.top, 640);
}

TEST(ExportTables, ATableSortsWithTheTextAroundItAndLeavesStrayBlocksAsParagraphs) {
  // The paragraphs start off the columns, so neither is taken as the table's title.
  std::vector<Block> blocks{line("Before the table", 100, 700, 12, 400)};
  for (int r = 0; r < 3; ++r)
    for (double x : {72.0, 200.0, 330.0})
      if (r != 1 || x != 200.0) // a gap the table fills with an empty cell
        blocks.push_back(line("v" + std::to_string(r), x, 600 - 20.0 * r, 12, x + 40));
  blocks.push_back(line("After the table", 100, 400, 12, 400));
  const std::vector<Page> pages{page_of(blocks)};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 3u);
  EXPECT_EQ(flow[0].block->text, "Before the table");
  EXPECT_EQ(flow[1].kind, Item::Kind::Table);
  ASSERT_EQ(flow[1].table.rows.size(), 3u);
  const auto &gap_row = flow[1].table.rows[1];
  ASSERT_EQ(gap_row.size(), 3u);
  EXPECT_EQ(gap_row[1].text, "");
  EXPECT_EQ(gap_row[1].size, 11);
  EXPECT_EQ(gap_row[1].span, 1);
  EXPECT_EQ(gap_row[2].text, "v1");
  EXPECT_EQ(flow[2].block->text, "After the table");
}

TEST(ExportItems, OfIdenticalKeysTextComesBeforeTablesAndTablesBeforeImages) {
  std::vector<Block> blocks;
  for (int r = 0; r < 3; ++r)
    for (double x : {72.0, 200.0, 330.0})
      blocks.push_back(line("t" + std::to_string(r), x, 600 - 20.0 * r, 12, x + 40));
  // Too tall to be a cell, it stays a paragraph keyed like the table: top 600, left 72.
  Block tall = line("tall", 72, 600, 12, 150);
  tall.y0 = 100;
  blocks.push_back(tall);
  Page p = page_of(blocks);
  Image img;
  img.x0 = 72;
  img.y1 = 600;
  p.images = {img};
  const std::vector<Page> pages{p};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 3u);
  EXPECT_EQ(flow[0].kind, Item::Kind::Text);
  EXPECT_EQ(flow[1].kind, Item::Kind::Table);
  EXPECT_EQ(flow[1].table.top, 600);
  EXPECT_EQ(flow[1].table.left, 72);
  EXPECT_EQ(flow[2].kind, Item::Kind::Image);
}

} // namespace

namespace {

// A four-column grid of three rows whose last two columns are set flush right, with a note
// that ends a sentence right under it.
std::vector<Block> flush_right_grid() {
  std::vector<Block> blocks;
  const double tops[] = {600, 580, 560};
  const char *names[] = {"Region", "North", "West"};
  const char *numbers[] = {"Sales", "1,204", "986"};
  for (int r = 0; r < 3; ++r) {
    blocks.push_back(line(names[r], 72, tops[r], 11, 110));
    blocks.push_back(line("Q" + std::to_string(r), 180, tops[r], 11, 200));
    // Right edges at 415: the left edges differ by more than the tolerance.
    const std::string n = numbers[r];
    blocks.push_back(line(n, 415 - 6.0 * static_cast<double>(n.size()), tops[r], 11, 415));
    blocks.push_back(line(r == 0 ? "Change" : "+4%", r == 0 ? 488 : 510, tops[r], 11, 535));
  }
  blocks.push_back(line("Marks: 1 includes the new office.", 72, 536, 11, 300));
  return blocks;
}

} // namespace

TEST(ExportTables, CellsSetFlushRightStayInTheirRowAndANoteUnderTheTableStaysAParagraph) {
  const std::vector<Page> pages{page_of(flush_right_grid())};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 2u);
  ASSERT_EQ(flow[0].kind, Item::Kind::Table);
  const auto &t = flow[0].table;
  ASSERT_EQ(t.rows.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r)
    ASSERT_EQ(t.rows[r].size(), 4u) << r;
  EXPECT_EQ(t.rows[1][2].text, "1,204");
  EXPECT_EQ(t.rows[2][2].text, "986");
  EXPECT_EQ(t.rows[2][3].text, "+4%");
  // The last column is as wide as "Change" reaches.
  ASSERT_EQ(t.ends.size(), t.columns.size());
  EXPECT_EQ(t.ends.back(), 535);
  ASSERT_EQ(flow[1].kind, Item::Kind::Text);
  EXPECT_EQ(flow[1].block->text, "Marks: 1 includes the new office.");
}

namespace {

std::vector<std::string> texts(const std::vector<folvex_export::Cell> &row) {
  std::vector<std::string> out;
  for (const auto &cell : row)
    out.push_back(cell.merged ? "^" : cell.text);
  return out;
}

// A table of four columns whose numbers are set flush right under headings that start left of
// them, and whose first column holds one name for two rows, set between them.
std::vector<Block> spanned_grid() {
  std::vector<Block> blocks{line("Region", 72, 700, 11, 110), line("Country", 180, 700, 11, 225),
                            line("People", 300, 700, 11, 335), line("Change", 400, 700, 11, 440)};
  const char *countries[] = {"Japan", "Nepal", "France", "Spain"};
  const char *people[] = {"125,000", "30,000", "68,000", "1,400,000"};
  for (int r = 0; r < 4; ++r) {
    const double top = 674 - 26.0 * r;
    blocks.push_back(line(countries[r], 180, top, 11, 215));
    const std::string n = people[r];
    blocks.push_back(line(n, 340 - 5.0 * static_cast<double>(n.size()), top, 11, 340));
    blocks.push_back(line(r % 2 ? "+1%" : "-0.4%", 420, top, 11, 440));
  }
  // Between the rows of Japan and Nepal, and of France and Spain.
  blocks.push_back(line("Asia", 72, 661, 11, 95));
  blocks.push_back(line("Europe", 72, 609, 11, 105));
  blocks.push_back(line("Figures are rounded to the nearest thousand.", 72, 560, 11, 330));
  return blocks;
}

} // namespace

TEST(ExportTables, CellsSetBetweenRowsAndFlushRightNumbersStayInTheirTable) {
  const std::vector<Page> pages{page_of(spanned_grid())};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 2u);
  ASSERT_EQ(flow[0].kind, Item::Kind::Table);
  const auto &t = flow[0].table;
  ASSERT_EQ(t.rows.size(), 5u);
  using Row = std::vector<std::string>;
  EXPECT_EQ(texts(t.rows[0]), (Row{"Region", "Country", "People", "Change"}));
  EXPECT_EQ(texts(t.rows[1]), (Row{"Asia", "Japan", "125,000", "-0.4%"}));
  EXPECT_EQ(texts(t.rows[2]), (Row{"^", "Nepal", "30,000", "+1%"}));
  EXPECT_EQ(texts(t.rows[3]), (Row{"Europe", "France", "68,000", "-0.4%"}));
  EXPECT_EQ(texts(t.rows[4]), (Row{"^", "Spain", "1,400,000", "+1%"}));
  EXPECT_EQ(t.rows[1][0].rows, 2);
  EXPECT_EQ(t.rows[3][0].rows, 2);
  // The note is no cell: it reaches across the columns and ends a sentence.
  ASSERT_EQ(flow[1].kind, Item::Kind::Text);
  EXPECT_EQ(flow[1].block->text, "Figures are rounded to the nearest thousand.");
}

TEST(ExportTables, TextOnARowsOwnLineKeepsToThatRow) {
  // Top-aligned names over two rows each: the empty first cells under them stay empty.
  std::vector<Block> blocks;
  const char *names[] = {"Region", "North", "", "West", ""};
  for (int r = 0; r < 5; ++r) {
    const double top = 700 - 20.0 * r;
    if (*names[r])
      blocks.push_back(line(names[r], 72, top, 11, 110));
    blocks.push_back(line(r == 0 ? "Quarter" : r % 2 ? "First" : "Second", 180, top, 11, 220));
    blocks.push_back(line("1,000", 300, top, 11, 330));
  }
  const std::vector<Page> pages{page_of(blocks)};
  const auto flow = folvex_export::items(pages);
  ASSERT_EQ(flow.size(), 1u);
  const auto &t = flow[0].table;
  ASSERT_EQ(t.rows.size(), 5u);
  for (std::size_t r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(t.rows[r][0].text, names[r]);
    EXPECT_EQ(t.rows[r][0].rows, 1);
    EXPECT_FALSE(t.rows[r][0].merged);
  }
}

TEST(ExportItems, TwoColumnsReadColumnByColumnWithTheirPictures) {
  // Paragraphs in reading order: a heading, three down the left column, two down the right,
  // a closing line across the page; a picture in the right column above its second paragraph.
  Block heading = line("Survey", 72, 760, 18, 200);
  std::vector<Block> blocks{heading};
  for (int k = 0; k < 3; ++k) {
    Block b = line("left " + std::to_string(k), 72, 700 - 120.0 * k, 11, 290);
    b.y0 = b.y1 - 100;
    blocks.push_back(b);
  }
  for (int k = 0; k < 2; ++k) {
    Block b = line("right " + std::to_string(k), 310, 700 - 200.0 * k, 11, 530);
    b.y0 = b.y1 - 100;
    blocks.push_back(b);
  }
  blocks.push_back(line("closing", 72, 300, 11, 530));
  Page p = page_of(blocks);
  Image picture;
  picture.ext = "png";
  picture.x0 = 320;
  picture.x1 = 500;
  picture.y1 = 590;
  picture.y0 = 510;
  p.images = {picture};
  const std::vector<Page> pages{p};
  std::vector<std::string> order;
  for (const Item &i : folvex_export::items(pages))
    order.push_back(i.kind == Item::Kind::Image ? "picture" : i.block->text);
  EXPECT_EQ(order, (std::vector<std::string>{"Survey", "left 0", "left 1", "left 2", "right 0",
                                             "picture", "right 1", "closing"}));

  // The same paragraphs read line by line across the page stay in top-down order, as a page of
  // one column does: a header read last goes back to the top.
  std::vector<Block> one{line("body", 72, 700, 11, 530), line("more", 72, 680, 11, 530),
                         line("Page 3", 480, 770, 9, 530)};
  const std::vector<Page> single{page_of(one)};
  const auto flow = folvex_export::items(single);
  ASSERT_EQ(flow.size(), 3u);
  EXPECT_EQ(flow[0].block->text, "Page 3");
  EXPECT_EQ(flow[1].block->text, "body");
}

namespace ruled_grid {

using folvex_export::Cell;
using folvex_export::Rule;

// The rules of a grid drawn cell by cell, as word processors draw them: every edge of every
// cell, each border drawn by both cells beside it half a point apart, and no edge inside a cell
// that covers several. `areas` are the cells covering more than one: row, column, rows, columns.
std::vector<Rule> grid(const std::vector<double> &xs, const std::vector<double> &ys,
                       const std::vector<std::array<int, 4>> &areas) {
  const int rows = static_cast<int>(ys.size()) - 1, cols = static_cast<int>(xs.size()) - 1;
  const auto owner = [&](int r, int c) {
    for (const auto &[r0, c0, n, m] : areas)
      if (r >= r0 && r < r0 + n && c >= c0 && c < c0 + m)
        return r0 * cols + c0;
    return r * cols + c;
  };
  std::vector<Rule> out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double x0 = xs[c] + 0.25, x1 = xs[c + 1] - 0.25;
      const double top = ys[r] - 0.25, bottom = ys[r + 1] + 0.25;
      if (r == 0 || owner(r - 1, c) != owner(r, c))
        out.push_back(Rule{x0, top, x1, top});
      if (r + 1 == rows || owner(r + 1, c) != owner(r, c))
        out.push_back(Rule{x0, bottom, x1, bottom});
      if (c == 0 || owner(r, c - 1) != owner(r, c))
        out.push_back(Rule{x0, bottom, x0, top});
      if (c + 1 == cols || owner(r, c + 1) != owner(r, c))
        out.push_back(Rule{x1, bottom, x1, top});
    }
  return out;
}

// Each cell of a table as text, columns and rows covered ("Asia 1x3"), "^" for one under a
// cell of an earlier row.
std::vector<std::string> shown(const folvex_export::Table &table) {
  std::vector<std::string> out;
  for (const auto &row : table.rows) {
    std::string line;
    for (const Cell &cell : row)
      line += (line.empty() ? "" : " | ") +
              (cell.merged ? std::string("^")
                           : cell.text + " " + std::to_string(cell.span) + "x" +
                                 std::to_string(cell.rows));
    out.push_back(line);
  }
  return out;
}

// Rows 20 points apart from 700 down, text set 5 points in from its column's rule and 4 under
// its row's; `row` may be fractional, for text set between rows.
Block in_cell(std::string text, double x, double row) {
  return line(std::move(text), x + 5, 700 - 20 * row - 4, 10);
}

TEST(ExportRuledTables, TheRulesTellEachCellItsColumnsAndRowsWhereverItsTextSits) {
  const std::vector<double> xs = {72, 172, 262, 274, 354, 434};
  const std::vector<double> ys = {700, 680, 660, 640, 620, 600};
  Page page = page_of({
      line("Two short lines over the table.", 72, 740, 10),
      in_cell("Region", 72, 0), in_cell("Country", 172, 0), in_cell("Money", 274, 0),
      // Three rows covered, the text level with the middle one.
      in_cell("Asia", 72, 2), in_cell("Japan", 172, 1), in_cell("JPY", 274, 1),
      in_cell("Nepal", 172, 2), in_cell("NPR", 274, 2), in_cell("India", 172, 3),
      in_cell("INR", 274, 3),
      // A number set flush right alone in the last row.
      line("453", 410, 700 - 20 * 4 - 4, 10, 429),
  });
  page.rules = grid(xs, ys, {{0, 3, 1, 2}, {1, 0, 3, 1}, {1, 3, 1, 2}, {2, 3, 1, 2},
                             {3, 3, 1, 2}});
  const auto flow = folvex_export::items({page});
  const auto tables = of_kind(flow, Item::Kind::Table);
  ASSERT_EQ(tables.size(), 1u);
  const auto &table = tables.front()->table;
  // The narrow gap column holds no text and is not made; the last column is, for its number.
  // A border both cells draw stands between their two lines.
  EXPECT_EQ(table.columns, (std::vector<double>{72.25, 172, 274, 354}));
  EXPECT_EQ(shown(table), (std::vector<std::string>{
                              "Region 1x1 | Country 1x1 | Money 2x1",
                              "Asia 1x3 | Japan 1x1 | JPY 2x1",
                              "^ | Nepal 1x1 | NPR 2x1",
                              "^ | India 1x1 | INR 2x1",
                              " 1x1 |  1x1 |  1x1 | 453 1x1",
                          }));
  // The line over the table stays a paragraph of its own.
  EXPECT_EQ(of_kind(flow, Item::Kind::Text).size(), 1u);
}

TEST(ExportRuledTables, AFrameRoundOneParagraphOrLooseRulesMakeNoTable) {
  Page framed = page_of({line("A note in a box, on its own.", 80, 690, 10)});
  framed.rules = grid({72, 300}, {700, 670}, {});
  // Rules under headings that meet nothing down.
  Page underlined = page_of({line("First", 72, 700, 10), line("Second", 72, 660, 10)});
  underlined.rules = {Rule{72, 686, 300, 686}, Rule{72, 646, 300, 646}};
  for (const Page &page : {framed, underlined}) {
    const auto flow = folvex_export::items({page});
    EXPECT_TRUE(of_kind(flow, Item::Kind::Table).empty());
    EXPECT_EQ(of_kind(flow, Item::Kind::Text).size(), page.blocks.size());
  }
}

} // namespace ruled_grid
