// The application's own dialogs: the shortcut rows against the list users are documented to
// have, the wordmark pictures, the theme card's mock-up geometry, and Summarize Options, About
// and Appearance driven through their widgets in the frame.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/preferences/preferences.h"
#include "../support/frame_test_support.h"

namespace {

using folvex_ui::Dialog;
using folvex_ui::dialogs::ShortcutRow;
namespace w = folvex_platform::window;

TEST(ShortcutRows, CommandRowsThenTheFixedRowsInTheLinuxForm) {
  const std::vector<ShortcutRow> want = {
      {"Ctrl+O", "Open"},
      {"Ctrl+S", "Save"},
      {"Ctrl+Shift+S", "Save as"},
      {"Ctrl+W", "Close file"},
      {"Ctrl+Shift+W", "Close all"},
      {"Ctrl+P", "Print"},
      {"Ctrl+D", "Document properties"},
      {"Ctrl+Z", "Undo"},
      {"Ctrl+Shift+Z", "Redo"},
      {"Ctrl+F", "Find"},
      {"Ctrl+Shift+F", "Advanced search"},
      {"Ctrl+K", "Find tools and commands"},
      {"Ctrl+3", "Fit visible"},
      {"Ctrl+L", "Full screen mode"},
      {"Ctrl+H", "Read mode"},  // command and control: one "Ctrl"
      {"Ctrl+Shift+N", "Go to page"},
      {"Ctrl+,", "Preferences"},
      {"Ctrl+J", "JavaScript console"},
      {"Ctrl+B", "New bookmark"},
      {"Ctrl+G / Ctrl+Shift+G", "Next / previous match"},
      {"Ctrl+C", "Copy selected text"},
      {"Double-click", "Select a word"},
      {"Esc", "Clear selection / close find"},
      {"Ctrl+1", "Actual size"},
      {"Ctrl+0", "Zoom to page level"},
      {"Ctrl+2", "Fit to width"},
      {"Ctrl++ / Ctrl+\u2212", "Zoom in / out (also pinch or Ctrl-scroll)"},
      {"Ctrl+Shift++ / Ctrl+Shift+\u2212", "Rotate view"},
      {"Home / End", "First / last page"},
      {"\u2190 / \u2192, Ctrl+\u2190 / Ctrl+\u2192", "Previous / next page"},
      {"V", "Select (V)"},
      {"H / Space (hold)", "Hand (H)"},
      {"Delete", "Delete selected pages (Organize)"},
      {"Ctrl+A", "Select all pages (Organize)"},
  };
  // Passing no context gives the Linux form, with "Ctrl" spelled out. The whole vectors are
  // compared, so a row that moves, or one more or one fewer, fails this as surely as a changed
  // text does.
  EXPECT_EQ(folvex_ui::dialogs::shortcut_rows(nullptr), want);
}

TEST(ShortcutRows, TheMacFormUsesTheSymbols) {
  // CreateContext leaves the new context current when there was none before, and otherwise keeps
  // the old one. GetIO works on the current context, so the new one is made current just long
  // enough to set the flag.
  ImGuiContext* gui = ImGui::CreateContext();
  ImGuiContext* before = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(gui);
  ImGui::GetIO().ConfigMacOSXBehaviors = true;
  ImGui::SetCurrentContext(before);
  // The context handed in decides the form of the rows. It is destroyed before the rows are read
  // below, so they must not point into it.
  const auto rows = folvex_ui::dialogs::shortcut_rows(gui);
  ImGui::DestroyContext(gui);
  // The Mac list has as many rows as the Linux list above, so an index names the same command in
  // both: 2 is "Save as", 14 "Read mode" and 26 the zoom row. The ASSERT also keeps those indexes
  // in range.
  ASSERT_EQ(rows.size(), 34u);
  EXPECT_EQ(rows[2], (ShortcutRow{"\u21e7\u2318S", "Save as"}));
  // Control and Command have their own symbols here, so both show, where the Linux form merges
  // them into one "Ctrl".
  EXPECT_EQ(rows[14], (ShortcutRow{"\u2303\u2318H", "Read mode"}));
  EXPECT_EQ(rows[26], (ShortcutRow{"\u2318+ / \u2318\u2212",
                                   "Zoom in / out (also pinch or \u2318-scroll)"}));
}

TEST(ShortcutRows, EveryTrailingEllipsisIsRemoved) {
  using folvex_ui::dialogs::shortcut_description;
  // A whole run of ellipses at the end goes, not just the last one. An ellipsis at the start
  // stays, and a text that is nothing else becomes empty rather than being kept.
  EXPECT_EQ(shortcut_description("Speichern unter\u2026\u2026\u2026"), "Speichern unter");
  EXPECT_EQ(shortcut_description("\u2026Open"), "\u2026Open");
  EXPECT_EQ(shortcut_description("\u2026"), "");
}

TEST(Wordmark, BothPicturesLoadInTheirColours) {
  for (const bool white : {false, true}) {
    SCOPED_TRACE(white ? "white" : "dark");
    const auto image = folvex_ui::icons::wordmark_image(white);
    ASSERT_TRUE(image);
    // Strictly more than twice as wide as high, which a square mark loaded in place of the word
    // would fail.
    EXPECT_GT(image->width, 2 * image->height) << "a word, wider than high";
    std::size_t opaque = 0;
    // The pixels are four bytes each, red, green, blue and alpha. The bound i + 3 keeps the alpha
    // read inside the buffer even if its size were not a multiple of four.
    for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
      // Soft edges are partly transparent and say little about the letter colour, so the check
      // covers just the fully opaque pixels.
      if (image->rgba[i + 3] != 255) continue;
      ++opaque;
      // The red byte stands for the brightness. In the white picture each opaque pixel must be
      // above 200, and in the dark one none may be.
      EXPECT_EQ(image->rgba[i] > 200, white) << "letters of the theme's contrast";
    }
    // Without this count a fully transparent picture would pass, because the loop above would have
    // compared nothing.
    EXPECT_GT(opaque, 500u);
  }
}

TEST(ThemeCard, MockupGeometryAt200Points) {
  // The arguments are the left edge, the top edge and the width. The canvas is what remains
  // between sidebar and panel: from 10 + 32 = 42 to 210 - 44 = 166, so 124 points wide.
  const auto m = folvex_ui::appearance::mockup(10, 20, 200);
  EXPECT_EQ(m.sidebar, 32);
  EXPECT_EQ(m.panel, 44);
  EXPECT_NEAR(m.page.width(), 63.91f, 0.01f);
  // The canvas runs from 45 to 138, which is 93 points. The page is 83 high and centred, so 5
  // points stay free above it and below it.
  EXPECT_NEAR(m.page.height(), 83, 0.01f);
  EXPECT_NEAR(m.page.center().x, m.canvas.center().x, 0.01f);
  EXPECT_NEAR(m.page.center().y, m.canvas.center().y, 0.01f);
  EXPECT_NEAR(m.canvas.min.x, 10 + 32, 0.01f);
  EXPECT_NEAR(m.canvas.max.x, 10 + 200 - 44, 0.01f);
  EXPECT_NEAR(m.canvas.min.y, 20 + 25, 0.01f);
  EXPECT_NEAR(m.canvas.max.y, 20 + 118, 0.01f);
  // Eight tool squares after the accent one end at X + 76: past a 60-point card's edge.
  const auto& last_tool = m.pieces[13];
  // The piece is picked by its place in the list, so a piece added before it shifts the index. The
  // fill check tells whether the index still lands on an icon-coloured piece.
  EXPECT_EQ(last_tool.fill, folvex_ui::appearance::Fill::Icon);
  EXPECT_NEAR(last_tool.rect.max.x, 10 + 76, 0.01f);
  using P = folvex_ui::appearance::MockupPalette;
  EXPECT_EQ(P::of(folvex_ui::theme::ThemeKind::Dark).window, folvex_ui::theme::Color::opaque(0x26262A));
}

TEST(ThemeCard, ANarrowCardCutsTheToolSquaresAtItsEdge) {
  folvex_ui_tests::FrameHarness h;
  h.start();
  constexpr std::array<folvex_ui::appearance::ThemeSwatch, 1> dark = {
      {{folvex_ui::theme::ThemeKind::Dark, "Dark gray"}}};
  // Both flags are set inside the frame callback and checked after the frame, because the draw
  // list belongs to the window being built.
  bool clipped = false, beyond = false;
  h.frame([&](w::Frame& f) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 400));
    ImGui::Begin("narrow-card");
    ImGui::PushItemWidth(60);  // 44 points of mock-up inside the card's margins
    (void)folvex_ui::appearance::card(f, folvex_ui::theme::Tokens::get(), "Dark theme", false, dark);
    ImGui::PopItemWidth();
    // The nodes are read in the same frame, straight after the card is drawn, so the area's
    // rectangle and the draw commands below share the same coordinates.
    const auto nodes = f.tree().nodes();
    const auto area = std::find_if(nodes.begin(), nodes.end(), [](const w::WidgetNode& n) {
      return n.label == "Dark theme preview";
    });
    ASSERT_NE(area, nodes.end());
    // This has to come before End, since GetWindowDrawList returns the list of the window that is
    // current at the call.
    const ImDrawList* list = ImGui::GetWindowDrawList();
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // ClipRect holds min x, min y, max x and max y, so z is the right edge and x the left.
      // Commands whose clip differs from the preview area by more than half a point on either side
      // belong to something else and are skipped.
      if (std::abs(cmd.ClipRect.z - area->rect.max.x) > 0.5f ||
          std::abs(cmd.ClipRect.x - area->rect.min.x) > 0.5f)
        continue;
      clipped = true;
      // Vertices keep their unclipped positions, because clipping happens when the command is
      // rendered. Each index is looked up from the command's IdxOffset and shifted by its
      // VtxOffset. The last tool square ends 76 points from the mock-up's left edge, well past a
      // 44-point area.
      for (unsigned i = 0; i < cmd.ElemCount; ++i)
        beyond |= list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].pos.x >
                  cmd.ClipRect.z + 1;
    }
    ImGui::End();
  });
  EXPECT_TRUE(clipped) << "the mock-up is painted under a clip of its own area";
  EXPECT_TRUE(beyond) << "tool squares reach past the narrow card, cut by the clip";
}

// The frame with the active dialog; widgets found by label and role, acted on by the channel's
// requests.
struct Shown : folvex_ui_tests::FrameHarness {
  // The widgets of the latest frame. Each frame replaces the vector, so a pointer returned by
  // find() is good only until the next step().
  std::vector<w::WidgetNode> nodes;
  Shown() : FrameHarness(w::Vec2{1440, 1200}) { start(); }
  void step(int n = 2) {
    // Two frames by default: a request handled in the first one may change what is drawn, and the
    // second leaves a snapshot that shows the change.
    for (int i = 0; i < n; ++i) frame([&](w::Frame& f) { nodes = f.tree().nodes(); });
  }
  void show(Dialog dialog) {
    app.dialog = dialog;
    step();
  }
  const w::WidgetNode* find(std::string_view label, w::Role role) const {
    // The search runs from the last widget drawn to the first, so a widget of the dialog is found
    // before one of the same label and role in the page behind it.
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
      if (n->label == label && n->role == role) return &*n;
    return nullptr;
  }
  void click(std::string_view label, w::Role role) {
    const auto* node = find(label, role);
    // A failed ASSERT leaves this helper alone, not the test that called it, so the test goes on
    // with the snapshot it had.
    ASSERT_TRUE(node) << "no widget " << label;
    // The id is copied into the event before step() replaces the nodes and leaves the pointer
    // dangling.
    gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click));
    step();
  }
};

TEST(SummarizeOptions, ThePickedSortStaysAfterCancelAndCreateAsksForTheSummary) {
  Shown s;
  s.show(Dialog::plain(Dialog::Kind::SummarizeComments));
  ASSERT_TRUE(s.find("Summarize Options", w::Role::Label));
  ASSERT_TRUE(s.find("Comments only", w::Role::CheckBox));
  EXPECT_EQ(s.find("Sort comments by", w::Role::Button)->text, "Page");
  s.click("Sort comments by", w::Role::Button);
  s.click("Author", w::Role::MenuItem);
  // The menu writes the sort straight into the application's state, not into a draft of the
  // dialog. That is why Cancel below closes the dialog without taking the choice back.
  EXPECT_EQ(s.app.summary_sort, 1);
  s.click("Cancel", w::Role::Button);
  EXPECT_FALSE(s.app.dialog);
  s.show(Dialog::plain(Dialog::Kind::SummarizeComments));
  EXPECT_EQ(s.find("Sort comments by", w::Role::Button)->text, "Author");
  s.click("Create PDF Comment Summary", w::Role::Button);
  EXPECT_FALSE(s.app.dialog);
}

TEST(AboutDialog, TheChosenTabComesBackAtTheNextOpening) {
  Shown s;
  // Counts in whatever snapshot is current at the call, since the test object is captured by
  // reference.
  const auto marks = [&] {
    return std::count_if(s.nodes.begin(), s.nodes.end(), [](const w::WidgetNode& n) {
      return n.label == "Folvex" && n.role == w::Role::Label;
    });
  };
  s.step();
  const auto behind = marks();  // Home's own mark
  s.show(Dialog::plain(Dialog::Kind::About));
  ASSERT_TRUE(s.find("About", w::Role::Tab));
  EXPECT_TRUE(s.find("About", w::Role::Tab)->states.selected);
  EXPECT_TRUE(s.find("Version 0.6.0", w::Role::Label));
  // The page behind the dialog stays in the snapshot with its own mark, so the test compares the
  // growth and not the total.
  EXPECT_EQ(marks() - behind, 2) << "the mark and the wordmark";
  s.click("Models", w::Role::Tab);
  EXPECT_TRUE(s.find("Models", w::Role::Tab)->states.selected);
  s.click("Close", w::Role::Button);
  EXPECT_FALSE(s.app.dialog);
  s.show(Dialog::plain(Dialog::Kind::About));
  // The chosen tab outlives the closed dialog. The version line belongs to the About tab, so it
  // must be missing in this second opening.
  EXPECT_TRUE(s.find("Models", w::Role::Tab)->states.selected);
  EXPECT_FALSE(s.find("Version 0.6.0", w::Role::Label));
}

TEST(AboutDialog, ALinkClosesTheDialogAndRunsItsCommand) {
  Shown s;
  s.show(Dialog::plain(Dialog::Kind::About));
  s.click("Folvex web page", w::Role::Button);
  EXPECT_FALSE(s.app.dialog);
  // The harness records the command, and the equality also shows that the click ran exactly one.
  EXPECT_EQ(s.executed, std::vector<std::string>{"help.app_page"});
}

TEST(RevertDialog, TheSentenceNamesTheDocumentEvenAnEmptyName) {
  // An empty name leaves an empty pair of quotation marks; the sentence is not reworded and no
  // substitute name is put in.
  EXPECT_EQ(folvex_ui::dialogs::revert_sentence(""),
            "Revert to the previously saved version of \u201c\u201d? Changes since then can't be "
            "undone afterwards.");
}

TEST(AppearanceSection, AChoiceRunsTheThemeCommandAndActiveFollowsTheEffectiveTheme) {
  Shown s;
  s.show(Dialog::plain(Dialog::Kind::Preferences));
  const auto active_card = [&] {
    // "Active" is drawn beside the title of the card it belongs to.
    const auto* active = s.find("Active", w::Role::Label);
    const auto* light = s.find("Light theme", w::Role::Label);
    const auto* dark = s.find("Dark theme", w::Role::Label);
    // If one of the three labels is missing there is nothing to compare, and "none" makes the
    // EXPECT fail with a readable word instead of following a null pointer.
    if (!active || !light || !dark) return std::string("none");
    // The label counts as beside a title when it starts within 20 points of the title's right end.
    // For the light card the tops must also agree within 4 points.
    return std::abs(active->rect.min.y - light->rect.min.y) < 4 &&
                   std::abs(active->rect.min.x - light->rect.max.x) < 20
               ? std::string("light")
               : std::abs(active->rect.min.x - dark->rect.max.x) < 20 ? std::string("dark")
                                                                        : std::string("elsewhere");
  };
  EXPECT_EQ(active_card(), "light");
  ASSERT_TRUE(s.find("Light gray", w::Role::CheckBox));
  // The dark card marks its swatch even while the light theme is in effect, so a marked swatch
  // does not mean that the card is the active one.
  EXPECT_TRUE(s.find("Dark gray", w::Role::CheckBox)->states.toggled);
  s.click("Appearance mode", w::Role::Button);
  s.click("Dark", w::Role::MenuItem);
  EXPECT_EQ(s.executed, std::vector<std::string>{"view.theme.dark"});
  // The harness records commands instead of running them: what the command does, done here.
  s.app.set_theme_preference(folvex_ui::ThemePreference::Dark);
  s.step();
  EXPECT_EQ(active_card(), "dark");
}

}  // namespace
