// Export of page images, text and images: the file names and resolution note as tables, names
// that never replace a file, and whole exports checked by identify, pdftotext and pdfimages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <regex>

#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/export_ui/export_ui.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex_ui_tests;
using namespace folvex_ui::export_ui;
using folvex_ui::ExportKind;

// args[0] goes to the script as it stands and args[1] is a bare file name, replaced here by its
// full path inside the temporary folder, so a call needs at least two entries. A failed run is
// recorded but does not stop the test, and the path comes back either way.
fs::path made(const folvex_testing::TempDir& dir, std::vector<std::string> args) {
  const fs::path out = dir / args[1];
  args[1] = out.string();
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   (fs::path(FOLVEX_EXPORT_TESTS_DIR) / "export_pages.py").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto run = folvex_testing::run_tool(argv, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return out;
}

// Runs the dialog's confirmed export into the folder and waits for its final message.
std::string export_into(folvex_ui::FolvexApp& app, ExportKind kind, const fs::path& folder) {
  // Must come before begin_export, which raises the folder question that these dialogs are waited
  // on for and then answer.
  auto dialogs = hand_dialogs(app);
  app.begin_export(kind);
  EXPECT_TRUE(dialogs->wait_asked(1)) << toast_text(app);
  dialogs->answer_paths({folder});
  EXPECT_TRUE(settle(app));
  EXPECT_TRUE(app.export_progress) << toast_text(app);
  // An EXPECT does not leave the function, and an ASSERT cannot be used in one that returns a
  // value. Without this return, an export that failed to start would be followed by a call through
  // a null pointer.
  if (!app.export_progress) return toast_text(app);
  // The message marks the end of the work, so waiting for it makes the single poll below decisive:
  // it has to return false, drop the record and leave the message as the toast. Polled earlier, a
  // running export returns true and stays.
  app.export_progress->wait([](const ExportProgress& p) { return p.message.has_value(); });
  EXPECT_FALSE(app.poll_export());
  EXPECT_FALSE(app.export_progress);
  return toast_text(app);
}

// Lets two extractions compare equal when they differ just in spaces and line breaks. The cast
// matters because isspace is undefined for negative values, which bytes above 127 can be where
// char is signed.
std::string squeezed(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

TEST(ExportNames, FilesAreNamedAfterTheDocumentAndPage) {
  EXPECT_EQ(page_image_name(base_name("Report.pdf"), 3, "png"), "Report_page_3.png");
  EXPECT_EQ(text_name(base_name("Report.PDF.pdf")), "Report.txt");
  // Image numbers are padded to four digits, so 7 becomes 0007, and wider ones such as 10000 are
  // kept whole instead of being cut.
  EXPECT_EQ(image_name("Report", 2, 7, "jpg"), "Report_Page_2_Image_0007.jpg");
  EXPECT_EQ(image_name("Report", 2, 10000, "png"), "Report_Page_2_Image_10000.png");
}

TEST(ExportNames, TheBaseNameCannotLeaveTheChosenFolder) {
  // What counts is the part after the last slash or backslash, without control characters and
  // without any .pdf endings, in either case. When nothing usable is left, as with "..", ".pdf" or
  // "folder/", the name falls back to "document".
  const struct {
    std::string_view name, base;
  } cases[] = {{"Report.pdf", "Report"},     {"Report.PDF.pdf", "Report"},
               {"a.pdf.pdf", "a"},            {"../../x", "x"},
               {"..\\..\\evil.pdf", "evil"},  {"sub/\x01name\x7f.pdf", "name"},
               {"..", "document"},            {".pdf", "document"},
               {"folder/", "document"}};
  for (const auto& c : cases) EXPECT_EQ(base_name(c.name), c.base) << c.name;
}

TEST(ExportNames, PagesDrawnBelowTheAskedResolutionAreCountedWithTheSmallest) {
  // 8192 pixels a side: a page of 8192 × 72 ÷ 1199.6 points is drawn at 1199.6 dpi at most.
  const float just_below = static_cast<float>(8192.0 * 72.0 / 1199.6);
  // The longer side sets the limit: 792 points allow 8192 × 72 ÷ 792, about 744 dpi, so that page
  // reaches 600 and is not counted. 4000 points allow 147.456, which is reported rounded down as
  // 147.
  const struct {
    double dpi;
    std::vector<std::pair<float, float>> sizes;
    std::optional<std::pair<std::size_t, std::uint64_t>> note;
  } cases[] = {
      {150, {{612, 792}, {612, 792}}, std::nullopt},
      {1200, {{just_below, 100}}, std::nullopt},  // 1200 − 0.5 is below 1199.6
      {600, {{612, 792}, {2000, 2000}, {4000, 1000}}, std::pair<std::size_t, std::uint64_t>{2, 147}},  // 288 and 147.5 dpi
      {5000, {{72, 72}}, std::nullopt},  // clamped to 1200, which a small page reaches
      {300, {{0, 0}}, std::nullopt},      // sizes count as at least a point
  };
  for (const auto& c : cases) {
    const auto note = resolution_note(c.dpi, c.sizes);
    SCOPED_TRACE(c.dpi);
    // Has to be an ASSERT: the block below reads c.note after testing just the computed note,
    // which is sound once both are known to be present or absent together.
    ASSERT_EQ(note.has_value(), c.note.has_value());
    if (note) {
      EXPECT_EQ(note->pages, c.note->first);
      EXPECT_EQ(note->dpi, c.note->second);
    }
  }
}

TEST(ExportFiles, AnExistingFileGetsTheNextFreeNumberAndIsKept) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "Report.txt", std::string_view("the user's notes"));
  folvex_testing::write_file(dir / "Report (2).txt", std::string_view("more notes"));
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  // The result is the name really used, which can differ from the one asked for. Numbering starts
  // at 2 and goes before the extension; with the plain name and (2) both taken, the file becomes
  // (3).
  auto first = write_new_file(dir.path(), "Report.txt", bytes);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, "Report (3).txt");
  // The array made from a string literal ends in a zero byte that the file does not hold, hence
  // the end less one.
  EXPECT_EQ(folvex_testing::read_file(dir / "Report.txt"),
            std::vector<std::uint8_t>(std::begin("the user's notes"), std::end("the user's notes") - 1));
  EXPECT_EQ(folvex_testing::read_file(dir / "Report (3).txt"), bytes);
  // A name without an extension gets its number at the very end.
  auto plain = write_new_file(dir.path(), "README", bytes);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*write_new_file(dir.path(), "README", bytes), "README (2)");
  // A folder that does not exist gives an error that starts with the file's name, and not a new
  // folder.
  auto missing = write_new_file(dir / "gone", "a.txt", bytes);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("a.txt: ")) << missing.error();
}

TEST(ExportJob, PagesAsJpegAtThreeHundredPpiHaveThatPixelSize) {
  folvex_testing::TempDir dir;
  auto app = opened_app(made(dir, {"text", "Report.pdf", "3"}));
  app.export_draft.dpi = 300;
  app.export_draft.format = ImageFormat{1, 85};
  // The range is counted from 1 and includes both ends: 2 to 3 of a three-page file gives two
  // images and leaves page 1 out.
  app.export_draft.pages.all = false;
  app.export_draft.pages.from = 2;
  app.export_draft.pages.to = 3;
  const fs::path out = dir / "out";
  fs::create_directory(out);
  EXPECT_EQ(export_into(app, ExportKind::Image, out), "Exported 2 images to " + out.string());
  for (const char* name : {"Report_page_2.jpg", "Report_page_3.jpg"}) {
    const auto size = folvex_testing::run_tool({"identify", "-format", "%m %w %h", (out / name).string()});
    // 2550 × 3300 pixels are 8.5 × 11 inches at 300 dpi, or 612 × 792 points times 300 ÷ 72.
    EXPECT_EQ(size.output, "JPEG 2550 3300") << name;
  }
  EXPECT_FALSE(fs::exists(out / "Report_page_1.jpg"));
}

TEST(ExportJob, TextIsPdftotextsUpToWhiteSpaceAndNeverReplacesTheUsersFile) {
  folvex_testing::TempDir dir;
  const fs::path input = made(dir, {"text", "Report.pdf", "3"});
  auto app = opened_app(input);
  app.export_draft.pages.all = false;
  app.export_draft.pages.from = 2;
  app.export_draft.pages.to = 3;
  // Put in the folder that the export is sent to, under the very name it would use, so the text
  // has to land in "Report (2).txt".
  folvex_testing::write_file(dir / "Report.txt", std::string_view("mine"));
  EXPECT_EQ(export_into(app, ExportKind::Text, dir.path()),
            "Exported the text of 2 pages to " + dir.path().string());
  EXPECT_EQ(folvex_testing::read_file(dir / "Report.txt"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  // Reads the same two pages, and the final dash sends the text to standard output, where run_tool
  // picks it up.
  const auto want = folvex_testing::run_tool({"pdftotext", "-f", "2", "-l", "3", input.string(), "-"});
  const auto got = folvex_testing::read_file(dir / "Report (2).txt");
  EXPECT_EQ(squeezed(std::string(got.begin(), got.end())), squeezed(want.output));
}

TEST(ExportJob, AllImagesKeepsTheJpegAndGivesTheOtherAsPng) {
  folvex_testing::TempDir dir;
  const fs::path input =
      made(dir, {"pictures", "Pictures.pdf", (dir / "p.jpg").string(), (dir / "p.png").string()});
  auto app = opened_app(input);
  // A folder of its own, because the loop below expects each entry to be an exported image, and
  // the input file lies in the parent.
  const fs::path out = dir / "out";
  fs::create_directory(out);
  EXPECT_EQ(export_into(app, ExportKind::AllImages, out), "Exported 2 images to " + out.string());
  // Numbered in the order the pages' images are found, each with its own kind's extension.
  fs::path jpeg, png;
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("Pictures_Page_1_Image_000[12]\\.(jpg|png)"))) << name;
    (name.ends_with(".jpg") ? jpeg : png) = entry.path();
  }
  // Stops here if either kind is absent, since the tools below would otherwise be given an empty
  // path.
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(png.empty());
  const fs::path oracle = dir / "oracle";
  fs::create_directory(oracle);
  // pdfimages counts from 000 over the whole file. With -j it writes JPEG data as stored, so
  // j-000.jpg can be matched byte for byte; with -png it converts what it finds, and p-001.png is
  // the second image. Two PNG files may be packed differently and still show the same picture, so
  // that pair is compared by pixels: AE is the number that differ.
  ASSERT_EQ(folvex_testing::run_tool({"pdfimages", "-j", input.string(), (oracle / "j").string()}).exit_code, 0);
  ASSERT_EQ(folvex_testing::run_tool({"pdfimages", "-png", input.string(), (oracle / "p").string()}).exit_code, 0);
  EXPECT_EQ(folvex_testing::run_tool({"cmp", jpeg.string(), (oracle / "j-000.jpg").string()}).exit_code, 0);
  // compare writes its figure to the error stream.
  const auto ae = folvex_testing::run_tool(
      {"sh", "-c", "compare -metric AE " + folvex_testing::shell_quote(png.string()) + " " +
                       folvex_testing::shell_quote((oracle / "p-001.png").string()) + " null: 2>&1"});
  EXPECT_EQ(ae.output, "0") << ae.output;
}

TEST(ExportJob, TheToastCountsPagesWhileALongExportRuns) {
  auto app = folvex_ui::FolvexApp::make();
  const struct {
    std::size_t done, total;
    std::string toast;
  } cases[] = {{3, 50, "Exporting… 3 of 50"}, {0, 50, "Exporting… 0 of 50"}, {0, 1, "(no toast)"}};
  for (const auto& c : cases) {
    // Clears the previous row's toast, which would otherwise still be there for the last row,
    // where a total of one page must show none.
    app.toast.reset();
    // The missing message means the export is still running, so polling must return true and keep
    // the record.
    app.export_progress = std::make_shared<ProgressRecord>(ExportProgress{c.done, c.total, std::nullopt});
    EXPECT_TRUE(app.poll_export());
    EXPECT_TRUE(app.export_progress);
    EXPECT_EQ(toast_text(app), c.toast);
  }
}

TEST(ExportJob, FiftyPagesEndWithOneMessage) {
  folvex_testing::TempDir dir;
  auto app = opened_app(made(dir, {"text", "Long.pdf", "50"}));
  app.export_draft.dpi = 72;
  const fs::path out = dir / "out";
  fs::create_directory(out);
  EXPECT_EQ(export_into(app, ExportKind::Image, out), "Exported 50 images to " + out.string());
  // The draft's format and page range are left at their defaults, which are thus PNG and the whole
  // document.
  EXPECT_TRUE(fs::exists(out / "Long_page_50.png"));
}

TEST(ExportJob, APoisonedRecordIsDroppedWithAMessage) {
  auto app = folvex_ui::FolvexApp::make();
  app.export_progress = std::make_shared<ProgressRecord>(ExportProgress{0, 5, std::nullopt});
  // A record without a message normally counts as running, as the test of the page counts shows.
  // Nothing here will ever add one, so the poison has to be what ends the polling.
  app.export_progress->poison_for_testing();
  EXPECT_FALSE(app.poll_export());
  EXPECT_FALSE(app.export_progress);
  EXPECT_EQ(toast_text(app), "The export stopped unexpectedly");
}

}  // namespace
