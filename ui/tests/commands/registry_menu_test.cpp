// Shortcut texts, command tooltips and the menus drawn from the command table.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "folvex/engine/commands.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/commands/commands.h"
#include "../support/app_test_support.h"

namespace {

namespace w = folvex_platform::window;
namespace commands = folvex_ui::commands;
namespace table = folvex_engine::commands;
using folvex_ui_tests::corpus_file;

// The mac text is the one wanted from an ImGui context with macOS behaviours turned on; word is
// wanted from the fixture's own context and when there is no context at all.
struct Expected {
  std::string_view id, mac, word;
};

// Both forms of every shortcut of the table.
constexpr Expected shortcuts[] = {
    {"file.open", "⌘O", "Ctrl+O"},
    {"file.save", "⌘S", "Ctrl+S"},
    {"file.save_as", "⇧⌘S", "Ctrl+Shift+S"},
    {"file.close", "⌘W", "Ctrl+W"},
    {"file.close_all", "⇧⌘W", "Ctrl+Shift+W"},
    {"print.dialog", "⌘P", "Ctrl+P"},
    {"file.properties", "⌘D", "Ctrl+D"},
    {"edit.undo", "⌘Z", "Ctrl+Z"},
    {"edit.redo", "⇧⌘Z", "Ctrl+Shift+Z"},
    {"edit.find", "⌘F", "Ctrl+F"},
    {"edit.advanced_search", "⇧⌘F", "Ctrl+Shift+F"},
    {"view.palette", "⌘K", "Ctrl+K"},
    {"view.fit_visible", "⌘3", "Ctrl+3"},
    {"view.full_screen", "⌘L", "Ctrl+L"},
    {"view.read_mode", "⌃⌘H", "Ctrl+H"},
    {"view.focus_page_input", "⇧⌘N", "Ctrl+Shift+N"},
    {"app.preferences", "⌘,", "Ctrl+,"},
    {"tools.js_console", "⌘J", "Ctrl+J"},
    {"bookmark.add", "⌘B", "Ctrl+B"},
};

// Members are built in declaration order, so the headless gui exists before the app and is
// destroyed after it. Each test gets a fresh pair, so popups and tabs do not carry over from one
// test to the next.
class Menus : public ::testing::Test {
 protected:
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  std::vector<std::string> executed;

  void SetUp() override {
    // Command ids handed to the executor are noted down here instead of being run. Capturing the
    // fixture is sound because app is its own member and cannot outlive it.
    app.executor = [this](folvex_ui::FolvexApp&, std::string_view id) { executed.emplace_back(id); };
  }

  // One frame with the named menu open in a popup; the menu's items as the widget tree has them.
  std::vector<w::WidgetNode> menu(std::string_view name) {
    std::vector<w::WidgetNode> items;
    w::Frame& f = gui.begin_frame();
    ImGui::Begin("host");
    // The popup stays open from one call to the next, so it is opened only when it is not open
    // yet. Tests rely on this to follow a hover or a click over several frames.
    if (!ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
    // EndPopup may be called only when BeginPopup returned true, whereas the End of the host
    // window below is due in either case.
    if (ImGui::BeginPopup("menu")) {
      commands::registry_menu(app, f, name);
      ImGui::EndPopup();
    }
    ImGui::End();
    // The nodes are copied before the frame ends. The whole tree is searched, so the items of an
    // open sub-menu come back in the same flat list and make it longer.
    for (const w::WidgetNode& node : f.tree().nodes())
      if (node.role == w::Role::MenuItem) items.push_back(node);
    gui.end_frame();
    return items;
  }

  // Gives the first item with exactly this label, or null. The pointer leads into the caller's
  // vector, so it is good only until that vector is reassigned or destroyed.
  const w::WidgetNode* item(const std::vector<w::WidgetNode>& items, std::string_view label) {
    for (const auto& node : items)
      if (node.label == label) return &node;
    return nullptr;
  }
};

TEST_F(Menus, ShortcutTextsInBothFormsForEveryShortcutOfTheTable) {
  // Comparing the counts first means a shortcut added to the command table without a row above
  // fails here, although the loop below walks only the rows.
  std::size_t with_shortcut = 0;
  for (const auto& spec : table::COMMANDS) with_shortcut += spec.shortcut ? 1 : 0;
  EXPECT_EQ(with_shortcut, std::size(shortcuts));
  ImGuiContext* const current = ImGui::GetCurrentContext();
  ImGuiContext* mac = ImGui::CreateContext();
  // GetIO works on the current context, so the second context has to be made current for the
  // moment its macOS flag is set.
  ImGui::SetCurrentContext(mac);
  ImGui::GetIO().ConfigMacOSXBehaviors = true;
  // The fixture's context is current again before any label is asked for, so the macOS form can
  // come only from the context passed as the argument.
  ImGui::SetCurrentContext(current);
  for (const Expected& e : shortcuts) {
    SCOPED_TRACE(e.id);
    const table::CommandSpec* spec = table::find(e.id);
    ASSERT_TRUE(spec && spec->shortcut);
    EXPECT_EQ(commands::shortcut_label(mac, *spec->shortcut), e.mac);
    EXPECT_EQ(commands::shortcut_label(gui.gui(), *spec->shortcut), e.word);
    EXPECT_EQ(commands::shortcut_label(nullptr, *spec->shortcut), e.word);
  }
  ImGui::DestroyContext(mac);
}

TEST_F(Menus, CommandTipsFillTheKeyAndLeaveItEmptyWithoutAShortcut) {
  EXPECT_EQ(commands::command_tip(gui.gui(), "Save ({key})", "file.save"), "Save (Ctrl+S)");
  EXPECT_EQ(commands::command_tip(gui.gui(), "New bookmark ({key})", "bookmark.add"),
            "New bookmark (Ctrl+B)");
  ASSERT_TRUE(table::find("file.revert"));
  EXPECT_FALSE(table::find("file.revert")->shortcut);
  // Only the placeholder is replaced, by an empty text; the parentheses around it stay. An id that
  // is not in the table ends the same way as a command without a shortcut.
  EXPECT_EQ(commands::command_tip(gui.gui(), "Revert ({key})", "file.revert"), "Revert ()");
  EXPECT_EQ(commands::command_tip(gui.gui(), "Open a PDF ({key})", "no.such.command"),
            "Open a PDF ()");
}

TEST_F(Menus, EditListsItsEntriesInTableOrderWithUndoNamingTheNewestEdit) {
  std::vector<std::string> want;
  for (const auto& spec : table::COMMANDS)
    if (spec.menu == std::optional<std::string_view>("Edit")) want.emplace_back(spec.label);
  // The expected labels come from the table itself, so this fixed number is what notices an entry
  // added to or dropped from the Edit menu.
  ASSERT_EQ(want.size(), 8u);

  app.open_path(corpus_file("minimal-1.pdf"));
  ASSERT_TRUE(app.active());
  auto items = menu("Edit");
  ASSERT_EQ(items.size(), want.size());
  EXPECT_EQ(items[0].label, "Undo");
  // The document has just been opened and has no edit to take back, so the entry is drawn but
  // greyed and names no edit.
  EXPECT_TRUE(items[0].states.disabled);
  // Starts at 1 because the first entry's label depends on the newest edit and is checked by
  // itself.
  for (std::size_t i = 1; i < want.size(); ++i) EXPECT_EQ(items[i].label, want[i]) << i;
  for (const auto& node : items) EXPECT_FALSE(node.states.selected) << node.label;

  ASSERT_TRUE(app.apply_edit(folvex_engine::Edit{folvex_engine::edits::RotatePages{{0}, 90}}))
      << folvex_ui_tests::toast_text(app);
  items = menu("Edit");
  ASSERT_FALSE(items.empty());
  // The label of the applied edit is appended to the word Undo, here for page 0 turned by 90
  // degrees.
  EXPECT_EQ(items[0].label, "Undo Rotate page");
  EXPECT_FALSE(items[0].states.disabled);
}

TEST_F(Menus, FileItemsOfOpenDocumentsAreGreyedOnHomeAndUnknownMenusDrawNothing) {
  // No document has been opened in this test, so this is the menu as the home view shows it.
  // Entries that need a document are still drawn, which is why the count below equals the table's.
  const auto items = menu("File");
  std::size_t files = 0;
  for (const auto& spec : table::COMMANDS) files += spec.menu == std::optional<std::string_view>("File");
  EXPECT_EQ(items.size(), files);
  for (std::string_view id : {"file.save", "file.save_as", "file.close", "print.dialog"}) {
    const auto* node = item(items, table::find(id)->label);
    ASSERT_TRUE(node) << id;
    EXPECT_TRUE(node->states.disabled) << id;
  }
  const auto* open = item(items, table::find("file.open")->label);
  ASSERT_TRUE(open);
  EXPECT_FALSE(open->states.disabled);
  EXPECT_EQ(open->label, "Open…");
  // The popup is still open from the first call, so an empty result means the menu function itself
  // drew no item for the name.
  EXPECT_TRUE(menu("Nonsense").empty());
  EXPECT_TRUE(menu("").empty());
}

TEST_F(Menus, OpenRecentIsAGreyedItemWithoutSubMenuWhenTheListIsEmpty) {
  ASSERT_TRUE(app.recent.empty());
  const std::string label(table::find("file.open_recent")->label);
  const auto items = menu("File");
  const auto* recent = item(items, label);
  ASSERT_TRUE(recent);
  EXPECT_TRUE(recent->states.disabled);
  // Hovering it opens nothing: no item of a sub-menu appears.
  gui.inject(w::InputEvent::pointer_moved(recent->rect.center()));
  // One frame takes in the pointer's move and a second gives a sub-menu the chance to appear; an
  // unchanged item count then shows that none did.
  menu("File");
  const auto again = menu("File");
  EXPECT_EQ(again.size(), items.size());
  EXPECT_EQ(item(again, "Clear Recent Files"), nullptr);
}

TEST_F(Menus, ChoosingARecentFileOpenInTwoTabsActivatesTheFirst) {
  const auto path = corpus_file("minimal-1.pdf");
  app.open_path(path);
  // Opening the path again brings its tab forward; a second tab of the file comes from its
  // bytes given with the path (as a Save As over it does).
  app.open_path(path);
  ASSERT_EQ(app.views.size(), 1u);
  ASSERT_TRUE(app.open_bytes_with_focus("minimal-1.pdf", *folvex_ui::read_document_file(path),
                                        path.string(), true));
  ASSERT_EQ(app.views.size(), 2u);
  // A third tab of another file, active: the chosen file is not the active one.
  app.open_path(corpus_file("enc-base.pdf"));
  ASSERT_EQ(app.views.size(), 3u) << folvex_ui_tests::toast_text(app);
  ASSERT_EQ(app.active_view, std::optional<std::size_t>(2));
  // The chosen file is the second most recent, so the first recent entry is not it.
  ASSERT_GE(app.recent.size(), 2u);
  // The encrypted file was opened last and so heads the list, which puts the doubly opened file at
  // index 1.
  ASSERT_EQ(app.recent[1].path, path.string());
  const std::size_t tabs = app.views.size();
  ASSERT_FALSE(app.recent.empty());
  const std::string label(table::find("file.open_recent")->label);

  auto items = menu("File");
  const auto* recent = item(items, label);
  ASSERT_TRUE(recent);
  EXPECT_FALSE(recent->states.disabled);
  gui.inject(w::InputEvent::pointer_moved(recent->rect.center()));
  const w::WidgetNode* file = nullptr;
  // A sub-menu need not open in the very frame of the hover, so up to four frames are tried. Each
  // pass replaces items, which ends the life of the recent pointer; file points into the newest
  // list.
  for (int i = 0; i < 4 && !file; ++i) {
    items = menu("File");
    file = item(items, app.recent[1].name);
  }
  ASSERT_TRUE(file) << "the sub-menu did not open";
  ASSERT_TRUE(item(items, "Clear Recent Files"));
  // The click is addressed to the node's id and takes effect only when the next frame is drawn,
  // hence the extra menu call after it.
  gui.inject(w::InputEvent::access(file->id, w::AccessAction::Click));
  menu("File");
  EXPECT_EQ(app.views.size(), tabs);  // nothing opened
  // Tabs 0 and 1 both hold the chosen path and tab 2 was active, so index 0 shows that the first
  // match is taken.
  EXPECT_EQ(app.active_view, std::optional<std::size_t>(0));
}

}  // namespace
