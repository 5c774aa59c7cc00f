// The fresh application state, the mode and inspector switches, commands chosen in the
// interface, addresses from documents and from the interface, and embedded files' names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <imgui.h>

#include "folvex/engine/catalog.h"
#include "folvex/engine/commands.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/look/theme.h"
#include "../support/app_test_support.h"
#include "../support/child_processes.h"
#include "../support/picker_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::FolvexApp;
using folvex_ui::Mode;
using folvex_ui::RightPanel;
using folvex_ui::docking::Panel;

// Later tests that build an app start from the state make() gives here, with no window and no
// document, so a changed default should show up in this test before it confuses another.
TEST(AppState, FreshStateShowsHomeWithTheDefaults) {
  const auto app = FolvexApp::make();
  EXPECT_FALSE(app.active_view);
  EXPECT_TRUE(app.views.empty());
  EXPECT_TRUE(app.session.documents.empty());
  EXPECT_TRUE(app.panels.left_open);
  EXPECT_EQ(app.left_panel, folvex_ui::LeftPanel::all_tools());
  EXPECT_FALSE(app.panels.right);
  EXPECT_FALSE(app.dialog);
  EXPECT_EQ(app.page_tool, folvex_ui::PageTool::plain(folvex_ui::PageTool::Kind::Select));
  EXPECT_EQ(app.theme_preference, folvex_ui::ThemePreference::Light);
  EXPECT_EQ(app.scroll_speed, folvex_ui::ScrollSpeed::Normal);
  EXPECT_EQ(folvex_ui::canvas::ViewDefaults::zoom_name(app.view_defaults), "fit-width");
  EXPECT_EQ(app.view_defaults.layout, folvex_ui::canvas::PageLayout::Continuous);
  EXPECT_TRUE(app.recent.empty());
  EXPECT_EQ(app.panels.mode, Mode::AllTools);
  EXPECT_EQ(app.language, "auto");
  EXPECT_EQ(app.workspace, folvex_ui::docking::Workspace::make_default());
}

// Names are matched whole: no case folding ("All"), no trimming (" read", "read "), and an empty
// or unknown word gives no mode instead of falling back to a default.
TEST(AppState, ModeParsingIsExact) {
  EXPECT_EQ(folvex_ui::parse_mode("all"), Mode::AllTools);
  EXPECT_EQ(folvex_ui::parse_mode("read"), Mode::Read);
  EXPECT_EQ(folvex_ui::parse_mode("sign"), Mode::Sign);
  for (const char* text : {"All", " read", "", "read ", "tools"}) {
    EXPECT_FALSE(folvex_ui::parse_mode(text)) << text;
  }
}

// Bookmarks is set twice to compare the two paths. Going through Edit loses the tab for good,
// while going through Read moves it to saved_right, and leaving Read moves it back.
TEST(AppState, ModeSwitchesPutTheInspectorTabAsideOnlyForReading) {
  auto app = FolvexApp::make();
  app.panels.right = RightPanel::Bookmarks;
  app.switch_mode(Mode::Edit);
  EXPECT_FALSE(app.panels.right);
  app.switch_mode(Mode::AllTools);
  EXPECT_FALSE(app.panels.right) << "Edit → AllTools keeps the inspector closed";

  app.panels.right = RightPanel::Bookmarks;
  // Emptied so that the exact comparison at the end sees just the reveals queued by entering and
  // leaving Read, not any left from the switches above.
  app.panels.reveals.clear();
  app.switch_mode(Mode::Read);
  EXPECT_FALSE(app.panels.right);
  EXPECT_EQ(app.panels.saved_right, RightPanel::Bookmarks);
  app.switch_mode(Mode::AllTools);
  EXPECT_EQ(app.panels.right, RightPanel::Bookmarks);
  EXPECT_FALSE(app.panels.saved_right);
  // Restoring the tab also queues one reveal of the inspector, and entering Read queued none, as
  // the list holds a single entry.
  EXPECT_EQ(app.panels.reveals, std::vector<Panel>{Panel::inspector});
}

// Unlike switch_mode as tested above, select_mode is also checked for the left panel: it opens a
// closed one and picks the group for the mode. Sign gives "fill_sign", Convert gives "export", and
// Read goes back to the full tool list.
TEST(AppState, SelectModeShowsTheModesToolGroup) {
  auto app = FolvexApp::make();
  app.panels.left_open = false;
  app.select_mode(Mode::Sign);
  EXPECT_EQ(app.panels.mode, Mode::Sign);
  EXPECT_TRUE(app.panels.left_open);
  EXPECT_EQ(app.left_panel.group, "fill_sign");
  EXPECT_EQ(app.panels.reveals, std::vector<Panel>{Panel::tools});
  app.select_mode(Mode::Read);
  EXPECT_EQ(app.left_panel, folvex_ui::LeftPanel::all_tools());
  app.select_mode(Mode::Convert);
  EXPECT_EQ(app.left_panel.group, "export");
}

// Passing nullopt closes the inspector. Closing it while Comments is showing sets comments_closed,
// and choosing Comments again clears that mark.
TEST(AppState, ClosingTheCommentsTabIsRemembered) {
  auto app = FolvexApp::make();
  app.choose_right_panel(RightPanel::Comments);
  EXPECT_EQ(app.panels.right, RightPanel::Comments);
  EXPECT_EQ(app.panels.reveals, std::vector<Panel>{Panel::inspector});
  app.choose_right_panel(std::nullopt);
  EXPECT_FALSE(app.panels.right);
  EXPECT_TRUE(app.panels.comments_closed);
  // The one entry is still the reveal queued when Comments was opened.
  EXPECT_EQ(app.panels.reveals.size(), 1u) << "hiding reveals nothing";
  app.choose_right_panel(RightPanel::Comments);
  EXPECT_FALSE(app.panels.comments_closed);
  // In reading mode a chosen tab replaces the one put aside.
  app.switch_mode(Mode::Read);
  // Entering Read has moved Comments into saved_right. Choosing Pages must empty it, since leaving
  // Read restores whatever is saved there and would replace the user's newer choice.
  ASSERT_EQ(app.panels.saved_right, RightPanel::Comments);
  app.choose_right_panel(RightPanel::Pages);
  EXPECT_FALSE(app.panels.saved_right);
}

// Dark is chosen before System on purpose: a fresh app is set to Light, so only a dark start can
// show that System left the current theme alone.
TEST(AppState, ThemePreferenceWithoutAWindow) {
  auto app = FolvexApp::make();
  app.set_theme_preference(folvex_ui::ThemePreference::Dark);
  EXPECT_TRUE(app.dark);
  app.set_theme_preference(folvex_ui::ThemePreference::System);
  EXPECT_TRUE(app.dark) << "nothing reports a theme: the current one stays";
  EXPECT_EQ(app.theme_preference, folvex_ui::ThemePreference::System);
  app.set_theme_preference(folvex_ui::ThemePreference::Light);
  EXPECT_FALSE(app.dark);
}

TEST(AppState, ThemePreferenceWithAWindowShowsAtOnce) {
  folvex_platform::window::HeadlessGui gui;
  // The app is never handed this gui, so the context has to be current before the preference is
  // set. The tokens are then read back from the same context, without a frame being drawn.
  ImGui::SetCurrentContext(gui.gui());
  auto app = FolvexApp::make();
  app.set_theme_preference(folvex_ui::ThemePreference::Dark);
  EXPECT_EQ(folvex_ui::theme::Tokens::get(gui.gui()).kind, folvex_ui::theme::ThemeKind::Dark);
  // Set by hand to the opposite of the theme in force, so following the desktop has to turn the
  // app from dark to light.
  app.desktop_dark = false;
  app.set_theme_preference(folvex_ui::ThemePreference::System);
  EXPECT_FALSE(app.dark) << "the desktop watcher's reading";
  EXPECT_EQ(folvex_ui::theme::Tokens::get(gui.gui()).kind, folvex_ui::theme::ThemeKind::Light);
  // System has already left the tokens light. Going through Dark first makes the last check prove
  // that choosing Light changes them.
  app.set_theme_preference(folvex_ui::ThemePreference::Dark);
  app.set_theme_preference(folvex_ui::ThemePreference::Light);
  EXPECT_EQ(folvex_ui::theme::Tokens::get(gui.gui()).kind, folvex_ui::theme::ThemeKind::Light);
}

// There is one toast slot: the second message takes the place of the first without waiting for it.
// The placeholders in braces are filled by name from the list of pairs.
TEST(AppState, ToastsReplaceEachOther) {
  auto app = FolvexApp::make();
  app.notify_error("first");
  app.notify_fmt("Couldn't read {name}: {e}", {{"name", "a.pdf"}, {"e", "gone"}});
  EXPECT_EQ(toast_text(app), "Couldn't read a.pdf: gone");
  EXPECT_EQ(app.toast->shown_at, 0);
}

TEST(AppState, CommandsOutsideTheTableSayWhy) {
  auto app = FolvexApp::make();
  app.run_command("no.such.command");
  EXPECT_EQ(toast_text(app), "no.such.command isn't available in this version");
}

TEST(AppState, ATableCommandRunsAtOnceWhenItNeedsNoFile) {
  auto app = FolvexApp::make();
  std::vector<std::string> ran;
  // The recorder takes the place of the real executor, so the test sees which ids are passed on
  // while the commands themselves do nothing.
  app.executor = [&](FolvexApp&, std::string_view id) { ran.emplace_back(id); };
  app.run_command("file.open");
  EXPECT_EQ(ran, std::vector<std::string>{"file.open"});
  // Since the executor opens nothing here, a busy picker could only mean that run_command had
  // asked for a file first.
  EXPECT_FALSE(app.pickers.busy());
}

// With no tab open the command is held back: a file dialog comes first, then the chosen file opens
// as a tab, and only then does the executor get the id.
TEST(AppState, AToolCommandFromHomeAsksForAFileThenRunsOnIt) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  std::vector<std::string> ran;
  app.executor = [&](FolvexApp&, std::string_view id) { ran.emplace_back(id); };
  // A catalogue tool whose command needs a document.
  const folvex_engine::commands::CommandSpec* spec = nullptr;
  // The command is searched for instead of named, so the test does not depend on one catalogue
  // entry. The first match is kept. Its label must contain an ellipsis (the three bytes E2 80 A6),
  // or the title check below would have nothing to cut, and an item without a command is passed
  // over.
  for (const auto& section : folvex_engine::catalog::SECTIONS) {
    for (const auto& group : section.groups) {
      for (const auto& item : group.items) {
        const auto* s = folvex_engine::commands::find(item.id);
        if (!spec && s && s->enable.rule() != folvex_engine::commands::Enable::Rule::Always &&
            s->label.find("\xE2\x80\xA6") != std::string_view::npos) {
          spec = s;
        }
      }
    }
  }
  ASSERT_NE(spec, nullptr);
  app.run_command(spec->id);
  ASSERT_TRUE(app.pickers.busy());
  ASSERT_TRUE(dialogs->wait_asked(1));
  // Titled with the command's label, without its trailing ellipsis.
  auto expected = folvex_ui::pickers::request_for(folvex_ui::pickers::Use::OpenForCommand);
  // rfind gives the byte offset where the ellipsis starts, so a label such as "Crop…" becomes
  // "Crop". The other fields must equal the plain OpenForCommand request, as the whole request is
  // compared.
  expected.title = std::string(spec->label.substr(0, spec->label.rfind("\xE2\x80\xA6")));
  EXPECT_EQ(dialogs->asked()[0], expected);
  EXPECT_TRUE(ran.empty());
  // A second dialog while one is open is refused.
  app.run_command(spec->id);
  EXPECT_EQ(toast_text(app), "Another file dialog is still open. Finish with it first.");
  dialogs->answer_paths({copy_of_minimal(dir, "a.pdf")});
  ASSERT_TRUE(settle(app));
  ASSERT_EQ(app.views.size(), 1u);
  // One entry although the command was given twice: the refused attempt was dropped, not queued
  // behind the first.
  EXPECT_EQ(ran, std::vector<std::string>{std::string(spec->id)});
  // With a tab active the same command runs at once.
  app.run_command(spec->id);
  // No settling in between: with a document active the executor is called before run_command
  // returns.
  EXPECT_EQ(ran.size(), 2u);
}

TEST(AppState, DocumentAddressesAreCheckedAndAskedOnce) {
  auto app = FolvexApp::make();
  app.request_document_url("javascript:alert(1)", folvex_ui::UrlRequester::Link);
  EXPECT_EQ(toast_text(app),
            "A link in this document tried to open an address Folvex won't open: it is a "
            "\xE2\x80\x9Cjavascript:\xE2\x80\x9D address. Only web (http, https) and email "
            "(mailto) links open from documents.");
  // The mailto scheme itself is allowed, so this refusal comes from the attach field in the query.
  // The message also names the requester, here a script instead of a link.
  app.request_document_url("mailto:a@example.com?attach=/etc/passwd",
                           folvex_ui::UrlRequester::Script);
  EXPECT_EQ(toast_text(app),
            "A script in this document tried to open an address Folvex won't open: it asks your "
            "email app to attach or insert a file from your computer.");
  app.request_document_url("https://example.com/a", folvex_ui::UrlRequester::Button);
  ASSERT_TRUE(app.link_prompt);
  // While a prompt is open a further address is dropped. The first address and its requester both
  // stay, so the question on screen cannot change under the user's pointer.
  app.request_document_url("https://example.com/b", folvex_ui::UrlRequester::Link);
  EXPECT_EQ(app.link_prompt->first, "https://example.com/a");
  EXPECT_EQ(app.link_prompt->second, folvex_ui::UrlRequester::Button);
}

TEST(AppState, OpenUrlRefusesUnsafeAddressesAndPassesOneArgument) {
  auto app = FolvexApp::make();
  // Refused before any program is started: an empty address, ones beginning with a dash, which the
  // opener could read as options, and ones holding a control character (a newline, DEL).
  for (const char* bad : {"", "-e", "--help", "https://a\nb", "https://a\x7f"}) {
    EXPECT_FALSE(app.open_url(bad)) << bad;
  }
  // A stand-in opener records its arguments, one per line.
  folvex_testing::TempDir dir;
  const auto script = dir / "xdg-open";
  const auto out = dir / "args.txt";
  folvex_testing::write_file(
      script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.string() + "'\n");
  ::chmod(script.c_str(), 0700);
  // Copied into a string because setenv may invalidate the pointer getenv returned, and the value
  // is needed again to restore PATH.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);
  // The space, the semicolon and the $( ) would split the address or start a command if a shell
  // ever parsed it. Reaching the opener as one argument, it yields exactly one line in args.txt.
  const auto opened = app.open_url("https://example.com/a b;$(touch x)");
  ::setenv("PATH", old_path.c_str(), 1);
  // Checked only after PATH is restored, because a failing ASSERT returns at once and would leave
  // the changed PATH to the tests that follow.
  ASSERT_TRUE(opened) << opened.error();
  // The opener has written all it will once it has ended (the application waits for it).
  ASSERT_TRUE(children_named_end("xdg-open"));
  std::ifstream in(out);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "https://example.com/a b;$(touch x)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(AppState, AttachmentNamesBecomeOneSafeFileName) {
  struct Case {
    std::string in, out;
  };
  // The part after the last slash or backslash is kept and control characters are removed:
  // "a\x01\nb\x7f.txt" gives "ab.txt". What is then empty or ".." becomes "attachment". "dir/" has
  // nothing after its slash, and "\x1b" has nothing left once its only character is gone.
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {std::string("a\x01\nb\x7f.txt"), "ab.txt"},
      {"", "attachment"},
      {"dir/", "attachment"},
      {"..", "attachment"},
      {"\x1b", "attachment"},
  };
  for (const auto& c : cases) EXPECT_EQ(folvex_ui::attachment_file_name(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace folvex_ui_tests

namespace folvex_ui_tests {
namespace {

// A one-page file with one embedded file: another one-page PDF, named with a folder part.
std::string pdf_with_attachment() {
  // Built first because object 5 of the outer file needs both its bytes and their exact count for
  // /Length.
  const auto inner = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
  });
  // The attachment is reached from the catalog through /Names and /EmbeddedFiles to the file
  // specification (object 4), whose /EF points to the stream (object 5). The inner PDF is passed
  // as a format argument, so braces in it would not be taken as placeholders.
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(a) 4 0 R] >> >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {4, "<< /Type /Filespec /F (../up/inner.pdf) /UF (../up/inner.pdf) /EF << /F 5 0 R >> >>"},
      {5, fmt::format("<< /Type /EmbeddedFile /Length {} >>\nstream\n{}\nendstream", inner.size(),
                      inner)},
  });
}

// The last argument of attachment_action picks the path: true opens the embedded file as a new
// tab, false asks where to save it.
TEST(AppState, AttachmentsOpenAsTabsOrSaveUnderASafeName) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  const auto outer = pdf_with_attachment();
  ASSERT_TRUE(app.open_bytes_with_focus(
      "outer.pdf", std::make_shared<const folvex_cos::bytes::Buffer>(outer.begin(), outer.end()),
      std::nullopt, true));
  const auto id = app.views[0].doc;
  app.attachment_action(id, 5, true);  // outside the list: nothing
  EXPECT_EQ(app.views.size(), 1u);
  // The action waited for the rest of the summary, which lists the attachments.
  const auto* record = app.session.find(id);
  ASSERT_FALSE(record->pending_summary);
  ASSERT_EQ(record->info.attachments.size(), 1u);
  app.attachment_action(id, 0, true);
  ASSERT_EQ(app.views.size(), 2u) << toast_text(app);
  EXPECT_EQ(app.active_view, 1u);
  auto dialogs = hand_dialogs(app);
  app.attachment_action(id, 0, false);
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].kind, folvex_ui::pickers::Kind::SaveFile);
  // The file specification says "../up/inner.pdf"; the folder part is gone before the name is
  // offered in the dialog.
  EXPECT_EQ(dialogs->asked()[0].default_name, "inner.pdf");
  const auto target = dir / "saved.pdf";
  dialogs->answer_paths({target});
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(toast_text(app), "Saved " + target.string());
  const auto saved = folvex_testing::read_file(target);
  // The PDF header shows that the embedded stream's content was written, not the file
  // specification around it.
  EXPECT_EQ(std::string(saved.begin(), saved.end()).substr(0, 5), "%PDF-");
  // A save into a folder that does not exist says why.
  app.attachment_action(id, 0, false);
  dialogs->answer_paths({dir / "no" / "such.pdf"});
  ASSERT_TRUE(settle(app));
  // The folder "no" was never made and saving does not create it, so the system's own error text
  // reaches the toast.
  EXPECT_EQ(toast_text(app), "Couldn't save: No such file or directory");
}

}  // namespace
}  // namespace folvex_ui_tests
