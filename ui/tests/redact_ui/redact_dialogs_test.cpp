// The page-range, apply, hidden-information and sanitise dialogs on the hub without a window:
// the pages a range covers, the removal the rows ask for, and what the saved file holds after
// each confirmation, read back with qpdf, pdfinfo, pdfdetach and pdftotext.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "folvex/engine/session.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "../support/frame_test_dialogs.h"

namespace redact_dialogs_test {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
namespace rx = folvex_ui::redact_ui;
namespace sz = folvex_redact::sanitize;

// Three pages of text, "Secret" on pages 1 and 3, a title, three bookmarks and one attachment.
std::filesystem::path hidden_fixture(const folvex_testing::TempDir& dir) {
  // Two steps: reportlab writes plain.pdf, then qpdf copies it to hidden.pdf with the note
  // attached. The tests open only the second file. Failures are reported with EXPECT because
  // ASSERT can't be used in a function that returns a value.
  const auto plain = dir / "plain.pdf", path = dir / "hidden.pdf", note = dir / "note.txt";
  // The word "Page" is on all three pages, so a test can tell whether whole pages lost their text
  // and not just "Secret". The title and the outline entries are what the hidden-information tests
  // look for later.
  const char* script = R"(import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setTitle("Quarterly Plans")
for i, word in enumerate(["Secret", "Public", "Secret"]):
    c.setFont("Helvetica", 24)
    c.drawString(72, 700, "Page %d says %s here" % (i + 1, word))
    c.bookmarkPage("p%d" % i)
    c.addOutlineEntry("Chapter %d" % (i + 1), "p%d" % i, level=0)
    c.showPage()
c.save()
)";
  EXPECT_EQ(folvex_testing::run_tool({"/usr/bin/python3", "-c", script, plain.string()}).exit_code, 0);
  {
    // The inner block closes the stream, which flushes the text to disk before qpdf reads the
    // file.
    std::ofstream out(note);
    out << "attached\n";
  }
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", plain.string(), "--add-attachment", note.string(),
                                      "--", path.string()})
                .exit_code,
            0);
  return path;
}

// Gives only what the tool printed; the exit code is dropped, so callers judge by the text.
std::string tool_output(std::vector<std::string> argv) {
  return folvex_testing::run_tool(argv).output;
}

TEST(RedactPageRange, PagesTheChoiceCovers) {
  const struct {
    const char* what;
    // The flag chooses the current page; the two numbers are the first and last page, counted from
    // 1. The current page and the results count from 0, so {false, 3, 4} gives {2, 3}.
    folvex_ui::RedactPagesDraft draft;
    std::size_t current, count;
    std::vector<std::size_t> pages;
  } cases[] = {
      {"the current page, whatever the range says", {true, 1, 4}, 2, 4, {2}},
      {"pages 3 to 4 of 4", {false, 3, 4}, 0, 4, {2, 3}},
      {"2 to 2", {false, 2, 2}, 0, 4, {1}},
      {"an end past the document", {false, 3, 9}, 0, 4, {2, 3}},
      {"a start of 0 counts from the first page", {false, 0, 2}, 0, 4, {0, 1}},
      {"a start past the end", {false, 5, 6}, 0, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called directly, the function fits a range to the document: 3 to 9 of 4 pages gives {2, 3},
    // and 0 to 2 gives {0, 1}. A start past the last page gives an empty list. The dialog refuses
    // such input earlier, as a test below shows.
    EXPECT_EQ(rx::pages_to_mark(c.draft, c.current, c.count), c.pages);
  }
}

TEST(RedactPageRange, OneBatchForSeveralPagesAndTheMarkItselfForOne) {
  std::vector<folvex_render::inspect::PageInfo> infos(4);
  for (auto& info : infos) info.bounds = {0, 0, 612, 792};
  // A page whose box doesn't start at 0, 0, so that a mark built from width and height alone would
  // show up as wrong.
  infos[3].bounds = {10, 20, 300, 400};
  const rx::RedactPrefs prefs;
  const auto two = rx::page_marks(prefs, {2, 3}, infos, "Ann");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->label(), "Mark pages for redaction");
  const auto& batch = std::get<folvex_engine::edits::Batch>(two->value);
  ASSERT_EQ(batch.edits.size(), 2u);
  // The edits follow the order of the page list, so the second one is page index 3, the page with
  // the odd box.
  const auto& last = std::get<folvex_engine::edits::AddComment>(batch.edits[1].value).request;
  EXPECT_EQ(last.page, 3u);
  // Corners go left then right, first at the larger y, then at the smaller. Bounds {10, 20, 300,
  // 400} thus give (10, 400), (300, 400), (10, 20), (300, 20).
  const std::vector<folvex_annot::shapes::Quad> box{{10, 400, 300, 400, 10, 20, 300, 20}};
  EXPECT_EQ(std::get<folvex_annot::shapes::Redaction>(last.shape.value).quads, box);
  // A single page isn't wrapped in a batch, so its undo label is the plain mark's own. With no
  // pages there is no edit at all.
  const auto one = rx::page_marks(prefs, {1}, infos, "Ann");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->label(), "Add redaction mark");
  EXPECT_FALSE(rx::page_marks(prefs, {}, infos, "Ann"));
}

TEST(RemoveHidden, OnlyTickedKindsThatWereFoundArePassed) {
  // Each row starts ticked or not by its count: 3 and 2 are ticked, 0 is not.
  std::vector<rx::HiddenItem> items = rx::items_of(
      {{sz::Hidden::Metadata, 3}, {sz::Hidden::FileAttachments, 0}, {sz::Hidden::Bookmarks, 2}});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[1].chosen) << "None found starts unticked";
  items[1].chosen = true;  // a stale tick on a kind that isn't there
  items[2].chosen = false;
  // Only the first row passes both tests. The attachments are ticked but number 0, and the 2
  // bookmarks are unticked, so the total is 3 and not 5.
  const auto removal = rx::removal_of(items);
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->edit.kinds, std::vector<sz::Hidden>{sz::Hidden::Metadata});
  EXPECT_EQ(removal->count, 3u);
  items[0].chosen = false;
  // The stale tick is the only one left, and on its own it must not produce an empty removal.
  EXPECT_FALSE(rx::removal_of(items)) << "nothing to remove";
}

TEST(RedactDialogs, PageRangeMarksTwoPagesInOneUndoStep) {
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(pages_file(ui.dir, "four.pdf", std::vector<std::pair<double, double>>(4, {612, 792})));
  ui.h.app.execute("redact.pages");
  // The pointer is tested first because a refused command opens no dialog; the toast then tells
  // why.
  ASSERT_TRUE(ui.h.app.dialog && ui.h.app.dialog->kind == Dialog::Kind::RedactPages) << toast_text(ui.h.app);
  ui.frames();
  // The range fields stay disabled until the range is chosen, so the next click has to come before
  // any typing.
  EXPECT_TRUE(ui.find("From page", w::Role::TextInput)->states.disabled) << "current page chosen";
  ui.click("Pages from", w::Role::CheckBox);
  // A range that runs backwards or past the end is refused as typed, never bent into another.
  struct Case {
    const char *from, *to, *reason;
  };
  // In the second case 9 also comes after 2, yet the reason shown is the missing page, so that
  // check takes precedence.
  for (const Case c : {Case{"3", "1", "Page 3 comes after page 1"},
                       Case{"9", "2", "There is no page 9 (1\u20134)"}}) {
    SCOPED_TRACE(c.reason);
    ui.set("From page", c.from);
    ui.set("To page", c.to);
    EXPECT_EQ(ui.find("From page", w::Role::TextInput)->text, c.from);
    EXPECT_EQ(ui.find("To page", w::Role::TextInput)->text, c.to);
    EXPECT_TRUE(ui.shown(c.reason));
    EXPECT_TRUE(ui.find("OK", w::Role::Button)->states.disabled);
  }
  // A valid range after two refused ones must free the OK button again; nothing of the refusals
  // may stick.
  ui.set("From page", "3");
  ui.set("To page", "4");
  EXPECT_FALSE(ui.find("OK", w::Role::Button)->states.disabled);
  ui.click("OK");
  EXPECT_FALSE(ui.h.app.dialog);
  const auto* record = ui.h.app.session.find(ui.h.app.active()->doc);
  ASSERT_TRUE(record && record->editor);
  EXPECT_EQ(record->redaction_marks(), 2u);
  // Two marks but one entry: both pages were added as one batch, so a single undo takes both back.
  ASSERT_EQ(record->editor->undo.size(), 1u);
  EXPECT_EQ(record->editor->undo.back().label, "Mark pages for redaction");
}

TEST(RedactDialogs, ApplyingRemovesTheWordsFromTheSavedFile) {
  // Looked up before anything else, so a missing tool stops the test here and isn't mistaken for a
  // wrong result later.
  for (const char* tool : {"qpdf", "pdftotext", "/usr/bin/python3"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto path = hidden_fixture(ui.dir);
  ui.h.open(path);
  // With no marks the command explains itself in a toast and opens nothing.
  ui.h.app.execute("redact.apply");
  EXPECT_FALSE(ui.h.app.dialog) << "no marks yet";
  EXPECT_EQ(toast_text(ui.h.app), "There are no redaction marks (mark text, areas or pages first)");
  // Filling the draft and opening the dialog by hand skips the typing, which another test covers.
  // Pages 1 to 3 give one mark each, the three counted in the text below.
  ui.h.app.drafts.redact_pages = {false, 1, 3};
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::RedactPages);
  ui.frames();
  ui.click("OK");
  ui.h.app.execute("redact.apply");
  ui.frames();
  EXPECT_TRUE(ui.shown("You are about to apply 3 redaction marks. Text, images and drawings under "
                       "the marks, and comments and form fields that overlap them, are removed "
                       "permanently."));
  ui.click("Apply");
  EXPECT_EQ(toast_text(ui.h.app),
            "Applied 3 redaction marks. Save to remove the content from the file.");
  // Applying changes only the open document; the file on disk keeps the words until this save.
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  expect_clean(path);
  const std::string text = tool_output({"pdftotext", path.string(), "-"});
  EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
  // This word stood on the page with "Public" too, so its absence shows that the middle page was
  // cleared as well.
  EXPECT_EQ(text.find("Page"), std::string::npos) << text;
}

TEST(RedactDialogs, RemoveHiddenKeepsTheUntickedBookmarks) {
  for (const char* tool : {"qpdf", "pdfinfo", "pdfdetach", "/usr/bin/python3"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto path = hidden_fixture(ui.dir);
  ui.h.open(path);
  // Proves that the title is there to begin with; otherwise its absence after saving would mean
  // nothing.
  ASSERT_NE(tool_output({"pdfinfo", path.string()}).find("Quarterly Plans"), std::string::npos);
  ui.h.app.execute("protect.remove_hidden");
  ASSERT_TRUE(ui.h.app.dialog && ui.h.app.dialog->kind == Dialog::Kind::RemoveHidden) << toast_text(ui.h.app);
  // A reference into the draft, so later checks see what the clicks changed without fetching it
  // again.
  const auto& items = ui.h.app.drafts.hidden_items;
  // The rows include kinds with nothing found, which keeps their positions fixed: 1 is attachments
  // and 6 is bookmarks.
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[1].count, 1u) << "one attachment";
  EXPECT_EQ(items[6].count, 3u) << "three bookmarks";
  ui.frames();
  EXPECT_TRUE(ui.shown("None found"));
  // A kind with a count of 0 can't be ticked in the dialog.
  EXPECT_TRUE(ui.find("Comments and markups", w::Role::CheckBox)->states.disabled);
  ui.click("Bookmarks", w::Role::CheckBox);
  EXPECT_FALSE(items[6].chosen);
  // Every count carries its own unit, in the list and in what the removal says.
  EXPECT_TRUE(ui.shown("1 attached file"));
  EXPECT_TRUE(ui.shown("3 bookmarks"));
  // The expected wording is built from the ticked rows, because other counts depend on what
  // reportlab writes into the file. It is collected before Remove is clicked, while the rows still
  // describe the document.
  std::vector<std::string> removed;
  for (const auto& item : items)
    if (item.chosen && item.count) removed.push_back(rx::hidden_count_text(item.kind, item.count));
  ASSERT_FALSE(removed.empty());
  ui.click("Remove");
  EXPECT_EQ(toast_text(ui.h.app), fmt::format("Removed {}. Save to remove them from the file.",
                                              fmt::join(removed, ", ")));
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  expect_clean(path);
  EXPECT_EQ(tool_output({"pdfinfo", path.string()}).find("Quarterly Plans"), std::string::npos);
  EXPECT_NE(tool_output({"pdfdetach", "-list", path.string()}).find("0 embedded files"),
            std::string::npos);
  // The unticked kind must survive in the saved file, while the title and the attachment are gone.
  EXPECT_NE(tool_output({"qpdf", "--json=2", path.string()}).find("/Outlines"), std::string::npos);
}

TEST(RedactDialogs, AllUntickedDisablesRemoveAndSanitizeRemovesEverything) {
  for (const char* tool : {"qpdf", "pdfinfo", "pdfdetach", "/usr/bin/python3"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  const auto path = hidden_fixture(ui.dir);
  ui.h.open(path);
  ui.h.app.execute("protect.remove_hidden");
  // The ticks are cleared in the draft, so a frame has to be drawn before the button shows its new
  // state.
  for (auto& item : ui.h.app.drafts.hidden_items) item.chosen = false;
  ui.frames();
  EXPECT_TRUE(ui.find("Remove", w::Role::Button)->states.disabled);
  ui.click("Cancel");
  EXPECT_FALSE(ui.h.app.dialog);
  // Sanitizing asks for no choice of kinds: the ticks just cleared don't hold it back, and the
  // bookmarks go too.
  ui.h.app.execute("redact.sanitize");
  ui.frames();
  ui.click("Sanitize");
  EXPECT_EQ(toast_text(ui.h.app),
            "Document sanitized. Save to finish: saving rewrites the whole file.");
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  expect_clean(path);
  EXPECT_EQ(tool_output({"pdfinfo", path.string()}).find("Quarterly Plans"), std::string::npos);
  EXPECT_NE(tool_output({"pdfdetach", "-list", path.string()}).find("0 embedded files"),
            std::string::npos);
  // The opposite of the previous test's check, on the same fixture: here the outline must be gone.
  EXPECT_EQ(tool_output({"qpdf", "--json=2", path.string()}).find("/Outlines"), std::string::npos);
}

TEST(RedactDialogs, PropertiesChangeAtOnceAndCancelKeepsThem) {
  DialogUi ui;
  ui.h.start();
  ui.h.app.executor = nullptr;  // commands run for real
  ui.h.open(copy_of_minimal(ui.dir, "one.pdf"));
  ui.h.app.execute("redact.properties");
  ui.frames();
  // Refers to the live preferences, so each click can be checked while the dialog is still open.
  const auto& prefs = ui.h.app.redact_prefs;
  EXPECT_TRUE(ui.find("(b)(6)", w::Role::CheckBox)->states.disabled) << "overlay text off";
  // The code boxes depend on two switches, overlay text and the use of a code, so both are turned
  // on before a code is ticked.
  ui.click("Use overlay text", w::Role::CheckBox);
  ui.click("Redaction code:", w::Role::CheckBox);
  ui.click("(b)(6)", w::Role::CheckBox);
  ui.click("(b)(1)(A)", w::Role::CheckBox);
  EXPECT_EQ(prefs.overlay_text(), "(b)(1)(A), (b)(6)") << "set order, not ticking order";
  ui.click("No colour", w::Role::CheckBox);
  EXPECT_FALSE(prefs.fill);
  // After this click the size is a fixed 10, the value that must outlast the refused entries
  // below.
  ui.click("Auto-size text to fit redaction region", w::Role::CheckBox);
  EXPECT_EQ(prefs.overlay.font_size, 10);
  // A size past the bounds is refused as typed; the last good one stays.
  ui.set("Font size:", "1");
  EXPECT_EQ(prefs.overlay.font_size, 10);
  EXPECT_EQ(ui.find("Font size:", w::Role::TextInput)->text, "1");
  ui.set("Font size:", "500");
  EXPECT_EQ(prefs.overlay.font_size, 10);
  // 144 is taken and 500 was not, so the upper bound lies somewhere from 144 to 499.
  ui.set("Font size:", "144");
  EXPECT_EQ(prefs.overlay.font_size, 144);
  ui.click("Cancel");
  EXPECT_FALSE(ui.h.app.dialog);
  EXPECT_TRUE(prefs.use_overlay && prefs.use_code) << "Cancel undoes nothing";
  EXPECT_EQ(prefs.codes.size(), 2u);
  // Another code set empties the ticked codes; the current one keeps them.
  ui.h.app.execute("redact.properties");
  ui.frames();
  // The check box and the button that opens the list of code sets share one label; the role picks
  // between them.
  ui.click("Redaction code:", w::Role::Button);
  // Choosing the set already in use is no change, so both ticked codes stay.
  ui.click("U.S. FOIA", w::Role::MenuItem);
  EXPECT_EQ(prefs.codes.size(), 2u);
  ui.click("Redaction code:", w::Role::Button);
  // Codes belong to their set, so ticks from the old one can't carry over.
  ui.click("U.S. Privacy Act", w::Role::MenuItem);
  EXPECT_EQ(prefs.code_set.name, "U.S. Privacy Act");
  EXPECT_TRUE(prefs.codes.empty());
}

// The share of dark pixels of page 1 as mutool draws it in grey at 9 dots per inch.
double dark_share(const folvex_testing::TempDir& dir, const std::filesystem::path& pdf) {
  // At 9 dots per inch a page of 612 by 792 points is only about 77 by 99 pixels, plenty for
  // telling a filled page from an empty one.
  const auto pgm = dir / "page.pgm";
  EXPECT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "9", "-c", "gray", "-o",
                                      pgm.string(), pdf.string(), "1"})
                .exit_code,
            0);
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Reading the maximum stops just before the single white space byte that ends the header. Left
  // in place, that byte would be counted as a dark pixel.
  in.get();
  // Stream buffer iterators take raw bytes; formatted reading would skip pixels whose value
  // happens to be white space.
  std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (magic != "P5" || w <= 0 || h <= 0) return -1;
  // Where char is signed, a light pixel of 200 would read as -56 and count as dark, hence the
  // cast. 128 is the middle of the 0 to 255 range.
  const auto dark = std::count_if(pixels.begin(), pixels.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 128; });
  return static_cast<double>(dark) / static_cast<double>(pixels.size());
}

TEST(RedactDialogs, AMarkWithoutColourLeavesThePaperOnceApplied) {
  for (const char* tool : {"qpdf", "mutool", "/usr/bin/python3"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  // Each round builds its own dialog harness and fixture, so the second starts from an unmarked
  // file and fresh preferences. The black round also shows that the measurement can see a fill.
  for (const bool black : {true, false}) {
    SCOPED_TRACE(black ? "black fill" : "no colour");
    DialogUi ui;
    ui.h.start();
    ui.h.app.executor = nullptr;  // commands run for real
    const auto path = hidden_fixture(ui.dir);
    ui.h.open(path);
    // The fill has to be cleared before the page is marked, since a mark is built from the
    // preferences at that moment.
    if (!black) ui.h.app.redact_prefs.fill.reset();
    ui.h.app.execute("redact.pages");  // the current page, the first
    ui.frames();
    ui.click("OK");
    ui.h.app.execute("redact.apply");
    ui.frames();
    ui.click("Apply");
    ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
    // The mark covers the whole page. Black leaves more than nine tenths of it dark; without
    // colour the text is gone as well, so almost nothing dark may remain.
    const double share = dark_share(ui.dir, path);
    if (black)
      EXPECT_GT(share, 0.9);
    else
      EXPECT_LT(share, 0.01);
  }
}

}  // namespace redact_dialogs_test
