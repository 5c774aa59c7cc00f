// The command actions with rules of their own: page edits on the selected pages, checked in the
// saved file by outside tools; the Bates placeholder; the numbering range; the camera corners;
// the comment tools' remembered tool per group and their panel rule; the layout commands.
#include <gtest/gtest.h>

#include <regex>

#include "folvex/ui/app.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/canvas/camera_corners.h"
#include "../support/app_test_support.h"

namespace {

using folvex_ui::FolvexApp;
using folvex_ui_tests::toast_text;
namespace fs = std::filesystem;

using folvex_ui_tests::pages_file;
using folvex_ui_tests::expect_clean;

FolvexApp opened(const fs::path& path) { return folvex_ui_tests::opened_app(path); }

// pdfinfo's "Page N rot: R" lines for pages 1 to 5.
std::vector<int> rotations(const fs::path& path) {
  // Without -f and -l pdfinfo describes just the first page and leaves the number out of its "Page
  // rot:" line, which the pattern below would then not match. A last page beyond the end is cut to
  // the file's page count.
  const auto run = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "5", path.string()});
  // EXPECT, not ASSERT: gtest's fatal checks return void and cannot stand in a function with a
  // result.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<int> rots;
  const std::regex line(R"(Page +(\d+) rot: +(\d+))");
  // The iterator refers to run.output and line without copying them, so both are named locals that
  // outlive the loop. Capture 2 is the angle; the page number in capture 1 is dropped, and an
  // entry's place in the vector stands for its page.
  for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
    rots.push_back(std::stoi((*it)[2]));
  return rots;
}


TEST(PageActions, RotateTurnsExactlyTheSelectedPagesInTheSavedFile) {
  if (!folvex_testing::require_tool("pdfinfo") || !folvex_testing::require_tool("qpdf")) return;
  folvex_testing::TempDir dir;
  const auto path = pages_file(dir, "five.pdf", std::vector<std::pair<double, double>>(5, {200, 300}));
  auto app = opened(path);
  // Selections count from zero: 0, 2 and 3 are pages 1, 3 and 4, hence 90 at the first, third and
  // fourth place below.
  app.views[0].select_pages({0, 2, 3});
  ASSERT_TRUE(app.execute("page.rotate")) << toast_text(app);
  // pdfinfo reads the file on disk, so the edit has to be saved before the rotations are compared.
  ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
  EXPECT_EQ(rotations(path), (std::vector<int>{90, 0, 90, 90, 0}));
  expect_clean(path);

  // Without a selection only the current page turns, here counterclockwise.
  app.views[0].select_pages({});
  // Index 1 is page 2. Its quarter turn back from 0 is stored as 270, not -90, while the 90s of
  // the first save must stay as they are.
  app.views[0].page = 1;
  ASSERT_TRUE(app.execute("page.rotate_ccw"));
  ASSERT_TRUE(app.execute("file.save"));
  EXPECT_EQ(rotations(path), (std::vector<int>{90, 270, 90, 90, 0}));
  expect_clean(path);
}

TEST(PageActions, InsertBlankGoesAfterTheLastSelectedPageWithItsSize) {
  if (!folvex_testing::require_tool("pdfinfo") || !folvex_testing::require_tool("qpdf")) return;
  folvex_testing::TempDir dir;
  // Five different sizes, so that a page's size tells which page it was before the insertion.
  const auto path = pages_file(dir, "sizes.pdf",
                               {{200, 300}, {210, 310}, {220, 320}, {230, 330}, {240, 340}});
  auto app = opened(path);
  // Pages 2 and 5 are selected, so the blank page becomes page 6 and copies 240 x 340 from page 5.
  app.views[0].select_pages({1, 4});
  ASSERT_TRUE(app.execute("page.insert_blank"));
  ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
  const auto info = folvex_testing::run_tool({"pdfinfo", "-f", "5", "-l", "6", path.string()});
  EXPECT_NE(info.output.find("Pages:           6"), std::string::npos) << info.output;
  // Page 6 alone would not prove the place: had the blank gone in after page 2, the old page 5
  // would have moved to 6 with the same size. Page 5 would then measure 230 x 330, which this
  // check catches.
  EXPECT_NE(info.output.find("Page    5 size:  240 x 340"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Page    6 size:  240 x 340"), std::string::npos) << info.output;
  expect_clean(path);

  // A page under a point in each direction gives a blank page of one point.
  const auto tiny = pages_file(dir, "tiny.pdf", {{0.5, 0.5}});
  auto small = opened(tiny);
  ASSERT_TRUE(small.execute("page.insert_blank"));
  // Read from the session's record, without a save: index 0 is the tiny page and index 1 the blank
  // one after it.
  const auto* record = small.session.find(small.views[0].doc);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->info.pages.size(), 2u);
  const auto& box = record->info.pages[1].bounds;
  EXPECT_FLOAT_EQ(box[2] - box[0], 1.0f);
  EXPECT_FLOAT_EQ(box[3] - box[1], 1.0f);
}

TEST(PageActions, NumberingRangeRunsFromTheLowestToTheHighestSelectedPage) {
  folvex_testing::TempDir dir;
  auto app = opened(pages_file(dir, "nine.pdf", std::vector<std::pair<double, double>>(9, {100, 100})));
  // Out of order on purpose: the lowest index 2 and the highest 6 give pages 3 to 7, counted from
  // one. Pages 4 and 6 fall inside the range although they are not selected.
  app.views[0].select_pages({2, 6, 4});
  ASSERT_TRUE(app.execute("page.number"));
  EXPECT_EQ(app.drafts.number_pages.first, 3u);
  EXPECT_EQ(app.drafts.number_pages.last, 7u);
  EXPECT_EQ(app.dialog, folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::NumberPages));

  app.views[0].select_pages({});
  app.views[0].page = 1;
  ASSERT_TRUE(app.execute("page.number"));
  EXPECT_EQ(app.drafts.number_pages.first, 2u);
  EXPECT_EQ(app.drafts.number_pages.last, 2u);
  // With a selection the current page, here index 0, has no say: 1 to 8 becomes 2 to 9. It stands
  // in for the range when nothing is selected, as in the check before.
  EXPECT_EQ(folvex_ui::numbering_range({1, 4, 8}, 0), (std::pair<std::size_t, std::size_t>{2, 9}));
}

TEST(ContentActions, BatesPlaceholderOnlyWhenNoTextHoldsOne) {
  using folvex_ui::marks_ui::MarksDraft;
  struct Case {
    const char* name;
    // Six texts, header first and then footer, each from left to right: index 1 is the centre
    // header and index 5 the right footer, where the command puts its placeholder.
    std::array<std::string, 6> before;
    std::array<std::string, 6> after;
  };
  const std::string bates = "<<Bates Number#6#1##>>";
  // The last case shows that an unfinished "<<Bates" inside other words already counts as a
  // placeholder and keeps the right footer from being filled.
  const Case cases[] = {
      {"empty", {}, {"", "", "", "", "", bates}},
      {"right footer replaced", {"Title", "", "", "", "", "Page 1"}, {"Title", "", "", "", "", bates}},
      {"placeholder in the centre header",
       {"", "<<Bates Number#4#1#X#>>", "", "", "", "keep"},
       {"", "<<Bates Number#4#1#X#>>", "", "", "", "keep"}},
      {"placeholder inside a text", {"", "", "", "see <<Bates", "", ""}, {"", "", "", "see <<Bates", "", ""}},
  };
  folvex_testing::TempDir dir;
  auto app = opened(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One app serves all the cases, so the draft starts anew in each; a placeholder left by the
    // case before would change the outcome.
    app.drafts.marks = MarksDraft{};
    folvex_edit::set_texts(app.drafts.marks.hf, c.before);
    // Focus and update start at values the command must change, so the checks for 5 and false
    // cannot pass by leftovers. Focus goes to the right footer even where the placeholder sits in
    // another text.
    app.drafts.marks.focus = 2;
    app.drafts.marks.update = true;
    ASSERT_TRUE(app.execute("edit.bates")) << toast_text(app);
    EXPECT_EQ(folvex_edit::texts_of(app.drafts.marks.hf), c.after);
    EXPECT_EQ(app.drafts.marks.focus, 5u);
    EXPECT_FALSE(app.drafts.marks.update);
    EXPECT_EQ(app.dialog, folvex_ui::Dialog::marks_of(folvex_ui::MarksKind::HeaderFooter));
  }
  EXPECT_EQ(bates.size(), 22u);
  // Twice in a row: the second finds the first one's placeholder, edited since, and keeps it.
  app.drafts.marks = MarksDraft{};
  ASSERT_TRUE(app.execute("edit.bates"));
  (*folvex_edit::slots(app.drafts.marks.hf)[5]) += " of the set";
  // Moved away so that the 5 checked below has to come from the second run.
  app.drafts.marks.focus = 0;
  ASSERT_TRUE(app.execute("edit.bates"));
  EXPECT_EQ((*folvex_edit::slots(app.drafts.marks.hf)[5]), bates + " of the set");
  EXPECT_EQ(app.drafts.marks.focus, 5u);

  ASSERT_TRUE(app.execute("edit.watermark"));
  EXPECT_EQ(app.dialog, folvex_ui::Dialog::marks_of(folvex_ui::MarksKind::Watermark));
  EXPECT_FALSE(app.drafts.marks.update);
}

// pdftotext -raw's text of one page of the file.
std::string page_text(const fs::path& path, int page) {
  // Pages count from one here. The same number as first and last limits the output to one page,
  // and the closing "-" sends the text to standard output, where run_tool collects it.
  const std::string n = std::to_string(page);
  const auto run =
      folvex_testing::run_tool({"pdftotext", "-q", "-raw", "-f", n, "-l", n, path.string(), "-"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return run.output;
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". The search moves on by the word's
// length, so the word must hold at least one character.
std::size_t occurrences(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != text.npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

TEST(ContentActions, BatesNumberingReplacesTheHeaderAndFooterAlreadyOnThePages) {
  if (!folvex_testing::require_tool("pdftotext")) return;
  using folvex_ui::MarksKind;
  folvex_testing::TempDir dir;
  const auto path = pages_file(dir, "three.pdf", std::vector<std::pair<double, double>>(3, {612, 792}));
  auto app = opened(path);
  // Without marks on the pages the numbers are a set of their own.
  ASSERT_TRUE(app.execute("edit.bates"));
  EXPECT_FALSE(app.drafts.marks.update);

  // The run above left its placeholder in the draft; a new one makes sure the pages first get an
  // ordinary header and footer.
  app.drafts.marks = folvex_ui::marks_ui::MarksDraft{};
  folvex_edit::set_texts(app.drafts.marks.hf, {"", "Internal draft", "", "", "", "Page <<1>>"});
  ASSERT_TRUE(app.execute("edit.header_footer"));
  ASSERT_TRUE(app.apply_edit(folvex_ui::marks_ui::edit_for(app.drafts.marks, MarksKind::HeaderFooter, 3)))
      << toast_text(app);
  // The dialog shows that set with the number in place of the page number; OK updates it.
  ASSERT_TRUE(app.execute("edit.bates"));
  // The pages now carry a set, so the same command that gave false above gives true.
  EXPECT_TRUE(app.drafts.marks.update);
  EXPECT_EQ(folvex_edit::texts_of(app.drafts.marks.hf),
            (std::array<std::string, 6>{"", "Internal draft", "", "", "", "<<Bates Number#6#1##>>"}));
  auto bates = folvex_ui::marks_ui::edit_for(app.drafts.marks, MarksKind::HeaderFooter, 3);
  // The label is read before the edit is moved into apply_edit, after which it must not be used.
  EXPECT_EQ(bates.label(), "Update header & footer");
  ASSERT_TRUE(app.apply_edit(std::move(bates))) << toast_text(app);
  ASSERT_TRUE(app.execute("file.save")) << toast_text(app);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const std::string text = page_text(path, page);
    // Exactly one: two would mean the new set was drawn over the old one instead of replacing it.
    EXPECT_EQ(occurrences(text, "Internal draft"), 1u) << text;
    // The number is six digits wide and follows the page: page 2 reads 000002.
    EXPECT_EQ(occurrences(text, "00000" + std::to_string(page)), 1u) << text;
    EXPECT_EQ(text.find("Page"), text.npos) << text;
  }
  expect_clean(path);
}

TEST(ToolActions, CameraCornersFollowThePageRotation) {
  // Box 10..110 × 20..220; the corner sits a quarter in from the left and from the top.
  const std::array<float, 4> box = {10, 20, 110, 220};
  struct Case {
    std::uint16_t rotation;
    float width, height;
    folvex_ui::canvas::Vec2 handle;
  };
  // The page's y runs upwards and the handle's downwards: (35 - 10) / 100 and (220 - 170) / 200
  // both give 0.25. Unrotated that is 25 of 100 and 50 of 200. At 90 degrees the shown width and
  // height swap, x becomes 0.75 of 200 = 150 and y 0.25 of 100 = 25.
  const Case cases[] = {
      {0, 100, 200, {25, 50}},
      {90, 200, 100, {150, 25}},
      {180, 100, 200, {75, 150}},
      {270, 200, 100, {50, 75}},
      {45, 100, 200, {25, 50}},  // not a quarter turn: as unrotated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    const auto h = folvex_ui::canvas::camera_handle({35, 170}, box, c.width, c.height, c.rotation);
    EXPECT_FLOAT_EQ(h.x, c.handle.x);
    EXPECT_FLOAT_EQ(h.y, c.handle.y);
  }
  // A box without width divides by a thousandth of a point, never by zero.
  const auto flat = folvex_ui::canvas::camera_handle({10.001, 20}, {10, 20, 10, 220}, 1, 1, 0);
  EXPECT_NEAR(flat.x, 1.0f, 1e-3);
  EXPECT_FLOAT_EQ(flat.y, 1.0f);
}

TEST(ToolActions, EnhanceCameraResetsTheHandlesAndAsksForTheCorners) {
  folvex_testing::TempDir dir;
  auto app = opened(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  // Corners are put in place first, so that finding none afterwards shows the command cleared
  // them.
  app.views[0].camera = folvex_ui::canvas::CameraCorners{0, {}};
  ASSERT_TRUE(app.execute("ocr.enhance_camera"));
  EXPECT_EQ(app.page_tool.kind, folvex_ui::PageTool::Kind::EnhanceCamera);
  // A page with no photographed sheet on it has no corners to propose.
  EXPECT_FALSE(app.views[0].camera);
  EXPECT_EQ(toast_text(app), "Drag the corners onto the document's edges, then choose Enhance page.");
}

TEST(CommentActions, EachGroupRemembersItsLastToolAndThePanelRuleHolds) {
  folvex_testing::TempDir dir;
  auto app = opened(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  using folvex_ui::comments::CommentTool;
  ASSERT_TRUE(app.execute("comment.ink"));
  ASSERT_TRUE(app.execute("comment.caret"));
  ASSERT_TRUE(app.execute("comment.line"));
  // Four tools for three groups: the callout, chosen last, takes group 0 and becomes the active
  // tool, while groups 1 and 2 keep the caret and the line.
  ASSERT_TRUE(app.execute("comment.callout"));
  EXPECT_EQ(app.comment_prefs.last_in_group[0], CommentTool::Callout);
  EXPECT_EQ(app.comment_prefs.last_in_group[1], CommentTool::Caret);
  EXPECT_EQ(app.comment_prefs.last_in_group[2], CommentTool::Line);
  EXPECT_EQ(app.page_tool.comment, CommentTool::Callout);
  EXPECT_EQ(app.panels.right, folvex_ui::RightPanel::Comments);

  // The Bookmarks panel stays; a closed Comments panel stays closed.
  app.choose_right_panel(folvex_ui::RightPanel::Bookmarks);
  ASSERT_TRUE(app.execute("comment.highlight"));
  EXPECT_EQ(app.panels.right, folvex_ui::RightPanel::Bookmarks);
  // Opened and then closed, so that Comments is the panel that was dismissed; the next comment
  // tool must not bring it back.
  app.choose_right_panel(folvex_ui::RightPanel::Comments);
  app.choose_right_panel(std::nullopt);
  ASSERT_TRUE(app.execute("comment.note"));
  EXPECT_FALSE(app.panels.right);
  // Without text selected the markup tool only waits for a drag: nothing was added.
  EXPECT_FALSE(app.session.find(app.views[0].doc)->unsaved);
}

TEST(SignActions, ASavedSignatureOnlySelectsTheTool) {
  folvex_testing::TempDir dir;
  auto app = opened(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  // The double space is deliberate: the empty piece between the two spaces must add no letter to
  // the initials "ALK".
  app.comment_prefs.author = "Ada  Lovelace King";
  ASSERT_TRUE(app.execute("sign.fill.initials"));
  EXPECT_EQ(app.dialog, folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::Signature));
  EXPECT_TRUE(app.drafts.signature.initials);
  EXPECT_EQ(app.drafts.signature.text, "ALK");
  // Closed by hand, so that a dialog found after the next command could only be one it opened.
  app.dialog.reset();
  app.saved_signature = folvex_ui::fill_sign::SavedSig{folvex_ui::fill_sign::SavedSig::Typed{"Ada"}};
  ASSERT_TRUE(app.execute("sign.fill.signature"));
  EXPECT_FALSE(app.dialog);
  EXPECT_EQ(app.page_tool.fill, folvex_ui::fill_sign::FillTool::Signature);
  // Changing reads the saved value back into the draft.
  ASSERT_TRUE(app.execute("sign.fill.signature.change"));
  EXPECT_TRUE(app.drafts.signature.from_saved);
  EXPECT_EQ(app.drafts.signature.text, "Ada");
  app.dialog.reset();
  ASSERT_TRUE(app.execute("sign.fill.signature.remove"));
  EXPECT_FALSE(app.saved_signature);
  ASSERT_TRUE(app.execute("sign.fill.signature"));
  EXPECT_FALSE(app.drafts.signature.initials);
  // With the saved signature gone the draft falls back to the author's name, spaces unchanged, and
  // not to the removed "Ada".
  EXPECT_EQ(app.drafts.signature.text, "Ada  Lovelace King");
}

TEST(ViewActions, LayoutsScrollOnlyWhenTheyChange) {
  folvex_testing::TempDir dir;
  auto app = opened(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  // A reference into app.views, valid as long as no command below adds or closes a tab.
  auto& view = app.views[0];
  // Opening the file may have left a request of its own; cleared, whatever is found later comes
  // from the commands.
  view.scroll_request.reset();
  ASSERT_TRUE(app.execute("view.layout.continuous"));
  EXPECT_FALSE(view.scroll_request);
  ASSERT_TRUE(app.execute("view.layout.two_up"));
  EXPECT_EQ(view.layout, folvex_ui::canvas::PageLayout::TwoUp);
  EXPECT_TRUE(view.scroll_request);
  // The request stays until someone takes it, so it is cleared again before the repeated command
  // is judged.
  view.scroll_request.reset();
  ASSERT_TRUE(app.execute("view.layout.two_up"));
  EXPECT_FALSE(view.scroll_request);
  ASSERT_TRUE(app.execute("view.layout.cover"));
  EXPECT_TRUE(view.cover_page);
  ASSERT_TRUE(app.execute("view.fit_one_page"));
  EXPECT_EQ(view.layout, folvex_ui::canvas::PageLayout::Single);
  EXPECT_EQ(view.fit, folvex_ui::canvas::Fit::Page);
  // The same command switches both ways: into Read and, run again, back to AllTools.
  ASSERT_TRUE(app.execute("view.read_mode"));
  EXPECT_EQ(app.panels.mode, folvex_ui::Mode::Read);
  ASSERT_TRUE(app.execute("view.read_mode"));
  EXPECT_EQ(app.panels.mode, folvex_ui::Mode::AllTools);
}

TEST(ProtectActions, PasswordDraftStartsEmptyAtLevelThree) {
  folvex_testing::TempDir dir;
  auto app = opened(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  // The draft is filled with values unlike its defaults, as if left from an earlier use, so that
  // the comparison below proves the command discards them, the typed password included.
  app.drafts.protect.password = app.drafts.protect.confirm = "secret";
  app.drafts.protect.protection.compatibility = 1;
  app.drafts.protect.require_open_password = false;
  app.drafts.protect.advanced_open = true;
  ASSERT_TRUE(app.execute("protect.password"));
  EXPECT_EQ(app.drafts.protect, folvex_ui::protect::ProtectDraft{});
  // The comparison with a new draft would hold whatever the defaults were; these two checks pin
  // the defaults themselves.
  EXPECT_EQ(app.drafts.protect.protection.compatibility, 3);
  EXPECT_TRUE(app.drafts.protect.require_open_password);
  EXPECT_EQ(app.dialog, folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::Protect));
}

}  // namespace
