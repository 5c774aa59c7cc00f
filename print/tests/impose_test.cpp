// The print document against outside tools: qpdf for its structure and its health, pdfinfo for the
// sheet sizes, and mutool's drawings of the sheets compared with the source pages drawn by mutool
// and placed by ImageMagick where the layout says.
#include "folvex/print/impose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/pnm.h"
#include "folvex/testing/testing.h"

namespace impose_test {

namespace fs = std::filesystem;
using namespace folvex_print;
using folvex_testing::run_tool;
using folvex_testing::shell_quote;

// Four pages of 375 × 576 points (the cell of a two-up Letter sheet, so they are placed unscaled
// at whole points); the third is drawn 576 × 375, and qpdf turns it a quarter turn by /Rotate.
constexpr const char* pages_script = R"py(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(375, 576))
colours = [(0.8, 0.1, 0.1), (0.1, 0.6, 0.1), (0.1, 0.2, 0.8), (0.7, 0.5, 0.0)]
for i in range(4):
    w, h = (576, 375) if i == 2 else (375, 576)
    c.setPageSize((w, h))
    c.setFillColorRGB(*colours[i])
    c.rect(20, 20, w * 0.5, h * 0.3, fill=1, stroke=0)
    c.setFillColorRGB(0.9, 0.9, 0.2)
    c.circle(w * 0.7, h * 0.7, 40, fill=1, stroke=0)
    c.setFillColorRGB(0, 0, 0)
    c.setFont("Helvetica-Bold", 48)
    c.drawString(30, h - 80, "Page %d" % (i + 1))
    c.showPage()
c.save()
)py";

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Opens a file through a shared buffer. A document that does not open is recorded as a failure and
// replaced by an empty one: ASSERT_ macros need a void function, so the test runs on and may
// report more failures that follow from the first.
folvex_cos::document::Document open_file(const fs::path& path,
                                         std::optional<std::string> password = std::nullopt) {
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::move(password), folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc) << path;
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

// The print file written to `path`, checked clean by qpdf.
void impose_into(const folvex_cos::document::Document& doc, const Settings& settings,
                 const fs::path& path) {
  auto bytes = impose(doc, settings);
  // A fatal failure leaves this helper and not the test that called it, so the test goes on to its
  // next line without a new file at path.
  ASSERT_TRUE(bytes) << bytes.error().message();
  folvex_testing::write_file(path, *bytes);
  const auto check = run_tool({"qpdf", "--check", path.string()});
  // qpdf also ends with a non-zero status when it has warnings, so a file it could merely repair
  // fails here.
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
}

// Fills in what the tests vary and leaves the other settings, the paper size among them, at their
// defaults. The pages are indexes from zero: {0, 1, 3} prints the first, second and fourth page,
// and an index may be repeated.
Settings settings_of(Arrangement arrangement, std::vector<std::uint64_t> pages,
                     Orientation orientation = Orientation::Auto,
                     Content content = Content::Document) {
  Settings s;
  s.pages = std::move(pages);
  s.arrangement = arrangement;
  s.orientation = orientation;
  s.content = content;
  return s;
}

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  // The search goes on one character after each match, so overlapping matches count: "aa" is found
  // twice in "aaa".
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// The tests share one path: make a source document, let impose_into() write the print file and
// check it, then question that file with an outside tool. Each test runs on a fixture object of
// its own, and so with its own dir_, which is why fixed file names such as "pages.pdf" do not
// clash between tests.
class PrintDocument : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite.
  static void SetUpTestSuite() {
    for (auto tool : {"qpdf", "pdfinfo", "mutool", "compare", "convert", "pdftotext"})
      ASSERT_TRUE(folvex_testing::require_tool(tool));
  }
  // Writes the four pages in two steps, since the script does not set /Rotate: reportlab draws
  // them, then qpdf adds a quarter turn to page 3. That page is drawn 576 wide and 375 high, so
  // turned it shows as 375 × 576, like the others. The result has another name than the drawing
  // because qpdf reads one while it writes the other.
  fs::path make_pages() {
    const auto drawn = dir_ / "drawn.pdf";
    const auto path = dir_ / "pages.pdf";
    const auto made = run_tool({"/usr/bin/python3", "-c", pages_script, drawn.string()});
    EXPECT_EQ(made.exit_code, 0) << "reportlab could not write the pages";
    EXPECT_EQ(run_tool({"qpdf", drawn.string(), "--rotate=+90:3", path.string()}).exit_code, 0);
    return path;
  }
  folvex_testing::TempDir dir_;
};

// The tile counts are rounded up: 1700 / 576 is 2.95, so 3 columns, and 3000 / 756 is 3.97, so 4
// rows, 12 sheets in all. The source is written out by hand because its page size is what sets
// these numbers.
TEST_F(PrintDocument, APosterOfOnePageDrawsOneFormOnTwelveSheets) {
  // 1700 × 3000 at 100 % on Letter tiles of 576 × 756 points: 3 columns and 4 rows.
  const auto doc = folvex_testing::open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1700 3000] /Contents 4 0 R >>"},
       {4, "<< /Length 29 >>\nstream\n0 0 1 rg 0 0 1700 3000 re f\nendstream"}});
  const auto out = dir_ / "poster.pdf";
  impose_into(doc, settings_of(Poster{100, 0, true}, {0}, Orientation::Portrait), out);
  const auto json = run_tool({"qpdf", "--json=2", out.string()});
  ASSERT_EQ(json.exit_code, 0);
  // The closing quote is part of the search, so the "/Pages" node is not counted.
  EXPECT_EQ(count_of(json.output, "\"/Type\": \"/Page\""), 12u);
  // One form for twelve pages means the sheets share the source page and do not each carry a copy.
  EXPECT_EQ(count_of(json.output, "\"/Subtype\": \"/Form\""), 1u);
  const auto info = run_tool({"pdfinfo", out.string()});
  EXPECT_NE(info.output.find("Pages:           12"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page size:       612 x 792 pts"), std::string::npos) << info.output;
}

// Checks the sheet count and the turned paper for two arrangements. Three pages at two a sheet
// need 2 sheets, the second half empty.
TEST_F(PrintDocument, SheetsHaveTheLayoutsSizes) {
  const auto doc = open_file(make_pages());
  const auto out = dir_ / "sizes.pdf";
  // Two-up on landscape Letter, then a booklet on landscape A4.
  impose_into(doc, settings_of(Multiple{1, 2}, {0, 1, 3}), out);
  // With a page range pdfinfo prints a size line for each page, "Page    1 size:", in place of the
  // single "Page size:" line.
  auto info = run_tool({"pdfinfo", "-f", "1", "-l", "2", out.string()});
  EXPECT_NE(info.output.find("Page    1 size:  792 x 612 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    2 size:  792 x 612 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
  // Five entries, the first page twice, are filled up to the next multiple of four. That makes 8
  // places, two on each side of a sheet, so 4 sides.
  Settings booklet = settings_of(Booklet{}, {0, 1, 2, 3, 0});
  // The paper is given upright; the expected size below has the two lengths exchanged, as a
  // booklet lies on landscape sheets.
  booklet.paper_width = 595.28;
  booklet.paper_height = 841.89;
  impose_into(doc, booklet, out);
  info = run_tool({"pdfinfo", "-f", "4", "-l", "4", out.string()});
  EXPECT_NE(info.output.find("Page    4 size:  841.89 x 595.28 pts"), std::string::npos)
      << info.output;
  EXPECT_NE(info.output.find("Pages:           4"), std::string::npos) << info.output;
}

// The PSNR of two pictures, as compare prints it ("inf" for identical ones).
double psnr(const fs::path& a, const fs::path& b) {
  // compare writes the figure to standard error, hence the redirection, and "null:" throws away
  // the difference picture. Its exit status is not looked at, because it is non-zero for pictures
  // that merely differ.
  const auto result = run_tool({"sh", "-c", "compare -metric PSNR " + shell_quote(a.string()) +
                                                " " + shell_quote(b.string()) + " null: 2>&1"});
  // Identical pictures get a number far above any threshold used here. Otherwise atof() reads the
  // leading number and ignores what follows it; text that does not begin with a number counts as
  // 0.
  return result.output.starts_with("inf") ? 1e9 : std::atof(result.output.c_str());
}

// Where one source page is expected on a sheet. The page number is one higher than the index given
// to settings_of(): {3, 18, 18} is the page with index 2, with its corner 18 points in and 18
// down.
struct Placed {
  int page;       // one-based page of the source
  double x, top;  // points from the sheet's left and top edges of the page's upper-left corner
};

// Draws sheet `sheet` of the print file and, apart, the source pages placed on white paper of the
// sheet's size, both at 144 dpi; answers their PSNR.
double sheet_against_sources(const fs::path& dir, const fs::path& print, int sheet,
                             const fs::path& source, double width, double height,
                             const std::vector<Placed>& placed) {
  const auto drawn = dir / fmt::format("sheet{}.png", sheet);
  // 144 dpi is two pixels to a point, which is where the factors of 2 below come from: a 792 × 612
  // sheet is drawn 1584 × 1224 pixels. The two pictures must agree in size to be compared.
  run_tool({"mutool", "draw", "-q", "-r", "144", "-c", "rgb", "-o", drawn.string(), print.string(),
            std::to_string(sheet)});
  std::vector<std::string> convert = {"convert", "-size",
                                      fmt::format("{}x{}", width * 2, height * 2), "xc:white"};
  for (const auto& p : placed) {
    const auto page = dir / fmt::format("page{}.png", p.page);
    run_tool({"mutool", "draw", "-q", "-r", "144", "-c", "rgb", "-o", page.string(),
              source.string(), std::to_string(p.page)});
    // The order of these arguments matters: -geometry places the picture read just before it, and
    // -composite then merges that picture into the white sheet, leaving one picture for the next
    // round.
    convert.push_back(page.string());
    convert.push_back("-geometry");
    // Half points still land on whole pixels: 19.5 points become 39 pixels.
    convert.push_back(fmt::format("+{}+{}", p.x * 2, p.top * 2));
    convert.push_back("-composite");
  }
  // Named by sheet number alone, so a later call for the same sheet overwrites the pictures of the
  // earlier one.
  const auto composed = dir / fmt::format("composed{}.png", sheet);
  convert.push_back(composed.string());
  EXPECT_EQ(run_tool(convert).exit_code, 0);
  return psnr(drawn, composed);
}

// Compares whole sheets as pictures, so place, scale, turn and page order are all checked at once.
// A PSNR of 30 leaves room for small differences at the edges of shapes and letters.
TEST_F(PrintDocument, SheetsLookLikeTheSourcePagesPlacedAtTheLayoutsMatrices) {
  const auto source = make_pages();
  const auto doc = open_file(source);
  // Two-up: cells of 375 × 576 from x = 18 and 399, y = 18 (the top 18 points down).
  const auto two_up = dir_ / "two_up.pdf";
  // The second cell starts at 399 because 792 − 18 − 375 = 399. The first ends at 18 + 375 = 393,
  // which leaves a gap of 6 points.
  impose_into(doc, settings_of(Multiple{1, 2}, {0, 1, 2, 3}), two_up);
  EXPECT_GE(sheet_against_sources(dir_.path(), two_up, 1, source, 792, 612, {{1, 18, 18}, {2, 399, 18}}),
            30);
  // The turned page comes out upright, as mutool shows it.
  EXPECT_GE(sheet_against_sources(dir_.path(), two_up, 2, source, 792, 612, {{3, 18, 18}, {4, 399, 18}}),
            30);
  // A booklet of four: the front shows pages 4 and 1 in halves of 378 × 576, centred.
  const auto booklet = dir_ / "booklet.pdf";
  // Each half is (792 − 36) / 2 = 378 points wide and a page 375, so centring adds 1.5 points: the
  // pages start at 18 + 1.5 = 19.5 and 18 + 378 + 1.5 = 397.5.
  impose_into(doc, settings_of(Booklet{}, {0, 1, 2, 3}), booklet);
  EXPECT_GE(
      sheet_against_sources(dir_.path(), booklet, 1, source, 792, 612, {{4, 19.5, 18}, {1, 397.5, 18}}),
      30);
  // The back of the sheet has pages 2 and 3, so that the folded sheet reads 1, 2, 3, 4.
  EXPECT_GE(
      sheet_against_sources(dir_.path(), booklet, 2, source, 792, 612, {{2, 19.5, 18}, {3, 397.5, 18}}),
      30);
  // A wrong place is seen: the first sheet against the pages exchanged.
  EXPECT_LT(sheet_against_sources(dir_.path(), two_up, 1, source, 792, 612, {{2, 18, 18}, {1, 399, 18}}),
            30);
}

// An appearance stream filling its box with a colour.
std::string appearance(const std::string& colour, const std::string& extra = "/BBox [0 0 10 10]",
                       const std::string& box = "0 0 10 10") {
  // Built first so that /Length can be taken from it; a longer colour or box needs no other
  // change. The default box of 10 × 10 is scaled to the annotation's rectangle, five times for one
  // of 50 × 50.
  const std::string content = colour + " rg " + box + " re f";
  return fmt::format("<< /Type /XObject /Subtype /Form {} /Length {} >>\nstream\n{}\nendstream",
                     extra, content.size(), content);
}

// A Letter page with grey page content, its own form named P0 (red) and annotations of every
// kind; each annotation's appearance is a colour square.
folvex_cos::document::Document annotated_page() {
  // A grey square from (100, 600) to (200, 700), then the form P0, which paints its red square
  // from (300, 600) to (400, 700). If P0 meant another form on the printed sheet, the red square
  // would be lost.
  const std::string content = "0.5 g 100 600 100 100 re f /P0 Do";
  return folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /XObject << /P0 5 0 R >> >> "
          "/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R] >>"},
      {4, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)},
      {5, appearance("1 0 0", "/BBox [0 0 612 792]", "300 600 100 100")},
      {10, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [100 400 150 450] /AP << /N 20 0 R >> >>"},
      {11, "<< /Type /Annot /Subtype /Stamp /F 4 /Rect [200 400 250 450] /AP << /N 21 0 R >> >>"},
      {12, "<< /Type /Annot /Subtype /Highlight /F 4.0 /Rect [300 400 350 450] "
           "/AP << /N 22 0 R >> >>"},
      {13, "<< /Type /Annot /Subtype /Link /F 4 /Rect [400 400 450 450] /AP << /N 20 0 R >> >>"},
      {14, "<< /Type /Annot /Subtype /Text /F 6 /Rect [100 300 150 350] /AP << /N 20 0 R >> >>"},
      {15, "<< /Type /Annot /Subtype /Square /Rect [200 300 250 350] /AP << /N 20 0 R >> >>"},
      {16, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [300 300 350 350] /AS /On "
           "/AP << /N << /On 20 0 R /Off 23 0 R >> >> >>"},
      {17, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [400 300 450 350] "
           "/AP << /N << /On 20 0 R /Off 23 0 R >> >> >>"},
      // Corners given in reverse; the appearance turned a quarter turn by its matrix.
      {18, "<< /Type /Annot /Subtype /Widget /F 4 /Rect [550 250 500 200] /AP << /N 24 0 R >> >>"},
      {20, appearance("0 1 0")},
      {21, appearance("0 0 1")},
      {22, appearance("1 1 0")},
      {23, appearance("1 0 0")},
      {24, appearance("0 0 1", "/BBox [0 0 20 10] /Matrix [0 1 -1 0 0 0]", "0 0 20 10")},
  });
}

// The colours the annotated page can show, as colour_at() names them.
enum Colour { White, Grey, Red, Green, Blue, Yellow };

// Names the colour at a point of a Letter page drawn at 72 dpi, one pixel to a point. PDF counts y
// from the bottom and the picture counts rows from the top, so y = 650 is row 792 − 650 = 142. The
// point must lie inside the picture.
Colour colour_at(const folvex_testing::Rgb& picture, double x, double y) {
  const unsigned char* p = picture.at(static_cast<int>(x), static_cast<int>(792 - y));
  // The colours below differ by at least 127 in some channel and each window reaches less than 40
  // either way, so no pixel fits two of them and the order of the tests does not matter.
  auto near = [&](int r, int g, int b) {
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
  };
  if (near(255, 255, 255)) return White;
  if (near(128, 128, 128)) return Grey;
  if (near(255, 0, 0)) return Red;
  if (near(0, 255, 0)) return Green;
  if (near(0, 0, 255)) return Blue;
  if (near(255, 255, 0)) return Yellow;
  ADD_FAILURE() << "unexpected colour " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  // The failure is already recorded, so the test fails even where white was expected.
  return White;
}

// Prints one page in the four content modes and looks at the colour of chosen points. White means
// that nothing was drawn there.
TEST_F(PrintDocument, ContentChoicesPrintWidgetsStampsAndMarkupsAsNamed) {
  const auto doc = annotated_page();
  struct Spot {
    const char* what;
    double x, y;
    std::array<Colour, 4> want;  // Document, and markups, and stamps, form fields only
  };
  // The points lie inside the squares of annotated_page(). The hidden note has /F 6, the hidden
  // bit 2 with the print bit 4; the square without /F lacks the print bit. The first check box
  // names its state with /AS and shows the green /On form; the second names none, so neither of
  // its forms is drawn. The matrix turns the 20 × 10 box to 10 × 20, which is then stretched over
  // the 50 × 50 rectangle, and the last four points test its middle and its edges.
  const std::vector<Spot> spots = {
      {"page content", 150, 650, {Grey, Grey, Grey, White}},
      {"the page's own form P0", 350, 650, {Red, Red, Red, White}},
      {"widget", 125, 425, {Green, Green, Green, Green}},
      {"stamp", 225, 425, {White, Blue, Blue, White}},
      {"highlight", 325, 425, {White, Yellow, White, White}},
      {"link", 425, 425, {White, White, White, White}},
      {"hidden", 125, 325, {White, White, White, White}},
      {"not for printing", 225, 325, {White, White, White, White}},
      {"check box in its state", 325, 325, {Green, Green, Green, Green}},
      {"check box without a state", 425, 325, {White, White, White, White}},
      {"turned appearance", 525, 225, {Blue, Blue, Blue, Blue}},
      {"just inside its rectangle", 501, 201, {Blue, Blue, Blue, Blue}},
      {"just outside its rectangle", 551, 225, {White, White, White, White}},
      {"just above its rectangle", 525, 251, {White, White, White, White}},
  };
  // The order must be that of the columns in Spot::want, since mode indexes both.
  const std::array<Content, 4> contents = {Content::Document, Content::DocumentAndMarkups,
                                           Content::DocumentAndStamps, Content::FormFieldsOnly};
  for (std::size_t mode = 0; mode < contents.size(); ++mode) {
    // Adds the mode to a failure message, which otherwise names just the spot.
    SCOPED_TRACE(std::string(label(contents[mode])));
    const auto out = dir_ / fmt::format("content{}.pdf", mode);
    // At actual size a Letter page covers the Letter sheet exactly, so a point of the page is the
    // same point of the sheet. Scaling would move the squares away from the spots.
    impose_into(doc, settings_of(Size{{SizeModeKind::ActualSize}}, {0}, Orientation::Portrait,
                                 contents[mode]),
                out);
    // "-o -" sends the picture to standard output, where read_pnm() takes it from.
    const auto drawn = run_tool({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-F", "pnm",
                                 "-o", "-", out.string(), "1"});
    const auto picture = folvex_testing::read_pnm(drawn.output);
    // Fatal, because colour_at() reads pixels by position and a picture of another size would be
    // read in the wrong places.
    ASSERT_EQ(picture.width, 612);
    for (const auto& spot : spots) EXPECT_EQ(colour_at(picture, spot.x, spot.y), spot.want[mode]) << spot.what;
  }
}

TEST_F(PrintDocument, AnEncryptedSourceGivesAnUnencryptedFileWithoutItsInformation) {
  const auto source = make_pages();
  const auto locked = dir_ / "locked.pdf";
  // The user password is "u", the owner password "o" and the key has 256 bits. The test stops here
  // if qpdf fails, as there would be no locked file to open.
  ASSERT_EQ(run_tool({"qpdf", "--encrypt", "u", "o", "256", "--", source.string(), locked.string()})
                .exit_code,
            0);
  // The source must have an /Info entry, or its absence from the print file would prove nothing.
  ASSERT_NE(run_tool({"qpdf", "--show-object=trailer", source.string()}).output.find("/Info"),
            std::string::npos);
  const auto doc = open_file(locked, "u");
  const auto out = dir_ / "unlocked.pdf";
  // Two by two puts all four pages on one sheet.
  impose_into(doc, settings_of(Multiple{2, 2}, {0, 1, 2, 3}), out);
  const auto shown = run_tool({"qpdf", "--show-encryption", out.string()});
  EXPECT_NE(shown.output.find("File is not encrypted"), std::string::npos) << shown.output;
  EXPECT_EQ(run_tool({"qpdf", "--show-object=trailer", out.string()}).output.find("/Info"),
            std::string::npos);
  // The pages were read decrypted: their words are there, in order.
  const auto words = run_tool({"pdftotext", out.string(), "-"}).output;
  const auto first = words.find("Page 1");
  const auto last = words.find("Page 4");
  EXPECT_NE(first, std::string::npos) << words;
  EXPECT_NE(last, std::string::npos) << words;
  EXPECT_LT(first, last);
}

// Two requests that cannot be laid out, each with its own error. The annotated page serves here
// just as a document with one page.
TEST_F(PrintDocument, ALayoutRefusalComesBackUnchanged) {
  const auto doc = annotated_page();
  const auto got = impose(doc, settings_of(Poster{0, 0, false}, {0}));
  // Fatal, because error() may be read only when there is no value.
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), PrintError::invalid("invalid tile scale or overlap"));
  // Index 4 lies outside a document of one page, so no page is left to print.
  EXPECT_EQ(impose(doc, settings_of(Size{}, {4})).error(), PrintError::no_pages());
}

}  // namespace impose_test
