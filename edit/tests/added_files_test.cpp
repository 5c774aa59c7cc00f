// Added items saved to a file and checked by other programs: qpdf finds the file sound,
// pdftotext the words, pdffonts the fonts, pdfimages the picture; reopened, the items read back
// the same; once the picture is deleted, a rewrite by qpdf no longer carries the image.
#include <gtest/gtest.h>

#include "edit_pages.h"
#include "folvex/cos/writer.h"
#include "folvex/edit/added_writing.h"

namespace added_files_test {
namespace {

using folvex_cos::document::Document;
using folvex_edit::added::Content;
using folvex_edit::added::Family;
using folvex_edit::added::Image;
using folvex_edit::added::Text;

// A page with its own text and a 2 × 2 red image XObject (object 40) that no content draws yet.
Document files_page() {
  // Object 40 isn't named in the page's Resources, so it gets referenced only when a picture item
  // is added. Its pixel string is built with an explicit length of 12 (2 × 2 pixels of 3 bytes
  // each), because the data holds zero bytes and a plain C string would end after the first \xff.
  return folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 20 0 R /Resources "
          "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"},
      {20, edit_pages::stream_object("BT /F1 12 Tf 72 750 Td (Own line) Tj ET")},
      {40, edit_pages::stream_object(std::string("\xff\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00", 12),
                                     "/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                     "/ColorSpace /DeviceRGB /BitsPerComponent 8")},
  });
}

// Writes an incremental update, so the bytes go out as an appended revision and not as a fresh
// file. A failed write is reported with EXPECT, since ASSERT can't be used in a function that
// returns a value; an empty buffer is then written so the code below still has a file to work on.
std::string files_saved(const Document& doc, const folvex_testing::TempDir& dir,
                        const std::string& name) {
  const auto bytes = folvex_cos::writer::write_incremental(doc, folvex_cos::writer::WriteOptions{});
  EXPECT_TRUE(bytes);
  const auto path = (dir / name).string();
  folvex_testing::write_file(path, bytes ? *bytes : folvex_cos::bytes::Buffer{});
  // qpdf returns 0 only without errors and without warnings, so a mere warning about the structure
  // fails here too.
  const auto check = folvex_testing::run_tool({"qpdf", "--check", path}, true);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  return path;
}

// When the file doesn't open, an empty document is returned in place of a dereferenced failure,
// and the caller's comparisons then fail normally.
Document files_opened(const std::string& path) {
  auto doc = Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path)),
      std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : Document::new_empty();
}

// The box hangs 40 units down from top. The callers pass 700, 640, 580 and 520, so neighbouring
// boxes are 20 units apart and their words don't run into each other in the extracted text.
Text files_box(std::string text, Family family, bool bold, double top) {
  Text t;
  t.text = std::move(text);
  t.family = family;
  t.bold = bold;
  t.rect = {72, top - 40, 500, top};
  t.size = 16;
  return t;
}

TEST(EditAddedFiles, SavedItemsReadBackAndOtherProgramsSeeThem) {
  for (const char* tool : {"qpdf", "pdftotext", "pdffonts", "pdfimages"})
    if (!folvex_testing::require_tool(tool)) return;
  folvex_testing::TempDir dir;
  Document doc = files_page();
  // The order of adding sets the positions: the four boxes become items 0 to 3, and the picture
  // added after them item 4, which the deletion further down relies on.
  for (const Text& box : {files_box("Helvetica bold box", Family::Helvetica, true, 700),
                          files_box("Times box", Family::Times, false, 640),
                          files_box("Courier box", Family::Courier, false, 580),
                          files_box("\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645 2024",
                                    Family::Helvetica, false, 520)})
    ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{box}));
  Image picture;
  picture.rect = {72, 100, 272, 300};
  picture.image = {40, 0};
  picture.quarter_turns = 1;
  ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{picture}));
  // Listed before saving, this is the reference that the reopened file is compared with.
  const auto listed = folvex_edit::added::list_added(doc);
  ASSERT_EQ(listed.size(), 5u);

  const auto path = files_saved(doc, dir, "added.pdf");
  EXPECT_EQ(folvex_edit::added::list_added(files_opened(path)), listed);
  const auto text = folvex_testing::run_tool({"pdftotext", path, "-"}).output;
  // Each Arabic word is looked up by itself, so the check doesn't depend on the order or spacing
  // pdftotext gives to right-to-left words.
  for (const char* words : {"Own line", "Helvetica bold box", "Times box", "Courier box",
                            "\u0645\u0631\u062d\u0628\u0627", "\u0628\u0643\u0645", "2024"})
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  const auto fonts = folvex_testing::run_tool({"pdffonts", path}).output;
  // The trailing space ends the font name: "Courier " can't match a longer name such as
  // Courier-Bold. The page's own F1 is plain Helvetica and so can't stand in for the bold box.
  for (const char* base : {"Helvetica-Bold ", "Times-Roman ", "Courier "}) {
    const auto at = fonts.find(base);
    // Must stop the test here, because substr throws when it is given npos as its start.
    ASSERT_NE(at, std::string::npos) << base << "\n" << fonts;
    const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
    EXPECT_NE(line.find("Type 1"), std::string::npos) << line;
    EXPECT_NE(line.find(" no "), std::string::npos) << line;
  }
  // The page's own font and the three Latin boxes use Type 1 fonts, which leaves the Arabic box as
  // the source of a Type 3 font.
  EXPECT_NE(fonts.find("Type 3"), std::string::npos) << fonts;
  const auto images = folvex_testing::run_tool({"pdfimages", "-list", path}).output;
  EXPECT_NE(images.find("image       2     2  rgb"), std::string::npos) << images;

  // The picture deleted: a rewrite keeps only what the file references, and that is no image.
  Document reopened = files_opened(path);
  // The deletion is saved as another appended revision, so the earlier bytes with the picture are
  // still in deleted.pdf. Only the rewrite by qpdf, which copies just the objects that can be
  // reached, shows whether some reference to the image was left behind.
  ASSERT_TRUE(folvex_edit::added::delete_content(reopened, 0, 4));
  const auto deleted = files_saved(reopened, dir, "deleted.pdf");
  const auto rewritten = (dir / "rewritten.pdf").string();
  ASSERT_EQ(folvex_testing::run_tool({"qpdf", deleted, rewritten}).exit_code, 0);
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", rewritten}).output;
  EXPECT_EQ(json.find("\"/Subtype\": \"/Image\""), std::string::npos);
  EXPECT_EQ(folvex_edit::added::list_added(files_opened(deleted)).size(), 4u);
}

}  // namespace
}  // namespace added_files_test
