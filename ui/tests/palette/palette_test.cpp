// The command palette: the score of a label, the ranked list, and the palette drawn headless
// with injected input.
#include <gtest/gtest.h>

#include <imgui.h>

#include <set>

#include "folvex/engine/catalog.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/edit.h"
#include "folvex/platform/window_headless.h"
#include "folvex/render/text/text.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/palette/palette.h"
#include "../support/app_test_support.h"

namespace folvex_ui_tests {
namespace {

namespace palette = folvex_ui::palette;
namespace commands = folvex_engine::commands;
namespace catalog = folvex_engine::catalog;
namespace w = folvex_platform::window;
using folvex_ui::FolvexApp;

// Restores English after a test that switched the language.
struct LanguageScope {
  explicit LanguageScope(std::string_view code) { folvex_ui::i18n::CURRENT = *folvex_ui::i18n::Lang::from_code(code); }
  ~LanguageScope() { folvex_ui::i18n::CURRENT = folvex_ui::i18n::Lang{}; }
};

TEST(PaletteScore, SubstringWordsAndSubsequence) {
  struct Case {
    std::string_view label, query;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {"Save", "", 0},
      {"Save", "save", 0},
      {"Save as\xE2\x80\xA6", "save", 0},
      {"Quick save", "save", 6},
      {"Save as\xE2\x80\xA6", "sva", 100},
      {"Rotate pages", "tate", 2},
      {"Rotate pages", "pages rotate", std::nullopt},  // words only in right-to-left interfaces
      {"Rotate pages", "xyz", std::nullopt},
      {"file.save_as", "save_as", 5},
      // A substring far along still wins over the subsequence score.
      {std::string_view("A very long label that finally mentions crop"), "crop", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " / " + std::string(c.query));
    EXPECT_EQ(palette::score(c.label, c.query), c.want);
  }
}

TEST(PaletteScore, TwoWordsInReverseOrderMatchOnlyRightToLeft) {
  // Display order stands the words of a phrase in reverse: "B A" shows the phrase "A B".
  const std::string label = "\xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9 \xD8\xAA\xD8\xAF\xD9\x88\xD9\x8A\xD8\xB1";
  const std::string query = "\xD8\xAA\xD8\xAF\xD9\x88\xD9\x8A\xD8\xB1 \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9";
  {
    LanguageScope arabic("ar");
    EXPECT_EQ(palette::score(label, query), 0u);  // the smaller of the words' positions
  }
  // In English the query falls through to the subsequence test, which its order fails.
  EXPECT_EQ(palette::score(label, query), std::nullopt);
}

std::vector<palette::Ranked> ranked(const FolvexApp& app, std::string_view query) {
  return palette::gather(query, app);
}

TEST(PaletteGather, PrefixMatchesComeFirstInTableOrder) {
  const auto app = FolvexApp::make();
  const auto hits = ranked(app, "  SAVE ");
  ASSERT_GE(hits.size(), 2u);
  std::vector<std::string_view> zero;
  for (const auto& h : hits) {
    if (h.score == 0) zero.push_back(*h.hit.command);
  }
  // Both are disabled without a document; the enabled prefix matches (if any) come first.
  const auto save = std::find(zero.begin(), zero.end(), "file.save");
  const auto save_as = std::find(zero.begin(), zero.end(), "file.save_as");
  ASSERT_NE(save, zero.end());
  ASSERT_NE(save_as, zero.end());
  EXPECT_LT(save, save_as);
  const auto as = std::find_if(hits.begin(), hits.end(), [](const auto& h) { return h.hit.command == "file.save_as"; });
  EXPECT_EQ(as->hit.label, "Save as\xE2\x80\xA6");
  EXPECT_EQ(as->hit.detail, "Ctrl+Shift+S");
  EXPECT_FALSE(as->hit.enabled);
}

TEST(PaletteGather, AnIdMatchScoresItsPositionPlusFifty) {
  const auto app = FolvexApp::make();
  const auto hits = ranked(app, "save_as");
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].hit.command, "file.save_as");
  EXPECT_EQ(hits[0].score, 55u);
}

TEST(PaletteGather, ScatteredLettersRankBehindEverySubstringMatch) {
  const auto app = FolvexApp::make();
  const auto hits = ranked(app, "sva");
  bool seen_subsequence = false;
  for (const auto& h : hits) {
    if (h.score == 100) seen_subsequence = true;
    if (seen_subsequence) EXPECT_GE(h.score, 100u) << h.hit.label;
  }
  EXPECT_TRUE(seen_subsequence);
}

TEST(PaletteGather, EmptyQueryListsTheFirstTwelveAvailableCommands) {
  const auto app = FolvexApp::make();
  const auto hits = ranked(app, "");
  std::vector<std::string_view> want;
  for (const auto& spec : commands::COMMANDS) {
    if (want.size() < palette::max_hits && commands::is_enabled(spec, app.session, std::nullopt)) {
      want.push_back(spec.id);
    }
  }
  std::vector<std::string_view> got;
  for (const auto& h : hits) got.push_back(h.hit.command.value_or("(none)"));
  EXPECT_EQ(got, want);
}

TEST(PaletteGather, EnabledBeforeDisabledAndItemsOneBehindNeverRepeated) {
  const auto app = FolvexApp::make();
  // A catalogue item that is no command, found by its own label.
  const catalog::ToolItem* item = nullptr;
  const catalog::ToolSection* home = nullptr;
  for (const auto& section : catalog::SECTIONS) {
    for (const auto& group : section.groups) {
      for (const auto& i : group.items) {
        if (!item && !commands::find(i.id)) {
          item = &i;
          home = &section;
        }
      }
    }
  }
  ASSERT_NE(item, nullptr);
  for (std::string_view query : {std::string_view("save"), std::string_view("page"),
                                 std::string_view("sign"), item->label}) {
    SCOPED_TRACE(query);
    const auto hits = ranked(app, query);
    std::set<std::string_view> commands_seen;
    for (std::size_t i = 0; i < hits.size(); ++i) {
      if (hits[i].hit.command) {
        EXPECT_TRUE(commands_seen.insert(*hits[i].hit.command).second) << *hits[i].hit.command;
      }
      if (i > 0 && hits[i - 1].score == hits[i].score) {
        EXPECT_FALSE(!hits[i - 1].hit.enabled && hits[i].hit.enabled) << hits[i].hit.label;
      }
      if (i > 0) EXPECT_LE(hits[i - 1].score, hits[i].score);
    }
  }
  const auto hits = ranked(app, item->label);
  const auto it = std::find_if(hits.begin(), hits.end(), [&](const auto& h) { return h.hit.command == item->id; });
  ASSERT_NE(it, hits.end());
  EXPECT_EQ(it->score, 1u);  // a prefix match, one behind a command with the same match
  EXPECT_EQ(it->hit.tool, home->key);
  EXPECT_EQ(it->hit.detail, home->title);
}

// The kept ranking gives what a fresh gather gives, entry for entry.
void expect_same(const std::vector<palette::Ranked>& kept, const std::vector<palette::Ranked>& fresh) {
  ASSERT_EQ(kept.size(), fresh.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(fresh[i].hit.label);
    EXPECT_EQ(kept[i].hit.label, fresh[i].hit.label);
    EXPECT_EQ(kept[i].hit.detail, fresh[i].hit.detail);
    EXPECT_EQ(kept[i].hit.icon, fresh[i].hit.icon);
    EXPECT_EQ(kept[i].hit.tool, fresh[i].hit.tool);
    EXPECT_EQ(kept[i].hit.command, fresh[i].hit.command);
    EXPECT_EQ(kept[i].hit.enabled, fresh[i].hit.enabled);
    EXPECT_EQ(kept[i].score, fresh[i].score);
  }
}

const palette::Hit* hit_of(const std::vector<palette::Ranked>& hits, std::string_view command) {
  for (const auto& h : hits) {
    if (h.hit.command == command) return &h.hit;
  }
  return nullptr;
}

TEST(PaletteRanking, FollowsTheQueryTheDocumentItsHistoryAndTheLanguage) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  palette::Ranking ranking;
  auto step = [&](std::string_view query) -> const std::vector<palette::Ranked>& {
    const auto& kept = ranking.get(query, app);
    expect_same(kept, palette::gather(query, app));
    return kept;
  };

  const palette::Hit* save_as = hit_of(step("save"), "file.save_as");
  ASSERT_NE(save_as, nullptr);
  EXPECT_FALSE(save_as->enabled);
  // The same query against the same state is neither matched nor ranked again, even typed
  // differently.
  const std::size_t matched = ranking.matchings(), ranked_count = ranking.rankings();
  step("  SAVE ");
  EXPECT_EQ(ranking.matchings(), matched);
  EXPECT_EQ(ranking.rankings(), ranked_count);

  // A document opened: the same entries, now enabled, ranked again without matching again.
  app.open_path(copy_of_minimal(dir, "ranking.pdf"));
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  save_as = hit_of(step("save"), "file.save_as");
  ASSERT_NE(save_as, nullptr);
  EXPECT_TRUE(save_as->enabled);
  EXPECT_EQ(ranking.matchings(), matched);
  EXPECT_GT(ranking.rankings(), ranked_count);

  // An edit names the undo entry.
  step("undo");
  ASSERT_TRUE(app.apply_edit(folvex_engine::edits::RotatePages{{0}, 90}));
  const palette::Hit* undo = hit_of(step("undo"), "edit.undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_NE(undo->label, "Undo");
  EXPECT_TRUE(undo->enabled);

  // Another language, then another query.
  {
    LanguageScope german("de");
    step("undo");
    step("seite");
  }
  step("rot");
  // The document closed again: its commands are disabled once more.
  app.close_tab(0);
  ASSERT_TRUE(app.views.empty());
  save_as = hit_of(step("save"), "file.save_as");
  ASSERT_NE(save_as, nullptr);
  EXPECT_FALSE(save_as->enabled);
}

// The palette drawn in a windowless toolkit context.
struct PaletteGui {
  w::HeadlessGui gui;
  FolvexApp app = FolvexApp::make();
  std::vector<std::string> ran;

  PaletteGui() {
    app.executor = [this](FolvexApp&, std::string_view id) { ran.emplace_back(id); };
    app.palette_open = true;
  }
  const w::WidgetTree& frame() {
    w::Frame& f = gui.begin_frame();
    palette::show(app, f);
    tree = f.tree();
    gui.end_frame();
    return tree;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void key(w::Key k) {
    gui.inject(w::InputEvent::key_event(k, true));
    gui.inject(w::InputEvent::key_event(k, false));
    frames(3);
  }
  w::WidgetTree tree;
};

// An always-available command that is no catalogue tool, and a query that lists it first.
std::pair<std::string_view, std::string> first_hit_command(const FolvexApp& app) {
  for (const auto& spec : commands::COMMANDS) {
    if (spec.enable.rule() != commands::Enable::Rule::Always) continue;
    const std::string query(spec.label);
    const auto hits = palette::gather(query, app);
    if (!hits.empty() && hits[0].hit.command == spec.id) return {spec.id, query};
  }
  return {};
}

TEST(PaletteShow, EscapeClosesAndKeepsTheQuery) {
  PaletteGui p;
  p.app.palette_query = "rot";
  p.frames(2);
  p.key(w::Key::Escape);
  EXPECT_FALSE(p.app.palette_open);
  EXPECT_EQ(p.app.palette_query, "rot");
  EXPECT_TRUE(p.ran.empty());
}

TEST(PaletteShow, AClickOutsideClosesAndClearsTheQuery) {
  PaletteGui p;
  p.app.palette_query = "rot";
  p.frames(2);
  // Inside the palette's rectangle: nothing closes.
  const auto* field = p.tree.find_label("Search tools and commands\xE2\x80\xA6");
  ASSERT_NE(field, nullptr);
  p.gui.inject(w::InputEvent::pointer_button(field->rect.center(), w::PointerButton::Primary, true));
  p.gui.inject(w::InputEvent::pointer_button(field->rect.center(), w::PointerButton::Primary, false));
  p.frames(3);
  EXPECT_TRUE(p.app.palette_open);
  p.gui.inject(w::InputEvent::pointer_button({5, 880}, w::PointerButton::Primary, true));
  p.gui.inject(w::InputEvent::pointer_button({5, 880}, w::PointerButton::Primary, false));
  p.frames(2);
  EXPECT_FALSE(p.app.palette_open);
  EXPECT_EQ(p.app.palette_query, "");
  EXPECT_TRUE(p.ran.empty());
}

TEST(PaletteShow, EnterChoosesTheFirstEntryOnce) {
  PaletteGui p;
  const auto [id, query] = first_hit_command(p.app);
  ASSERT_FALSE(id.empty());
  p.app.palette_query = query;
  p.frames(3);  // the field takes the focus
  const auto* row = p.tree.find_label(folvex_ui::i18n::command_label(query));
  ASSERT_NE(row, nullptr);
  p.key(w::Key::Enter);
  EXPECT_EQ(p.ran, std::vector<std::string>{std::string(id)});
  EXPECT_FALSE(p.app.palette_open);
  EXPECT_EQ(p.app.palette_query, "");
  p.frames(2);  // closed: nothing runs again
  EXPECT_EQ(p.ran.size(), 1u);
}

TEST(PaletteShow, NoMatchListsTheNoticeAndEnterDoesNothing) {
  PaletteGui p;
  p.app.palette_query = "zqzqzqzq";
  p.frames(3);
  EXPECT_NE(p.tree.find_label("No matching tools"), nullptr);
  p.key(w::Key::Enter);
  EXPECT_TRUE(p.ran.empty());
  EXPECT_TRUE(p.app.palette_open);
}

TEST(PaletteShow, RowsReportThemselvesAndAClickRequestChoosesASection) {
  PaletteGui p;
  const auto& section = catalog::SECTIONS[0];
  p.app.palette_query = std::string(section.title);
  p.frames(2);
  const auto* row = p.tree.find_label(section.title);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->role, w::Role::Button);
  p.gui.inject(w::InputEvent::access(row->id, w::AccessAction::Click));
  p.frames(1);
  EXPECT_FALSE(p.app.palette_open);
  EXPECT_EQ(p.app.left_panel, folvex_ui::LeftPanel::tool(section.key));
  EXPECT_TRUE(p.ran.empty());  // a section runs no command
  // Disabled entries report their state.
  p.app.palette_open = true;
  p.app.palette_query = "save as";
  p.frames(2);
  const auto* save_as = p.tree.find_label("Save as\xE2\x80\xA6");
  ASSERT_NE(save_as, nullptr);
  EXPECT_TRUE(save_as->states.disabled);
}

}  // namespace
}  // namespace folvex_ui_tests
