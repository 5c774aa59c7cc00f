// Opening files into tabs: the recent list, password prompts, unreadable and special files,
// background opens and closing tabs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/app_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::FolvexApp;
using folvex_ui::Mode;
using folvex_ui::RightPanel;

// Opens files through FolvexApp and checks what each open changes: the tabs, the active index, the
// recent list, the panels and the toast. An open ends in a tab, a password prompt or a toast with
// the reason, and failed ones add no recent entry. Views hold only a document id, so paths and
// page data are looked up through session.find, as tab_path does. Closing a tab has to remove its
// view and its session document together and keep active_view on a tab that exists, or empty on
// the home screen.
std::string tab_path(const FolvexApp& app, std::size_t i) {
  const auto* record = app.session.find(app.views[i].doc);
  return record && record->path ? *record->path : std::string("(none)");
}

TEST(Open, CorpusFilesOpenInTabsInOrder) {
  auto app = FolvexApp::make();
  app.open_path(corpus_file("minimal-1.pdf"));
  app.open_path(corpus_file("link-annots.pdf"));
  ASSERT_EQ(app.views.size(), 2u) << toast_text(app);
  EXPECT_EQ(app.active_view, 1u);
  EXPECT_EQ(tab_path(app, 0), corpus_file("minimal-1.pdf").string());
  EXPECT_EQ(app.views[1].page_count, 4u);
  ASSERT_EQ(app.recent.size(), 2u);
  // The newest entry is first, so the list runs against the order of the tabs.
  EXPECT_EQ(app.recent[0].name, "link-annots.pdf");
  EXPECT_EQ(app.recent[0].pages, 4u);
  EXPECT_EQ(app.recent[0].size, std::filesystem::file_size(corpus_file("link-annots.pdf")));
  // Opening the same file again brings its tab forward (a second tab would save over the
  // first one's work) and puts its one recent entry at the top.
  app.open_path(corpus_file("minimal-1.pdf"));
  EXPECT_EQ(app.views.size(), 2u);
  EXPECT_EQ(app.active_view, 0u);
  ASSERT_EQ(app.recent.size(), 2u);
  EXPECT_EQ(app.recent[0].name, "minimal-1.pdf");
}

// One page with a note comment, or with a bookmark instead.
std::string annotated_pdf(bool note) {
  // Objects 4 to 6 are given in both variants, but only what the catalog and page refer to counts.
  // With a note the page's /Annots leads to object 4 and nothing leads to the outline; without one
  // the catalog's /Outlines leads to 5 and nothing to the note. Each file thus has one of the two,
  // never both.
  return folvex_testing::pdf_with_objects({
      {1, note ? "<< /Type /Catalog /Pages 2 0 R >>"
               : "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, note ? "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>"
               : "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {4, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (hi) >>"},
      {5, "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>"},
      {6, "<< /Title (Start) /Parent 5 0 R /Dest [3 0 R /Fit] >>"},
  });
}

TEST(Open, TheInspectorOpensOnCommentsOrBookmarks) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "note.pdf", annotated_pdf(true));
  folvex_testing::write_file(dir / "marks.pdf", annotated_pdf(false));
  {
    // This case has its own app, so the panel it opens can't carry over into the comment case
    // below.
    auto app = FolvexApp::make();
    app.open_path(dir / "marks.pdf");
    ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
    // The bookmarks come with the rest of the summary, which the choice waits for.
    app.settle_document(app.views[0].doc);
    // Empty means that no document is still waiting for its panel to be chosen; before that, the
    // panel checked next would not be final.
    EXPECT_TRUE(app.panel_choice_waits.empty());
    EXPECT_EQ(app.panels.right, RightPanel::Bookmarks);
  }
  auto app = FolvexApp::make();
  app.open_path(dir / "note.pdf");
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  app.settle_document(app.views[0].doc);
  const auto* record = app.session.find(app.views[0].doc);
  // Makes sure the note was read at all, so a wrong panel can't be blamed on a file without
  // comments.
  ASSERT_FALSE(record->info.annotations.empty());
  EXPECT_EQ(app.panels.right, RightPanel::Comments);
  // In a forced reading mode it stays closed, and the mode is the forced one.
  auto reader = FolvexApp::make();
  ASSERT_TRUE(reader.set_option("mode", "read"));
  // Asks for another mode on purpose: after the open the mode must still be the forced Read.
  reader.switch_mode(Mode::AllTools);
  reader.open_path(dir / "note.pdf");
  reader.settle_document(reader.views[0].doc);
  EXPECT_FALSE(reader.panels.right);
  EXPECT_EQ(reader.panels.mode, Mode::Read);
}

TEST(Open, TheDefaultModeKeepsTheToolsPaneAsItWas) {
  auto app = FolvexApp::make();
  app.default_mode = Mode::Sign;
  // Opening applies the default mode and picks its tool group, but must not unfold a pane that was
  // folded.
  app.panels.left_open = false;
  app.open_path(corpus_file("minimal-1.pdf"));
  EXPECT_EQ(app.panels.mode, Mode::Sign);
  EXPECT_EQ(app.left_panel.group, "fill_sign");
  EXPECT_FALSE(app.panels.left_open);
}

TEST(Open, TheRecentListKeepsTwelveMostRecentFirst) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  std::vector<std::filesystem::path> files;
  // Thirteen files are one more than the list holds, so f0 falls out and f1 becomes the oldest.
  for (int i = 0; i < 13; ++i) {
    files.push_back(copy_of_minimal(dir, fmt::format("f{}.pdf", i)));
    app.open_path(files.back());
  }
  ASSERT_EQ(app.views.size(), 13u) << toast_text(app);
  ASSERT_EQ(app.recent.size(), 12u);
  EXPECT_EQ(app.recent.front().path, files[12].string());
  EXPECT_EQ(app.recent.back().path, files[1].string()) << "the oldest went";
  // Reopening an entry moves it to the top without growing the list.
  app.open_recent(files[5].string());
  EXPECT_EQ(app.active_view, 5u) << "open_recent switches to the tab showing the file";
  EXPECT_EQ(app.views.size(), 13u);
  app.open_path(files[5]);
  // f5 is taken out of its old place before going to the top; added as a new entry it would have
  // pushed f1 off the end.
  ASSERT_EQ(app.recent.size(), 12u);
  EXPECT_EQ(app.recent.front().path, files[5].string());
  EXPECT_EQ(app.recent.back().path, files[1].string());
}

TEST(Open, APasswordPromptAsksThenOpens) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto file = encrypted_copy(dir, "locked.pdf", "secret");
  auto app = FolvexApp::make();
  app.open_path(file);
  ASSERT_TRUE(app.password_prompt) << toast_text(app);
  // There is no tab until the password is right; the prompt alone stands for the file.
  EXPECT_TRUE(app.views.empty());
  EXPECT_EQ(app.password_prompt->name, "locked.pdf");
  EXPECT_FALSE(app.password_prompt->message);
  // Set by hand as the command to run once the file is open. A wrong password puts up a new
  // prompt, so the command has to be carried over to it.
  app.password_prompt->command = "page.rotate_ccw";
  app.submit_password("wrong");
  ASSERT_TRUE(app.password_prompt);
  EXPECT_EQ(app.password_prompt->message, "Incorrect password. Try again.");
  EXPECT_EQ(app.password_prompt->command, "page.rotate_ccw") << "the command moves along";
  std::vector<std::string> ran;
  // Replaces the executor with one that only notes the ids, which shows what was run without
  // turning a page.
  app.executor = [&](FolvexApp&, std::string_view id) { ran.emplace_back(id); };
  app.submit_password("secret");
  EXPECT_FALSE(app.password_prompt);
  ASSERT_EQ(app.views.size(), 1u);
  EXPECT_EQ(app.recent.front().path, file.string());
  // The command ran once, for the right password; the wrong one ran nothing.
  EXPECT_EQ(ran, std::vector<std::string>{"page.rotate_ccw"});
}

TEST(Open, PasswordPromptsWaitInOrder) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  // The passwords differ so that "two" is wrong for the first file though right for the second: a
  // password is tried only on the file whose prompt is showing.
  const auto first = encrypted_copy(dir, "one.pdf", "one");
  const auto second = encrypted_copy(dir, "two.pdf", "two");
  auto app = FolvexApp::make();
  app.open_path(first);
  app.open_path(second);
  ASSERT_TRUE(app.password_prompt);
  EXPECT_EQ(app.password_prompt->name, "one.pdf") << "the second file waits; it replaces nothing";
  // Marks the first prompt as coming from a recovery copy, to see that the mark outlives a wrong
  // password.
  app.password_prompt->recovery = folvex_ui::recovery::RecoveryMeta{"k1", "one.pdf"};
  // A wrong password replaces only its own prompt.
  app.submit_password("two");
  ASSERT_TRUE(app.password_prompt);
  EXPECT_EQ(app.password_prompt->name, "one.pdf");
  EXPECT_TRUE(app.password_prompt->recovery);
  // Cancelling leaves the copy for the next start (not this run's list) and shows the next
  // file's prompt.
  app.submit_password(std::nullopt);
  EXPECT_TRUE(app.recovered.empty());
  ASSERT_TRUE(app.password_prompt);
  EXPECT_EQ(app.password_prompt->name, "two.pdf");
  // The second file starts without a message; the wrong attempt belonged to the first one.
  EXPECT_FALSE(app.password_prompt->message);
  app.submit_password("two");
  EXPECT_FALSE(app.password_prompt);
  ASSERT_EQ(app.views.size(), 1u);
  EXPECT_EQ(tab_path(app, 0), second.string());
}

TEST(Open, FilesThatAreNotPdfSayWhy) {
  folvex_testing::TempDir dir;
  // The name ends in .pdf but the content is plain text, so the refusal rests on what is in the
  // file.
  folvex_testing::write_file(dir / "notes.pdf", "just some text, not a document\n");
  auto app = FolvexApp::make();
  app.open_path(dir / "notes.pdf");
  EXPECT_TRUE(app.views.empty());
  EXPECT_EQ(toast_text(app), "notes.pdf is not a PDF file");
  EXPECT_TRUE(app.recent.empty());
  app.open_path(dir / "missing.pdf");
  EXPECT_EQ(toast_text(app), "Couldn't read missing.pdf: No such file or directory");
  // The PNG signature followed by no real image data, so it can't be turned into a page. Only the
  // start of the toast is pinned, as the reason comes after it.
  folvex_testing::write_file(dir / "photo.png", "\x89PNG\r\n\x1A\n....");
  app.open_path(dir / "photo.png");
  EXPECT_TRUE(toast_text(app).starts_with("Couldn't open photo.png: photo.png: ")) << toast_text(app);
  EXPECT_TRUE(app.views.empty());

  // Several at once, as the command line gives them: the good one opens, the others are named
  // together in one notice.
  const std::vector<std::filesystem::path> given = {dir / "notes.pdf", corpus_file("minimal-1.pdf"),
                                                    dir / "missing.pdf"};
  app.open_paths(given);
  EXPECT_EQ(app.views.size(), 1u);
  // The failed files are named in the order given, without their reasons, and the good one between
  // them still opens.
  EXPECT_EQ(toast_text(app), "Couldn't open 2 files: notes.pdf, missing.pdf");
}

TEST(Open, PicturesAndTextFilesOpenAsUnsavedPdfTabs) {
  folvex_testing::TempDir dir;
  const auto png = dir / "alpha.png";
  const auto tif = dir / "three.tif";
  // Sets the alpha channel to half, so the picture has real transparency to be converted.
  ASSERT_EQ(folvex_testing::run_tool({"convert", "-size", "30x20", "xc:red", "-alpha", "set",
                                      "-channel", "A", "-evaluate", "set", "50%", png.string()},
                                     true).exit_code, 0);
  // Three pictures written to one TIFF become its three images, and each should give a page.
  ASSERT_EQ(folvex_testing::run_tool({"convert", "-size", "20x10", "xc:red", "xc:green", "xc:blue",
                                      tif.string()}, true).exit_code, 0);
  // The bytes 0xFD and 0xFE are not valid UTF-8, and the file must open all the same. The literal
  // is split because the "e" after \xFE is a hex digit and would be read as part of the escape.
  folvex_testing::write_file(dir / "notes.txt", std::string("k\xFDz \xFE" "ehir\n"));
  auto app = FolvexApp::make();
  for (const auto &[file, name, pages] :
       {std::tuple{png, "alpha.pdf", 1u}, std::tuple{tif, "three.pdf", 3u},
        std::tuple{dir / "notes.txt", "notes.pdf", 1u}}) {
    SCOPED_TRACE(name);
    const std::size_t before = app.views.size();
    app.open_path(file);
    // Has to be fatal, as the lines below read the last tab and would look at an earlier file's.
    ASSERT_EQ(app.views.size(), before + 1) << toast_text(app);
    const auto *record = app.session.find(app.views.back().doc);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, name);
    EXPECT_TRUE(record->unsaved);
    // Without a path there is no file a save could write over, so the source picture or text is
    // not replaced by a PDF; this is also why the recent list stays empty.
    EXPECT_FALSE(record->path);
    EXPECT_EQ(record->info.pages.size(), pages);
  }
  EXPECT_TRUE(app.recent.empty());
}

TEST(Open, SpecialAndHugeFilesAreRefusedWithoutReading) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  // A FIFO with no writer would block a plain open forever.
  const auto fifo = dir / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  app.open_path(fifo);
  EXPECT_EQ(toast_text(app), "Couldn't read pipe.pdf: not a regular file");
  // This device never reports an end, so reading it whole would not finish.
  app.open_path("/dev/zero");
  EXPECT_EQ(toast_text(app), "Couldn't read zero: not a regular file");
  // A folder is refused too, with only the beginning of the message fixed.
  app.open_path(dir.path());
  EXPECT_TRUE(toast_text(app).starts_with("Couldn't read ")) << toast_text(app);
  // A sparse file one byte over the cap takes no disk space.
  const auto big = dir / "big.pdf";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate sets the size without writing data, so the file has its full length but no blocks
    // behind it.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(folvex_ui::max_open_file_bytes + 1)), 0);
    ::close(fd);
  }
  app.open_path(big);
  EXPECT_EQ(toast_text(app), fmt::format("Couldn't read big.pdf: the file is larger than {} bytes",
                                         folvex_ui::max_open_file_bytes));
  EXPECT_TRUE(app.views.empty());
}

// A file is read whole into a buffer of its own size (a large one too, whose buffer is backed
// by large pages), and a cap below its size refuses it.
TEST(Open, AFileIsReadWholeIntoABufferOfItsSize) {
  folvex_testing::TempDir dir;
  // The sizes are an empty file, 4096 bytes and 9 MiB, all under the 64 MiB cap used for the first
  // read.
  for (const std::size_t size : {std::size_t{0}, std::size_t{4096}, std::size_t{9} << 20}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size);
    // i * 7 repeats every 256 bytes, and the added block number shifts the pattern from one
    // 4096-byte block to the next, so a block read twice or swapped with its neighbour shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    const auto path = dir / fmt::format("f{}.pdf", size);
    folvex_testing::write_file(path, bytes);
    const auto read = folvex_ui::read_regular_file(path, std::uint64_t{64} << 20, true);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(**read == bytes);
    EXPECT_EQ((*read)->capacity(), size) << "no room grown past the end";
    // For an empty file size - 1 would wrap round to the largest value and be no cap at all.
    if (size > 0) {
      // One byte below the size is the tightest cap that must still refuse the file.
      const auto capped = folvex_ui::read_regular_file(path, size - 1, true);
      ASSERT_FALSE(capped);
      EXPECT_EQ(capped.error(), fmt::format("the file is larger than {} bytes", size - 1));
    }
  }
}

TEST(Open, ABackgroundOpenLeavesTabModeAndInspectorAlone) {
  auto app = FolvexApp::make();
  app.open_path(corpus_file("minimal-1.pdf"));
  // Changed only after the first open. If the background open applied it, the mode would turn to
  // Edit instead of staying AllTools.
  app.default_mode = Mode::Edit;
  ASSERT_EQ(app.active_view, 0u);
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(corpus_file("link-annots.pdf")));
  // The last argument asks for no focus: the tab is added at the end and the active index stays 0.
  ASSERT_TRUE(app.open_bytes_with_focus("link-annots.pdf", bytes, std::nullopt, false));
  EXPECT_EQ(app.views.size(), 2u);
  EXPECT_EQ(app.active_view, 0u);
  EXPECT_EQ(app.panels.mode, Mode::AllTools);
  EXPECT_FALSE(app.panels.right);
  EXPECT_EQ(app.recent.size(), 1u) << "bytes without a path enter no recent entry";
}

TEST(Open, ClosingTabsKeepsTheActiveTabSensible) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(copy_of_minimal(dir, fmt::format("t{}.pdf", i)).string());
    app.open_path(paths.back());
  }
  ASSERT_EQ(app.views.size(), 4u);
  // Shows t2 and not the last tab, so that closing before it, at it and at the end can each be
  // told apart.
  app.active_view = 2;
  app.close_tab(0);  // before the active one: the same document stays shown
  EXPECT_EQ(app.active_view, 1u);
  EXPECT_EQ(tab_path(app, 1), paths[2]);
  // The document goes from the session along with its tab.
  EXPECT_EQ(app.session.documents.size(), 3u);
  app.close_tab(1);  // the active one: its successor takes its place
  EXPECT_EQ(app.active_view, 1u);
  EXPECT_EQ(tab_path(app, 1), paths[3]);
  app.close_tab(1);  // the active last one: the new last tab
  EXPECT_EQ(app.active_view, 0u);
  app.close_tab(7);  // outside: nothing
  EXPECT_EQ(app.views.size(), 1u);
  // With no tab active, closing the last one must not set an index.
  app.active_view.reset();
  app.close_tab(0);
  EXPECT_FALSE(app.active_view);
  EXPECT_TRUE(app.views.empty());
  EXPECT_TRUE(app.session.documents.empty());
}

TEST(Open, HomeStaysHomeWhenATabCloses) {
  auto app = FolvexApp::make();
  app.open_path(corpus_file("minimal-1.pdf"));
  app.open_path(corpus_file("link-annots.pdf"));
  // An empty active_view is the home screen. One tab is left after the close, and it must not be
  // brought forward.
  app.active_view.reset();
  app.close_tab(0);
  EXPECT_FALSE(app.active_view);
  EXPECT_EQ(app.views.size(), 1u);
}

}  // namespace
}  // namespace folvex_ui_tests
