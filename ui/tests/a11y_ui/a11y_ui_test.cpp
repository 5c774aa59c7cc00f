// The accessibility checker in the window, without one: the Accessibility tab, the checker
// options and Set Alternate Text dialogs drawn by the headless toolkit and driven through their
// widgets, over files written by reportlab and by the tagged-report writer, read back by qpdf,
// pdfinfo and xmllint.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

#include "folvex/a11y/rules.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "../support/frame_test_dialogs.h"
#include "../support/picker_test_support.h"

namespace folvex_ui_tests {
namespace {

namespace au = folvex_ui::a11y_ui;
using folvex_a11y::Rule;
using folvex_a11y::Status;

// An untagged reportlab file of `pages` pages with a link on each page and no outline.
std::filesystem::path untagged(const folvex_testing::TempDir& dir, std::string_view name,
                               int pages) {
  // The path and page count reach the script as arguments, so neither needs quoting inside the
  // Python text.
  const auto path = dir / name;
  const std::string script =
      "import sys\nfrom reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1])\n"
      "for i in range(int(sys.argv[2])):\n"
      "    c.drawString(72, 720, 'Page %d of the plan' % (i + 1))\n"
      "    c.linkURL('https://example.com/', (72, 700, 200, 715))\n"
      "    c.showPage()\n"
      "c.save()\n";
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", "-c", script, path.string(), std::to_string(pages)}, true);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return path;
}

// The tests lean on what this fixture holds: three tagged figures, at least one of them with
// alternate text, and a tab order that fails the check.
std::filesystem::path tagged(const folvex_testing::TempDir& dir, std::string_view name) {
  const auto path = dir / name;
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", std::string(FOLVEX_A11Y_FIXTURES) + "/tagged_report.py", path.string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return path;
}

// The rows' labels that end in " - Failed".
std::size_t failed_rows(const DialogUi& ui) {
  // Tells states apart by the end of the label, so a row reading " - Skipped" is not counted.
  return static_cast<std::size_t>(std::ranges::count_if(ui.nodes, [](const w::WidgetNode& n) {
    return n.role == w::Role::Button && n.label.ends_with(" - Failed");
  }));
}

// For labels that end in a count or page number the test does not want to fix.
bool has_label_starting(const DialogUi& ui, std::string_view start) {
  return std::ranges::any_of(ui.nodes, [&](const w::WidgetNode& n) {
    return n.label.starts_with(start);
  });
}

// qpdf gives the file's objects as JSON, with text strings marked by a leading "u:", so tests can
// search keys and values as plain text.
std::string qpdf_json(const std::filesystem::path& path) {
  const auto run = folvex_testing::run_tool({"qpdf", "--json=2", path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return run.output;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Moves on by one character after a match, so overlapping matches would count too.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The figures' marked content left in the pages, as qpdf writes the streams out uncompressed.
std::size_t figure_content(const folvex_testing::TempDir& dir, const std::filesystem::path& pdf) {
  // Named after the source, so report.pdf and saved.pdf get separate outputs in the same folder.
  const auto qdf = dir / (pdf.stem().string() + ".qdf");
  const auto run = folvex_testing::run_tool(
      {"qpdf", "--qdf", "--object-streams=disable", pdf.string(), qdf.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto bytes = folvex_testing::read_file(qdf);
  // The dictionary opening straight after the tag is what marks content in a page stream, which
  // makes this a count of figures as drawn.
  return count_of(std::string(bytes.begin(), bytes.end()), "/Figure <<");
}

// Waits for the check under way and draws the frames that show its end.
void checked(DialogUi& ui) {
  // Settling comes first: frames drawn while the check still ran could show its notice and not its
  // results.
  ui.h.app.settle_accessibility_check();
  ui.frames();
}

// Calls the helpers directly, with no window or document.
TEST(A11yTexts, ReportNamesRangesCountsAndPreviewGeometry) {
  // The order of the endings matters: "Plan.PDF.pdf" loses both, while "Plan.pdf.PDF" loses the
  // last one and keeps ".pdf" in its name.
  EXPECT_EQ(au::report_file_name("Plan.PDF.pdf"), "Plan Accessibility Report.html");
  EXPECT_EQ(au::report_file_name("Plan.pdf.PDF"), "Plan.pdf Accessibility Report.html");
  EXPECT_EQ(au::report_file_name("a.pdf.pdf"), "a Accessibility Report.html");
  EXPECT_EQ(au::report_file_name("notes"), "notes Accessibility Report.html");

  au::CheckerOptions o;
  // 31 of the 32 rules are on by default; colour contrast is the one left out.
  EXPECT_EQ(o.rules.size(), 31u);
  EXPECT_FALSE(o.rules.contains(Rule::ColorContrast));
  // With all pages chosen there is no list at all, which is different from an empty list.
  EXPECT_FALSE(au::checked_pages(o));
  o.all_pages = false;
  // The dialog counts pages from 1 and the list from 0. A range that ends before it starts shrinks
  // to its first page, so 5 to 3 gives index 4.
  o.from = 5, o.to = 3;
  EXPECT_EQ(au::checked_pages(o), (std::vector<std::size_t>{4}));
  // A start of 0 is read as page 1, so 0 to 2 gives indices 0 and 1 and no wrap below zero.
  o.from = 0, o.to = 2;
  EXPECT_EQ(au::checked_pages(o), (std::vector<std::size_t>{0, 1}));

  EXPECT_EQ(au::summary_text(0), "No issues found");
  EXPECT_EQ(au::summary_text(1), "1 issue");
  EXPECT_EQ(au::summary_text(12), "12 issues");
  // A category with no issues shows its bare name, without "(0 issues)".
  EXPECT_EQ(au::category_text(folvex_a11y::Category::Tables, 0), "Tables");
  EXPECT_EQ(au::category_text(folvex_a11y::Category::Document, 1), "Document (1 issue)");
  EXPECT_EQ(au::category_text(folvex_a11y::Category::Document, 3), "Document (3 issues)");

  // Fix only for the three rules with a fix, and only when they failed.
  EXPECT_TRUE(au::fixable(Rule::Title, Status::Failed));
  EXPECT_TRUE(au::fixable(Rule::TabOrder, Status::Failed));
  EXPECT_TRUE(au::fixable(Rule::PrimaryLanguage, Status::Failed));
  // Title has a fix but passed, and Bookmarks failed but has no fix; both conditions are needed.
  EXPECT_FALSE(au::fixable(Rule::Title, Status::Passed));
  EXPECT_FALSE(au::fixable(Rule::Bookmarks, Status::Failed));

  // A 100 × 50 figure at (100, 600) on a letter page, upright and turned.
  const folvex_content::Rect area{100, 600, 200, 650};
  const std::array<float, 4> box{0, 0, 612, 792};
  struct Case {
    std::uint16_t rotation;
    float w, h;
    au::Region want;
  } cases[] = {{0, 612, 792, {100, 142, 100, 50}},
               {90, 792, 612, {600, 100, 50, 100}},
               {180, 612, 792, {412, 600, 100, 50}},
               {270, 792, 612, {142, 412, 50, 100}}};
  // The area is measured from the bottom left and the region from the top left of the page as
  // shown. Upright, y is 792 - 650 = 142. At 90 degrees the sides swap and the corner lands at
  // (600, 100). At 180 x is 612 - 200 = 412, and at 270 the corner is (792 - 650, 612 - 200) =
  // (142, 412).
  for (const Case& c : cases) {
    const au::Region r = au::figure_region(area, box, c.w, c.h, c.rotation);
    EXPECT_NEAR(r.x, c.want.x, 1e-6) << c.rotation;
    EXPECT_NEAR(r.y, c.want.y, 1e-6) << c.rotation;
    EXPECT_NEAR(r.w, c.want.w, 1e-6) << c.rotation;
    EXPECT_NEAR(r.h, c.want.h, 1e-6) << c.rotation;
  }
  // The first case fits 100 units at 3.8, that is 380 across. At that rate a region 100000 wide
  // would get 0.0038, so the expected 0.05 in the last case shows a lower limit.
  EXPECT_DOUBLE_EQ(au::preview_scale({0, 0, 100, 50}, 1), 3.8);
  EXPECT_DOUBLE_EQ(au::preview_scale({0, 0, 1, 1}, 2), 32);
  EXPECT_DOUBLE_EQ(au::preview_scale({0, 0, 100000, 100000}, 1), 0.05);
}

TEST(A11yOptions, CountsSelectClearCancelAndRangeClamp) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(pages_file(ui.dir, "three.pdf", {{612, 792}, {612, 792}, {612, 792}}));
  // The range 5 to 7 lies wholly beyond this three-page file; opening the dialog has to pull both
  // ends back to 3.
  ui.h.app.a11y_options.all_pages = false;
  ui.h.app.a11y_options.from = 5;
  ui.h.app.a11y_options.to = 7;
  ui.h.app.panels.right = folvex_ui::RightPanel::Accessibility;
  ui.frames();
  ASSERT_TRUE(ui.shown("This document hasn't been checked yet."));
  ui.click("Check for accessibility");
  ASSERT_TRUE(ui.h.app.dialog);
  EXPECT_EQ(ui.h.app.dialog->kind, folvex_ui::Dialog::Kind::AccessibilityOptions);
  EXPECT_TRUE(ui.shown("Checking Options (31 of 32 in all categories)"));
  EXPECT_EQ(ui.h.app.a11y_options.from, 3u);
  EXPECT_EQ(ui.h.app.a11y_options.to, 3u);
  ui.click("Select All");
  // Select All adds the one rule that is off by default.
  EXPECT_TRUE(ui.shown("Checking Options (32 of 32 in all categories)"));
  ui.set("Category:", "Tables");
  ui.click("Clear All");
  // With Tables chosen, Clear All takes off the five table rules and leaves the other categories
  // alone: 32 - 5 = 27.
  EXPECT_TRUE(ui.shown("Checking Options (27 of 32 in all categories)"));
  // The first table rule ticked again, then unticked; Cancel keeps it so.
  const std::string first(folvex_a11y::passed_text(Rule::TableRows));
  ui.click(first, w::Role::CheckBox);
  EXPECT_TRUE(ui.h.app.a11y_options.rules.contains(Rule::TableRows));
  ui.click(first, w::Role::CheckBox);
  ui.click("Cancel");
  EXPECT_FALSE(ui.h.app.dialog);
  // Ticks go straight into the app's options, so Cancel closes the dialog and starts no check but
  // does not bring the old ticks back.
  EXPECT_FALSE(ui.h.app.a11y_options.rules.contains(Rule::TableRows));
  EXPECT_FALSE(ui.h.app.a11y.results);
}

TEST(A11yPanel, StartCheckingCountsRowsExpandsFindingsAndGoesToPages) {
  DialogUi ui;
  ui.h.start();
  // Enough pages without an outline for the bookmarks rule to fail, which gives the finding text
  // used below.
  ui.h.open(untagged(ui.dir, "plan.pdf", 25));
  // Sets the dialog directly instead of going through the panel's button, so the panel is not open
  // yet.
  ui.h.app.dialog = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::AccessibilityOptions);
  ui.frames();
  ui.click("Start Checking");
  checked(ui);
  ASSERT_TRUE(ui.h.app.a11y.results);
  ui.frames();
  // The count is taken from the drawn rows rather than written down, so the test checks that
  // toast, summary and list agree whatever the rules find.
  const std::size_t n = failed_rows(ui);
  // More than one is needed, as the texts below are the plural forms.
  ASSERT_GT(n, 1u);
  EXPECT_EQ(toast_text(ui.h.app),
            "The checker found " + std::to_string(n) +
                " problems which may prevent the document from being fully accessible.");
  EXPECT_TRUE(ui.shown(std::to_string(n) + " issues"));
  EXPECT_TRUE(has_label_starting(ui, "Document ("));
  // Nothing in this test opened the panel; starting the check did.
  EXPECT_EQ(ui.h.app.panels.right, folvex_ui::RightPanel::Accessibility);

  // A click on a row unfolds its findings.
  ui.click("Bookmarks - Failed");
  EXPECT_TRUE(ui.shown("25 pages and no bookmarks"));
  // A finding with a page takes the view there; the whole-document one does nothing.
  const auto with_page = std::ranges::find_if(*ui.h.app.a11y.results, [](const auto& r) {
    // The page must be past the first, where the view starts, or the jump would not be seen.
    return std::ranges::any_of(r.findings, [](const auto& f) { return f.page && *f.page > 0; });
  });
  ASSERT_NE(with_page, ui.h.app.a11y.results->end());
  ui.click(std::string(folvex_a11y::name(with_page->rule)) + " - Failed");
  const auto finding = std::ranges::find_if(with_page->findings,
                                            [](const auto& f) { return f.page && *f.page > 0; });
  // Page and text are copied before the click, so the assertions do not depend on the results
  // staying in place.
  const std::size_t page = *finding->page;
  const std::string message = finding->message;
  ui.click(message);
  EXPECT_EQ(ui.h.app.active()->page, page);
  // This finding is drawn as a plain label, and its row is still unfolded from the earlier click.
  // The view must stay on the page reached just before.
  ui.click("25 pages and no bookmarks", w::Role::Label);
  EXPECT_EQ(ui.h.app.active()->page, page);

  // Only "Title": one problem.
  ui.h.app.a11y_options.rules = {Rule::Title};
  // Checks again with the options as they now stand, without showing the dialog.
  ui.click("Check again");
  checked(ui);
  // The singular has its own wording in the summary, the category and the toast.
  EXPECT_TRUE(ui.shown("1 issue"));
  EXPECT_TRUE(has_label_starting(ui, "Document (1 issue)"));
  EXPECT_EQ(toast_text(ui.h.app),
            "The checker found 1 problem which may prevent the document from being fully "
            "accessible.");
}

TEST(A11yPanel, TaggedFileWithOnlyTaggedPdfHasNoIssues) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(tagged(ui.dir, "report.pdf"));
  // The check is cut down to the one rule the fixture is sure to pass, so the result does not hang
  // on its other flaws.
  ui.h.app.a11y_options.rules = {Rule::TaggedPdf};
  ui.h.app.run_accessibility_check();
  checked(ui);
  ui.frames();
  EXPECT_TRUE(ui.shown("No issues found"));
  EXPECT_EQ(toast_text(ui.h.app), "The checker found no problems in this document.");
  // The heading carries no bracketed count when nothing in the category failed.
  EXPECT_FALSE(has_label_starting(ui, "Document ("));
  EXPECT_EQ(failed_rows(ui), 0u);
}

TEST(A11yPanel, SkipExplainAndTwoDocuments) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(untagged(ui.dir, "a.pdf", 25));
  ui.h.app.run_accessibility_check();
  checked(ui);
  ui.frames();
  // Taken before the skip, to show that a skipped rule leaves the number of failures by exactly
  // one.
  const std::size_t before = au::failed(*ui.h.app.a11y.results);
  au::carry_out(ui.h.app, {au::A11yAction::Kind::Skip, Rule::Bookmarks, 0});
  ui.frames();
  EXPECT_TRUE(ui.find("Bookmarks - Skipped", w::Role::Button));
  EXPECT_EQ(au::failed(*ui.h.app.a11y.results), before - 1);
  ui.click("Check again");
  checked(ui);
  // The skip outlives a repeated check from the panel; starting from the dialog is what clears it.
  EXPECT_TRUE(ui.find("Bookmarks - Skipped", w::Role::Button));
  // Started from the options dialog, the skipped rule is evaluated again.
  ui.h.app.dialog = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::AccessibilityOptions);
  ui.frames();
  ui.click("Start Checking");
  checked(ui);
  EXPECT_TRUE(ui.find("Bookmarks - Failed", w::Role::Button));

  // Explain A then B shows only B; B again hides it.
  const std::string a(folvex_a11y::help_text(Rule::Title)), b(folvex_a11y::help_text(Rule::Bookmarks));
  // One field holds the explained rule, so setting another replaces the text shown instead of
  // adding a second.
  ui.h.app.a11y.explained = Rule::Title;
  ui.frames();
  EXPECT_TRUE(ui.shown(a));
  ui.h.app.a11y.explained = Rule::Bookmarks;
  ui.frames();
  EXPECT_FALSE(ui.shown(a));
  EXPECT_TRUE(ui.shown(b));

  // Another document shows the empty state; back to the first, its results.
  ui.h.open(untagged(ui.dir, "b.pdf", 1));
  // Opening a file makes it the active one, and the panel follows the active document.
  ui.frames();
  EXPECT_TRUE(ui.shown("This document hasn't been checked yet."));
  ui.h.app.active_view = 0;
  ui.frames();
  // No check is started after switching back, so the row must come from the results already held
  // for the first file.
  EXPECT_TRUE(ui.find("Bookmarks - Failed", w::Role::Button));
}

// The row menu opened by a secondary click on a row: Fix is offered on a failed Title only.
TEST(A11yPanel, RowMenuOffersFixOnTitleNotOnBookmarks) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(untagged(ui.dir, "plan.pdf", 25));
  ui.h.app.run_accessibility_check();
  checked(ui);
  ui.frames();
  // Opens the row's menu with pointer events, reads whether Fix can be used and closes the menu
  // again. The row's centre is worked out before the next frame is drawn, because the node belongs
  // to the frame drawn last.
  const auto menu_fix_enabled = [&](std::string_view row) {
    const auto* node = ui.find(row, w::Role::Button);
    EXPECT_TRUE(node) << row;
    if (!node) return false;
    const w::Vec2 at{(node->rect.min.x + node->rect.max.x) / 2,
                     (node->rect.min.y + node->rect.max.y) / 2};
    // The pointer rests on the row for a frame before the press, and press and release fall in
    // separate frames, so the toolkit sees a hover and then a full click.
    ui.h.gui.inject(w::InputEvent::pointer_moved(at));
    ui.frames(1);
    ui.h.gui.inject(w::InputEvent::pointer_button(at, w::PointerButton::Secondary, true, {}));
    ui.frames(1);
    ui.h.gui.inject(w::InputEvent::pointer_button(at, w::PointerButton::Secondary, false, {}));
    ui.frames();
    // Fix is in the menu for both rows; what differs is whether it is disabled.
    const auto* fix = ui.find("Fix", w::Role::MenuItem);
    EXPECT_TRUE(fix) << row;
    const bool enabled = fix && !fix->states.disabled;
    // Closes the menu, which would otherwise still cover the rows when the next one is tried.
    ui.key(w::Key::Escape);
    return enabled;
  };
  // This row has failed as well, so it is the rule and not the status that disables Fix.
  EXPECT_FALSE(menu_fix_enabled("Bookmarks - Failed"));
  ASSERT_TRUE(ui.find("Title - Failed", w::Role::Button)) << "reportlab gives no shown title";
  EXPECT_TRUE(menu_fix_enabled("Title - Failed"));
}

TEST(A11yFix, TitleAndTabOrderAreOneUndoStepEachAndSaved) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(tagged(ui.dir, "report.pdf"));
  ui.h.app.run_accessibility_check();
  checked(ui);
  // Reads the current results at each call, so it can be used before and after a fix. A rule that
  // is not listed reads as Skipped, which none of the comparisons below expects.
  const auto status = [&](Rule rule) {
    for (const auto& r : *ui.h.app.a11y.results)
      if (r.rule == rule) return r.status;
    return Status::Skipped;
  };
  ASSERT_EQ(status(Rule::TabOrder), Status::Failed);
  au::carry_out(ui.h.app, {au::A11yAction::Kind::Fix, Rule::TabOrder, 0});
  // The fix starts a new check by itself; its end has to be awaited before the status is read.
  checked(ui);
  EXPECT_EQ(status(Rule::TabOrder), Status::Passed);
  const auto* record = ui.h.app.session.find(ui.h.app.active()->doc);
  // The whole tab-order change, over all pages, must be a single undo step.
  ASSERT_EQ(record->editor->undo.size(), 1u);
  EXPECT_EQ(record->editor->undo.back().label, "Set tab order");
  if (status(Rule::Title) == Status::Failed) {
    // The fix is offered in Document Properties: nothing changes and nothing passes before OK.
    au::carry_out(ui.h.app, {au::A11yAction::Kind::Fix, Rule::Title, 0});
    checked(ui);
    ASSERT_TRUE(ui.h.app.dialog);
    EXPECT_EQ(ui.h.app.dialog->kind, folvex_ui::Dialog::Kind::Properties);
    EXPECT_EQ(ui.h.app.dialog->props, folvex_ui::PropsTab::Description);
    EXPECT_EQ(status(Rule::Title), Status::Failed);
    // The undo count is still that of the tab order, as opening the dialog is not an edit.
    EXPECT_EQ(ui.h.app.session.find(ui.h.app.active()->doc)->editor->undo.size(), 1u);
    ui.click("OK");
    checked(ui);
    EXPECT_FALSE(ui.h.app.dialog);
    EXPECT_EQ(status(Rule::Title), Status::Passed);
    // After a fix the toast names the rule and its new status ahead of the usual count.
    EXPECT_TRUE(toast_text(ui.h.app).starts_with("Title - Passed. The checker found"))
        << toast_text(ui.h.app);
    record = ui.h.app.session.find(ui.h.app.active()->doc);
    EXPECT_EQ(record->editor->undo.size(), 2u);
  }
  const auto saved = ui.dir / "saved.pdf";
  ASSERT_TRUE(ui.h.app.save_doc_to(ui.h.app.active()->doc, saved.string())) << toast_text(ui.h.app);
  const std::string json = qpdf_json(saved);
  // Guards the comparison below, which would also hold with zero on both sides.
  EXPECT_GE(count_of(json, "\"/Tabs\": \"/S\""), 1u);
  // Every page object must carry the structure tab order. The closing quote after /Page keeps
  // /Pages nodes out of the count.
  EXPECT_EQ(count_of(json, "\"/Tabs\": \"/S\""), count_of(json, "\"/Type\": \"/Page\""));
  // A title alone is not enough for the rule: viewers must also be told to show it in place of the
  // file name.
  EXPECT_NE(json.find("\"/DisplayDocTitle\": true"), std::string::npos);
  const auto info = folvex_testing::run_tool({"pdfinfo", saved.string()});
  EXPECT_NE(info.output.find("Title:"), std::string::npos) << info.output;

  // "Primary language" opens the properties on Advanced, with no edit; closing them unchanged
  // runs no check.
  au::carry_out(ui.h.app, {au::A11yAction::Kind::Fix, Rule::PrimaryLanguage, 0});
  ASSERT_TRUE(ui.h.app.dialog);
  EXPECT_EQ(ui.h.app.dialog->props, folvex_ui::PropsTab::Advanced);
  // Clears the toast of the earlier steps before the dialog is reported as closed.
  ui.h.app.toast.reset();
  au::properties_closed(ui.h.app, false);  // closed with nothing changed
  EXPECT_FALSE(ui.h.app.a11y.job);
  // The pending fix has to be forgotten, or a later change of the properties would be taken for
  // its completion.
  EXPECT_FALSE(ui.h.app.a11y.fix_awaiting);
}

TEST(A11yFix, TitleOfAnUntitledFileComesFromItsName) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(untagged(ui.dir, "Plan.pdf", 1));
  ui.h.app.run_accessibility_check();
  checked(ui);
  // The dialog comes with a title already filled in, so OK is pressed without typing one.
  au::carry_out(ui.h.app, {au::A11yAction::Kind::Fix, Rule::Title, 0});
  checked(ui);
  ui.click("OK");
  checked(ui);
  const auto saved = ui.dir / "saved.pdf";
  ASSERT_TRUE(ui.h.app.save_doc_to(ui.h.app.active()->doc, saved.string()));
  const auto info = folvex_testing::run_tool({"pdfinfo", saved.string()});
  // Asks for a visible character after the label on the same line; a present but empty title would
  // not match.
  EXPECT_TRUE(std::regex_search(info.output, std::regex("Title: +\\S"))) << info.output;
  EXPECT_NE(qpdf_json(saved).find("\"/DisplayDocTitle\": true"), std::string::npos);
}

TEST(A11yReport, UncheckedDocumentChecksOnceAndOffersOneValidPage) {
  DialogUi ui;
  ui.h.start();
  // Replaces the file dialogs with ones the test answers, before anything can ask for one.
  const auto dialogs = hand_dialogs(ui.h.app);
  ui.h.open(untagged(ui.dir, "Plan.PDF.pdf", 2));
  // Asking for a report on an unchecked document runs the check first and then goes on to the save
  // dialog.
  ui.h.app.show_accessibility_report();
  checked(ui);
  ASSERT_TRUE(ui.h.app.a11y.results);
  EXPECT_TRUE(toast_text(ui.h.app).starts_with("The checker found"));
  ASSERT_TRUE(dialogs->wait_asked(1));
  const auto out = ui.dir / "out";
  std::filesystem::create_directory(out);
  // The answer is a folder; the app adds the file name, which drops both endings of
  // "Plan.PDF.pdf".
  dialogs->answer_paths({out});
  ASSERT_TRUE(settle(ui.h.app));
  // Check and report together must have asked for a place once.
  EXPECT_EQ(dialogs->asked().size(), 1u);
  const auto page = out / "Plan Accessibility Report.html";
  ASSERT_TRUE(std::filesystem::exists(page)) << toast_text(ui.h.app);
  const auto lint = folvex_testing::run_tool({"xmllint", "--html", "--noout", page.string()}, true);
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  // The output must be empty as well as the exit code zero, so a mere warning from the parser also
  // fails the test.
  EXPECT_TRUE(lint.output.empty()) << lint.output;
  const auto today = ui.h.app.session.today();
  char date[16];
  // Month and day are padded to two digits, matching the form the report prints.
  std::snprintf(date, sizeof date, "%04lld-%02u-%02u", static_cast<long long>(today.year),
                today.month, today.day);
  const auto bytes = folvex_testing::read_file(page);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(date), std::string::npos);

  // With "Create accessibility report" on, every check offers it.
  ui.h.app.a11y_options.report = true;
  ui.h.app.run_accessibility_check();
  checked(ui);
  ASSERT_TRUE(dialogs->wait_asked(2));
  // Dismissing the dialog must also let the app settle, with no request left open.
  dialogs->cancel();
  ASSERT_TRUE(settle(ui.h.app));
}

TEST(A11yAltText, TwoTextsOneDecorativeAreOneUndoStep) {
  DialogUi ui;
  ui.h.start();
  const auto path = tagged(ui.dir, "report.pdf");
  ui.h.open(path);
  ui.h.app.start_alt_text();
  ui.frames();
  ASSERT_TRUE(ui.h.app.dialog);
  EXPECT_EQ(ui.h.app.dialog->kind, folvex_ui::Dialog::Kind::AltText);
  ASSERT_EQ(ui.h.app.alt_draft.figures.size(), 3u);
  // Just the start is compared, since the page number depends on the fixture's layout.
  EXPECT_TRUE(has_label_starting(ui, "Figure 1 of 3 on page "));
  const auto* previous = ui.find("Previous figure", w::Role::Button);
  const auto* next = ui.find("Next figure", w::Role::Button);
  ASSERT_TRUE(previous && next);
  // The first figure has nothing before it and, further on, the last has nothing after it; the
  // buttons are disabled and do not wrap round.
  EXPECT_TRUE(previous->states.disabled);
  EXPECT_FALSE(next->states.disabled);

  ui.set("Alternate text", "A bar chart of sales");
  ui.click("Next figure");
  EXPECT_TRUE(has_label_starting(ui, "Figure 2 of 3"));
  // The outer spaces are there to be trimmed; the saved text is compared below with both quotes,
  // so a leftover space would show.
  ui.set("Alternate text", "  A map of the sites  ");
  ui.click("Next figure");
  EXPECT_TRUE(ui.find("Next figure", w::Role::Button)->states.disabled);
  ui.click("Decorative figure", w::Role::CheckBox);
  // A decorative figure takes no text, so its field is locked.
  EXPECT_TRUE(ui.find("Alternate text", w::Role::TextInput)->states.disabled);
  ui.click("Save & Close");
  EXPECT_FALSE(ui.h.app.dialog);
  const auto* record = ui.h.app.session.find(ui.h.app.active()->doc);
  ASSERT_TRUE(record->editor);
  // Moving between figures keeps the entries in the draft, and saving writes all three as one
  // edit.
  ASSERT_EQ(record->editor->undo.size(), 1u) << toast_text(ui.h.app);
  EXPECT_EQ(record->editor->undo.back().label, "Set alternate text");

  const auto saved = ui.dir / "saved.pdf";
  ASSERT_TRUE(ui.h.app.save_doc_to(ui.h.app.active()->doc, saved.string()));
  const std::string json = qpdf_json(saved);
  EXPECT_NE(json.find("A bar chart of sales"), std::string::npos);
  EXPECT_NE(json.find("\"u:A map of the sites\""), std::string::npos);
  // The source is counted first, to show that the drop to 2 comes from the edit.
  EXPECT_EQ(figure_content(ui.dir, path), 3u);
  EXPECT_EQ(figure_content(ui.dir, saved), 2u) << "the decorative figure is an artifact";

  // A single undo has to take back the two texts and the decorative mark together.
  ui.h.app.undo();
  const auto restored = ui.dir / "restored.pdf";
  ASSERT_TRUE(ui.h.app.save_doc_to(ui.h.app.active()->doc, restored.string()));
  const std::string back = qpdf_json(restored);
  EXPECT_EQ(back.find("A bar chart of sales"), std::string::npos);
  EXPECT_EQ(figure_content(ui.dir, restored), 3u);
}

TEST(A11yAltText, SpacesOnlyChangeNothingAndAnotherDocumentIsLeftAlone) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(tagged(ui.dir, "report.pdf"));
  ui.h.app.start_alt_text();
  ui.frames();
  auto& draft = ui.h.app.alt_draft;
  // Needs a figure that already has a text, as the point is to write the same one back with spaces
  // round it.
  const auto described = std::ranges::find_if(draft.figures, [](const auto& f) { return f.alt.has_value(); });
  ASSERT_NE(described, draft.figures.end());
  const std::size_t i = static_cast<std::size_t>(described - draft.figures.begin());
  draft.texts[i] = "  " + *described->alt + " ";
  // The text is compared after trimming, so the draft amounts to no edit, and saving it must not
  // mark the document as changed.
  EXPECT_FALSE(au::alt_edit(draft));
  ui.click("Save & Close");
  EXPECT_FALSE(ui.h.app.session.find(ui.h.app.active()->doc)->unsaved);

  // A draft of the first document, saved while the second is active, writes nothing.
  ui.h.app.start_alt_text();
  ui.h.app.alt_draft.texts[0] = "Written into the wrong file";
  // Opening the second file makes it active while the draft still belongs to the first.
  ui.h.open(untagged(ui.dir, "other.pdf", 1));
  ui.h.app.apply_alt_text();
  EXPECT_EQ(toast_text(ui.h.app),
            "The document changed while the dialog was open, so nothing was changed.");
  // Both documents are looked at, so neither the right nor the wrong one may have been written.
  for (const auto& record : ui.h.app.session.documents) EXPECT_FALSE(record.unsaved);

  // An untagged file has no figures: the text and Close.
  ui.h.app.start_alt_text();
  ui.frames();
  EXPECT_TRUE(ui.shown("This document has no tagged figures."));
  ui.click("Close");
  EXPECT_FALSE(ui.h.app.dialog);
}

}  // namespace
}  // namespace folvex_ui_tests

namespace folvex_ui_tests {
namespace {

// The check runs on its own thread: the notice shows while it does, a second start is ignored,
// and the results of a document closed meanwhile are dropped.
TEST(A11yJob, NoticeWhileRunningOneAtATimeAndClosedDocumentsDropped) {
  DialogUi ui;
  ui.h.start();
  ui.h.open(untagged(ui.dir, "plan.pdf", 3));
  ui.h.app.run_accessibility_check();
  // Read before any frame is drawn or the check is settled, while the job is still held by the
  // app.
  const auto notice = ui.h.app.accessibility_notice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text, "Checking accessibility\u2026");
  const auto job = ui.h.app.a11y.job;
  ui.h.app.run_accessibility_check();
  // The same job is still in place, so the second start neither replaced nor queued anything.
  EXPECT_EQ(ui.h.app.a11y.job, job);
  // Closes the document while its check is still held; the finished results then have no document
  // to belong to.
  ui.h.app.close_tab(0);
  ASSERT_TRUE(ui.h.app.views.empty());
  // Waits for the thread even though its document is gone, so the assertions below see the final
  // state.
  ui.h.app.settle_accessibility_check();
  EXPECT_FALSE(ui.h.app.a11y.results);
  EXPECT_FALSE(ui.h.app.accessibility_notice());
}

}  // namespace
}  // namespace folvex_ui_tests
