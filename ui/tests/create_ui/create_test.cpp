// New PDFs from the window: a blank page, the clipboard's image or text, and image files through
// the image dialog, each an unsaved tab checked by pdfinfo, pdfimages and pdftotext once saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "folvex/engine/export.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/create_ui/create_ui.h"
#include "../support/app_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex_ui_tests;
using namespace folvex_ui::create_ui;

// The active tab's document written to a file, for the outside tools.
fs::path saved_active(folvex_ui::FolvexApp& app, const fs::path& path) {
  // With no active tab, or when saving fails, the failure is recorded and the path is still
  // returned, though nothing was written there.
  const auto* view = app.active();
  EXPECT_TRUE(view);
  if (!view) return path;
  auto bytes = app.session.save_bytes(view->doc);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
  if (bytes) folvex_testing::write_file(path, std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()));
  return path;
}

// Dereferences the active view and its record unchecked, so a tab must be open; the tests assert
// the number of views first.
const folvex_engine::Document& active_record(folvex_ui::FolvexApp& app) {
  return *app.session.find(app.active()->doc);
}

std::vector<std::uint8_t> png_file(std::uint32_t w, std::uint32_t h) {
  // Four bytes a pixel, all set to 200; the loop then makes every fourth byte 255, starting at
  // index 3, so the pixels are opaque. For a 2 × 1 image those are bytes 3 and 7 of 8.
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4, 200);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return *folvex_engine::export_::encode_png(w, h, rgba);
}

TEST(CreateTexts, ClipboardPixelsAreCheckedBeforeTheyAreEncoded) {
  // A zero side is refused even though an empty buffer fits its size, and 15 bytes are one short
  // of 2 × 2 × 4. The other two sides are beyond 32 bits. Their buffers are empty as well, yet the
  // number error is reported, so the range is checked before the buffer's length.
  const struct {
    ClipImage image;
    std::string error;
  } cases[] = {
      {{0, 4, {}}, "the clipboard image is empty or malformed"},
      {{2, 2, std::vector<std::uint8_t>(15)}, "the clipboard image is empty or malformed"},
      {{std::size_t{1} << 32, 1, {}}, "number too large to fit in target type"},
      {{1, std::size_t{1} << 33, {}}, "number too large to fit in target type"},
  };
  for (const auto& c : cases) {
    const auto png = png_from_rgba(c.image);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error(), c.error);
  }
  // 3 × 2 pixels of four bytes make exactly the 24 supplied.
  const auto good = png_from_rgba({3, 2, std::vector<std::uint8_t>(24, 7)});
  ASSERT_TRUE(good);
  // The header's width and height, 8 bits a sample, colour type 6 (RGBA).
  ASSERT_GT(good->size(), 26u);
  // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and 4-byte type,
  // which puts the width at offset 16 and the height at 20, both big-endian.
  EXPECT_EQ(std::vector<std::uint8_t>(good->begin() + 16, good->begin() + 26),
            (std::vector<std::uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 6}));
}

TEST(CreateTexts, TabNamesAndTheResolutionPassedOn) {
  using Images = std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>>;
  // Only the names and their number matter here, so the buffers may be null. A single image lends
  // its name with the last extension replaced, which keeps the inner dot of "photo.final"; two
  // images get the common name.
  EXPECT_EQ(images_tab_name(Images{{"photo.final.jpg", nullptr}}), "photo.final.pdf");
  EXPECT_EQ(images_tab_name(Images{{"scan", nullptr}}), "scan.pdf");
  EXPECT_EQ(images_tab_name(Images{{"a.png", nullptr}, {"b.png", nullptr}}), "Images.pdf");
  ImageImport import;
  import.dpi = 150;
  // The stored dpi counts only under choice 2. Choice 0 passes no resolution on even though 150 is
  // set, and choice 1 gives 72 whatever is stored.
  EXPECT_EQ(chosen_dpi(import), std::nullopt);
  import.resolution = 1;
  EXPECT_EQ(chosen_dpi(import), 72.0);
  import.resolution = 2;
  EXPECT_EQ(chosen_dpi(import), 150.0);
}

TEST(CreatePdfs, ABlankPdfIsOneUnsavedLetterPage) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  app.execute("create.blank");
  // The second call must open another tab and not reuse the first. Both documents may carry the
  // same name, as neither has a path yet.
  app.execute("create.blank");
  ASSERT_EQ(app.views.size(), 2u) << toast_text(app);
  EXPECT_EQ(active_record(app).name, "Untitled.pdf");
  EXPECT_TRUE(active_record(app).unsaved);
  EXPECT_FALSE(active_record(app).path);
  const auto info = folvex_testing::run_tool({"pdfinfo", saved_active(app, dir / "u.pdf").string()});
  EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page size:       612 x 792 pts"), std::string::npos) << info.output;
}

TEST(CreatePdfs, TheClipboardsImageBecomesAPageOfItsPixelSize) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  ClipImage image{300, 200, std::vector<std::uint8_t>(300 * 200 * 4, 90)};
  // Stands in for the system clipboard, so the test does not depend on what the desktop holds. The
  // image is captured by reference and has to outlive the call that reads it.
  app.clipboard_reader = [&] { return std::optional<ClipContent>(image); };
  app.create_from_clipboard();
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(active_record(app).name, "Clipboard.pdf");
  const fs::path out = saved_active(app, dir / "c.pdf");
  expect_clean(out);
  // One page, 300 points wide for 300 pixels, so a pixel becomes a point.
  EXPECT_EQ(page_widths(out), std::vector<int>{300});
  const auto list = folvex_testing::run_tool({"pdfimages", "-list", out.string()});
  EXPECT_NE(list.output.find("   300   200 "), std::string::npos) << list.output;
}

TEST(CreatePdfs, TheClipboardsTextIsTypesetAndReadBack) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  app.clipboard_reader = [] { return std::optional<ClipContent>(ClipText{"Meeting notes\nsecond line"}); };
  app.create_from_clipboard();
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(active_record(app).name, "Clipboard.pdf");
  const auto text =
      folvex_testing::run_tool({"pdftotext", saved_active(app, dir / "t.pdf").string(), "-"});
  // The two lines are looked for separately, so the check does not depend on how the text tool
  // sets the break between them.
  EXPECT_NE(text.output.find("Meeting notes"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("second line"), std::string::npos) << text.output;
}

TEST(CreatePdfs, NothingUsableOnTheClipboardOpensNoTab) {
  auto app = folvex_ui::FolvexApp::make();
  app.clipboard_reader = [] { return std::optional<ClipContent>(); };
  app.create_from_clipboard();
  EXPECT_EQ(toast_text(app), "The clipboard has no image or text");
  // A 2 × 2 image needs 16 bytes and gets 3. The message is the one png_from_rgba gives, behind a
  // prefix saying what failed.
  app.clipboard_reader = [] { return std::optional<ClipContent>(ClipImage{2, 2, {1, 2, 3}}); };
  app.create_from_clipboard();
  EXPECT_EQ(toast_text(app), "Couldn't create a PDF: the clipboard image is empty or malformed");
  EXPECT_TRUE(app.views.empty());
}

TEST(CreatePdfs, ImagesAtSeventyTwoDpiMakePagesOfTheirPixelSize) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "a.png", png_file(600, 400));
  folvex_testing::write_file(dir / "b.png", png_file(600, 400));
  auto app = folvex_ui::FolvexApp::make();
  // This step reads the files and opens the dialog but creates no document; the images wait in
  // image_import until a resolution has been chosen.
  ASSERT_TRUE(app.begin_image_import_paths({dir / "a.png", dir / "b.png"}));
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::CreateImages);
  ASSERT_TRUE(app.image_import);
  EXPECT_EQ(app.image_import->images.size(), 2u);
  EXPECT_EQ(app.image_import->images[0].first, "a.png");
  EXPECT_EQ(app.image_import->dpi, 300);
  EXPECT_EQ(app.image_import->resolution, 0);
  app.image_import->resolution = 1;
  // Takes the pending import out of the app and leaves it empty, so the images can be moved on to
  // the creation step.
  auto import = std::exchange(app.image_import, std::nullopt);
  app.create_from_images_with_resolution(std::move(import->images), chosen_dpi(*import));
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  EXPECT_EQ(active_record(app).name, "Images.pdf");
  const fs::path out = saved_active(app, dir / "i.pdf");
  expect_clean(out);
  // At 72 dpi a pixel is one point, so 600 pixels give 600 points. There is one entry for each
  // image, hence two pages.
  EXPECT_EQ(page_widths(out), (std::vector<int>{600, 600}));
  // Given a page range, pdfinfo prints a size line for each page instead of a single one for the
  // document.
  const auto info = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "2", out.string()});
  EXPECT_NE(info.output.find("Page    1 size:  600 x 400 pts"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    2 size:  600 x 400 pts"), std::string::npos) << info.output;
}

TEST(CreatePdfs, AnUnreadableFileAmongTheImagesOpensNoDialog) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "a.png", png_file(10, 10));
  const fs::path fifo = dir / "pipe.png";
  // Opening a FIFO to read normally blocks until something writes to it, so the file's type has to
  // be examined first. The good file comes before it, to show that one bad entry refuses the whole
  // choice.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto app = folvex_ui::FolvexApp::make();
  const auto begun = app.begin_image_import_paths({dir / "a.png", fifo});
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error(), "Couldn't read " + fifo.string() + ": not a regular file");
  EXPECT_FALSE(app.dialog);
  EXPECT_FALSE(app.image_import);
  // An empty choice is a success that does nothing, so it must not open a dialog without images.
  EXPECT_TRUE(app.begin_image_import_paths({}));
  EXPECT_FALSE(app.dialog);
}

}  // namespace
