// The office export of laid-out pages as LibreOffice reads the files back: a table whose first
// column has cells spanning rows, two columns of running text, short separate lines beside a
// ragged-right paragraph, marks on raised baselines, a small-faced table set by reportlab, and a
// table ruled cell by cell with a gap column and cells spanning columns and rows, and short
// paragraphs under a table and between groups of short lines that nothing wider sits beside.
// The PDFs are made by LibreOffice from OpenDocument files the tests write, and by reportlab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <sstream>

#include "folvex/edit/paragraphs.h"
#include "folvex/engine/data_exchange.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"

namespace office_export_layout_test {

using folvex_engine::OfficeFormat;
using folvex_testing::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> words_in(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

std::string spaced(const std::vector<std::string> &words) {
  std::string out;
  for (const auto &w : words)
    out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string text_of(const fs::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  std::string text(bytes.begin(), bytes.end());
  if (text.starts_with("\xEF\xBB\xBF"))
    text.erase(0, 3);
  return text;
}

// The lines of a text file with white space trimmed, empty ones left out: one per paragraph
// of a document LibreOffice converted to text.
std::vector<std::string> paragraphs_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string words = spaced(words_in(line));
    if (!words.empty())
      out.push_back(words);
  }
  return out;
}

// The words inside the tables of an HTML page, and those outside any, tags removed.
struct TableSplit {
  std::vector<std::string> inside, outside;
};

std::string untagged(std::string html) {
  html = std::regex_replace(html, std::regex("<style[^]*?</style>|<head[^]*?</head>"), " ");
  html = std::regex_replace(html, std::regex("<(td|th|p|br|tr|div|h[1-6])[^>]*>"), " ");
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  return std::regex_replace(html, std::regex("&nbsp;"), " ");
}

TableSplit split_by_tables(const std::string &html) {
  TableSplit out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = html.find("<table", at);
    const std::string before = html.substr(at, open == std::string::npos ? open : open - at);
    for (auto &w : words_in(untagged(before)))
      out.outside.push_back(w);
    if (open == std::string::npos)
      break;
    const std::size_t close = html.find("</table>", open);
    for (auto &w : words_in(untagged(html.substr(open, close - open))))
      out.inside.push_back(w);
    at = close == std::string::npos ? html.size() : close + 8;
  }
  return out;
}

// A cell spanning columns or rows, by its text.
struct Span {
  std::string text;
  int columns = 1, rows = 1;
};

// One page layout: how it is made, the words of its table cells row by row, and paragraphs the
// export must keep whole and apart.
struct Layout {
  std::string name;
  std::vector<std::string> table;
  std::vector<std::string> paragraphs;
  std::string superscript; // a mark the page sets raised and smaller
  int columns = 0;         // of its table, when checked
  std::vector<Span> spans;
  // Words a cell spanning rows holds at its top although the page sets them lower, level with
  // a later row: they leave the reading order's comparison.
  std::vector<std::string> moved = {};
};

const std::vector<Layout> &layouts() {
  static const std::vector<Layout> all = {
      {"spans",
       words_in("Region Country People Change Asia Japan 125,000,000 -0.4% Nepal 30,000,000 "
                "+1.2% India 1,400,000,000a +0.8% Europe France 68,000,000 +0.3% Spain "
                "48,000,000 +0.7% Africa Egypt 110,000,000 +1.6% Kenya 54,000,000 +2.0% Ghana "
                "33,000,000 +1.9%"),
       {"Figures are rounded to the nearest million.",
        "Smaller countries of both regions follow in the next edition."},
       "a",
       4,
       {{"Asia", 1, 3}, {"Europe", 1, 2}, {"Africa", 1, 3}},
       {"Africa"}},
      {"columns",
       {},
       {"The first column tells how the survey began. Field teams visited every harbour along "
        "the coast in spring and counted the boats moored at each quay. Their notes were typed "
        "up each evening and sent to the office by post. The office checked every sheet against "
        "the harbour masters' own lists before any number was entered.",
        "Counting ended in the first week of June.",
        "The second column tells what the survey found.",
        "Most harbours held fewer boats than ten years before, although the larger ports grew. "
        "Fishing boats fell by a third while pleasure craft doubled. The full tables are kept in "
        "the archive and may be read there on any weekday morning.",
        "Questions about the survey go to the harbour office."},
       ""},
      {"lines",
       {},
       {"Important: the West region grew the most.",
        "Sales rose in every region this quarter.",
        "Anchor",
        "Buoy",
        "Cable",
        "Davit",
        "Ensign",
        "Fender",
        "Gangway",
        "Hatch",
        "Jetty",
        "Keel",
        "Ladder",
        "Mast",
        "Net",
        "Oar",
        "Pier",
        "Quay",
        "Rudder",
        "Sail",
        "Tiller",
        "Sales rose in every region this quarter, and the rise was spread evenly over the three "
        "months, so that no single month stands out in the figures that follow. The warehouses "
        "kept pace with the orders and no delivery was late.",
        "Only the right figures were kept.",
        "The total came to 273.879 thousand euros."},
       "9"},
      {"small",
       words_in("Region Before After Change North 120 143 +23 South 98 91 -7 East 101 130 +29 "
                "West 87 120 +33"),
       {"Note: the figures below are counted in thousands of units.",
        "The next figures follow in the spring."},
       ""},
      {"ruled",
       words_in("Country Region Currency and people France Europe EUR (€) Spain Japan Asia "
                "JPY (¥) 125 453"),
       {"Important: figures are in millions.", "The table below gives the figures.",
        "Smaller currencies follow in the next edition."},
       "",
       4,
       {{"Currency and people", 2, 1}, {"Europe", 1, 2}, {"EUR (€)", 2, 2}}},
      // Two short lines under a table with nothing wider at their left edge: each stops short
      // of where the other's first word would have fitted.
      {"table",
       words_in("Stock in May Count Tools Hammers 14 Saws 9 Paint Tins 31 Glue Tubes 6"),
       {"Note under the table.", "Next paragraph."},
       "",
       3,
       {{"Stock in May", 2, 1}, {"Tools", 1, 2}}},
      {"notes",
       words_in("Task Owner Book rooms Ana Print posters Ben"),
       {"Club meeting", "Held on Tuesday evening.", "Twelve members came.",
        "The hall is free in June.", "Tickets cost five euros.", "Next meeting in July.",
        "Bring a friend."},
       "",
       2},
  };
  return all;
}

constexpr std::pair<OfficeFormat, const char *> formats[] = {
    {OfficeFormat::Docx, "docx"}, {OfficeFormat::Rtf, "rtf"}, {OfficeFormat::Html, "html"}};

// The PDFs, the exports and LibreOffice's readings of them, made once for the suite: each
// LibreOffice start costs seconds, so every conversion takes all files at once.
class OfficeExportLayouts : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    for (const char *tool : {"soffice", "mutool", "pdftotext"})
      if (!folvex_testing::require_tool(tool))
        return;
    const TempDir &dir = *dir_;
    const std::string tests = FOLVEX_ENGINE_TESTS_DIR;
    std::vector<fs::path> odts;
    for (const char *kind : {"spans", "columns", "lines", "table", "notes"}) {
      odts.push_back(dir / (std::string(kind) + ".odt"));
      const auto made = folvex_testing::run_tool(
          {"/usr/bin/python3", tests + "/odt_layouts.py", kind, odts.back().string()}, true);
      ASSERT_EQ(made.exit_code, 0) << made.output;
    }
    const std::pair<const char *, const char *> reportlab_pages[] = {
        {"reportlab_small_table.py", "small.pdf"}, {"reportlab_ruled_table.py", "ruled.pdf"}};
    for (const auto &[script, pdf] : reportlab_pages) {
      const auto made = folvex_testing::run_tool(
          {"/usr/bin/python3", tests + "/" + script, (dir / pdf).string()}, true);
      ASSERT_EQ(made.exit_code, 0) << "python3-reportlab is needed: " << made.output;
    }
    ASSERT_EQ(folvex_testing::office_convert(odts, "pdf", dir.path(), dir / "profile"), "");

    std::vector<fs::path> exports, docx;
    for (const Layout &layout : layouts()) {
      const fs::path pdf = dir / (layout.name + ".pdf");
      folvex_engine::Session session;
      const auto id = session.open(
          layout.name + ".pdf", std::nullopt,
          std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(pdf)),
          std::nullopt);
      ASSERT_TRUE(id) << layout.name;
      // The program's own text of the page: its paragraphs in reading order.
      const auto *record = session.find(*id);
      ASSERT_TRUE(record && record->editor) << layout.name;
      const auto blocks = folvex_edit::text::reading_blocks(record->editor->doc, 0);
      ASSERT_TRUE(blocks) << layout.name;
      std::vector<std::string> &words = page_words_[layout.name];
      for (const auto &block : *blocks)
        for (auto &w : words_in(block.text))
          words.push_back(std::move(w));
      for (const auto &[format, ext] : formats) {
        const auto out = folvex_engine::export_office(*session.find(*id), format);
        ASSERT_TRUE(out) << out.error().message();
        // Each export gets a name of its own, as LibreOffice names its output by the stem.
        exports.push_back(dir / "export" / fmt_name(layout.name, ext));
        fs::create_directories(exports.back().parent_path());
        folvex_testing::write_file(exports.back(), std::string((*out)->begin(), (*out)->end()));
        if (format == OfficeFormat::Docx)
          docx.push_back(exports.back());
      }
    }
    for (const char *sub : {"txt", "html", "pdf"})
      fs::create_directories(dir / sub);
    ASSERT_EQ(folvex_testing::office_convert(exports, "txt:Text (encoded):UTF8", dir / "txt",
                                             dir / "profile"),
              "");
    ASSERT_EQ(folvex_testing::office_convert(exports, "html", dir / "html", dir / "profile"), "");
    ASSERT_EQ(folvex_testing::office_convert(docx, "pdf", dir / "pdf", dir / "profile"), "");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    page_words_.clear();
  }
  static std::string fmt_name(const std::string &name, const char *ext) {
    return name + "_" + ext + "." + ext;
  }
  static fs::path converted(const Layout &layout, const char *ext, const char *to) {
    return *dir_ / to / (layout.name + "_" + ext + "." + to);
  }
  static const TempDir &dir() { return *dir_; }
  static std::string page_text(const Layout &layout) { return spaced(page_words_[layout.name]); }

private:
  static TempDir *dir_;
  static std::map<std::string, std::vector<std::string>> page_words_;
};

TempDir *OfficeExportLayouts::dir_ = nullptr;
std::map<std::string, std::vector<std::string>> OfficeExportLayouts::page_words_;

// The text without its blanks: the program's page text keeps a blank before a raised mark that
// the export joins to its number, and the order of everything else must still be the same.
std::string unblanked(const std::string &text) {
  std::string out;
  for (const auto &w : words_in(text))
    out += w;
  return out;
}

TEST_F(OfficeExportLayouts, WordsComeInThePagesReadingOrderColumnByColumn) {
  for (const Layout &layout : layouts()) {
    const auto unmoved = [&](std::vector<std::string> words) {
      std::erase_if(words, [&](const std::string &w) {
        return std::find(layout.moved.begin(), layout.moved.end(), w) != layout.moved.end();
      });
      return spaced(words);
    };
    // The program's own text of the page, in its reading order: column by column, a table row
    // by row.
    const std::string program = unmoved(words_in(page_text(layout)));
    ASSERT_GT(words_in(program).size(), 20u) << layout.name;
    // MuPDF's text of the page, which has the words and the blanks as the page shows them.
    const auto page = folvex_testing::run_tool(
        {"mutool", "draw", "-q", "-F", "txt", (dir() / (layout.name + ".pdf")).string()});
    const std::string shown = unmoved(words_in(page.output));
    EXPECT_EQ(unblanked(shown), unblanked(program)) << layout.name;
    for (const auto &[format, ext] : formats) {
      SCOPED_TRACE(layout.name + " " + ext);
      const std::string exported = unmoved(words_in(text_of(converted(layout, ext, "txt"))));
      EXPECT_EQ(unblanked(exported), unblanked(program));
      EXPECT_EQ(exported, shown);
    }
  }
}

TEST_F(OfficeExportLayouts, EveryCellStaysInsideItsTable) {
  for (const Layout &layout : layouts()) {
    for (const auto &[format, ext] : formats) {
      SCOPED_TRACE(layout.name + " " + ext);
      const TableSplit split = split_by_tables(text_of(converted(layout, ext, "html")));
      EXPECT_EQ(spaced(split.inside), spaced(layout.table));
      for (const std::string &word : layout.table)
        EXPECT_EQ(std::count(split.outside.begin(), split.outside.end(), word), 0) << word;
    }
  }
}

// A cell of LibreOffice's HTML: its text, tags removed, and the columns and rows it covers.
struct ReadCell {
  std::string text;
  int columns = 1, rows = 1;
};

int attribute(const std::string &attributes, const char *name) {
  std::smatch m;
  return std::regex_search(attributes, m, std::regex(std::string(name) + "=\"?(\\d+)"))
             ? std::stoi(m[1].str())
             : 1;
}

// The rows of the page's first table, each a list of its cells.
std::vector<std::vector<ReadCell>> first_table(const std::string &html) {
  std::vector<std::vector<ReadCell>> rows;
  const std::size_t open = html.find("<table"), close = html.find("</table>");
  if (open == std::string::npos || close == std::string::npos)
    return rows;
  const std::string table = html.substr(open, close - open);
  const std::regex row("<tr[^>]*>([^]*?)</tr>"), cell("<t[dh]([^>]*)>([^]*?)</t[dh]>");
  for (std::sregex_iterator r(table.begin(), table.end(), row), end; r != end; ++r) {
    const std::string inner = (*r)[1].str();
    rows.emplace_back();
    for (std::sregex_iterator c(inner.begin(), inner.end(), cell); c != end; ++c)
      rows.back().push_back(ReadCell{spaced(words_in(untagged((*c)[2].str()))),
                                     attribute((*c)[1].str(), "colspan"),
                                     attribute((*c)[1].str(), "rowspan")});
  }
  return rows;
}

// A cell spanning columns or rows is one merged cell however many it covers and wherever its
// text stands in it, and a column without text in any row is not made.
TEST_F(OfficeExportLayouts, SpannedCellsAreOneCellAndEveryColumnHoldsText) {
  for (const Layout &layout : layouts()) {
    if (layout.columns == 0)
      continue;
    for (const auto &[format, ext] : formats) {
      SCOPED_TRACE(layout.name + " " + ext);
      const auto rows = first_table(text_of(converted(layout, ext, "html")));
      ASSERT_FALSE(rows.empty());
      int width = 0;
      for (const ReadCell &cell : rows.front())
        width += cell.columns;
      EXPECT_EQ(width, layout.columns);
      for (const Span &span : layout.spans) {
        int found = 0;
        for (const auto &row : rows)
          for (const ReadCell &cell : row)
            if (cell.text == span.text) {
              ++found;
              EXPECT_EQ(cell.columns, span.columns) << span.text;
              EXPECT_EQ(cell.rows, span.rows) << span.text;
            }
        EXPECT_EQ(found, 1) << span.text;
      }
      // No cell of the table is left with nothing in it but the cells a span leaves empty
      // beside its text: a spanned cell's pieces would be empty cells.
      std::size_t cells = 0;
      for (const auto &row : rows)
        cells += row.size();
      EXPECT_LE(cells, static_cast<std::size_t>(layout.columns) * rows.size());
    }
  }
}

TEST_F(OfficeExportLayouts, SeparateLinesStaySeparateAndRunningTextStaysOneParagraph) {
  for (const Layout &layout : layouts()) {
    for (const auto &[format, ext] : formats) {
      SCOPED_TRACE(layout.name + " " + ext);
      const std::vector<std::string> lines = paragraphs_of(text_of(converted(layout, ext, "txt")));
      for (const std::string &paragraph : layout.paragraphs)
        EXPECT_EQ(std::count(lines.begin(), lines.end(), paragraph), 1)
            << paragraph << "\nin:\n"
            << text_of(converted(layout, ext, "txt"));
    }
  }
}

TEST_F(OfficeExportLayouts, RaisedSmallerMarksAreSuperscript) {
  for (const Layout &layout : layouts()) {
    if (layout.superscript.empty())
      continue;
    for (const auto &[format, ext] : formats) {
      SCOPED_TRACE(layout.name + " " + ext);
      const std::string html = text_of(converted(layout, ext, "html"));
      // LibreOffice sets the mark's own font inside <sup>.
      const std::regex mark("<sup>(<[^>]*>)*" + layout.superscript + "(</[^>]*>)*</sup>");
      EXPECT_TRUE(std::regex_search(html, mark)) << html;
    }
  }
}

// LibreOffice lays each DOCX out again: a word of a cell broken over two lines shows in its
// text as two pieces, neither of them the word.
TEST_F(OfficeExportLayouts, NoWordOfATableCellBreaksInTheDocxLaidOut) {
  for (const Layout &layout : layouts()) {
    if (layout.table.empty())
      continue;
    SCOPED_TRACE(layout.name);
    const fs::path pdf = converted(layout, "docx", "pdf");
    const auto text = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
    ASSERT_EQ(text.exit_code, 0);
    const std::vector<std::string> words = words_in(text.output);
    std::map<std::string, long> seen, wanted;
    for (const auto &w : words)
      ++seen[w];
    // A raised mark after a number is a word of its own in pdftotext's reading, as it leaves
    // the baseline.
    const std::string &mark = layout.superscript;
    for (const auto &w : layout.table)
      if (!mark.empty() && w.size() > mark.size() && w.ends_with(mark) &&
          std::isdigit(static_cast<unsigned char>(w[w.size() - mark.size() - 1]))) {
        ++wanted[w.substr(0, w.size() - mark.size())];
        ++wanted[mark];
      } else {
        ++wanted[w];
      }
    for (const auto &[word, count] : wanted)
      EXPECT_GE(seen[word], count) << word << " in\n" << text.output;
  }
}

} // namespace office_export_layout_test
