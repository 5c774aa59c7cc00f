// Page text of pages that readers get wrong in practice: marked content with replacement text,
// ligatures, Type 3 fonts drawn in their own glyph spaces, control codes inside words,
// right-to-left punctuation, images that cannot be loaded, ToUnicode maps that declare too
// narrow a code space, ZapfDingbats in its own encoding, subscripts and superscripts, operators
// written inside text arrays, word gaps made by kerns beside larger glyphs, contents lines with
// leaders, a Type 3 glyph that draws with its own font and table cells of one glyph each. Each
// page is read by pdftotext and MuPDF's text device where they read it right, and by page text,
// its search and its copied text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fixtures_text.h"
#include "folvex/render/raster/raster.h"
#include "folvex/render/text/text_query.h"
#include "folvex/testing/testing.h"

namespace folvex_render::text::hard_pages {
namespace {

using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

std::string stream(std::string_view dict, std::string_view data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data);
}

// One page whose font /F1 is object 5 and whose further resources and objects are given.
std::string one_page(std::string_view content, std::string_view font,
                     std::string_view resources = "", const Objects& more = {},
                     std::string_view catalog_extra = "", std::string_view page_extra = "") {
  Objects objects = {
      {1, fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", catalog_extra)},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                      "<< /F1 5 0 R >> {} >> /Contents 4 0 R {} >>",
                      resources, page_extra)},
      {4, stream("", content)},
      {5, std::string(font)}};
  objects.insert(objects.end(), more.begin(), more.end());
  return folvex_testing::pdf_with_objects(objects);
}

const char* const helvetica =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
const char* const times =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>";

// A Type 3 font whose glyphs are boxes of half an em drawn `units` glyph units to the em, with
// the given font matrix scale; codes are the letters of `letters` and the space.
std::pair<std::string, Objects> boxes_font(double scale, double units, std::string_view letters) {
  Objects procs;
  std::string names, differences, widths;
  std::uint32_t object = 10;
  const std::string glyph = fmt::format("{} 0 0 {} {} {} d1 0 0 {} {} re f", 0.5 * units,
                                        -0.2 * units, 0.45 * units, 0.8 * units, 0.45 * units,
                                        0.7 * units);
  for (char c : letters) {
    procs.push_back({object, stream("", glyph)});
    names += fmt::format("/{} {} 0 R ", c, object++);
    differences += fmt::format("{} /{} ", static_cast<int>(c), c);
  }
  procs.push_back({object, stream("", fmt::format("{} 0 d0", 0.25 * units))});
  names += fmt::format("/space {} 0 R", object);
  for (int code = 32; code <= 122; ++code) {
    const bool letter = std::string_view(letters).find(static_cast<char>(code)) != std::string::npos;
    widths += fmt::format("{} ", letter ? 0.5 * units : code == 32 ? 0.25 * units : 0.0);
  }
  return {fmt::format("<< /Type /Font /Subtype /Type3 /FontBBox [0 {} {} {}] /FontMatrix [{} 0 0 "
                      "{} 0 0] /CharProcs << {} >> /Encoding << /Type /Encoding /Differences [32 "
                      "/space {}] >> /FirstChar 32 /LastChar 122 /Widths [{}] /Resources << >> >>",
                      -0.2 * units, 0.5 * units, 0.8 * units, scale, scale, names, differences,
                      widths),
          procs};
}

// The words of a text, one space between them.
std::string words_of_text(const std::string& text) {
  std::string out, word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\f' || c == '\t') {
      if (!word.empty()) out += (out.empty() ? "" : " ") + word;
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

std::string outside_words(std::vector<std::string> argv, const folvex_testing::TempDir& dir,
                          const std::string& pdf) {
  const auto path = dir / "page.pdf";
  folvex_testing::write_file(path, pdf);
  argv.push_back(path.string());
  if (argv[0] == "pdftotext") argv.push_back("-");
  const auto run = folvex_testing::run_tool(argv);
  EXPECT_EQ(run.exit_code, 0) << argv[0];
  return words_of_text(run.output);
}

PageText read_page(const std::string& pdf) {
  raster::PageRenderer renderer(folvex_render_tests::bytes_of(pdf), {});
  return folvex_render_tests::page_text(renderer, 0);
}

enum Oracles { pdftotext = 1, mutool = 2, both = 3, none = 0 };

struct Case {
  std::string name;
  std::string pdf;
  std::string expected;  // the page's words
  int oracles;           // which outside readers read the page so
  std::string found;     // searched for, and found once as itself
};

// The boxes font of `letters`, whose glyph `a` (the first letter) also shows itself in its own
// font before drawing its box.
std::pair<std::string, Objects> self_drawing_font(std::string_view letters) {
  auto [font, procs] = boxes_font(0.001, 1000, letters);
  const std::string own_resources = "/Resources << /Font << /F1 5 0 R >> >>";
  font.replace(font.find("/Resources << >>"), 16, own_resources);
  procs[0].second = stream("", "500 0 d0 BT /F1 1000 Tf (a) Tj ET 0 0 450 700 re f");
  return {font, procs};
}

// A signed signature field whose widget has its own appearance, given with its box's corners in
// the wrong order: the appearance is what shows and reads, never a stand-in.
std::string signed_widget_page() {
  const Objects more = {
      {6, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 4 /Rect [72 600 192 640] "
          "/P 3 0 R /V 7 0 R /AP << /N 8 0 R >> >>"},
      {7, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 "
          "20 10] /Contents <3082> /M (D:20261201000000Z) >>"},
      {8, stream("/Type /XObject /Subtype /Form /BBox [0 20 60 0] /Resources << /Font << /F1 5 0 "
                 "R >> >>",
                 "0 0 1 RG 0.5 0.5 59 19 re S BT /F1 8 Tf 4 6 Td (My signature) Tj ET")}};
  return one_page("BT /F1 12 Tf 72 700 Td (Signed below) Tj ET", helvetica, "", more,
                  "/AcroForm << /Fields [6 0 R] /SigFlags 3 >>", "/Annots [6 0 R]");
}

std::vector<Case> cases() {
  const auto [t3_unit, t3_unit_procs] = boxes_font(1.0, 50, "PropetyAcunSdli");
  const auto [t3_self, t3_self_procs] = self_drawing_font("abefortl");
  const auto [t3_small, t3_small_procs] = boxes_font(0.0042, 82, "PropetyAcunSdli");
  const std::string type3_content =
      "BT /F1 {} Tf 72 700 Td (Property Account) Tj ET BT /F1 {} Tf 72 670 Td (Second line) Tj ET";
  return {
      {"replacement text, inline, in UTF-16 and nested",
       one_page("BT /F1 12 Tf 72 700 Td (one ) Tj /Span <</ActualText (my)>> BDC (your) Tj EMC "
                "( two) Tj ET BT /F1 12 Tf 72 680 Td /Span <</ActualText <FEFF00480069>>> BDC "
                "(xx) Tj EMC ET",
                helvetica),
       "one my two Hi", pdftotext, "my two"},
      // The outer span's text stands for all of it, the inner span's included.
      {"replacement text named in the page's properties and nested",
       one_page("BT /F1 12 Tf 72 700 Td (Wo) Tj /Span /P1 BDC (R) Tj /Span << /ActualText (x) >> "
                "BDC (R) Tj EMC EMC (ld) Tj ET",
                helvetica, "/Properties << /P1 << /ActualText (r) >> >>"),
       "World", none, "World"},
      // Two columns of vertical text and two Arabic words of presentation forms painted left to
      // right, each run carrying its text in logical order.
      {"replacement text over vertical text",
       one_page("BT /F1 24 Tf 300 700 Td /Span <</ActualText <FEFF65E5672C8A9E>>> BDC "
                "<0D770DBC1105> Tj EMC ET BT /F1 24 Tf 260 700 Td /Span <</ActualText "
                "<FEFF30C630AD30B930C8>>> BDC <0001000200030004> Tj EMC ET",
                "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding "
                "/Identity-V /DescendantFonts [6 0 R] >>",
                "",
                {{6, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular "
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> "
                     "/FontDescriptor 7 0 R /DW 1000 >>"},
                 {7, "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontBBox "
                     "[0 -200 1000 900] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 "
                     "/StemV 80 >>"}}),
       "\u65E5\u672C\u8A9E \u30C6\u30AD\u30B9\u30C8", pdftotext, "\u30C6\u30AD\u30B9\u30C8"},
      {"replacement text over shaped Arabic",
       one_page("BT /F1 20 Tf 72 700 Td /Span <</ActualText <FEFF06390644064A06430645>>> BDC "
                "<8085868287> Tj EMC (\\210) Tj /Span <</ActualText <FEFF0633064406270645>>> BDC "
                "<80818283> Tj EMC ET",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 128 /LastChar 136 "
                "/Widths [500 500 500 500 500 500 500 500 500] /Encoding << /Type /Encoding "
                "/Differences [128 /uniFEE2 /uniFE8E /uniFEE0 /uniFEB3 /uniFEE3 /uniFEDC /uniFEF4 "
                "/uniFECB /space] >> >>"),
       "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645", none,
       "\u0639\u0644\u064A\u0643\u0645"},
      {"ligatures by glyph name and by character",
       one_page("BT /F1 12 Tf 72 700 Td (\\200le \\201rst) Tj ET",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type "
                "/Encoding /Differences [128 /fi /uniFB01] >> >>"),
       "file first", mutool, "first"},
      {"Type 3 font of unit matrix at a tiny size",
       one_page(fmt::format(fmt::runtime(type3_content), 0.24, 0.24), t3_unit, "", t3_unit_procs),
       "Property Account Second line", both, "Account"},
      {"Type 3 font of a small matrix at a large size",
       one_page(fmt::format(fmt::runtime(type3_content), 58, 58), t3_small, "", t3_small_procs),
       "Property Account Second line", both, "Account"},
      {"undefined codes of a standard font inside words",
       one_page("BT /F1 12 Tf 72 700 Td (Hello\\001, world\\002!) Tj ET", helvetica),
       "Hello, world!", pdftotext, "Hello,"},
      // Painted left to right: ".", the second word's letters from its left end, space, comma,
      // the first word's letters. The bidirectional algorithm gives the comma and the full stop
      // to the words before them, where readers read them.
      {"right-to-left punctuation",
       one_page("BT /F1 12 Tf 72 700 Td <8583818284878683828180> Tj ET "
                "BT /F1 12 Tf 72 680 Td <8883828180> Tj ET",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 128 /LastChar 137 "
                "/Widths [600 600 600 600 600 600 600 600 600 600] /Encoding << /Type /Encoding "
                "/Differences [128 /uni05E9 /uni05DC /uni05D5 /uni05DD /uni05E2 /period /comma "
                "/space /question /uni05D0] >> >>"),
       "\u05E9\u05DC\u05D5\u05DD, \u05E2\u05D5\u05DC\u05DD. \u05E9\u05DC\u05D5\u05DD?", none,
       "\u05E2\u05D5\u05DC\u05DD."},
      {"images that cannot be loaded, drawn and inline",
       one_page("BT /F1 12 Tf 72 700 Td (before image) Tj ET q 10 0 0 10 72 600 cm /Im1 Do Q "
                "q 10 0 0 10 72 560 cm BI /W -5 /H 1 /CS /G /BPC 8 ID 00000 EI Q "
                "BT /F1 12 Tf 72 500 Td (after image) Tj ET",
                helvetica, "/XObject << /Im1 6 0 R >>",
                {{6, stream("/Type /XObject /Subtype /Image /Width /Bad /Height 1 /ColorSpace "
                            "/DeviceGray /BitsPerComponent 8",
                            "00000")}}),
       "before image after image", pdftotext, "after image"},
      {"ToUnicode entries outside the declared code space",
       one_page("BT /F1 24 Tf 72 700 Td (\\243\\263\\346 ABC) Tj ET",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                "/ToUnicode 6 0 R >>",
                "",
                {{6, stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                "/CMapName /T1 def /CMapType 2 def\n1 begincodespacerange <00> "
                                "<7F> endcodespacerange\n3 beginbfchar <A3> <0141> <B3> <0142> "
                                "<E6> <0107> endbfchar\n1 beginbfrange <41> <5A> <0041> "
                                "endbfrange\nendcmap CMapName currentdict /CMap defineresource "
                                "pop end end")}}),
       "\u0141\u0142\u0107 ABC", pdftotext, "\u0141\u0142\u0107"},
      {"a TrueType CID font without its program, read through a predefined CMap",
       one_page("BT /F1 24 Tf 72 700 Td <93fa967b8cea> Tj ET",
                "<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /90ms-RKSJ-H "
                "/DescendantFonts [6 0 R] >>",
                "",
                {{6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Mincho /CIDSystemInfo "
                     "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor 7 "
                     "0 R /DW 1000 >>"},
                 {7, "<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 4 /FontBBox [0 -200 "
                     "1000 900] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 "
                     ">>"}}),
       "日本語", both, "日本語"},
      {"a signed signature widget with its own appearance and a reversed box",
       signed_widget_page(), "Signed below My signature", both, "My signature"},
      {"ZapfDingbats in its own encoding",
       one_page("BT /F1 12 Tf 72 700 Td (!4n) Tj ET",
                "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"),
       "\u2701\u2714\u25A0", pdftotext, "\u2714"},
      // Smaller glyphs raised or lowered by the text rise stay in their line and their word.
      {"subscripts and superscripts set by text rise",
       one_page("BT /F1 12 Tf 72 700 Td (Water is H) Tj /F1 8 Tf -3 Ts (2) Tj /F1 12 Tf 0 Ts (O "
                "and E = mc) Tj /F1 8 Tf 5 Ts (2) Tj 0 Ts /F1 12 Tf ( here.) Tj ET BT /F1 12 Tf 72 "
                "680 Td (Next line) Tj ET",
                helvetica),
       "Water is H2O and E = mc2 here. Next line", both, "H2O"},
      {"footnote marks and indices",
       one_page("BT /F1 12 Tf 72 700 Td (See the note) Tj /F1 7 Tf 4 Ts (12) Tj 0 Ts /F1 12 Tf ( "
                "below and x) Tj /F1 7 Tf -2 Ts (i,j) Tj 0 Ts /F1 12 Tf ( too.) Tj ET BT /F1 12 "
                "Tf 72 686 Td (Next line) Tj ET",
                helvetica),
       "See the note12 below and xi,j too. Next line", both, "xi,j"},
      // The operators in the arrays are skipped, their operands read as spacing.
      {"operators written inside text arrays",
       one_page("BT /F1 12 Tf 72 700 Td [(Grandes) 0.0 Tc -250 (ecoles)] TJ ET BT /F1 12 Tf 72 "
                "680 Td [(x) 2 Tw (y)] TJ [(u) 1 2 Td (v)] TJ ET",
                helvetica),
       "Grandes ecoles xyuv", pdftotext, "Grandes ecoles"},
      // A Times space is a quarter em: the kerns are word gaps, beside glyphs of twice the size.
      {"word gaps made by kerns in a line with larger glyphs",
       one_page("BT /F1 11 Tf 72 700 Td [(Research)-250(question)] TJ /F1 24 Tf ( X) Tj ET BT /F1 "
                "11 Tf 72 680 Td [(in)-250(E)] TJ /F1 20 Tf (=) Tj /F1 11 Tf [(mc)-250(holds)] TJ "
                "ET",
                times),
       "Research question X in E=mc holds", both, "Research question"},
      {"a Type 3 glyph that draws with its own font",
       one_page("BT /F1 12 Tf 72 700 Td (before) Tj ET BT /F1 12 Tf 72 680 Td (abab) Tj ET "
                "BT /F1 12 Tf 72 660 Td (after) Tj ET",
                t3_self, "", t3_self_procs),
       "before abab after", pdftotext, "abab"},
  };
}

TEST(HardPagesText, PagesReadAsOutsideReadersAndFindAndCopyAgree) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    if (c.oracles & pdftotext) {
      EXPECT_EQ(outside_words({"pdftotext", "-q", "-raw", "-enc", "UTF-8"}, dir, c.pdf),
                c.expected);
    }
    if (c.oracles & mutool) {
      EXPECT_EQ(outside_words({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, dir, c.pdf),
                c.expected);
    }
    const PageText page = read_page(c.pdf);
    EXPECT_EQ(words_of_text(text_of(page, 0, page.glyphs.size())), c.expected);
    const auto found = find_opts(page, c.found, true, false);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(text_of(page, found[0].start, found[0].end), c.found);
  }
}

// The text of a page as pdftotext -raw gives it: its lines without the page's form feed.
std::string pdftotext_lines(const folvex_testing::TempDir& dir, const std::string& pdf) {
  const auto path = dir / "page.pdf";
  folvex_testing::write_file(path, pdf);
  const auto run =
      folvex_testing::run_tool({"pdftotext", "-q", "-raw", "-enc", "UTF-8", path.string(), "-"});
  EXPECT_EQ(run.exit_code, 0);
  std::string out = run.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\f')) out.pop_back();
  return out;
}

// Contents lines whose leaders are dots set apart by kerns: the leader joins the title to its page
// number at the right margin however wide the gap, and its many wide gaps do not make the
// title's word gap read as letter spacing. The first line is three strings (title, leader,
// number), the second one array whose leader follows a gap wider than a line's.
TEST(HardPagesText, ContentsLinesReadAsOneLineEach) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir dir;
  std::string dots;
  for (int i = 0; i < 12; ++i) dots += "(.)-700";
  const std::string pdf = one_page(
      fmt::format("BT /F1 12 Tf 72 700 Td [(Chapter)-278(1)] TJ ET BT /F1 12 Tf 150 700 Td [{0}] "
                  "TJ ET BT /F1 12 Tf 520 700 Td (12) Tj ET BT /F1 12 Tf 72 680 Td [(Further)-278("
                  "work)-3000 {0} (14)] TJ ET",
                  dots),
      helvetica);
  const std::string leader = ". . . . . . . . . . . .";
  const std::string expected = "Chapter 1 " + leader + " 12\nFurther work " + leader + " 14";
  EXPECT_EQ(pdftotext_lines(dir, pdf), expected);
  EXPECT_EQ(outside_words({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, dir, pdf),
            words_of_text(expected));
  const PageText page = read_page(pdf);
  EXPECT_EQ(text_of(page, 0, page.glyphs.size()), expected);
  const auto found = find_opts(page, "Chapter 1", true, false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(text_of(page, found[0].start, found[0].end), "Chapter 1");
}

// The reportlab page of tables whose cells hold one glyph each. Their gaps are the only gaps of
// their rows, so the rows have no letter spacing to measure them against: readers set the cells
// apart as words, while the heading's tenth of an em of letter spacing keeps its words whole.
// MuPDF's text device writes a code of its own for ZapfDingbats' check mark, so of the marks only
// how many words they make is compared with it.
TEST(HardPagesText, TableCellsOfOneGlyphReadAsColumns) {
  for (const char* tool : {"pdftotext", "mutool"}) ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const auto path = dir / "cells.pdf";
  const auto made = folvex_testing::run_tool(
      {"/usr/bin/python3", std::string(FOLVEX_RENDER_TESTS_DIR) + "/reportlab_table_cells.py",
       path.string()},
      true);
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto bytes = folvex_testing::read_file(path);
  const std::string pdf(bytes.begin(), bytes.end());
  const std::string marks = "\u2714 \u2714 \u2714 \u2714 \u2714\n\u2714 \u2714 \u2714 \u2714";
  const std::string expected =
      "Spaced heading\n0 3 6 9 2 5 8 1 4 7 0 3\n7 0 3 6 9 2 5 8 1 4 7 0\n4 7 0 3 6 9 2 5 8 1 4 "
      "7\nA B C D E\n" + marks;
  EXPECT_EQ(pdftotext_lines(dir, pdf), expected);
  const std::string others = words_of_text(expected.substr(0, expected.size() - marks.size()));
  const std::string mutool_words =
      outside_words({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, dir, pdf);
  EXPECT_EQ(mutool_words.substr(0, others.size()), others);
  EXPECT_EQ(std::count(mutool_words.begin() + static_cast<std::ptrdiff_t>(
                                                  std::min(others.size(), mutool_words.size())),
                       mutool_words.end(), ' '),
            9);
  const PageText page = read_page(pdf);
  EXPECT_EQ(text_of(page, 0, page.glyphs.size()), expected);
  struct Search {
    std::string needle;
    std::size_t count;
  };
  for (const Search& s : std::vector<Search>{{"0 3 6 9", 3}, {"heading", 1}, {"D E", 1},
                                             {"\u2714 \u2714 \u2714 \u2714 \u2714", 1}, {"03", 0}}) {
    SCOPED_TRACE(s.needle);
    const auto found = find_opts(page, s.needle, true, true);
    ASSERT_EQ(found.size(), s.count);
    if (s.count > 0) {
      EXPECT_EQ(text_of(page, found[0].start, found[0].end), s.needle);
    }
  }
  // Each cell is a word of its own: a double click selects the one digit.
  const auto first_digit = find_opts(page, "0 3 6 9", true, true).at(0).start;
  EXPECT_EQ(word_at(page, first_digit), (std::pair{first_digit, first_digit}));
}

// A span's replacement text is carried by its first glyph, whose box reaches over the span's
// other glyphs: the word around it is one word, its rectangle the whole span.
TEST(HardPagesText, ReplacementTextCoversItsSpan) {
  const PageText page = read_page(one_page(
      "BT /F1 20 Tf 72 700 Td /Span <</ActualText (fi)>> BDC (XYZ) Tj EMC (nal) Tj ET",
      helvetica));
  ASSERT_EQ(text_of(page, 0, page.glyphs.size()), "final");
  ASSERT_EQ(page.glyphs.size(), 4u);
  const auto word = word_at(page, 0);
  ASSERT_TRUE(word);
  EXPECT_EQ(word->second, 3u);
  // X, Y and Z of Helvetica at 20 points span 13.34 + 13.34 + 12.22 points.
  EXPECT_NEAR(page.glyphs[0].rect.x1 - page.glyphs[0].rect.x0, 38.9, 0.1);
}

// An embedded TrueType CID font without ToUnicode, its codes the glyph numbers HarfBuzz gives
// for the text: the face's own cmap says which characters they draw.
TEST(HardPagesText, TrueTypeCidFontWithoutUnicodeMapReadsThroughItsCmap) {
  ASSERT_TRUE(folvex_testing::require_tool("hb-shape"));
  const std::string face_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const auto face_bytes = folvex_testing::read_file(face_path);
  const std::string face(face_bytes.begin(), face_bytes.end());
  ASSERT_FALSE(face.empty());
  const auto shaped = folvex_testing::run_tool(
      {"hb-shape", face_path, "Recover me", "--no-glyph-names", "--no-positions", "--no-clusters"});
  ASSERT_EQ(shaped.exit_code, 0);
  std::string codes;
  for (std::size_t at = 1; at < shaped.output.size();) {
    const std::size_t end = shaped.output.find_first_of("|]", at);
    if (end == std::string::npos || end == at) break;
    codes += fmt::format("{:04X}", std::stoi(shaped.output.substr(at, end - at)));
    at = end + 1;
  }
  ASSERT_EQ(codes.size(), 40u);
  const std::string pdf = one_page(
      fmt::format("BT /F1 24 Tf 72 700 Td <{}> Tj ET", codes),
      "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
      "/DescendantFonts [6 0 R] >>",
      "",
      {{6, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << "
           "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW "
           "600 /CIDToGIDMap /Identity >>"},
       {7, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 "
           "1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 8 "
           "0 R >>"},
       {8, stream(fmt::format("/Length1 {}", face.size()), face)}});
  const PageText page = read_page(pdf);
  EXPECT_EQ(text_of(page, 0, page.glyphs.size()), "Recover me");
  EXPECT_EQ(find_opts(page, "recover", false, true).size(), 1u);
}

// Text of an optional-content group that the document's default view turns off is not seen.
TEST(HardPagesText, HiddenOptionalContentIsNotRead) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  const std::string pdf = one_page(
      "BT /F1 12 Tf 72 700 Td (seen) Tj ET /OC /MC2 BDC BT /F1 12 Tf 72 680 Td (hidden) Tj ET "
      "EMC BT /F1 12 Tf 72 660 Td (after) Tj ET",
      helvetica, "/Properties << /MC2 6 0 R >>", {{6, "<< /Type /OCG /Name (Layer) >>"}},
      "/OCProperties << /OCGs [6 0 R] /D << /OFF [6 0 R] >> >>");
  EXPECT_EQ(outside_words({"pdftotext", "-q", "-raw"}, dir, pdf), "seen after");
  const PageText page = read_page(pdf);
  EXPECT_EQ(words_of_text(text_of(page, 0, page.glyphs.size())), "seen after");
  EXPECT_TRUE(find_opts(page, "hidden", false, false).empty());
}

// A page of more fonts than the interpreter's width and box tables hold: the glyphs of the fonts
// past them are measured the long way, and every word reads as the outside readers read it.
TEST(HardPagesText, APageOfManyFontsReadsAsOutsideReadersRead) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  constexpr int fonts = 80;
  std::string names, content;
  Objects objects;
  for (int i = 0; i < fonts; ++i) {
    names += fmt::format("/F{} {} 0 R ", i, 10 + i);
    objects.push_back({static_cast<std::uint32_t>(10 + i),
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                       "/WinAnsiEncoding >>"});
    // A line of its own for each font, painted top to bottom, as every reader orders it.
    content += fmt::format("BT /F{} 8 Tf 40 {} Td (Wave{} of mile{}) Tj ET ", i, 770 - 9 * i, i,
                           fonts - i);
  }
  objects.insert(objects.begin(),
                 {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                  "/Resources << /Font << {}>> >> /Contents 4 0 R >>",
                                  names)},
                  {4, stream("", content)}});
  const std::string pdf = folvex_testing::pdf_with_objects(objects);
  folvex_testing::TempDir dir;
  const std::string theirs =
      outside_words({"pdftotext", "-q", "-raw", "-enc", "UTF-8"}, dir, pdf);
  EXPECT_EQ(outside_words({"mutool", "draw", "-q", "-F", "txt", "-o", "-"}, dir, pdf), theirs);
  EXPECT_NE(theirs.find("Wave79 of mile1"), std::string::npos);
  const PageText page = read_page(pdf);
  EXPECT_EQ(words_of_text(text_of(page, 0, page.glyphs.size())), theirs);
}

}  // namespace
}  // namespace folvex_render::text::hard_pages
