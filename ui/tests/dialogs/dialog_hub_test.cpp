// The dialog hub without a window: prompts and the dialog stacked in one frame with only the
// topmost taking keys, the outcome carried out in its order with the closing rule in the middle,
// the shared footer, the Properties drafts, and the open-link prompt's texts.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "folvex/engine/edit.h"
#include "folvex/organize/info.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "../support/frame_test_dialogs.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
using folvex_ui::dialogs::DialogOutcome;
namespace dialogs = folvex_ui::dialogs;
namespace fs = std::filesystem;

struct HubUi : DialogUi {
  // The names of the hub's modals open in the toolkit, bottom to top.
  std::vector<std::string> open_modals() const {
    // Reads the toolkit's own popup stack from its internal header, because the application's
    // state says what should be open and not what the toolkit holds open, nor in which order.
    std::vector<std::string> out;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const auto& popup : g.OpenPopupStack)
      if (popup.Window) out.emplace_back(popup.Window->Name);
    return out;
  }
};

TEST(DialogHub, APromptAndADialogStackAndOnlyTheTopmostTakesKeys) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  HubUi ui;
  ui.h.start();
  ui.h.app.open_path(encrypted_copy(ui.dir, "locked.pdf", "pw"));
  ui.frames();
  ASSERT_TRUE(ui.h.app.password_prompt);
  ASSERT_TRUE(ui.shown("\u201clocked.pdf\u201d is protected. Enter a password to open it."));
  // Half of the password now and the other half after the dialog has come and gone, which shows
  // that the draft survives in between.
  ui.type("p");
  EXPECT_EQ(ui.h.app.password_prompt->password, "p") << "the field has the focus without a click";

  ui.h.app.dialog = Dialog::plain(Dialog::Kind::About);
  ui.frames();
  EXPECT_TRUE(ui.shown("Password required")) << "the prompt stays drawn under the dialog";
  EXPECT_TRUE(ui.shown("Version 0.6.0"));
  // The part after ## is the toolkit's identifier and is not drawn. The order is what counts: the
  // later entry lies on top and takes the keys.
  EXPECT_EQ(ui.open_modals(), (std::vector<std::string>{"Password required##password-prompt",
                                                        "Dialog##folvex-dialog"}))
      << "the dialog lies above the prompt";
  ui.type("xyz");
  EXPECT_EQ(ui.h.app.password_prompt->password, "p") << "keys typed over the prompt stay out of it";

  ui.key(w::Key::Escape);
  EXPECT_FALSE(ui.h.app.dialog) << "Escape closes the topmost";
  ASSERT_TRUE(ui.h.app.password_prompt) << "and only the topmost";
  // The field is given the focus in the first frame the prompt is on top again; the toolkit
  // hands it over a frame later.
  ui.frames(1);
  // "p" from before and "w" from now make the whole password. Had the prompt been rebuilt, or had
  // it taken in "xyz", Enter below would not open the file.
  ui.type("w");
  EXPECT_EQ(ui.h.app.password_prompt->password, "pw") << "the prompt has the keys back";
  ui.key(w::Key::Enter);
  EXPECT_FALSE(ui.h.app.password_prompt);
  EXPECT_EQ(ui.h.app.views.size(), 1u) << toast_text(ui.h.app);
  EXPECT_EQ(ui.h.app.active_view, std::optional<std::size_t>(0)) << "opened in front";
}

TEST(DialogHub, AWrongPasswordBringsTheFieldBackEmptyAndEscapeCancels) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  HubUi ui;
  ui.h.start();
  ui.h.app.open_path(encrypted_copy(ui.dir, "locked.pdf", "pw"));
  ui.frames();
  ui.type("wrong");
  ui.key(w::Key::Enter);
  ASSERT_TRUE(ui.h.app.password_prompt);
  EXPECT_TRUE(ui.shown("Incorrect password. Try again."));
  EXPECT_EQ(ui.h.app.password_prompt->password, "");
  // The field of the renewed prompt gets its focus one frame late, so text sent without this frame
  // would be lost.
  ui.frames(1);
  ui.type("x");
  EXPECT_EQ(ui.h.app.password_prompt->password, "x") << "the new prompt's field has the focus";
  ui.key(w::Key::Escape);
  EXPECT_FALSE(ui.h.app.password_prompt);
  EXPECT_TRUE(ui.h.app.views.empty());
  EXPECT_TRUE(ui.open_modals().empty()) << "no modal is left to hold the window";
}

TEST(DialogHub, TheSavePromptsKeysWaitWhileADialogLiesAboveIt) {
  HubUi ui;
  ui.h.start();
  ui.edited("a.pdf");
  // The document has unsaved work, so the request does not close the tab but stores the prompt
  // that asks first.
  ui.h.app.request_close_tab(0);
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::Shortcuts);
  ui.frames();
  EXPECT_TRUE(ui.shown("Save changes to \u201ca.pdf\u201d before closing?"));
  // The application asks this before it lets the prompt's keys act. It is false while a dialog is
  // set, although the prompt is still drawn.
  EXPECT_FALSE(dialogs::close_prompt_topmost(ui.h.app));
  ui.key(w::Key::Escape);
  EXPECT_FALSE(ui.h.app.dialog);
  ASSERT_TRUE(ui.h.app.close_prompt) << "Escape went to the dialog above the prompt";
  EXPECT_TRUE(dialogs::close_prompt_topmost(ui.h.app));
  ui.key(w::Key::Escape);
  EXPECT_FALSE(ui.h.app.close_prompt);
  // Escape on the prompt means Cancel: the tab stays, and so does its unsaved work.
  EXPECT_TRUE(ui.h.app.has_unsaved_work(0));
}

TEST(DialogHub, TheTabACloseRequestAsksAbout) {
  HubUi ui;
  ui.h.start();
  ui.h.open(copy_of_minimal(ui.dir, "clean.pdf"));
  ui.edited("first.pdf");
  ui.edited("second.pdf");
  // The clean file was opened first, so the tabs are clean at 0, then the two edited ones at 1 and
  // 2. Quitting and closing all must pass over 0 and ask about 1.
  const auto first_doc = ui.h.app.views[1].doc;
  const auto clean_doc = ui.h.app.views[0].doc;
  using folvex_ui::ClosePrompt;
  const struct {
    ClosePrompt request;
    std::optional<std::size_t> tab;
  } cases[] = {
      {ClosePrompt::quit(), 1},  // the first tab with unsaved work
      {ClosePrompt::close_all(), 1},
      {ClosePrompt::tab(clean_doc), 0},  // one tab: its own, saved or not
      {ClosePrompt::tab(first_doc), 1},
      {ClosePrompt::tab(folvex_engine::DocId{999}), std::nullopt},
  };
  // An id that belongs to no open tab gives an empty result, so a prompt for a document that has
  // gone asks about nothing.
  for (const auto& c : cases) EXPECT_EQ(dialogs::asked_tab(ui.h.app, c.request), c.tab);
}

TEST(DialogHub, ALongNameInTheSavePromptHasTheWholeNameAsItsHoverText) {
  HubUi ui;
  ui.h.start();
  ui.edited("a.pdf");
  // The two lengths on either side of the limit: 80 characters are shown whole, 81 are shortened.
  for (const std::size_t length : {80, 81}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".pdf";
    // The name is changed in the record alone, so the test needs no file with such a long name on
    // the disk.
    ui.h.app.session.find(ui.h.app.views[0].doc)->name = name;
    ui.h.app.request_close_tab(0);
    ui.frames();
    const std::string shown = dialogs::save_prompt_name(name);
    const auto* heading =
        ui.find("Save changes to \u201c" + shown + "\u201d before closing?", w::Role::Label);
    ASSERT_TRUE(heading);
    // The hover text is there only when the name was cut. For 80 characters it is empty, since the
    // heading already shows the whole name.
    EXPECT_EQ(heading->text, length == 80 ? "" : name);
    // Takes the prompt away so that the next length can ask afresh for the same tab.
    ui.click("Cancel");
  }
}

// ---- The open-link prompt ---------------------------------------------------------------------

TEST(LinkPrompt, TheKindOfAddressAndItsHostLine) {
  // The scheme is compared without regard to case over the first seven bytes, and nothing has to
  // follow them. A cut in the middle of a character is no match. The literal with \x80 is split
  // because the letters after it would otherwise be read as more hex digits.
  const struct {
    std::string address;
    bool mail;
  } kinds[] = {
      {"mailto:a@example.org", true},
      {"MAILTO:someone@example.org", true},
      {"MaIlTo:", true},  // seven bytes
      {"mailto", false},  // six
      {"mailto:\x80"
       "abc",
       false},                                // the eighth byte continues a character
      {"mailto:\xc3\xa9@example.org", true},  // the eighth byte starts one
      {"https://example.org/a?x=1", false},
  };
  for (const auto& k : kinds) EXPECT_EQ(dialogs::is_mail_address(k.address), k.mail) << k.address;

  using dialogs::ShownHost;
  // The two flags stand for the two warnings: letters from another alphabet, and a mixture of
  // alphabets. The second comes with the first in this table. A mail address has no host, so its
  // result is empty.
  const struct {
    std::string address;
    std::optional<ShownHost> host;
  } hosts[] = {
      {"https://example.org/a?x=1", ShownHost{"example.org", false, false}},
      {"MAILTO:someone@example.org", std::nullopt},
      // All Cyrillic: decoded, the other-alphabet warning only.
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.com/",
       ShownHost{"\u043f\u0440\u0438\u043c\u0435\u0440.com", true, false}},
      // Latin with one Cyrillic letter: the mixed-alphabets warning.
      {"https://p\u0430ypal.com/", ShownHost{"p\u0430ypal.com", true, true}},
      // A label that does not decode stays as written, with the warning.
      {"http://xn--zz.com/", ShownHost{"xn--zz.com", true, true}},
  };
  for (const auto& c : hosts) EXPECT_EQ(dialogs::shown_host(c.address), c.host) << c.address;
}

TEST(LinkPrompt, DrawsItsTextsAndCancelOrEscapeOpenNothing) {
  HubUi ui;
  ui.h.start();
  const struct {
    std::string address;
    std::string title, who, host, warning;
  } cases[] = {
      {"https://example.org/a?x=1", "Open this web page?",
       "A link in this document wants to open this address in your browser:", "example.org", ""},
      {"MAILTO:someone@example.org", "Write this email?",
       "A link in this document wants to open your email app with this address:", "", ""},
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.com/", "Open this web page?",
       "A link in this document wants to open this address in your browser:",
       "\u043f\u0440\u0438\u043c\u0435\u0440.com",
       "This web address uses letters from another alphabet, which can look like familiar ones."},
      {"https://p\u0430ypal.com/", "Open this web page?",
       "A link in this document wants to open this address in your browser:", "p\u0430ypal.com",
       "This web address mixes letters from different alphabets, a common way to imitate "
       "another site's name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    for (const bool by_escape : {false, true}) {
      ui.h.app.request_document_url(c.address, folvex_ui::UrlRequester::Link);
      ui.frames();
      ASSERT_TRUE(ui.h.app.link_prompt) << toast_text(ui.h.app);
      EXPECT_TRUE(ui.shown(c.title));
      EXPECT_TRUE(ui.shown(c.who));
      EXPECT_TRUE(ui.shown(c.address));
      // An empty host or warning in the table means that the row makes no claim about it; it does
      // not check that the line is missing.
      if (!c.host.empty()) EXPECT_TRUE(ui.shown(c.host));
      if (!c.warning.empty()) EXPECT_TRUE(ui.shown(c.warning));
      // The button's label follows the kind of address, which the table already tells through the
      // title.
      const bool mail = c.title == "Write this email?";
      EXPECT_TRUE(ui.find(mail ? "Open email app" : "Open link", w::Role::Button));
      const auto* cancel = ui.find("Cancel", w::Role::Button);
      const auto* confirm = ui.find(mail ? "Open email app" : "Open link", w::Role::Button);
      ASSERT_TRUE(cancel && confirm);
      EXPECT_GT(cancel->rect.min.x, confirm->rect.max.x) << "Cancel stands at the right";
      if (by_escape)
        ui.key(w::Key::Escape);
      else
        ui.click("Cancel");
      EXPECT_FALSE(ui.h.app.link_prompt);
    }
  }
}

TEST(LinkPrompt, ALongAddressScrollsInsideItsArea) {
  HubUi ui;
  ui.h.start();
  const std::string head = "https://example.org/";
  // The fixed part has 20 characters, so 2028 letters are added to reach 2048 bytes, the longest
  // address that is still asked about.
  const std::string address = head + std::string(2048 - head.size(), 'a');
  ui.h.app.request_document_url(address, folvex_ui::UrlRequester::Script);
  ui.frames();
  ASSERT_TRUE(ui.h.app.link_prompt);
  EXPECT_TRUE(ui.shown("A script in this document wants to open this address in your browser:"));
  const auto* area = ui.find("Address", w::Role::ScrollArea);
  ASSERT_TRUE(area);
  // The area is limited to 120 points, and the half point more allows for rounding.
  EXPECT_LE(area->rect.max.y - area->rect.min.y, 120.5f);
  const auto* text = ui.find(address, w::Role::Label);
  ASSERT_TRUE(text);
  EXPECT_GT(text->rect.max.y - text->rect.min.y, 200.0f) << "wrapped whole, taller than its area";
  // One byte more never reaches the prompt.
  ui.h.app.link_prompt.reset();
  ui.h.app.request_document_url(address + "a", folvex_ui::UrlRequester::Script);
  EXPECT_FALSE(ui.h.app.link_prompt);
}

// ---- Outcomes -----------------------------------------------------------------------------------

TEST(DialogOutcomes, ExportBaseNames) {
  // The results fit this order: lower-case endings go first, as many as there are, then an
  // upper-case one. "report.PDF.pdf" loses both that way, while "report.pdf.PDF" loses its last
  // ending and keeps the lower-case one before it.
  const struct {
    std::string_view name, base;
  } cases[] = {
      {"report.PDF.pdf", "report"},
      {"notes.pdf.pdf", "notes"},
      {"report.pdf.PDF", "report.pdf"},
      {"plain", "plain"},
      {".pdf", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dialogs::export_base_name(c.name), c.base) << c.name;
}

TEST(DialogOutcomes, ReplacePagesOnlyOnTheUnchangedDocumentItWasChosenFor) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  HubUi ui;
  ui.h.start();
  const fs::path source = ui.dir / "three.pdf";
  // Joins the one-page sample three times, so that the file offered as the replacement differs
  // from the one-page target.
  ASSERT_EQ(
      folvex_testing::run_tool({"qpdf", "--empty", "--pages", corpus_file("minimal-1.pdf").string(),
                                corpus_file("minimal-1.pdf").string(),
                                corpus_file("minimal-1.pdf").string(), "--", source.string()})
          .exit_code,
      0);
  const auto bytes =
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(source));
  const std::string changed =
      "The document changed while you were choosing a file, so nothing was changed.";
  enum class Then { Nothing, Edited, OtherTab };
  for (const Then then : {Then::Nothing, Then::Edited, Then::OtherTab}) {
    SCOPED_TRACE(static_cast<int>(then));
    // Each case starts without tabs, so that the target is view 0 and an edit from the round
    // before can't count.
    ui.h.app.views.clear();
    ui.h.app.active_view.reset();
    ui.h.open(copy_of_minimal(ui.dir, "target.pdf"));
    const auto target = ui.h.app.views[0].doc;
    // Choosing a file changes nothing in the document yet. It fills replace_draft, which remembers
    // what the choice was made for.
    ui.h.app.start_replace("three.pdf", bytes);
    ASSERT_TRUE(ui.h.app.replace_draft) << toast_text(ui.h.app);
    // Any message so far is cleared, so the text checked below can come from carry_out alone.
    ui.h.app.toast.reset();
    if (then == Then::Edited)
      ASSERT_TRUE(ui.h.app.apply_edit(folvex_engine::edits::RotatePages{{0}, 90}));
    if (then == Then::OtherTab) ui.h.open(copy_of_minimal(ui.dir, "other.pdf"));
    // Read after the optional edit, so that the edit itself is not mistaken for pages being
    // replaced.
    const auto before = ui.h.app.session.find(target)->changes;
    const Dialog drawn = Dialog::plain(Dialog::Kind::ReplacePages);
    ui.h.app.dialog = drawn;
    DialogOutcome out = DialogOutcome::fresh(drawn);
    // Filled in by hand as the dialog would do when its button is pressed, which tests carrying
    // out the outcome without drawing the dialog.
    out.confirm.replace_pages = true;
    out.close = true;
    dialogs::carry_out(ui.h.app, drawn, out, false);
    EXPECT_FALSE(ui.h.app.replace_draft) << "dropped in every case";
    EXPECT_FALSE(ui.h.app.dialog);
    if (then == Then::Nothing) {
      EXPECT_GT(ui.h.app.session.find(target)->changes, before) << toast_text(ui.h.app);
    } else {
      EXPECT_EQ(toast_text(ui.h.app), changed);
      EXPECT_EQ(ui.h.app.session.find(target)->changes, before);
    }
  }
}

TEST(DialogOutcomes, AnOpenerReplacingTheDialogWinsOverItsOutcome) {
  HubUi ui;
  ui.h.start();
  ui.edited("a.pdf");
  const Dialog drawn = Dialog::plain(Dialog::Kind::RotatePages);
  const auto changes = ui.h.app.session.find(ui.h.app.views[0].doc)->changes;
  // An opener stored another dialog while RotatePages was being drawn and confirmed.
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::Extract);
  DialogOutcome out = DialogOutcome::fresh(drawn);
  out.confirm.rotate_pages = true;
  out.close = true;
  // carry_out compares the dialog that was drawn with the one stored now. They differ, so neither
  // the rotation nor the closing happens; closing alone would already have thrown away the Extract
  // dialog.
  dialogs::carry_out(ui.h.app, drawn, out, false);
  EXPECT_EQ(ui.h.app.dialog, Dialog::plain(Dialog::Kind::Extract));
  EXPECT_EQ(ui.h.app.session.find(ui.h.app.views[0].doc)->changes, changes)
      << "the replaced dialog's confirmation is never carried out";
  // The next frame draws the new dialog with a fresh outcome: nothing of the old one is left.
  ui.frames();
  EXPECT_TRUE(ui.shown("Extract pages"));
  EXPECT_EQ(ui.h.app.session.find(ui.h.app.views[0].doc)->changes, changes);
}

TEST(DialogOutcomes, TheNextDialogStaysAndTheClosingRuleRunsBeforeTheCommand) {
  HubUi ui;
  ui.h.start();
  ui.h.open(copy_of_minimal(ui.dir, "a.pdf"));
  // The optimiser hands over to the space audit, and back, without closing.
  const Dialog optimize = Dialog::plain(Dialog::Kind::Optimize);
  ui.h.app.dialog = optimize;
  DialogOutcome out = DialogOutcome::fresh(optimize);
  // With a next dialog set and close left off, the stored dialog is exchanged in one step and
  // there is no frame without one.
  out.next = Dialog::plain(Dialog::Kind::AuditSpace);
  dialogs::carry_out(ui.h.app, optimize, out, false);
  EXPECT_EQ(ui.h.app.dialog, Dialog::plain(Dialog::Kind::AuditSpace));
  ui.frames();
  EXPECT_TRUE(ui.shown("Space Audit"));

  // A password command from the Properties dialog closes it and opens Protect in the same step.
  ui.h.app.executor = nullptr;  // the real commands
  const Dialog props = Dialog::properties(folvex_ui::PropsTab::Security);
  ui.h.app.dialog = props;
  ui.frames();
  // Makes sure that there are drafts to drop, or their absence further down would prove nothing.
  ASSERT_TRUE(ui.h.app.info_draft);
  out = DialogOutcome::fresh(props);
  // A command alone, with neither close nor next. The Properties dialog is closed before the
  // command runs; in the other order the closing would take away the Protect dialog that the
  // command had just opened.
  out.command = "protect.password";
  dialogs::carry_out(ui.h.app, props, out, false);
  EXPECT_EQ(ui.h.app.dialog, Dialog::plain(Dialog::Kind::Protect)) << toast_text(ui.h.app);
  EXPECT_FALSE(ui.h.app.info_draft) << "closing dropped the Properties drafts";
  EXPECT_FALSE(ui.h.app.view_draft);
  ui.frames();
  EXPECT_TRUE(ui.shown("Protect Using Password"));
}

// ---- The footer and the Properties drafts ------------------------------------------------------

TEST(DialogFooter, ButtonsFollowTheCaseAndThePropertiesChanges) {
  HubUi ui;
  ui.h.start();
  const fs::path path = copy_of_minimal(ui.dir, "props.pdf");
  ui.h.open(path);
  using K = Dialog::Kind;
  const struct {
    Dialog dialog;
    std::vector<std::string> buttons;  // right to left
  } cases[] = {
      {Dialog::plain(K::About), {"Close"}},
      {Dialog::plain(K::Shortcuts), {"Close"}},
      {Dialog::properties(folvex_ui::PropsTab::Description), {"Close"}},
      {Dialog::plain(K::NumberPages), {"OK", "Cancel"}},
      {Dialog::plain(K::Split), {"Split", "Cancel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(dialogs::title(c.dialog)));
    ui.h.app.dialog = c.dialog;
    ui.frames();
    // Starts beyond the right edge of any window, so the first button passes. After that each
    // button must end before the left edge of the one checked before it.
    float right = 1e9f;
    for (const auto& label : c.buttons) {
      const auto* b = ui.find(label, w::Role::Button);
      ASSERT_TRUE(b) << label;
      EXPECT_LT(b->rect.max.x, right) << label << " stands left of the one before it";
      right = b->rect.min.x;
    }
    // Where Close stands alone there must be no OK, which also holds for Properties as long as
    // nothing in it was changed.
    EXPECT_FALSE(ui.find("OK", w::Role::Button) && c.buttons.size() == 1);
  }

  // A changed title: OK and Cancel; OK applies one step, and the dialog closes.
  ui.h.app.dialog = Dialog::properties(folvex_ui::PropsTab::Description);
  ui.frames();
  ASSERT_TRUE(ui.h.app.info_draft);
  // The two spaces at the end are not kept: the title read back from the document after OK is "Q3
  // report".
  ui.h.app.info_draft->texts[0] = "Q3 report  ";
  ui.frames();
  ASSERT_TRUE(ui.find("OK", w::Role::Button));
  EXPECT_TRUE(ui.find("Cancel", w::Role::Button));
  // One field was edited, so there is one change. The untouched fields must not turn up as changes
  // merely because the draft holds them.
  ASSERT_EQ(dialogs::draft_changes(ui.h.app)->size(), 1u);
  ui.click("OK");
  EXPECT_FALSE(ui.h.app.dialog);
  EXPECT_FALSE(ui.h.app.info_draft);
  const auto* record = ui.h.app.session.find(ui.h.app.views[0].doc);
  ASSERT_TRUE(record && record->editor);
  EXPECT_EQ(folvex_organize::info(record->editor->doc, "Title"),
            std::optional<std::string>("Q3 report"));
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  // Read back from the saved file by an outside tool, so the title is known to be on the disk as
  // well as in the editor.
  const auto info = folvex_testing::run_tool({"pdfinfo", path.string()});
  EXPECT_NE(info.output.find("Q3 report"), std::string::npos) << info.output;

  // Split with no valid plan (one page makes one file): Split is disabled.
  ui.h.app.dialog = Dialog::plain(K::Split);
  ui.frames();
  const auto* split = ui.find("Split", w::Role::Button);
  ASSERT_TRUE(split);
  // The button is still drawn when there is nothing to split, so it has to be found and looked at
  // for its state. Cancel must stay usable.
  EXPECT_TRUE(split->states.disabled);
  EXPECT_FALSE(ui.find("Cancel", w::Role::Button)->states.disabled);
}

TEST(DialogFooter, PropertiesDraftsFollowTheActiveDocument) {
  HubUi ui;
  ui.h.start();
  ui.h.open(copy_of_minimal(ui.dir, "a.pdf"));
  ui.h.open(copy_of_minimal(ui.dir, "b.pdf"));
  const auto a = ui.h.app.views[0].doc, b = ui.h.app.views[1].doc;
  ui.h.app.active_view = 0;
  ui.h.app.dialog = Dialog::properties(folvex_ui::PropsTab::Description);
  ui.frames();
  ASSERT_TRUE(ui.h.app.info_draft && ui.h.app.view_draft);
  EXPECT_EQ(ui.h.app.info_draft->doc, a);
  ui.h.app.active_view = 1;
  // A single frame is enough: the drafts are compared with the active document as the frame runs,
  // so edits can't land in the wrong file.
  ui.frames(1);
  EXPECT_EQ(ui.h.app.info_draft->doc, b) << "rebuilt from the other tab's document";
  EXPECT_EQ(ui.h.app.view_draft->doc, b);
  // Without a document tab nothing is built; with no dialog open the drafts go.
  ui.h.app.active_view.reset();
  // Dropped by hand, so that a draft found after the next frame could only have been built in it.
  ui.h.app.info_draft.reset();
  ui.frames(1);
  EXPECT_FALSE(ui.h.app.info_draft);
  ui.h.app.active_view = 0;
  ui.frames(1);
  ASSERT_TRUE(ui.h.app.info_draft);
  // The dialog is removed without going through its outcome, and one frame must still clear both
  // drafts.
  ui.h.app.dialog.reset();
  ui.frames(1);
  EXPECT_FALSE(ui.h.app.info_draft);
  EXPECT_FALSE(ui.h.app.view_draft);
  EXPECT_EQ(dialogs::yes(true), "Yes");
  EXPECT_EQ(dialogs::yes(false), "No");
}

}  // namespace
