// Pictures placed into open documents: the six edits that embed a picture file, photographs
// turned upright, the straightening of a photographed page, checked by qpdf, pdfimages,
// identify and cmp on the saved files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/edit/added.h"
#include "folvex/engine/data_exchange.h"
#include "folvex/engine/export.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"

namespace create_edits_test {
namespace {

using folvex_engine::DocId;
using folvex_engine::ImageEdit;
using folvex_engine::MarkFile;
using folvex_engine::Session;
using folvex_testing::run_tool;
using folvex_testing::TempDir;
namespace edits = folvex_engine::edits;

// The buffer is handed out as const, so a test that wants to alter a picture has to copy its bytes
// and wrap the copy again, as the giant photograph does.
folvex_cos::bytes::SharedBuffer shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(bytes));
}

// A picture made by ImageMagick, then changed by exiftool when arguments are given.
folvex_cos::bytes::SharedBuffer picture(const TempDir &dir, const std::string &name,
                                        std::vector<std::string> args,
                                        std::vector<std::string> exif = {}) {
  // convert takes its output file as the last argument, and the extension of name picks the format
  // written, so callers give only the options in between.
  args.insert(args.begin(), "convert");
  args.push_back((dir / name).string());
  EXPECT_EQ(run_tool(args, true).exit_code, 0);
  // With -n exiftool takes tag values as raw numbers, so -Orientation=6 sets the number 6 itself.
  // The tag has to be written before the file is read back below, or the returned bytes would lack
  // it.
  if (!exif.empty()) {
    exif.insert(exif.begin(), {"exiftool", "-q", "-n", "-overwrite_original"});
    exif.push_back((dir / name).string());
    EXPECT_EQ(run_tool(exif, true).exit_code, 0);
  }
  return shared(folvex_testing::read_file(dir / name));
}

// One row for each picture in the file, split into columns. The tests read column 3 as the width,
// 4 as the height and 8 as the encoding.
std::vector<std::vector<std::string>> listed(const std::string &path) {
  return folvex_testing::pdfimages_rows(path);
}

// The page has no contents and no resources, so a picture found in a saved file can only come from
// the edit under test.
std::string one_page_of(double width, double height) {
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
              std::to_string(height) + "] >>"},
  });
}

// Orientation 6 asks a viewer to turn the picture a quarter turn clockwise. The stored 40 × 20
// pixels must therefore become 20 × 40, and the horizontal and vertical densities must change
// places with them.
TEST(EmbedImage, TurnedPhotographIsStoredUprightWithItsDensitySwapped) {
  TempDir dir;
  const auto turned = picture(dir, "turned.jpg",
                              {"-size", "40x20", "gradient:red-blue", "-density", "300x150",
                               "-units", "PixelsPerInch"},
                              {"-Orientation=6"});
  Session session;
  const DocId id = folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(one_page_of(612, 792)));
  // Without a rectangle the edit works out the size itself, which is what lets the test see the
  // density used.
  ASSERT_TRUE(session.apply(id, edits::AddImage{std::nullopt, "turned.jpg", turned, 0}));
  const auto saved = folvex_engine_tests::save_checked(session, id);
  // With -j the JPEG data is written out as a .jpg file, so identify reads the picture as the PDF
  // holds it.
  ASSERT_EQ(run_tool({"pdfimages", "-j", saved->path, (dir / "out").string()}).exit_code, 0);
  const auto shown = run_tool({"identify", "-format", "%w %h %x %y", (dir / "out-000.jpg").string()});
  EXPECT_EQ(shown.output, "20 40 150 300");
  // Its natural size at that density: 20 px at 150 dpi by 40 px at 300 dpi, 9.6 points square.
  const auto &items = session.find(id)->added;
  ASSERT_EQ(items.size(), 1u);
  const auto &rect = std::get<folvex_edit::added::Image>(items[0].content.value).rect;
  // 20 × 72 / 150 and 40 × 72 / 300 both give 9.6. Had the pixels been turned but not the density,
  // the picture would measure 4.8 by 19.2 points.
  EXPECT_NEAR(rect[2] - rect[0], 9.6, 1e-9);
  EXPECT_NEAR(rect[3] - rect[1], 9.6, 1e-9);
}

// Two photographs that carry an orientation tag and still must not be coded again: one whose tag
// asks for no turn, and one declared too large to decode.
TEST(EmbedImage, UprightAndGiantPhotographsPassByteForByte) {
  TempDir dir;
  const auto upright = picture(dir, "upright.jpg", {"-size", "30x20", "gradient:red-blue"},
                               {"-Orientation=1"});
  // A turned photograph whose header declares 8192 × 8193 pixels, one more than 64 Mi: it is
  // stored as it is, undecoded.
  auto giant_bytes = *picture(dir, "giant.jpg", {"-size", "16x16", "xc:red"}, {"-Orientation=6"});
  // The search starts after the two bytes that open a JPEG and stops early enough that i + 8 stays
  // inside the buffer. FF C0 begins the frame header: two length bytes and one precision byte
  // follow, then height and width with the high byte first, hence offsets 5 to 8.
  for (std::size_t i = 2; i + 9 < giant_bytes.size(); ++i)
    if (giant_bytes[i] == 0xFF && giant_bytes[i + 1] == 0xC0) {
      // 0x2001 is 8193 and 0x2000 is 8192. Their product, 67,117,056, is one row of pixels above
      // 8192 × 8192 = 67,108,864.
      giant_bytes[i + 5] = 0x20, giant_bytes[i + 6] = 0x01;  // height 8193
      giant_bytes[i + 7] = 0x20, giant_bytes[i + 8] = 0x00;  // width 8192
      break;
    }
  const auto giant = shared(giant_bytes);
  for (const auto &[name, bytes] : {std::pair{"upright.jpg", upright}, std::pair{"giant.jpg", giant}}) {
    SCOPED_TRACE(name);
    Session session;
    const DocId id = folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(one_page_of(612, 792)));
    // The rectangle is given here, so neither the declared size nor the density has a part in the
    // placing.
    ASSERT_TRUE(session.apply(id, edits::AddImage{std::array<double, 4>{10, 10, 100, 100}, name, bytes, 0}));
    const auto saved = folvex_engine_tests::save_checked(session, id);
    ASSERT_EQ(run_tool({"pdfimages", "-j", saved->path, (dir / "x").string()}).exit_code, 0);
    // Both rounds extract to the same x-000.jpg, so the comparison has to come before the next
    // round overwrites it. Decoding and coding a JPEG again would change its bytes.
    EXPECT_EQ(folvex_testing::read_file(dir / "x-000.jpg"), *bytes);
  }
}

// On the 600 × 800 page the limit is 480 × 640, so 1000 × 500 shrinks to 480 × 240 and is centred
// at x = (600 - 480) / 2 = 60 and y = (800 - 240) / 2 = 280. The 100 × 100 picture is under the
// limit and keeps one point per pixel: it starts at (612 - 100) / 2 = 256 and (792 - 100) / 2 =
// 346 and isn't enlarged.
TEST(AddImage, CentredOnThePageAtMostEightyPercent) {
  TempDir dir;
  const auto wide = picture(dir, "wide.png", {"-size", "1000x500", "xc:red"});
  const auto small = picture(dir, "small.png", {"-size", "100x100", "xc:blue"});
  struct Case {
    std::string page;
    folvex_cos::bytes::SharedBuffer bytes;
    std::array<double, 4> rect;
  } cases[] = {
      {one_page_of(600, 800), wide, {60, 280, 540, 520}},
      {one_page_of(612, 792), small, {256, 346, 356, 446}},
  };
  for (const auto &c : cases) {
    Session session;
    const DocId id = folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(c.page));
    ASSERT_TRUE(session.apply(id, edits::AddImage{std::nullopt, "p.png", c.bytes, 0}));
    const auto &items = session.find(id)->added;
    ASSERT_EQ(items.size(), 1u);
    const auto &rect = std::get<folvex_edit::added::Image>(items[0].content.value).rect;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rect[i], c.rect[i], 1e-9) << i;
    const auto saved = folvex_engine_tests::save_checked(session, id);
    const auto rows = listed(saved->path);
    ASSERT_EQ(rows.size(), 1u);
  }
}

// A page with a push button named logo, for its picture.
std::string button_pdf() {
  // Object 4 is field and widget in one, so both /Fields and /Annots name it. The flag 65536 is
  // bit 17, which makes a button a push button, and the empty /MK means it starts without a
  // picture.
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
      {4, "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (logo) /Rect [100 100 300 200] "
          "/P 3 0 R /MK << >> >>"},
  });
}

// Each row runs its edits in order on a fresh session and then looks at the saved file. The
// replace rows add red first and swap in blue, so one remaining image also shows that the red one
// isn't left behind in the file.
TEST(PictureEdits, EachEmbedsThePictureAndSavesClean) {
  TempDir dir;
  const auto red = picture(dir, "red.png", {"-size", "30x20", "xc:red"});
  const auto blue = picture(dir, "blue.jpg", {"-size", "24x12", "xc:blue"});
  struct Case {
    std::string name;
    std::string pdf;
    std::vector<folvex_engine::Edit> edits;
    std::size_t images;  // pdfimages rows of the saved file
  };
  edits::AddStamp stamp;
  stamp.name = "Logo";
  stamp.source = MarkFile{"red.png", red, 0};
  stamp.author = "Ann";
  // Both corners are the same point, so the rectangle has no size of its own. Only the embedded
  // picture is checked, not how large the stamp comes out.
  stamp.rect = {300, 300, 300, 300};
  edits::Watermark watermark;
  watermark.pages = {0};
  watermark.source = MarkFile{"red.png", red, 0};
  std::vector<Case> cases;
  cases.push_back({"add image", one_page_of(612, 792), {}, 1});
  cases.back().edits.emplace_back(edits::AddImage{std::nullopt, "red.png", red, 0});
  cases.push_back({"replace added image", one_page_of(612, 792), {}, 1});
  cases.back().edits.emplace_back(edits::AddImage{std::nullopt, "red.png", red, 0});
  // This row and the next reach the same result through two different edits, one aimed at content
  // pictures and one that carries a Replace action.
  cases.back().edits.emplace_back(edits::ReplaceContentImage{"blue.jpg", blue, 0, 0});
  cases.push_back({"replace placed image", one_page_of(612, 792), {}, 1});
  cases.back().edits.emplace_back(edits::AddImage{std::nullopt, "red.png", red, 0});
  cases.back().edits.emplace_back(edits::EditImage{{ImageEdit::Replace{blue, "blue.jpg"}}, 0, 0});
  cases.push_back({"picture stamp", one_page_of(612, 792), {}, 1});
  cases.back().edits.emplace_back(stamp);
  cases.push_back({"picture watermark", one_page_of(612, 792), {}, 1});
  cases.back().edits.emplace_back(watermark);
  cases.push_back({"button picture", button_pdf(), {}, 1});
  cases.back().edits.emplace_back(edits::SetButtonImage{"logo", red});
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const DocId id = folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(c.pdf));
    // The edits are moved out of the table, so the loop needs a mutable reference and a row can be
    // run only once.
    for (auto &e : c.edits) {
      const auto done = session.apply(id, std::move(e));
      ASSERT_TRUE(done) << done.error().message();
    }
    const auto saved = folvex_engine_tests::save_checked(session, id);
    const auto rows = listed(saved->path);
    ASSERT_EQ(rows.size(), c.images);
    // The picture placed last is the one in the file, at its own size.
    const bool blue_last = c.name.starts_with("replace");
    // The expectation is chosen by the row's name: a new row whose name starts with "replace" must
    // end with the blue picture, any other with the red one. The JPEG stays a JPEG, while the PNG
    // is listed as plain image data.
    EXPECT_EQ(rows[0][3], blue_last ? "24" : "30");
    EXPECT_EQ(rows[0][4], blue_last ? "12" : "20");
    EXPECT_EQ(rows[0][8], blue_last ? "jpeg" : "image");
  }
}

TEST(EnhanceCameraPage, SwapsInOneJpegPageAsOneUndoStep) {
  TempDir dir;
  // The black sheet lies 40 pixels from every edge of the 200 × 300 picture, so its corners have
  // the same coordinates whether y is counted from the top or from the bottom.
  const auto photo = picture(dir, "photo.png", {"-size", "200x300", "xc:white", "-fill", "black",
                                                "-draw", "rectangle 40,40 160,260"});
  auto pdf = Session::convert_to_pdf("photo.png", photo);
  ASSERT_TRUE(pdf) << pdf.error().message();
  Session session;
  const DocId id = folvex_engine_tests::open_bytes(session, pdf->bytes);
  // The corners run round the sheet in one direction. Listed crosswise they would not form a
  // convex quadrilateral, which the call demands.
  const std::array<std::array<double, 2>, 4> corners{
      {{40, 260}, {160, 260}, {160, 40}, {40, 40}}};
  const auto done = folvex_engine::enhance_camera_page(session, id, 0, corners);
  ASSERT_TRUE(done) << done.error().message();
  const auto saved = folvex_engine_tests::save_checked(session, id);
  const auto rows = listed(saved->path);
  ASSERT_EQ(rows.size(), 1u);
  // The photograph came in as a PNG, so a JPEG here shows that the page holds the newly made
  // picture.
  EXPECT_EQ(rows[0][8], "jpeg");
  EXPECT_EQ(session.find(id)->info.pages.size(), 1u);
  // The sheet's own size in points: 120 × 220.
  EXPECT_NEAR(session.find(id)->info.pages[0].view_width, 120, 1);
  EXPECT_NEAR(session.find(id)->info.pages[0].view_height, 220, 1);
  // One undo has to bring back the old page with its width of 200. If the swap were recorded as
  // separate steps, a single undo would leave the document half changed.
  const auto undone = session.undo(id);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone, "Enhance camera image");
  EXPECT_NEAR(session.find(id)->info.pages[0].view_width, 200, 1e-3);
}

TEST(ExportImages, AnEncryptedDocumentsPicturesComeOutWithItsPassword) {
  TempDir dir;
  const auto red = picture(dir, "red.png", {"-size", "30x20", "xc:red"});
  auto made = Session::convert_to_pdf("red.png", red);
  ASSERT_TRUE(made) << made.error().message();
  const std::string plain(made->bytes->begin(), made->bytes->end());
  Session session;
  // The document is opened with its password, and the export source taken from the session must
  // carry it along, because the exporter reads the encrypted bytes by itself.
  const DocId id =
      folvex_engine_tests::open_bytes(session, folvex_engine_tests::qpdf_encrypted(plain, ""), "u");
  const folvex_engine::export_::Exporter exporter(session.find(id)->export_source());
  const std::size_t pages[] = {0};
  const auto out = exporter.extract_images(pages, 0);
  ASSERT_TRUE(out) << out.error();
  ASSERT_EQ(out->images.size(), 1u);
  EXPECT_EQ(out->images[0].file.extension, "png");
  EXPECT_EQ(out->images[0].width, 30u);
  // Without the password the reader says why.
  auto source = session.find(id)->export_source();
  // Only this source loses its password; the first exporter has already done its work with its
  // own.
  source.password.reset();
  const folvex_engine::export_::Exporter locked(std::move(source));
  const auto refused = locked.extract_images(pages, 0);
  // error() may be called only on a result without a value, so this has to stop the test first.
  // The wording of the message is left open.
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
}

TEST(SummarizeComments, ListsTheCommentsByAuthorInATextPdf) {
  // The page lists Bo's comment before Ann's two, so page order and author order give different
  // texts.
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>"},
      {4, "<< /Type /Annot /Subtype /Text /Rect [50 700 70 720] /T (Bo) /Contents (first) >>"},
      {5, "<< /Type /Annot /Subtype /Text /Rect [90 700 110 720] /T (Ann) /Contents (second) >>"},
      {6, "<< /Type /Annot /Subtype /Text /Rect [130 700 150 720] /T (Ann) /Contents (third) >>"},
  };
  Session session;
  const DocId id = folvex_engine_tests::open_bytes(
      session, folvex_engine_tests::buffer_of(folvex_testing::pdf_with_objects(objects)), {},
      "notes.pdf");
  // The 1 asks for order by author: Ann's second and third come before Bo's first, and Ann's own
  // two keep their page order.
  const auto pdf = session.summarize_comments(id, 1);
  ASSERT_TRUE(pdf) << pdf.error().message();
  EXPECT_EQ(folvex_engine_tests::pdfinfo_field(**pdf, "Title"), "Summary of Comments on notes.pdf");
  TempDir dir;
  folvex_testing::write_file(dir / "s.pdf", **pdf);
  const auto text = run_tool({"pdftotext", "-layout", (dir / "s.pdf").string(), "-"}).output;
  const auto second = text.find("second"), third = text.find("third"), first = text.find("first");
  // Only first needs this check. A missing text has the position npos, the largest value, so a
  // lost second or third fails a comparison below, while a lost first would pass.
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_LT(second, third) << text;
  EXPECT_LT(third, first) << text;
  EXPECT_NE(text.find("Author: Ann"), std::string::npos) << text;
  EXPECT_NE(text.find("Summary of Comments on notes.pdf"), std::string::npos) << text;
}

} // namespace
} // namespace create_edits_test
