// The RTF writer: a colour table, paragraphs with direct formatting and plain tables.
#include <fmt/format.h>

#include <algorithm>

#include "folvex/cos/utf8.h"
#include "folvex/export/writers.h"
#include "text_trim.h"

namespace folvex_export {
namespace {

// Indexes start at 1 because rtf() opens the colour table with an empty entry 0. The colour must
// already be in the table: one that is absent would give an index past the last entry.
std::size_t colour_index(const std::vector<Rgb> &table, Rgb colour) {
  return static_cast<std::size_t>(std::find(table.begin(), table.end(), colour) - table.begin()) +
         1;
}

// Collects the distinct colours in flow order. It must visit every block, cell and run whose
// colour controls() may later look up. Comparison is on rounded bytes, so values that differ only
// below a byte share one entry.
std::vector<Rgb> colour_table(const std::vector<Item> &flow) {
  std::vector<Rgb> table;
  const auto note = [&](double r, double g, double b) {
    const Rgb c = colour_bytes(r, g, b);
    // Black needs no entry, as controls() writes no \cf for it.
    if (!is_black(c) && std::find(table.begin(), table.end(), c) == table.end())
      table.push_back(c);
  };
  for (const Item &item : flow) {
    if (item.kind == Item::Kind::Text) {
      note(item.block->r, item.block->g, item.block->b);
      for (const Run &r : item.block->runs)
        note(r.r, r.g, r.b);
    }
    if (item.kind == Item::Kind::Table)
      for (const auto &row : item.table.rows)
        for (const Cell &cell : row) {
          note(cell.r, cell.g, cell.b);
          for (const Run &r : cell.runs)
            note(r.r, r.g, r.b);
        }
  }
  return table;
}

// Returns control words without a closing delimiter, for example \fs24\b for bold at size 12. The
// caller adds the space that ends the last word; without it, text starting with a letter or digit
// would be read as part of that word.
std::string controls(const std::vector<Rgb> &colours, double size, bool bold, bool italic,
                     Rgb colour, bool superscript = false) {
  std::string out = fmt::format("\\fs{}", half_points(size));
  if (bold)
    out += "\\b";
  if (italic)
    out += "\\i";
  if (!is_black(colour))
    out += fmt::format("\\cf{}", colour_index(colours, colour));
  if (superscript)
    out += "\\super";
  return out;
}

// Runs each in a group of its own, so that no style leaks into the next.
std::string runs_rtf(const std::vector<Rgb> &colours, const std::vector<Run> &runs) {
  std::string out;
  for (const Run &r : runs)
    out += fmt::format(
        "{{{} {}}}",
        controls(colours, r.size, r.bold, r.italic, colour_bytes(r.r, r.g, r.b), r.superscript),
        rtf_text(r.text));
  return out;
}

// The right boundary of a cell in twips; kept within a page's reach so that no size turns into
// an integer the format cannot hold.
long cell_boundary(const Table &table, std::size_t column) {
  // A cell ends where the next column starts, and the last one ends at the table's right edge.
  const double x = column < table.columns.size() ? table.columns[column] : table.right;
  // A point is 20 twips, so 72.3 points become 1446. A non-finite position becomes 0.
  return round_within(x * 20, -max_twips, max_twips, 0);
}

// Half the space between two cells' texts, in twips: small, so that short words of narrow
// columns keep to one line.
constexpr int cell_gap_twips = 30;

// RTF wants all cell boundaries of a row before its contents, hence two passes over the same
// cells. Both must emit one entry per cell, or text lands in the wrong column.
void write_table(std::string &out, const Table &table, const std::vector<Rgb> &colours) {
  const std::size_t n = table.columns.size();
  for (const auto &row : table.rows) {
    out += fmt::format("\\trowd\\trgaph{}", cell_gap_twips);
    std::size_t covered = 0;
    for (const Cell &cell : row) {
      // Counts grid columns, not cells. With column starts 50, 150 and 250 and right edge 400,
      // spans 2 and 1 give covered 2 and 3, so boundaries at 250 and 400 points. A span below 1
      // counts as 1.
      covered += static_cast<std::size_t>(std::max(cell.span, 1));
      // A cell covering rows starts a vertical merge that the cells under it continue.
      const std::string_view merge = cell.merged ? "\\clvmrg" : cell.rows > 1 ? "\\clvmgf" : "";
      out += fmt::format("{}\\cellx{}", merge, cell_boundary(table, std::min(covered, n)));
    }
    for (const Cell &cell : row) {
      // A merged cell has no text but still needs its \cell to match the boundary defined above.
      if (cell.merged)
        out += "{\\intbl}\\cell";
      else if (!cell.runs.empty())
        out += fmt::format("{{\\intbl{}}}\\cell", runs_rtf(colours, cell.runs));
      else
        out += fmt::format("{{\\intbl{} {}}}\\cell",
                           controls(colours, cell.size, cell.bold, cell.italic,
                                    colour_bytes(cell.r, cell.g, cell.b)),
                           rtf_text(cell.text));
    }
    out += "\\row\n";
  }
}

} // namespace

std::string rtf_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (dropped_character(c))
      return;
    // These three characters are RTF syntax and need a backslash to appear as text.
    if (c == U'\\' || c == U'{' || c == U'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x10000) {
      out += fmt::format("\\u{}?", static_cast<std::int16_t>(c));
    } else {
      // Characters beyond 16 bits are written as a UTF-16 surrogate pair: U+1F600 leaves 0xF600,
      // giving D83D and DE00, written as -10179 and -8704.
      const char32_t v = c - 0x10000;
      out += fmt::format("\\u{}?", static_cast<std::int16_t>(0xD800 + (v >> 10)));
      out += fmt::format("\\u{}?", static_cast<std::int16_t>(0xDC00 + (v & 0x3FF)));
    }
  });
  return out;
}

Bytes rtf(const std::vector<Page> &pages) {
  const std::vector<Item> flow = items(pages);
  // Gathered before any text is written, because the table belongs in the header and the body
  // refers to it by index.
  const std::vector<Rgb> colours = colour_table(flow);
  std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n";
  if (!colours.empty()) {
    // The lone semicolon is entry 0, the reader's automatic colour.
    out += "{\\colortbl;";
    for (const Rgb &c : colours)
      out += fmt::format("\\red{}\\green{}\\blue{};", c[0], c[1], c[2]);
    out += "}\n";
  }
  for (const Item &item : flow) {
    switch (item.kind) {
    case Item::Kind::Text: {
      const Block &b = *item.block;
      // Without runs the block's own style covers its whole text; with runs, each brings its own.
      // Either way the paragraph's group ends its formatting.
      if (b.runs.empty()) {
        out += fmt::format("{{\\pard{} {}\\par}}\n",
                           controls(colours, b.size, b.bold, b.italic, colour_bytes(b.r, b.g, b.b)),
                           rtf_text(b.text));
      } else {
        out += "{\\pard" + runs_rtf(colours, b.runs) + "\\par}\n";
      }
      break;
    }
    case Item::Kind::Table:
      write_table(out, item.table, colours);
      break;
    case Item::Kind::Image:
      break; // RTF carries no pictures here
    case Item::Kind::PageBreak:
      out += "\\page\n";
      break;
    }
  }
  // Closes the group opened by \rtf1.
  out += "}";
  return Bytes(out.begin(), out.end());
}

} // namespace folvex_export
