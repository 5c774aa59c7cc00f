// Page text against pdftotext: the words of every page, as a multiset, equal those of
// `pdftotext -raw` for the corpus and for generated pages (ghostscript text, two columns, turned
// pages, Hebrew and Arabic, fake bold, text rendering modes); the order of lines and columns is
// checked where the layout makes it plain.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "folvex/render/text/text_query.h"
#include "fixtures_text.h"

namespace folvex_render::text {
namespace {

using folvex_render::raster::PageRenderer;
using folvex_render_tests::bytes_of;
using folvex_render_tests::page_text;
using folvex_render_tests::ps2pdf;
using folvex_render_tests::text_pdf;
using folvex_render_tests::TextPage;
using folvex_testing::run_tool;

constexpr std::size_t max_pages_per_file = 40; // keeps the corpus pass short

std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      if (!word.empty())
        out.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty())
    out.push_back(word);
  return out;
}

std::string all_text(const PageText &t) { return text_of(t, 0, t.glyphs.size()); }

// The text of the first `pages` pages, one string each, from one pdftotext run: it ends every
// page with a form feed, and a page it could not reach reads as empty.
std::optional<std::vector<std::string>> pdftotext_pages(const std::filesystem::path &pdf,
                                                        std::size_t pages, bool raw = true) {
  std::vector<std::string> argv{"pdftotext"};
  if (raw)
    argv.push_back("-raw");
  argv.insert(argv.end(),
              {"-q", "-enc", "UTF-8", "-f", "1", "-l", std::to_string(pages), pdf.string()});
  argv.push_back("-");
  auto r = run_tool(argv);
  if (r.exit_code != 0)
    return std::nullopt;
  // pdftotext wraps right-to-left text in embedding marks (U+202A to U+202E, E2 80 AA to AE),
  // which are not on the page.
  std::vector<std::string> out(pages);
  std::size_t page = 0;
  for (std::size_t i = 0; i < r.output.size() && page < pages; ++i) {
    if (r.output[i] == '\f') {
      ++page;
      continue;
    }
    if (r.output.compare(i, 2, "\xE2\x80") == 0 && i + 2 < r.output.size()) {
      const auto c = static_cast<unsigned char>(r.output[i + 2]);
      if (c >= 0xAA && c <= 0xAE) {
        i += 2;
        continue;
      }
    }
    out[page].push_back(r.output[i]);
  }
  return out;
}

// The words one side has more often than the other, for the failure message.
std::string difference(std::vector<std::string> ours, std::vector<std::string> theirs) {
  std::map<std::string, int> count;
  for (auto &w : ours)
    ++count[w];
  for (auto &w : theirs)
    --count[w];
  std::string out;
  for (auto &[w, n] : count)
    if (n != 0)
      out += fmt::format(" [{}]{:+}", w, n);
  return out;
}

// Compares every page of the file with pdftotext; answers the number of pages compared.
// With raw false pdftotext's default mode is the oracle, which drops fake-bold copies as the
// reading order does (its raw mode keeps them); `absent` words are taken out of its output.
std::size_t compare_words(const std::filesystem::path &pdf, std::size_t pages, bool raw = true,
                          const std::vector<std::string> &absent = {}) {
  const auto bytes = bytes_of(folvex_testing::read_file(pdf));
  PageRenderer renderer(bytes, {});
  std::size_t compared = 0;
  const auto theirs = pdftotext_pages(pdf, pages, raw);
  if (!theirs)
    return compared;
  for (std::size_t p = 0; p < pages; ++p) {
    SCOPED_TRACE(fmt::format("{} page {}", pdf.filename().string(), p + 1));
    auto ours = words_of(all_text(page_text(renderer, p)));
    auto want = words_of((*theirs)[p]);
    for (const std::string &w : absent) {
      auto at = std::find(want.begin(), want.end(), w);
      EXPECT_NE(at, want.end()) << w;
      if (at != want.end())
        want.erase(at);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ours, want) << pdf.filename().string() << " page " << p + 1
                          << ": ours vs pdftotext:" << difference(ours, want);
    ++compared;
  }
  return compared;
}

std::size_t page_count(const std::filesystem::path &pdf) {
  auto r = run_tool({"pdfinfo", pdf.string()});
  if (r.exit_code != 0)
    return 0;
  auto at = r.output.find("Pages:");
  if (at == std::string::npos)
    return 0;
  return std::stoul(r.output.substr(at + 6));
}

// Files on which the page interpreter and pdftotext do not read the same characters, so that
// the words cannot agree whatever the reading order does.
const std::map<std::string, std::string> interpreter_disagrees = {
    {"append-xref-loop.pdf", "the interpreter stops at the xref loop and loses the page objects"},
    {"bad11.pdf", "damaged: the interpreter repairs it to a different page content"},
    {"xref-compressed-in-compressed.pdf", "the interpreter's repair drops an object stream"},
    {"issue-202.pdf", "hostile nesting: the two parsers recover different objects"},
    {"enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf",
     "the interpreter asks for the user password, which pdftotext does without"},
    {"Dialect-DictIsStream.pdf", "pdftotext refuses the content given as a dictionary"},
    {"ContentStreamCycleType3insideType3.pdf", "Type 3 glyphs map to other characters"},
    {"ContentStreamNoCycleType3insideType3.pdf", "Type 3 glyphs map to other characters"},
    {"FontinsideType3insideType3.pdf", "Type 3 glyphs map to other characters"},
    {"PatternTextInsideText.pdf", "pdftotext skips the text inside the pattern cells"},
    {"LinkAnnot-appearances.pdf",
     "an annotation appearance paints text over page text at the same place; interleaved by "
     "position instead of kept apart by painting order"},
};

TEST(ReadingOrderPdftotextTest, CorpusWordsEqualPdftotext) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  std::size_t compared = 0;
  for (const auto &pdf : folvex_testing::corpus_pdfs()) {
    if (interpreter_disagrees.contains(pdf.filename().string()))
      continue;
    const std::size_t pages = std::min(page_count(pdf), max_pages_per_file);
    if (pages == 0)
      continue; // pdftotext cannot read it either: damaged or password-protected
    compared += compare_words(pdf, pages);
  }
  EXPECT_GT(compared, 100u);
}

// Lines of PostScript text in Times-Roman, one "x y (text) show" per entry.
std::string postscript(const std::vector<std::tuple<int, int, std::string>> &lines,
                       const std::string &font = "/Times-Roman findfont 11 scalefont setfont") {
  std::string ps = "%!PS\n" + font + "\n";
  for (const auto &[x, y, text] : lines)
    ps += fmt::format("{} {} moveto ({}) show\n", x, y, text);
  return ps + "showpage\n";
}

const std::vector<std::string> prose = {
    "Reading order keeps the words of a page together", "while columns are read one after",
    "the other and lines follow from top to bottom;", "punctuation, numbers like 1,500 and",
    "hyphen-ated words stay with their letters."};

// Two columns painted one after the other; the right one starts a little higher.
std::vector<std::tuple<int, int, std::string>> two_columns() {
  std::vector<std::tuple<int, int, std::string>> columns;
  for (std::size_t i = 0; i < prose.size(); ++i)
    columns.push_back({72, 720 - 14 * static_cast<int>(i), prose[i]});
  for (std::size_t i = 0; i < prose.size(); ++i)
    columns.push_back({340, 724 - 14 * static_cast<int>(i), fmt::format("right {} column", i)});
  return columns;
}

const std::string lines = "BT /F1 12 Tf 72 700 Td (first line here) Tj 0 -16 Td "
                          "(second line here) Tj 0 -16 Td (third line here) Tj ET";
const std::string turned = "BT /F1 12 Tf 0 1 -1 0 300 200 Tm (turned upward words) Tj ET "
                           "BT /F1 12 Tf 72 700 Td (level words too) Tj ET";
// Hebrew and Arabic painted in visual order, as producers do: each word's letters from its
// left end, the second word of the line on the left.
const std::vector<std::string> script_glyphs = {"uni05E9", "uni05DC", "uni05D5",
                                                "uni05DD", "uni05E2", "uni0633",
                                                "uni0644", "uni0627", "uni0645"};
const std::string scripts = "BT /F1 12 Tf 72 700 Td (Latin words) Tj ET "
                            "BT /F2 12 Tf 300 700 Td [<83818284> -500 <83828180>] TJ ET "
                            "BT /F2 12 Tf 300 680 Td [<88878685> -500 <83828180>] TJ ET";

TEST(ReadingOrderPdftotextTest, GeneratedPagesWordsEqualPdftotext) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("ps2pdf"));
  folvex_testing::TempDir dir;
  std::vector<std::tuple<int, int, std::string>> text;
  for (std::size_t i = 0; i < prose.size(); ++i)
    text.push_back({72, 720 - 14 * static_cast<int>(i), prose[i]});
  const std::string bold = "BT /F1 12 Tf 72 700 Td (Fake bold heading) Tj ET "
                           "BT /F1 12 Tf 72.3 700 Td (Fake bold heading) Tj ET "
                           "BT /F1 12 Tf 72 680 Td (plain line after it) Tj ET";
  const std::string modes = "BT /F1 12 Tf 72 700 Td 2 Tr (filled and stroked) Tj ET "
                            "BT /F1 12 Tf 72 680 Td 3 Tr (invisible words) Tj ET "
                            "q BT /F1 12 Tf 72 660 Td 7 Tr (clipping only) Tj ET Q "
                            "BT /F1 12 Tf 72 640 Td 0 Tr (ordinary ending) Tj ET";
  struct Case {
    std::string name;
    std::vector<TextPage> pages; // empty: the PostScript below
    std::string ps;
    bool raw = true;
    std::vector<std::string> absent; // in pdftotext's output, never delivered by the interpreter
  };
  const std::vector<Case> cases = {
      {"prose", {}, postscript(text), true, {}},
      {"columns", {}, postscript(two_columns()), true, {}},
      {"bold", {{bold}}, "", false, {}},
      {"modes", {{modes}}, "", true, {}}, // mode 7 (clip only) is read as pdftotext reads it
      {"rotated", {{lines, 90}, {lines, 180}, {lines, 270}, {turned}}, "", true, {}},
      {"scripts", {{scripts}}, "", true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path pdf = dir / (c.name + ".pdf");
    if (c.pages.empty()) {
      pdf = ps2pdf(dir, c.name, c.ps);
    } else {
      folvex_testing::write_file(pdf, text_pdf(c.pages, script_glyphs));
    }
    EXPECT_EQ(compare_words(pdf, page_count(pdf), c.raw, c.absent),
              std::max<std::size_t>(c.pages.size(), 1));
  }
}

TEST(ReadingOrderPdftotextTest, ColumnsTurnedPagesAndScriptsReadInOrder) {
  ASSERT_TRUE(folvex_testing::require_tool("ps2pdf"));
  folvex_testing::TempDir dir;
  std::string left, right;
  for (std::size_t i = 0; i < prose.size(); ++i) {
    left += prose[i] + "\n";
    right += fmt::format("{}right {} column", i ? "\n" : "", i);
  }
  const std::string three = "first line here\nsecond line here\nthird line here";
  struct Case {
    std::string name;
    TextPage page; // content empty: the two-column PostScript page
    std::string text;
  };
  const std::vector<Case> cases = {
      {"two columns", {}, left + right},
      {"page turned 90", {lines, 90}, three},
      {"page turned 180", {lines, 180}, three},
      {"page turned 270", {lines, 270}, three},
      {"upward text after level text", {turned}, "level words too\nturned upward words"},
      {"Hebrew and Arabic in logical order",
       {scripts},
       "Latin words\n\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\n"
       "\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes;
    if (c.page.content.empty()) {
      bytes = folvex_testing::read_file(ps2pdf(dir, "columns", postscript(two_columns())));
    } else {
      const std::string pdf = text_pdf({c.page}, script_glyphs);
      bytes.assign(pdf.begin(), pdf.end());
    }
    PageRenderer renderer(bytes_of(bytes), {});
    EXPECT_EQ(all_text(page_text(renderer, 0)), c.text);
  }
}

} // namespace
} // namespace folvex_render::text
