// The DOCX, RTF and HTML writers: markup, geometry, escaping and the package as tools read it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "folvex/export/writers.h"
#include "folvex/export/zip.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_export::Block;
using folvex_export::Cell;
using folvex_export::Image;
using folvex_export::Page;
using folvex_export::Table;

using namespace std::string_view_literals;
// Stands for a size or colour component that cannot be converted to an integer; the writers are
// expected to replace it, not to pass it on.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Coordinates run upwards, so top is the larger y and y0 is derived from it. A NaN size therefore
// makes y0 NaN as well. Tests that build columns overwrite x0 and x1 afterwards.
Block text_block(std::string text, double top, double size = 12) {
  Block b;
  b.text = std::move(text);
  b.x0 = 72;
  b.x1 = 300;
  b.y1 = top;
  b.y0 = top - size;
  b.size = size;
  return b;
}

Page page(double width, double height, std::vector<Block> blocks = {}) {
  Page p;
  p.width = width;
  p.height = height;
  p.blocks = std::move(blocks);
  return p;
}

std::string str(const folvex_export::Bytes &b) { return std::string(b.begin(), b.end()); }

// Writes the package and reads one part back with unzip.
class DocxPackage {
public:
  // A failed export is recorded with EXPECT because a constructor cannot use the fatal assertions,
  // which return from the function. No file is written in that case.
  explicit DocxPackage(const std::vector<Page> &pages, std::string_view title = "T") {
    auto bytes = folvex_export::docx(pages, title);
    EXPECT_TRUE(bytes.has_value());
    if (bytes)
      folvex_testing::write_file(path_, *bytes);
  }
  std::string part(const std::string &name) const {
    // unzip reads names as patterns: "[" must stand for itself.
    std::string pattern;
    // "[Content_Types].xml" is passed on as "[[]Content_Types].xml": the bracket becomes a class
    // holding itself, and the "]" left without a partner is literal.
    for (char c : name)
      pattern += c == '[' ? std::string("[[]") : std::string(1, c);
    return folvex_testing::run_tool({"unzip", "-p", path_.string(), pattern}).output;
  }
  const std::filesystem::path &path() const { return path_; }

private:
  // Must stay declared before path_, whose initialiser uses it; members are initialised in order
  // of declaration.
  folvex_testing::TempDir dir_;
  std::filesystem::path path_ = dir_ / "out.docx";
};

TEST(ExportDocx, PageGeometryComesFromTheFirstPage) {
  if (!folvex_testing::require_tool("unzip"))
    return;
  struct Case {
    std::vector<Page> pages;
    std::string sect;
  };
  // Sizes are in twips, 20 to the point: 595.28 x 20 = 11905.6, rounded to 11906. The expected
  // margins are an eighth of the side but at most 1440: 6000 / 8 = 750, while 11906 / 8 = 1488 is
  // cut to 1440. Header and footer distances are half the top margin. Without pages the size is
  // 612 x 792 points, and the last case is held between 144 and 31680.
  const Case cases[] = {
      {{page(595.28, 841.89)},
       "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
       "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"},
      {{page(300, 400), page(595, 842)},
       "<w:pgSz w:w=\"6000\" w:h=\"8000\"/><w:pgMar w:top=\"1000\" w:right=\"750\" "
       "w:bottom=\"1000\" w:left=\"750\" w:header=\"500\" w:footer=\"500\" w:gutter=\"0\"/>"},
      {{}, "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"},
      {{page(1, 5000)}, "<w:pgSz w:w=\"144\" w:h=\"31680\"/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sect);
    const DocxPackage docx(c.pages);
    // The text is matched as a prefix, so the cases that stop after pgSz leave the margins
    // unchecked.
    EXPECT_NE(docx.part("word/document.xml").find("<w:sectPr>" + c.sect), std::string::npos)
        << docx.part("word/document.xml");
  }
  // No pages: an empty body.
  const DocxPackage empty({});
  // With the section properties directly after the opening tag, there is not even an empty
  // paragraph.
  EXPECT_NE(empty.part("word/document.xml").find("<w:body><w:sectPr>"), std::string::npos);
}

TEST(ExportDocx, PicturesAreReducedToTheTextWidthButNeverEnlarged) {
  if (!folvex_testing::require_tool("unzip"))
    return;
  // Letter width is 612 points; less two margins of 72 it leaves 468 for text.
  Page letter = page(612, 792);
  Image wide;
  wide.ext = "png";
  wide.data = {1, 2, 3};
  wide.x0 = 0;
  wide.x1 = 1000;
  wide.y1 = 700;
  wide.y0 = 200;
  Image small;
  small.ext = "jpg";
  small.data = {4};
  small.x0 = 10;
  small.x1 = 110;
  small.y1 = 150;
  small.y0 = 100;
  // List order and order down the page agree here (tops 700 and 150), so the picture numbers
  // expected below hold by either reading.
  letter.images = {wide, small};
  const DocxPackage docx({letter});
  const std::string doc = docx.part("word/document.xml");
  // 468 points of text width: 1000 x 500 becomes 468 x 234.
  EXPECT_NE(
      doc.find("<wp:extent cx=\"5943600\" cy=\"2971800\"/><wp:docPr id=\"1\" name=\"Picture 1\"/>"),
      std::string::npos)
      << doc;
  // Extents are in EMU, 12700 to the point. The 100 x 50 point picture gives 1270000 x 635000, its
  // own size, although the text width would allow more.
  EXPECT_NE(
      doc.find("<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"2\" name=\"Picture 2\"/>"),
      std::string::npos);
  EXPECT_NE(doc.find("<pic:cNvPr id=\"2\" name=\"image2.jpg\"/>"), std::string::npos);
  // The relationship id used here must be the one declared in the rels part checked below, or the
  // picture cannot be resolved.
  EXPECT_NE(doc.find("<a:blip r:embed=\"rIdImg2\"/>"), std::string::npos);
  // The picture bytes are not a real PNG; they must come out of the package exactly as they went
  // in.
  EXPECT_EQ(docx.part("word/media/image1.png"), "\x01\x02\x03");
  EXPECT_EQ(docx.part("word/media/image2.jpg"), "\x04");
  const std::string rels = docx.part("word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("<Relationship Id=\"rIdImg2\" Type=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships/image\" Target=\"media/image2.jpg\"/>"),
            std::string::npos)
      << rels;
}

TEST(ExportDocx, RunsCarryStyleColourAndClampedSizes) {
  struct Case {
    double size;
    const char *sz;
  };
  // w:sz counts half-points: 11.25 points is 22.5, rounded up to 23. Results are held between 2
  // and 3276, so 0.4 and -5 both give 2 and 2000 gives 3276. NaN falls back to 12 points, written
  // as 24.
  for (const Case &c :
       {Case{0.4, "2"}, Case{2000, "3276"}, Case{nan, "24"}, Case{11.25, "23"}, Case{-5, "2"}}) {
    SCOPED_TRACE(c.size);
    // Black is the default colour, so the expected run has no w:color element.
    EXPECT_EQ(folvex_export::run_xml("x", false, false, {0, 0, 0}, c.size),
              std::string("<w:r><w:rPr><w:sz w:val=\"") + c.sz +
                  "\"/></w:rPr><w:t xml:space=\"preserve\">x</w:t></w:r>");
  }
  // The literal is split because "\x01c" would be read as one longer hex escape, and the sv suffix
  // keeps the text after the embedded NUL. The tab survives while form feed, 0x01 and NUL
  // disappear. For the colour, 0.5 x 255 = 127.5 becomes 128, hex 80, and NaN becomes 00.
  EXPECT_EQ(folvex_export::run_xml("a\tb\x0c\x01"
                                   "c\0d"sv,
                                   true, true, folvex_export::colour_bytes(1, 0.5, nan), 12),
            "<w:r><w:rPr><w:b/><w:i/><w:color w:val=\"FF8000\"/><w:sz w:val=\"24\"/></w:rPr>"
            "<w:t xml:space=\"preserve\">a\tbcd</w:t></w:r>");
  // Components are clamped to 0..1 before scaling: 2 gives FF, -1 gives 00 and 0.2 x 255 = 51
  // gives 33.
  EXPECT_EQ(folvex_export::colour_hex(folvex_export::colour_bytes(2, -1, 0.2)), "FF0033");
  // DEL, NUL and the noncharacter U+FFFE (EF BF BE) are dropped, line ends stay, and the
  // apostrophe needs no entity.
  EXPECT_EQ(folvex_export::esc("\"Tom & Jerry's\" <b>\x7f\xEF\xBF\xBE\r\n\0"sv),
            "&quot;Tom &amp; Jerry's&quot; &lt;b&gt;\r\n");
  // Damaged UTF-8 still gives well-formed text.
  EXPECT_EQ(folvex_export::esc("a\xC3"), "a\xEF\xBF\xBD");
}

// The columns are left edges and right closes the last one, so the widths are 100, 150 and 100
// points. The second row has one cell on purpose, to make the writer fill the rest.
Table three_columns() {
  Table t;
  t.columns = {72, 172, 322};
  t.right = 422;
  Cell a;
  a.text = "A";
  Cell wide;
  wide.text = "B and C";
  wide.span = 2;
  t.rows = {{a, wide}, {a}};
  return t;
}

TEST(ExportDocx, TableCellsTakeTheWidthsOfTheColumnsTheyCover) {
  // Grid widths are differences between edges in twips: (172 - 72) x 20 = 2000 and (322 - 172) x
  // 20 = 3000.
  const std::string xml = folvex_export::docx_table(three_columns());
  EXPECT_NE(xml.find("<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/>"
                     "<w:gridCol w:w=\"2000\"/></w:tblGrid>"),
            std::string::npos)
      << xml;
  // The spanning cell covers the second and third columns: 3000 + 2000 = 5000.
  EXPECT_NE(xml.find("<w:tc><w:tcPr><w:tcW w:w=\"5000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/>"
                     "</w:tcPr>"),
            std::string::npos);
  // The short row is filled up to the three columns.
  const std::string filler =
      "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p/></w:tc>";
  // The search string runs to the end of the table, so it also shows that nothing follows the two
  // fillers.
  EXPECT_NE(xml.find(filler + filler + "</w:tr></w:tbl>"), std::string::npos);
  EXPECT_NE(
      xml.find("<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"999999\"/><w:left "),
      std::string::npos);
}

// Two three-column tables one under the other, as the flow rebuilds them from aligned blocks;
// the line between them spans columns, so the first table takes it as its last row and the two
// tables meet.
Page two_tables() {
  Page p = page(612, 792);
  // Pushed before the table cells although it lies between them on the page, so block order in the
  // vector does not match reading order. Its extent, 72 to 300, passes the second column's start
  // at 200 but not the third's at 330.
  Block between = text_block("between", 620);
  between.x1 = 300;
  p.blocks.push_back(between);
  // Rows are 20 points apart: tops 700, 680 and 660 for the first table, 500, 480 and 460 for the
  // second.
  for (double top : {700.0, 500.0})
    for (int r = 0; r < 3; ++r)
      for (double x : {72.0, 200.0, 330.0}) {
        Block b = text_block("t", top - 20 * r);
        b.x0 = x;
        b.x1 = x + 40;
        p.blocks.push_back(b);
      }
  return p;
}

TEST(ExportDocx, TablesAreKeptApartAndTheBodyNeverEndsInOne) {
  if (!folvex_testing::require_tool("unzip"))
    return;
  const DocxPackage docx({two_tables()});
  const std::string doc = docx.part("word/document.xml");
  // Word processors join tables that follow one another directly, so an empty paragraph has to
  // part them.
  EXPECT_NE(doc.find("</w:tbl><w:p/><w:tbl>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("</w:tbl><w:p/><w:sectPr>"), std::string::npos);
}

// Every part is well-formed XML, in the order a package lists them, and the heading styles and
// title are where a word processor looks for them.
TEST(ExportDocx, ThePackageHoldsWellFormedPartsInOrder) {
  if (!folvex_testing::require_tool("unzip") || !folvex_testing::require_tool("xmllint"))
    return;
  Page p = two_tables();
  // Twice the size of the other text, which is what makes it Heading1 below; the ampersand also
  // puts an escaped character into the XML that xmllint reads.
  Block heading = text_block("Heading & more", 780, 24);
  heading.x1 = 150; // reaching no second column, it is no title of the table below
  p.blocks.push_back(heading);
  Image img;
  img.ext = "png";
  img.data = {0x89, 'P', 'N', 'G'};
  img.y1 = 300;
  p.images = {img};
  const DocxPackage docx({p, page(612, 792, {text_block("second page", 700)})}, "A <title>");
  // unzip -Z1 prints bare names, one to a line, in archive order, so a single comparison covers
  // both the set of parts and their order.
  const auto list = folvex_testing::run_tool({"unzip", "-Z1", docx.path().string()});
  EXPECT_EQ(list.output, "[Content_Types].xml\n_rels/.rels\ndocProps/core.xml\nword/document.xml\n"
                         "word/styles.xml\nword/_rels/document.xml.rels\nword/media/image1.png\n");
  // Pictures are stored and XML is deflated. The fixed date of 1 January 1980 keeps the clock out
  // of the archive, which the byte comparison at the end of this test relies on.
  const auto verbose = folvex_testing::run_tool({"zipinfo", docx.path().string()});
  EXPECT_NE(verbose.output.find(" stor 80-Jan-01 00:00 word/media/image1.png"), std::string::npos)
      << verbose.output;
  EXPECT_NE(verbose.output.find(" defN 80-Jan-01 00:00 word/document.xml"), std::string::npos);
  folvex_testing::TempDir dir;
  for (const char *name :
       {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "word/document.xml",
        "word/styles.xml", "word/_rels/document.xml.rels"}) {
    SCOPED_TRACE(name);
    const std::string xml = docx.part(name);
    // rfind with position 0 can match at the start alone, so this is a starts-with test.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n", 0), 0u);
    const auto file = dir / "part.xml";
    folvex_testing::write_file(file, xml);
    // With --noout, xmllint parses without printing, and a zero exit code means well-formed. It is
    // not given a schema, so element order and names are not checked here.
    EXPECT_EQ(folvex_testing::run_tool({"xmllint", "--noout", file.string()}).exit_code, 0);
  }
  EXPECT_NE(docx.part("docProps/core.xml").find("<dc:title>A &lt;title&gt;</dc:title>"),
            std::string::npos);
  const std::string doc = docx.part("word/document.xml");
  EXPECT_NE(doc.find("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r>"), std::string::npos);
  // The page break sits in a paragraph of its own, directly before the first paragraph of the
  // second page.
  EXPECT_NE(doc.find("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p><w:r>"), std::string::npos);
  // Outline levels count from zero, so heading 2 has level 1. The closing styles tag in the search
  // string pins Heading2 as the last style.
  EXPECT_NE(
      docx.part("word/styles.xml")
          .find("<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading "
                "2\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:keepNext/>"
                "<w:spacing w:before=\"200\"/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/>"
                "</w:rPr></w:style></w:styles>"),
      std::string::npos);
  // Same pages, same bytes.
  EXPECT_EQ(folvex_export::docx({p}, "x"), folvex_export::docx({p}, "x"));
}

TEST(ExportDocx, MorePicturesThanAnArchiveCanCountFailPlainly) {
  Page p = page(612, 792);
  // The pictures alone use up the entry count, so the package's own parts push it over.
  p.images.resize(folvex_export::zip::max_entries);
  for (Image &i : p.images)
    i.ext = "png";
  const auto out = folvex_export::docx({p}, "t");
  // Fatal, because error() may be called on a failed result only.
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), "the document is too large for a DOCX file");
  // Six is the number of parts besides the pictures: content types, package relationships, core
  // properties, document, styles and document relationships. This package holds exactly
  // max_entries entries and must still succeed.
  p.images.resize(folvex_export::zip::max_entries - 6);
  EXPECT_TRUE(folvex_export::docx({p}, "t").has_value());
}

TEST(ExportRtf, TextEscapesAsUtf16UnitsAndDropsControls) {
  struct Case {
    const char *in;
    const char *out;
  };
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\\u233?"},      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
      {"\xE2\x82\xAC 5", "\\u8364? 5"},   {"{a\\b}", "\\{a\\\\b\\}"},
      {"tab\there\x0c\x7f", "tab\there"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(folvex_export::rtf_text(c.in), c.out);
  }
}

TEST(ExportRtf, ColoursAreListedOnceAndParagraphsCarryTheirControls) {
  Block red = text_block("red {one}", 700);
  red.r = 1;
  red.bold = true;
  Block black = text_block("black", 680);
  black.italic = true;
  Block red2 = text_block("red again", 660);
  red2.r = 1.2; // the same byte after clamping
  Page p = page(612, 792, {red, black, red2});
  // The picture leaves no trace in the expected output: the RTF carries text and tables without
  // images.
  Image img;
  img.ext = "jpg";
  img.data = {0xFF};
  p.images = {img};
  const std::string out = str(folvex_export::rtf({p, page(612, 792)}));
  // The colour table opens with an empty entry for the default colour, so red is \cf1 and black
  // text has no \cf at all. The second page is empty but still gets its \page.
  EXPECT_EQ(out, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n"
                 "{\\colortbl;\\red255\\green0\\blue0;}\n"
                 "{\\pard\\fs24\\b\\cf1 red \\{one\\}\\par}\n"
                 "{\\pard\\fs24\\i black\\par}\n"
                 "{\\pard\\fs24\\cf1 red again\\par}\n"
                 "\\page\n}");
  // Without any colour the colour table is left out altogether.
  EXPECT_EQ(str(folvex_export::rtf({})), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n}");
}

TEST(ExportRtf, TableBoundariesFollowTheSpansAndStayWithinReach) {
  // Four columns whose first row is one cell over three columns and one more.
  Page p = page(612, 792);
  for (int r = 0; r < 3; ++r)
    for (double x : {72.0, 172.0, 272.0, 372.0}) {
      Block b = text_block("c", 700 - 20 * r);
      b.x0 = x;
      // 360 lies past the third column's start at 272 and short of the fourth's at 372, which
      // gives the span of 3.
      b.x1 = r == 0 && x == 72 ? 360 : x + 30; // the first cell reaches over three columns
      if (r == 0 && (x == 172 || x == 272))
        continue;
      // Set after the block is built, so y0 and y1 keep the geometry of 12-point text and the row
      // still lines up; just the written size is clamped, to 3276.
      if (r == 0 && x == 372)
        b.size = 1e300; // a size no integer holds
      p.blocks.push_back(b);
    }
  const std::string out = str(folvex_export::rtf({p}));
  // span 3 from the first column: the boundary after the third column (372 x 20).
  EXPECT_NE(out.find("\\trowd\\trgaph30\\cellx7440\\cellx8120{\\intbl\\fs24 c}\\cell"
                     "{\\intbl\\fs3276 c}\\cell\\row\n"),
            std::string::npos)
      << out;
  // A table far off the page stays in range, and a non-finite size is written as 12 points.
  Page far = page(612, 792, {text_block("no size", 800, nan)});
  for (int r = 0; r < 3; ++r)
    for (double x : {1e9, 1e9 + 100}) {
      // 1e9 points is 2e10 twips, more than 32 bits hold. Both boundaries are cut to 31680 and so
      // coincide.
      Block b = text_block("f", 700 - 20 * r);
      b.x0 = x;
      b.x1 = x + 30;
      far.blocks.push_back(b);
    }
  const std::string off = str(folvex_export::rtf({far}));
  EXPECT_NE(off.find("\\trowd\\trgaph30\\cellx31680\\cellx31680{"), std::string::npos) << off;
  EXPECT_NE(off.find("{\\pard\\fs24 no size\\par}"), std::string::npos);
}

TEST(ExportHtml, ThePageKeepsHeadingsTablesAndPicturesInline) {
  Block heading = text_block("Big & bold", 780, 24);
  heading.bold = true;
  heading.b = 1;
  Block both = text_block("both", 700);
  both.bold = true;
  both.italic = true;
  // Bold text at body size can be taken for a heading when it is short; at 90 characters it has to
  // stay a paragraph, with strong outside em.
  both.text = std::string(90, 'w'); // too long to be a bold heading
  Page p = page(612, 792, {heading, both});
  Image img;
  img.ext = "jpg";
  img.data = {0xFF};
  img.y1 = 600;
  Image png;
  png.ext = "png";
  png.data = {'a', 'b', 'c', 'd'};
  png.y1 = 500;
  p.images = {img, png};
  const std::string out = str(folvex_export::html({p, page(612, 792)}, "a<b"));
  EXPECT_TRUE(out.starts_with(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>a&lt;b</title>\n<style>"));
  // The heading block is bold, yet no strong element appears inside h1. Blue alone is set, giving
  // 0000FF.
  EXPECT_NE(out.find("<h1 style=\"color:#0000FF\">Big &amp; bold</h1>\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("<p><strong><em>" + std::string(90, 'w') + "</em></strong></p>\n"),
            std::string::npos);
  // Base64 padding is covered by one byte, FF to "/w==", and by four, where "abc" gives "YWJj" and
  // "d" gives "ZA==". The jpg extension becomes image/jpeg. The hr marks the empty second page.
  EXPECT_NE(out.find("<p><img alt=\"\" src=\"data:image/jpeg;base64,/w==\"></p>\n"
                     "<p><img alt=\"\" src=\"data:image/png;base64,YWJjZA==\"></p>\n<hr>\n"
                     "</body>\n</html>\n"),
            std::string::npos);
  Page grid = page(612, 792);
  for (int r = 0; r < 3; ++r)
    for (double x : {72.0, 172.0, 272.0, 372.0}) {
      if (r == 0 && x != 72)
        continue;
      Block b = text_block(r == 0 ? "spans three" : "c", 700 - 20 * r);
      b.x0 = x;
      // 300 passes the column starts at 72, 172 and 272 but not 372, hence colspan 3.
      b.x1 = r == 0 ? 300 : x + 30;
      grid.blocks.push_back(b);
    }
  const std::string table = str(folvex_export::html({grid}, ""));
  // The first row ends after its spanning cell: unlike the DOCX table, the HTML one is not filled
  // up to the fourth column.
  EXPECT_NE(table.find("<table>\n<tr><td colspan=\"3\">spans three</td></tr>\n"
                       "<tr><td>c</td><td>c</td><td>c</td><td>c</td></tr>\n"),
            std::string::npos)
      << table;
  EXPECT_TRUE(str(folvex_export::html({}, "")).ends_with("</head>\n<body>\n</body>\n</html>\n"));
}

} // namespace

namespace {

// A three-column table whose first column holds one name over the second and third rows, set
// between them, and whose last cell carries a raised footnote mark after its number.
Page merged_rows() {
  Page p = page(612, 792);
  // Returns a pointer into p.blocks, which the next push_back may invalidate; use it before adding
  // another cell.
  const auto cell = [&](std::string text, double x, double top) {
    Block b = text_block(std::move(text), top, 11);
    b.x0 = x;
    b.x1 = x + 40;
    p.blocks.push_back(b);
    return &p.blocks.back();
  };
  for (int r = 0; r < 4; ++r) {
    const double top = 700 - 20.0 * r;
    // Rows 1 and 2 get no block in the first column, leaving room for the name that covers both.
    if (r == 0 || r == 3)
      cell(r == 0 ? "Head" : "Last", 72, top);
    cell("q" + std::to_string(r), 200, top);
    Block *n = cell("n" + std::to_string(r), 330, top);
    if (r == 3) {
      folvex_export::Run number{"12", 11, 0, 0, 0, false, false, false};
      folvex_export::Run mark{"3", 6, 0, 0, 0, false, false, true};
      // The plain text is kept equal to the runs joined together, "12" and "3".
      n->text = "123";
      n->runs = {number, mark};
    }
  }
  // At 11 points this reaches from 670 down to 659, overlapping row 1 (680 to 669) and row 2 (660
  // to 649).
  cell("Both", 72, 670);
  return p;
}

} // namespace

TEST(ExportWriters, ACellBetweenTwoRowsCoversBothAndMarksStayRaised) {
  const std::vector<Page> pages{merged_rows()};
  const std::string docx = DocxPackage(pages).part("word/document.xml");
  // 30 twips is 1.5 points on either side, the same figure as \trgaph30 in the RTF.
  EXPECT_NE(docx.find("<w:tblCellMar><w:left w:w=\"30\" w:type=\"dxa\"/><w:right w:w=\"30\" "
                      "w:type=\"dxa\"/></w:tblCellMar>"),
            std::string::npos)
      << docx;
  // The first covered row opens the merge and holds the text; 11 points is 22 half-points.
  EXPECT_NE(docx.find("<w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:r>"
                      "<w:rPr><w:sz w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">Both</w:t>"),
            std::string::npos);
  // The row below continues the merge with an empty paragraph, since a table cell has to contain
  // one.
  EXPECT_NE(docx.find("<w:vMerge/></w:tcPr><w:p/></w:tc>"), std::string::npos);
  EXPECT_NE(docx.find("<w:t xml:space=\"preserve\">12</w:t></w:r><w:r><w:rPr><w:sz w:val=\"12\"/>"
                      "<w:vertAlign w:val=\"superscript\"/></w:rPr><w:t xml:space=\"preserve\">3"),
            std::string::npos);

  const std::string rtf = str(folvex_export::rtf(pages));
  // \clvmgf starts the vertical merge and \clvmrg continues it. Both cells end at the second
  // column's left edge, 200 x 20 = 4000.
  EXPECT_NE(rtf.find("\\trowd\\trgaph30\\clvmgf\\cellx4000"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\trowd\\trgaph30\\clvmrg\\cellx4000"), std::string::npos);
  EXPECT_NE(rtf.find("{\\intbl}\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("{\\intbl{\\fs22 12}{\\fs12\\super 3}}\\cell"), std::string::npos);

  const std::string html = str(folvex_export::html(pages, ""));
  // HTML expresses the same merge by omission: the q2 row has two cells, as the rowspan already
  // occupies its first column.
  EXPECT_NE(html.find("<tr><td rowspan=\"2\">Both</td><td>q1</td><td>n1</td></tr>\n"
                      "<tr><td>q2</td><td>n2</td></tr>\n"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td>12<sup>3</sup></td>"), std::string::npos);
}

TEST(ExportDocx, AColumnIsNeverNarrowerThanItsLongestWordInTheCellMargins) {
  Table t;
  // The first column is just 8 points wide, 160 twips, far too narrow for its word.
  t.columns = {72, 80, 300};
  t.right = 400;
  Cell word;
  word.text = "a Change"; // six letters of 10 points: about 43 points in a wide face
  word.size = 10;
  Cell other;
  other.text = "x";
  t.rows = {{word, other, other}};
  const std::string xml = folvex_export::docx_table(t);
  // 6 × 0.72 × 10 + 3 points of margins = 46.2 points.
  EXPECT_NE(xml.find("<w:tblGrid><w:gridCol w:w=\"924\"/><w:gridCol w:w=\"4400\"/>"),
            std::string::npos)
      << xml;
}
