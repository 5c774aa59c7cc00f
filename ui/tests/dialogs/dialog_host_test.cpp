// The dialog host in the frame: every dialog kind opens with its title and closes by its
// button or Escape; the Preferences dialog writes the live values; the recovery dialog's
// buttons recover or discard a killed instance's copies, a protected one through the password
// prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "folvex/engine/dates.h"
#include "folvex/engine/edit.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/preferences/preferences.h"
#include "../support/frame_test_support.h"
#include "../support/ready_child.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
namespace fs = std::filesystem;

// The harness is a member and is not started here. Tests start it themselves, after the settings
// that have to be in place before the first frame, such as the pixel density or the recovery
// folder.
struct Ui {
  // Tall enough for the whole Preferences dialog.
  FrameHarness h{w::Vec2{1440, 1400}};
  // Replaced by each frame, so pointers from find() must not be used after another frame has run.
  std::vector<w::WidgetNode> nodes;

  void frame() {
    h.frame([&](w::Frame& f) { nodes = f.tree().nodes(); });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The topmost widget (drawn last) with the label; a row's label text only when asked for.
  const w::WidgetNode* find(std::string_view label, std::optional<w::Role> role = std::nullopt) const {
    // With no role given, plain labels are passed over. A row often has a label with the same text
    // as its control, and the control is what a test wants to act on.
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
      if (n->label == label && (role ? n->role == *role : n->role != w::Role::Label)) return &*n;
    return nullptr;
  }
  bool has_label_starting(std::string_view text) const {
    // For messages that are drawn with more text after a known beginning. An empty argument
    // matches whatever label there is, so callers must make sure that theirs is not empty.
    return std::any_of(nodes.begin(), nodes.end(), [&](const w::WidgetNode& n) { return n.label.starts_with(text); });
  }
  // Acts on the widget through the accessibility road, then lets two frames pass.
  void act(std::string_view label, w::AccessAction action, std::string text = {}, double value = 0,
           std::optional<w::Role> role = std::nullopt) {
    const auto* node = find(label, role);
    // This ends act() alone when the widget is missing. The calling test continues, and its next
    // check fails on the unchanged state.
    ASSERT_TRUE(node) << "no widget " << label;
    // The event takes the widget's id, so the node pointer is no longer needed once frames(2)
    // below replaces the snapshot. The value goes in here and the text is set on the event
    // afterwards.
    auto event = w::InputEvent::access(node->id, action, value);
    event.text = std::move(text);
    h.gui.inject(std::move(event));
    frames(2);
  }
  void click(std::string_view label, std::optional<w::Role> role = std::nullopt) {
    act(label, w::AccessAction::Click, {}, 0, role);
  }
  std::string text_of(std::string_view label) const {
    // Searches from the first widget drawn, unlike find(). The fixed text for a missing widget
    // makes a comparison fail readably where a null pointer would crash.
    for (const auto& n : nodes)
      if (n.label == label && n.role != w::Role::Label) return n.text;
    return "(missing)";
  }
};

TEST(DialogHost, EveryKindOpensWithItsTitleAndClosesByItsButtonOrEscape) {
  using K = Dialog::Kind;
  std::vector<Dialog> all;
  // Casting numbers to kinds relies on the enumerators running from 0 without gaps and on
  // SaveOverChanged being the last. A kind placed after it would not be reached by this loop.
  for (int k = 0; k <= static_cast<int>(K::SaveOverChanged); ++k) all.push_back(Dialog::plain(static_cast<K>(k)));
  all.push_back(Dialog::properties(folvex_ui::PropsTab::Fonts));
  all.push_back(Dialog::marks_of(folvex_ui::MarksKind::Watermark));
  all.push_back(Dialog::export_of(folvex_ui::ExportKind::AllImages));
  // 44 plain kinds and the three dialogs with a payload make 47. A kind added before the last one
  // changes the sum and fails here, a reminder to sort it into the cases below.
  ASSERT_EQ(all.size(), 47u);
  Ui ui;
  ui.h.start();
  for (const Dialog& dialog : all) {
    const std::string title(folvex_ui::dialogs::title(dialog));
    SCOPED_TRACE(title);
    // Without a document, the request or the draft they were opened for, these close in their
    // first frame.
    if (dialog.kind == K::PageBoxes || dialog.kind == K::ReplacePages ||
        dialog.kind == K::DuplicateField || dialog.kind == K::Marks ||
        dialog.kind == K::LinkProps || dialog.kind == K::FieldProps ||
        dialog.kind == K::BulkFieldProps || dialog.kind == K::CertificateViewer ||
        dialog.kind == K::Sign || dialog.kind == K::SaveOverChanged ||
        dialog.kind == K::CreateStamp || dialog.kind == K::Print ||
        dialog.kind == K::CompareFiles || dialog.kind == K::CreateImages) {
      ui.h.app.dialog = dialog;
      ui.frames(2);
      // The test never closes these itself; two frames with nothing to work on must be enough for
      // the host to clear them.
      EXPECT_FALSE(ui.h.app.dialog);
      continue;
    }
    // The Space Audit's OK goes back to the optimizer when its button opened the audit, and
    // closes an audit opened on its own.
    if (dialog.kind == K::AuditSpace) {
      for (const bool from_optimizer : {true, false}) {
        ui.h.app.audit_from_optimizer = from_optimizer;
        ui.h.app.dialog = dialog;
        ui.frames(2);
        EXPECT_TRUE(ui.find(title, w::Role::Label));
        ui.click("OK", w::Role::Button);
        if (from_optimizer)
          EXPECT_EQ(ui.h.app.dialog, Dialog::plain(K::Optimize));
        else
          EXPECT_FALSE(ui.h.app.dialog);
        // In the first round OK has left the optimizer open. It is cleared and drawn away so that
        // the next round, and the next kind, start without a dialog.
        ui.h.app.dialog.reset();
        ui.frames(2);
      }
      continue;
    }
    // Each dialog is opened twice, because the first way of closing it leaves nothing to try the
    // second on.
    for (const bool by_escape : {false, true}) {
      ui.h.app.dialog = dialog;
      ui.frames(2);
      ASSERT_TRUE(ui.h.app.dialog);
      EXPECT_EQ(*ui.h.app.dialog, dialog) << "an open dialog stays as it was set";
      // About has no heading: its title is its first tab.
      EXPECT_TRUE(ui.find(title, dialog.kind == K::About ? w::Role::Tab : w::Role::Label))
          << "its title is drawn";
      // The footer's cases close by its buttons: Cancel for Split and Number pages.
      const std::string_view button =
          dialog.kind == K::Preferences ? "OK"
          : dialog.kind == K::Recovery  ? "Discard"
          : dialog.kind == K::Split || dialog.kind == K::Extract || dialog.kind == K::NumberPages ||
                  dialog.kind == K::Revert || dialog.kind == K::SummarizeComments ||
                  dialog.kind == K::RotatePages || dialog.kind == K::Signature ||
                  dialog.kind == K::Protect || dialog.kind == K::RedactPages ||
                  dialog.kind == K::RedactSearch || dialog.kind == K::RedactApply ||
                  dialog.kind == K::RemoveHidden || dialog.kind == K::Sanitize ||
                  dialog.kind == K::RedactProps || dialog.kind == K::AccessibilityOptions ||
                  dialog.kind == K::Optimize || dialog.kind == K::Export ||
                  dialog.kind == K::RecognizeText
              ? "Cancel"
              : "Close";
      // Checked in the Escape round as well, so the footer's button has to exist whichever way the
      // dialog is closed.
      ASSERT_TRUE(ui.find(button, w::Role::Button));
      if (by_escape) {
        // The press is followed by its release, so that Escape is not still held down when the
        // next dialog opens.
        ui.h.gui.inject(w::InputEvent::key_event(w::Key::Escape, true));
        ui.h.gui.inject(w::InputEvent::key_event(w::Key::Escape, false));
        ui.frames(2);
      } else {
        ui.click(button);
      }
      EXPECT_FALSE(ui.h.app.dialog);
      EXPECT_FALSE(ui.find(title, dialog.kind == K::About ? w::Role::Tab : w::Role::Label))
          << "nothing is drawn once it is closed";
    }
  }
  // The title depends on the payload and not on the kind alone: a Marks dialog is named after its
  // mark and an Export dialog after its format.
  EXPECT_EQ(folvex_ui::dialogs::title(Dialog::marks_of(folvex_ui::MarksKind::Background)), "Add Background");
  EXPECT_EQ(folvex_ui::dialogs::title(Dialog::export_of(folvex_ui::ExportKind::Text)), "Export to Text");
  EXPECT_EQ(folvex_ui::dialogs::width(K::JsConsole), 640);
  EXPECT_EQ(folvex_ui::dialogs::width(K::Preferences), 520);
}

TEST(DialogHost, ReplacingTheDialogKeepsTheNewOne) {
  Ui ui;
  ui.h.start();
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::About);
  ui.frames(2);
  // The new dialog is stored while the old one is still open in the toolkit. The host must not
  // take the old one's disappearance for a request to close, or it would clear the dialog just
  // set.
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::Preferences);
  ui.frames(2);
  ASSERT_TRUE(ui.h.app.dialog);
  EXPECT_EQ(ui.h.app.dialog->kind, Dialog::Kind::Preferences);
  EXPECT_TRUE(ui.find("Preferences", w::Role::Label));
  EXPECT_FALSE(ui.find("About", w::Role::Label));
}

TEST(Preferences, AutoSizeFollowsThePixelsPerPointAndIgnoresAnOutOfRangeTextFactor) {
  // The percentage is pixels per point times the text factor: 2.0 x 1.0 gives 200 and 1.0 x 1.25
  // gives 125. A factor of 4.0 is out of range and counts as 1, so the second line gives 200 and
  // not 800.
  EXPECT_EQ(folvex_ui::js_ui::auto_percent(2.0f, 1.0f), 200);
  EXPECT_EQ(folvex_ui::js_ui::auto_percent(2.0f, 4.0f), 200);
  EXPECT_EQ(folvex_ui::js_ui::auto_percent(1.0f, 1.25f), 125);
  // A density of zero or NaN counts as 1, so the text factor alone decides: 100 here and 150 on
  // the next line. An infinite text factor is dropped in the same way.
  EXPECT_EQ(folvex_ui::js_ui::auto_percent(0.0f, 1.0f), 100);
  EXPECT_EQ(folvex_ui::js_ui::auto_percent(std::numeric_limits<float>::quiet_NaN(), 1.5f), 150);
  EXPECT_EQ(folvex_ui::js_ui::auto_percent(1.0f, std::numeric_limits<float>::infinity()), 100);
  // A stored scale is rounded to whole percent, 1.1 to 110. At 20.0 the result stops at 1000
  // instead of reaching 2000.
  EXPECT_EQ(folvex_ui::js_ui::scale_percent(1.1f), 110);
  EXPECT_EQ(folvex_ui::js_ui::scale_percent(20.0f), 1000);

  Ui ui;
  // Set before the harness starts, so that the first frame already has the density from which Auto
  // is worked out.
  ui.h.gui.set_pixels_per_point(2.0f);
  ui.h.start();
  // The same out-of-range factor as in the direct calls above, so the dialog must show 200% from
  // the density alone.
  ui.h.app.interface_scale = 4.0f;
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::Preferences);
  ui.frames(2);
  EXPECT_EQ(ui.text_of("Interface size"), "Auto (200%)");
  ui.click("Interface size");
  EXPECT_TRUE(ui.find("Auto (200%)", w::Role::MenuItem)) << "the open list offers Auto first";
  ui.click("125%", w::Role::MenuItem);
  // The setting is an optional, and an empty one means Auto. Picking an entry fills it with a
  // factor, 125% becoming 1.25, and picking Auto at the end empties it again.
  ASSERT_TRUE(ui.h.app.ui_scale);
  EXPECT_FLOAT_EQ(*ui.h.app.ui_scale, 1.25f);
  EXPECT_EQ(ui.text_of("Interface size"), "125%");
  // A scale set elsewhere shows as itself, with no entry marked.
  ui.h.app.ui_scale = 1.1f;
  ui.frames(2);
  EXPECT_EQ(ui.text_of("Interface size"), "110%");
  ui.click("Interface size");
  for (const auto& n : ui.nodes) {
    if (n.role == w::Role::MenuItem) EXPECT_FALSE(n.states.selected) << n.label;
  }
  ui.click("Auto (200%)", w::Role::MenuItem);
  EXPECT_FALSE(ui.h.app.ui_scale);
}

TEST(Preferences, EachControlWritesItsLiveValue) {
  Ui ui;
  ui.h.start();
  // A reference, so the checks below see the state that the controls write as soon as each one is
  // used, before OK is pressed.
  auto& app = ui.h.app;
  app.dialog = Dialog::plain(Dialog::Kind::Preferences);
  ui.frames(2);
  // The language lists are left to the program test: their native names make the headless
  // harness rebuild its fonts inside a frame.
  ui.click("Appearance mode");
  ui.click("Dark", w::Role::MenuItem);
  // The choice runs the theme command (the harness records it instead of running it).
  EXPECT_EQ(ui.h.executed, std::vector<std::string>{"view.theme.dark"});
  ui.click("Read", w::Role::CheckBox);
  EXPECT_EQ(app.default_mode, folvex_ui::Mode::Read);
  ui.click("Two-page view");
  EXPECT_EQ(app.view_defaults.layout, folvex_ui::canvas::PageLayout::TwoUp);
  ui.click("Zoom to page level");
  // This also prepares the zoom checks: a refused number must leave the fit at Page, while an
  // accepted one moves it to None.
  EXPECT_EQ(app.view_defaults.fit, folvex_ui::canvas::Fit::Page);
  // The custom zoom takes what is typed within its ends, and any change of it selects Custom; a
  // zoom past them is refused as typed, never bent to the nearest end.
  const float before = app.view_defaults.zoom;
  ui.act("Custom zoom", w::AccessAction::SetValue, "9000");
  EXPECT_EQ(app.view_defaults.fit, folvex_ui::canvas::Fit::Page);
  EXPECT_FLOAT_EQ(app.view_defaults.zoom, before);
  EXPECT_EQ(ui.find("Custom zoom", w::Role::TextInput)->text, "9000");
  EXPECT_TRUE(ui.find("Enter a number from 8 to 6400", w::Role::Label));
  // The upper end itself is allowed. The field is in percent and the setting is a factor, so 6400
  // is stored as 64.0.
  ui.act("Custom zoom", w::AccessAction::SetValue, "6400");
  EXPECT_EQ(app.view_defaults.fit, folvex_ui::canvas::Fit::None);
  EXPECT_FLOAT_EQ(app.view_defaults.zoom, 64.0f);
  // A trailing percent sign with a space before it is accepted. 8 is the lower end, also allowed,
  // and is stored as 0.08.
  ui.act("Custom zoom", w::AccessAction::SetValue, "8 %");
  EXPECT_FLOAT_EQ(app.view_defaults.zoom, 0.08f);
  ui.click("Fast");
  EXPECT_EQ(app.scroll_speed, folvex_ui::ScrollSpeed::Fast);
  ui.click("Reopen the files that were open when Folvex last closed");
  EXPECT_TRUE(app.reopen_last_session);
  ui.click("Flatten Fill & Sign when saving");
  EXPECT_TRUE(app.flatten_fill_sign);
  ui.click("Enable JavaScript");
  // The box and the setting have opposite senses. The box starts checked, and the click unchecks
  // it, which turns javascript_off on.
  EXPECT_TRUE(app.session.javascript_off);
  // 205 characters are typed and the first 200 are kept: a name that is too long is cut, whereas
  // the zoom above refuses what does not fit.
  ui.act("Name on new comments", w::AccessAction::SetValue, std::string(205, 'a'));
  EXPECT_EQ(app.comment_prefs.author, std::string(200, 'a')) << "at most 200 characters";
  // The values were written as they were changed, so all that OK has left to do here is close the
  // dialog.
  ui.click("OK");
  EXPECT_FALSE(app.dialog);
}

TEST(Preferences, PatternFieldAdoptsOnlyValidPatternsAndTheDefaultClearsTheSetting) {
  Ui ui;
  ui.h.start();
  auto& app = ui.h.app;
  app.dialog = Dialog::plain(Dialog::Kind::Preferences);
  ui.frames(2);
  ui.act("Pattern", w::AccessAction::SetValue, "H");
  EXPECT_FALSE(app.session.date_format) << "an invalid pattern is not adopted";
  EXPECT_EQ(ui.text_of("Pattern"), "H") << "the field keeps what was typed";
  // The expected message is asked from the engine rather than spelled out, so the test follows a
  // change of wording. error() may be read because the ASSERT has shown that the check failed.
  const auto message = folvex_engine::dates::check_date_format("H");
  ASSERT_FALSE(message);
  EXPECT_TRUE(ui.find(message.error(), w::Role::Label)) << message.error();
  // Still shown while it is invalid, although the field has no focus.
  ui.frames(2);
  EXPECT_EQ(ui.text_of("Pattern"), "H");

  ui.act("Pattern", w::AccessAction::SetValue, "yyyy-mm-dd");
  EXPECT_EQ(app.session.date_format, std::optional<std::string>("yyyy-mm-dd"));
  // Taken from the session and not from the clock, so that the expected text and the dialog start
  // from the same source for the current day.
  const auto day = app.session.today();
  // Builds by hand what the pattern yyyy-mm-dd gives: four digits, then two and two, padded with
  // zeros.
  const std::string today = fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day);
  EXPECT_TRUE(ui.find("Today: " + today, w::Role::Label)) << today;
  EXPECT_FALSE(app.date_pattern_draft) << "a valid pattern outside the focus is the session's again";
  EXPECT_EQ(ui.text_of("Fill & Sign dates"), "yyyy-mm-dd   " + today);

  // The setting held yyyy-mm-dd until now, so the empty optional shows that typing the default
  // pattern clears it, not just that it was never set.
  ui.act("Pattern", w::AccessAction::SetValue, "m/d/yyyy");
  EXPECT_FALSE(app.session.date_format) << "the default pattern is no setting at all";

  // Russian month names can't be written into a PDF's text: the warning names them.
  app.session.date_language = "ru";
  ui.act("Pattern", w::AccessAction::SetValue, "d mmmm yyyy");
  EXPECT_TRUE(ui.has_label_starting(folvex_engine::dates::unwritable(
      folvex_ui::js_ui::date_sample(app.session, "d mmmm yyyy", "ru"))));
  // Each label starts with an empty text, so the check above would mean nothing if unwritable()
  // had found no fault. This line makes sure that it did.
  EXPECT_FALSE(folvex_engine::dates::unwritable(folvex_ui::js_ui::date_sample(app.session, "d mmmm yyyy", "ru")).empty());
  // The language is still Russian, but this pattern has numbers only, so there is no month name
  // left to warn about.
  ui.act("Pattern", w::AccessAction::SetValue, "dd.mm.yyyy");
  for (const auto& n : ui.nodes) EXPECT_EQ(n.label.find("can't be written"), std::string::npos);
}

// ---- Recovery ----------------------------------------------------------------------------------

std::vector<std::string> copies_in(const fs::path& folder) {
  std::vector<std::string> out;
  // directory_iterator throws for a folder that does not exist, and a recovery folder that was
  // never created simply holds no copies.
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder))
    if (!e.path().filename().string().ends_with(".lock")) out.push_back(e.path().filename());
  // A directory is listed in no particular order, so the names are sorted to give the same result
  // on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// An instance that opens the file, rotates its first page, autosaves and is killed.
void crash_after_autosave(const fs::path& folder, const fs::path& doc, const std::string& password = {}) {
  std::vector<std::string> args{"app", "--folder", folder.string(), "--open", doc.string(),
                                "--rotate-each"};
  // The child gets the password as an argument because it has to open the protected document by
  // itself, with nobody there to answer a prompt.
  if (!password.empty()) args.insert(args.end(), {"--password", password});
  ReadyChild child(args);
  // The ASSERT returns from this function alone. The tests therefore wrap the call in
  // ASSERT_NO_FATAL_FAILURE, which stops them too when the child did not get as far as its
  // autosave.
  ASSERT_TRUE(child.crash_once_ready());
}

TEST(RecoveryDialog, RecoverOpensTheCopyAndSavingRemovesIt) {
  folvex_testing::TempDir dir;
  const auto doc = copy_of_minimal(dir, "Thesis.pdf");
  const auto folder = dir / "Recovery";
  ASSERT_NO_FATAL_FAILURE(crash_after_autosave(folder, doc));
  // One autosaved document leaves two files in the folder, not counting lock files. The same
  // number is expected again after recovering and before saving.
  ASSERT_EQ(copies_in(folder).size(), 2u);
  Ui ui;
  // Recovery is switched on before the harness starts. The copies are then known from the first
  // frames on, and the dialog appears without being asked for.
  ui.h.app.enable_recovery(folder);
  ui.h.start();
  ui.frames(2);
  ASSERT_TRUE(ui.h.app.dialog);
  EXPECT_TRUE(ui.find("Recover unsaved documents?", w::Role::Label));
  EXPECT_TRUE(ui.find("Thesis.pdf", w::Role::Label));
  EXPECT_TRUE(ui.find("just now", w::Role::Label));
  // The 520-point dialog stands in the middle of the 1440-point window; its buttons end at its
  // padding, 20 points from its right edge.
  const auto* recover = ui.find("Recover");
  ASSERT_TRUE(recover);
  // The middle of the window is at 720 and half the dialog is 260, so the right edge is at 980 and
  // the button ends at 960.
  EXPECT_NEAR(recover->rect.max.x, 1440.0f / 2 + 520.0f / 2 - 20, 1.0f);
  ui.click("Recover");
  EXPECT_FALSE(ui.h.app.dialog);
  ASSERT_EQ(ui.h.app.views.size(), 1u) << toast_text(ui.h.app);
  const auto* record = ui.h.app.session.find(ui.h.app.views[0].doc);
  // The recovered view carries the path of the original document and not that of the copy, so
  // saving writes the original.
  EXPECT_EQ(record->path, std::optional<std::string>(doc.string()));
  EXPECT_TRUE(record->unsaved);
  // The quarter turn that the child made before it was killed; the original file does not have it
  // yet, which is why the record counts as unsaved.
  EXPECT_EQ(record->info.pages[0].rotation, 90);
  EXPECT_EQ(copies_in(folder).size(), 2u) << "the copy stays until the document is saved";
  ASSERT_TRUE(ui.h.app.save_view(0, false)) << toast_text(ui.h.app);
  EXPECT_TRUE(copies_in(folder).empty());
  // An outside tool reads the file at the original path, which shows that the rotation reached the
  // disk and not just the record in memory.
  const auto info = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "1", doc.string()});
  EXPECT_NE(info.output.find("rot:   90"), std::string::npos) << info.output;
}

TEST(RecoveryDialog, DiscardRemovesTheCopies) {
  folvex_testing::TempDir dir;
  const auto folder = dir / "Recovery";
  ASSERT_NO_FATAL_FAILURE(crash_after_autosave(folder, copy_of_minimal(dir, "a.pdf")));
  Ui ui;
  ui.h.app.enable_recovery(folder);
  ui.h.start();
  ui.frames(2);
  ui.click("Discard");
  EXPECT_FALSE(ui.h.app.dialog);
  // Discard has to leave nothing in three places: no document opened, no entry in the list of
  // recovered copies, and no file in the folder.
  EXPECT_TRUE(ui.h.app.views.empty());
  EXPECT_TRUE(ui.h.app.recovered.empty());
  EXPECT_TRUE(copies_in(folder).empty());
}

TEST(RecoveryDialog, ProtectedCopyAsksForItsPasswordInThePrompt) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto doc = encrypted_copy(dir, "locked.pdf", "pw");
  const auto folder = dir / "Recovery";
  ASSERT_NO_FATAL_FAILURE(crash_after_autosave(folder, doc, "pw"));
  Ui ui;
  ui.h.app.enable_recovery(folder);
  ui.h.start();
  ui.frames(2);
  // The row tells that the copy is protected before Recover is pressed, next to its age.
  EXPECT_TRUE(ui.find("just now \u00b7 password-protected", w::Role::Label));
  ui.click("Recover");
  // For a protected copy Recover does not open a view at once. It hands over to the password
  // prompt, and the view appears after the right password.
  ASSERT_TRUE(ui.h.app.password_prompt);
  EXPECT_TRUE(ui.find("Password required", w::Role::Label));
  ui.act("Password", w::AccessAction::SetValue, "wrong");
  ui.click("Open");
  ASSERT_TRUE(ui.h.app.password_prompt);
  EXPECT_TRUE(ui.find("Incorrect password. Try again.", w::Role::Label));
  // Typed into the field once it shows again with the keyboard focus, as a user would.
  ui.frames(2);
  // Sent as plain text input to no widget in particular, so it arrives only if the field has the
  // focus. SetValue, as used for the wrong password, would reach the field either way.
  ui.h.gui.inject(w::InputEvent::text_input("pw"));
  ui.frames(2);
  ui.click("Open");
  EXPECT_FALSE(ui.h.app.password_prompt);
  ASSERT_EQ(ui.h.app.views.size(), 1u) << toast_text(ui.h.app);
  const auto* record = ui.h.app.session.find(ui.h.app.views[0].doc);
  EXPECT_EQ(record->path, std::optional<std::string>(doc.string()));
  EXPECT_TRUE(record->unsaved);
  EXPECT_EQ(record->info.pages[0].rotation, 90);
}

TEST(RecoveryDialog, AgeTexts) {
  using folvex_ui::dialogs::age_text;
  // The arguments are now, the time of the copy and whether it is protected. Units are rounded
  // down: 59 seconds is still "just now", 3599 seconds are 59 full minutes, and 7199 seconds are
  // one full hour.
  EXPECT_EQ(age_text(1000, 1000 - 59, false), "just now");
  EXPECT_EQ(age_text(1000, 1000 - 60, false), "1 min ago");
  EXPECT_EQ(age_text(10000, 10000 - 3599, false), "59 min ago");
  EXPECT_EQ(age_text(10000, 10000 - 3600, false), "1 h ago");
  EXPECT_EQ(age_text(10000, 10000 - 7199, true), "1 h ago \u00b7 password-protected");
  // The age is 10 - 500 = -490 seconds, as after a clock was set back. It counts as new and gives
  // no negative number.
  EXPECT_EQ(age_text(10, 500, false), "just now") << "a time in the future";
}

}  // namespace
