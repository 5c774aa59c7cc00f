/*
 * Opens built PDFs and corpus files in a Session, passes the record's export_source() to an
 * Exporter, and checks the page text and page pictures that come back. The helper open() has to
 * fill in Opened before its id is used to find the record, and the session outlives the exporter
 * in each test. Text is held against exact strings or pdftotext's output; pictures are written to
 * a temporary directory and read by ImageMagick, tiffinfo or both, one test comparing them with
 * mutool's drawing. Page arguments count from 0, while the error messages count from 1.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "folvex/engine/export.h"
#include "folvex/engine/session.h"
#include "folvex/render/text/text_query.h"
#include "picture_tools.h"
#include "session_test_support.h"

namespace {

using folvex_engine::Session;
using folvex_engine::export_::Exporter;
using folvex_engine_tests::buffer_of;
using folvex_engine_tests::corpus_file;
using folvex_engine_tests::make_pdf;

// Pages of the given size in points, each drawing its content string.
std::string pages_pdf(const std::vector<std::string> &contents, double w = 612, double h = 792) {
  std::string kids;
  // Objects 1 to 3 are the catalog, page tree and font. Page i is then object 4 + 2i and its
  // content 5 + 2i, so two pages give the kids "4 0 R 6 0 R". The bodies must be pushed in this
  // same order.
  for (std::size_t i = 0; i < contents.size(); ++i) kids += fmt::format("{} 0 R ", 4 + 2 * i);
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, contents.size()),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (std::size_t i = 0; i < contents.size(); ++i) {
    bodies.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Contents {} "
                                 "0 R /Resources << /Font << /F1 3 0 R >> >> >>",
                                 w, h, 5 + 2 * i));
    // Length counts the content bytes alone; the line break before endstream isn't part of the
    // stream.
    bodies.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", contents[i].size(),
                                 contents[i]));
  }
  return make_pdf(bodies);
}

// Keeps a session together with the id of the one document opened in it; open() sets the id.
struct Opened {
  Session session;
  folvex_engine::DocId id;
};

// Returns nothing because gtest's fatal assertions compile only in functions returning void; the
// id is therefore handed back through the struct.
void open(Opened &o, folvex_cos::bytes::SharedBuffer bytes) {
  auto id = o.session.open("t.pdf", std::nullopt, std::move(bytes), std::nullopt);
  ASSERT_TRUE(id);
  o.id = *id;
}

TEST(Exporter, PageTextIsTheRenderersTextLaidOutAndReadsAsPdftotextLayout) {
  const char *name = "qpdf/enc-XI-base.pdf";
  const auto bytes = corpus_file(name);
  Opened o;
  open(o, bytes);
  Exporter exporter(o.session.find(o.id)->export_source());
  auto text = exporter.text(0);
  ASSERT_TRUE(text) << text.error();
  EXPECT_FALSE(text->empty());

  // All pages, against pdftotext page by page, white space aside.
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  auto tool = folvex_testing::run_tool(
      {"pdftotext", "-layout", (folvex_testing::corpus_dir() / name).string(), "-"});
  ASSERT_EQ(tool.exit_code, 0);
  std::vector<std::uint64_t> pages(o.session.find(o.id)->info.pages.size());
  // Fixes the page count first, so a document read with too few pages can't pass as a shorter
  // comparison.
  ASSERT_EQ(pages.size(), 30u);
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = i;
  auto all = exporter.text_of(pages);
  ASSERT_TRUE(all) << all.error();
  // Drops the padding, which the two layouts may choose differently, but keeps form feeds, so page
  // breaks must still fall at the same places: "a b\n\fc" becomes "ab\fc".
  auto squeeze = [](std::string s) {
    std::erase_if(s, [](char c) { return c != '\f' && std::isspace(static_cast<unsigned char>(c)); });
    return s;
  };
  std::string theirs = squeeze(tool.output);
  while (!theirs.empty() && theirs.back() == '\f') theirs.pop_back(); // pdftotext ends each page
  EXPECT_EQ(squeeze(*all), theirs);
  // Makes sure there was real text to compare, since two empty strings would also be equal.
  EXPECT_NE(theirs.find("Potato29"), std::string::npos);
}

TEST(Exporter, ATableOfFourColumnsReadsByRowsAsPdftotextLayoutReadsIt) {
  if (!folvex_testing::require_tool("pdftotext")) return;
  // Each cell its own text object, drawn column by column: the order the reading follows
  // inside one column of text is not the order of the table's rows.
  std::string content;
  const char *cells[4][3] = {{"Region", "North", "West"},
                             {"Quarter", "First", "Second"},
                             {"Sales", "1204", "986"},
                             {"Change", "+4.1%", "-2.3%"}};
  // The columns start at x = 72, 192, 312 and 432, and the rows have baselines 700, 680 and 660.
  // The drawing order is Region, North, West, then Quarter and so on.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r)
      content += "BT /F1 11 Tf " + std::to_string(72 + 120 * c) + " " +
                 std::to_string(700 - 20 * r) + " Td (" + cells[c][r] + ") Tj ET\n";
  const auto bytes = buffer_of(pages_pdf({content}));
  Opened o;
  open(o, bytes);
  Exporter exporter(o.session.find(o.id)->export_source());
  const std::vector<std::uint64_t> first = {0};
  const auto text = exporter.text_of(first);
  ASSERT_TRUE(text) << text.error();
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "table.pdf", std::string(bytes->begin(), bytes->end()));
  const auto layout =
      folvex_testing::run_tool({"pdftotext", "-layout", (dir / "table.pdf").string(), "-"});
  // Splits at white space, so the order and spelling of the words are compared but not the width
  // of the gaps between columns.
  const auto words = [](const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  };
  EXPECT_EQ(words(*text), words(layout.output));
  EXPECT_EQ(words(*text).front(), "Region");
  // The first row supplies words 0 to 3 (Region, Quarter, Sales, Change), so the second row starts
  // at index 4. Read column by column, North would be at index 1.
  EXPECT_EQ(words(*text)[4], "North");
}

TEST(Exporter, TextOfSeveralPagesSeparatesThemWithFormFeeds) {
  Opened o;
  open(o, buffer_of(pages_pdf({"BT /F1 12 Tf 72 700 Td (   ) Tj ET", "BT /F1 12 Tf 72 700 Td ( ) Tj ET",
                               ""})));
  Exporter exporter(o.session.find(o.id)->export_source());
  const std::vector<std::uint64_t> all = {0, 1, 2};
  // A page with only spaces, or with nothing, still gives one line break. Three pages have two
  // form feeds between them and none after the last.
  EXPECT_EQ(exporter.text_of(all), "\n\f\n\f\n");

  Opened words;
  open(words, buffer_of(pages_pdf({"BT /F1 12 Tf 72 700 Td (one) Tj ET",
                                   "BT /F1 12 Tf 72 700 Td (two) Tj ET"})));
  Exporter second(words.session.find(words.id)->export_source());
  const std::vector<std::uint64_t> reversed = {1, 0};
  // The pages come in the order asked for, not in document order.
  EXPECT_EQ(second.text_of(reversed), "two\n\fone\n");
  const std::vector<std::uint64_t> past = {0, 2, 1};
  // One bad index fails the whole call: no text of page 0 is returned although it comes first in
  // the list. Index 2 is reported as page 3.
  EXPECT_EQ(second.text_of(past), std::unexpected(std::string("page 3 does not exist")));
}

TEST(Exporter, PagePastTheEndDoesNotExist) {
  Opened o;
  open(o, buffer_of(pages_pdf({"", ""})));
  Exporter exporter(o.session.find(o.id)->export_source());
  EXPECT_EQ(exporter.text(2), std::unexpected(std::string("page 3 does not exist")));
  EXPECT_EQ(exporter.image(2, 0, 90, 72), std::unexpected(std::string("page 3 does not exist")));
}

TEST(Exporter, ResolutionIsClampedToEighteenThrough1200Dpi) {
  folvex_testing::TempDir dir;
  Opened o;
  // The page is 1 by 2 inches (72 × 144 points), so the expected width in pixels equals the
  // resolution used and the height is twice that.
  open(o, buffer_of(pages_pdf({"0 0 1 rg 0 0 36 72 re f"}, 72, 144)));
  Exporter exporter(o.session.find(o.id)->export_source());
  // Requests of 10 and 5000 land on the limits 18 and 1200. NAN has its own row because
  // comparisons with it are false, so a clamp made of plain comparisons would let it through; it
  // must give the lowest resolution.
  struct Case {
    double dpi;
    std::uint32_t width, height;
  } cases[] = {{10, 18, 36}, {18, 18, 36}, {150, 150, 300}, {5000, 1200, 2400}, {NAN, 18, 36}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dpi);
    auto png = exporter.image(0, folvex_engine::export_::Png, 0, c.dpi);
    ASSERT_TRUE(png) << png.error();
    folvex_testing::write_file(dir / "p.png", *png);
    auto decoded = folvex_engine_tests::decode_with_imagemagick(dir / "p.png", "rgba");
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
  }
}

// Each page picture says the resolution it was drawn at, as ImageMagick and libtiff read it, and
// the TIFF is compressed: a viewer or printer then shows the page at its size.
TEST(Exporter, PageImagesCarryTheirResolutionAndTiffIsCompressed) {
  for (const char *tool : {"identify", "tiffinfo"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  Opened o;
  open(o, buffer_of(pages_pdf({"0 0 1 rg 0 0 306 396 re f"}, 612, 792)));
  Exporter exporter(o.session.find(o.id)->export_source());
  const struct {
    std::uint8_t kind;
    const char *file;
  } kinds[] = {{folvex_engine::export_::Png, "p.png"},
               {folvex_engine::export_::Jpeg, "p.jpg"},
               {folvex_engine::export_::Tiff, "p.tif"}};
  for (const double dpi : {150.0, 96.0}) {
    for (const auto &k : kinds) {
      SCOPED_TRACE(fmt::format("{} at {}", k.file, dpi));
      auto file = exporter.image(0, k.kind, 90, dpi);
      ASSERT_TRUE(file) << file.error();
      const auto path = dir / k.file;
      folvex_testing::write_file(path, *file);
      // Asking for pixels per inch puts the three formats on one unit, as PNG stores its
      // resolution per metre.
      const auto shown = folvex_testing::run_tool(
          {"identify", "-units", "PixelsPerInch", "-format", "%w %x %y", path.string()});
      double x = 0, y = 0;
      unsigned width = 0;
      // All three numbers must be read, so a missing value fails here instead of leaving x or y at
      // 0.
      ASSERT_EQ(std::sscanf(shown.output.c_str(), "%u %lf %lf", &width, &x, &y), 3)
          << shown.output;
      // The page is 8.5 inches wide: 1275 pixels at 150 dpi and 816 at 96, both whole numbers, so
      // the cast loses nothing.
      EXPECT_EQ(width, static_cast<unsigned>(8.5 * dpi));
      // pHYs counts whole pixels per metre: 96 ppi is stored as 3780 and read as 96.01.
      EXPECT_NEAR(x, dpi, 0.02);
      EXPECT_NEAR(y, dpi, 0.02);
    }
    // Each resolution overwrites the same three files, so this has to stay inside the outer loop
    // to see the TIFF just written.
    const auto info = folvex_testing::run_tool({"tiffinfo", (dir / "p.tif").string()}, true);
    EXPECT_NE(info.output.find("Compression Scheme: AdobeDeflate"), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find(fmt::format("Resolution: {}, {} pixels/inch", dpi, dpi)),
              std::string::npos)
        << info.output;
    // The limit is a tenth of the raw RGB size. At 150 dpi that is 1275 × 1650 × 3 = 6311250
    // bytes, so the file must stay below 631125.
    EXPECT_LT(std::filesystem::file_size(dir / "p.tif"), 8.5 * 11 * dpi * dpi * 3 / 10);
  }
}

// Our PNG, JPEG and TIFF of a corpus page against mutool's drawing at the same resolution.
TEST(Exporter, PageImagesMatchMutoolDrawAtTheSameResolution) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir dir;
  const auto path = folvex_testing::corpus_dir() / "safedocs/CompactedSyntax/CompactedPDFSyntaxTest.pdf";
  Opened o;
  open(o, corpus_file("safedocs/CompactedSyntax/CompactedPDFSyntaxTest.pdf"));
  Exporter exporter(o.session.find(o.id)->export_source());
  // mutool counts pages from 1, so its page 1 is the exporter's page 0. The 100 dpi here must
  // match the resolution passed to image() below, or the sizes would differ.
  auto run = folvex_testing::run_tool(
      {"mutool", "draw", "-q", "-r", "100", "-o", (dir / "ref.png").string(), path.string(), "1"});
  ASSERT_EQ(run.exit_code, 0);
  auto ref = folvex_engine_tests::decode_with_imagemagick(dir / "ref.png", "rgb");
  // A pixel differs when one of its channels is off by more than the tolerance, and
  // allowed_per_mille says how many such pixels pass. JPEG gets wider limits because its coding
  // changes the pixels, most visibly around sharp edges.
  struct Case {
    std::uint8_t kind;
    const char *file;
    int tolerance;
    std::size_t allowed_per_mille;
  } cases[] = {{0, "ours.png", 8, 1}, {2, "ours.tif", 8, 1}, {1, "ours.jpg", 48, 20}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    auto file = exporter.image(0, c.kind, 95, 100);
    ASSERT_TRUE(file) << file.error();
    folvex_testing::write_file(dir / c.file, *file);
    auto ours = folvex_engine_tests::decode_with_imagemagick(dir / c.file, "rgb");
    // Size is checked before content, since the loop below uses one index for both pictures.
    ASSERT_EQ(ours.width, ref.width);
    ASSERT_EQ(ours.height, ref.height);
    ASSERT_EQ(ours.pixels.size(), ref.pixels.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); i += 3)
      for (int k = 0; k < 3; ++k)
        if (std::abs(int{ours.pixels[i + k]} - int{ref.pixels[i + k]}) > c.tolerance) {
          // The break counts a pixel once, however many of its channels are off.
          ++differing;
          break;
        }
    // Multiplying before dividing keeps the integer arithmetic useful: a picture of 850 × 1100 has
    // 935000 pixels, so 1 per mille allows 935 and 20 allow 18700.
    EXPECT_LE(differing, ours.pixels.size() / 3 * c.allowed_per_mille / 1000);
  }
}

} // namespace
