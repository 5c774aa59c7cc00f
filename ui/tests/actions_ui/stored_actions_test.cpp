// The user's actions in the settings document and read back, the order the wizard lists them
// in, the editor's name test and saving, the selection kept on a listed action, and the
// runner's report.
#include <gtest/gtest.h>

#include "folvex/platform/json.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/app.h"

namespace {

namespace json = folvex_platform::json;
namespace actions_ui = folvex_ui::actions_ui;
using actions_ui::Action;
using actions_ui::Step;
using K = Step::Kind;

json::Value parse(std::string_view text) {
  auto v = json::parse(text, 64);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

std::optional<Action> decoded(std::string_view text) { return actions_ui::decode(parse(text)); }

TEST(StoredActions, DecodeTakesWhatItCanAndSkipsTheRest) {
  // Steps: an id alone, a parameter that is no string, an unknown id, a text on a kind without one.
  auto a = decoded(R"({"name":"W","steps":[["add_watermark"]]})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->steps, (std::vector<Step>{{K::AddWatermark, ""}}));
  a = decoded(R"({"name":"T","steps":[["set_title",7]]})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->steps, (std::vector<Step>{{K::SetTitle, ""}}));
  a = decoded(R"({"name":"S","steps":[["no_such_step","x"],["sanitize","ignored"]]})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->steps, (std::vector<Step>{{K::Sanitize, ""}}));
  a = decoded(R"({"name":"M","steps":[[],"add_footer",[3,"x"],["Sanitize",""],["add_footer","F"]]})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->steps, (std::vector<Step>{{K::AddFooter, "F"}}));
  // A one-letter name without description or steps; an empty name too.
  a = decoded(R"({"name":"x","steps":[],"extra":1})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "x");
  EXPECT_EQ(a->description, "");
  EXPECT_TRUE(a->steps.empty());
  EXPECT_FALSE(a->built_in);
  EXPECT_TRUE(decoded(R"({"name":"","steps":[]})"));
  a = decoded(R"({"name":"D","description":5,"steps":[]})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->description, "");
  // Rejected elements.
  for (std::string_view bad : {R"({"name":"N"})", R"({"name":3,"steps":[]})",
                               R"({"name":"N","steps":{}})", R"(["name","steps"])", R"("N")"})
    EXPECT_FALSE(decoded(bad)) << bad;
  // "actions" that is no array empties the list.
  for (std::string_view value : {R"({"name":"N","steps":[]})", R"("actions")"}) {
    const json::Value v = parse(value);
    EXPECT_TRUE(actions_ui::decode_all(&v).empty()) << value;
  }
  EXPECT_TRUE(actions_ui::decode_all(nullptr).empty());
}

TEST(StoredActions, WrittenInKeyOrderAndReadBackTheSame) {
  std::vector<Action> user = {
      {"Stamp and number", "Marks every page.", {{K::AddWatermark, "DRAFT"}, {K::AddFooter, "Page <<1>> of <<n>>"}}, false},
      {"Flatten", "", {{K::AddFooter, "f"}, {K::FlattenComments, ""}}, false},
      // A user action under a built-in's name is kept and listed after the built-in.
      {"Sanitize Documents", "mine", {{K::RunJavaScript, "app.alert(1)"}}, false},
  };
  const json::Value stored = actions_ui::encode(user);
  EXPECT_EQ(json::write(stored),
            R"j([{"description":"Marks every page.","name":"Stamp and number","steps":[["add_watermark","DRAFT"],["add_footer","Page <<1>> of <<n>>"]]},)j"
            R"j({"description":"","name":"Flatten","steps":[["add_footer","f"],["flatten_comments",""]]},)j"
            R"j({"description":"mine","name":"Sanitize Documents","steps":[["run_javascript","app.alert(1)"]]}])j");
  EXPECT_EQ(actions_ui::decode_all(&stored), user);

  auto app = folvex_ui::FolvexApp::make();
  app.user_actions = user;
  app.restore(app.persist());
  EXPECT_EQ(app.user_actions, user);
  const auto all = app.all_actions();
  ASSERT_EQ(all.size(), 8u);
  const std::vector<std::string> builtin_names = {"Prepare for Distribution",
                                                  "Optimize Scanned Documents", "Add Page Numbers",
                                                  "Mark as Confidential", "Sanitize Documents"};
  for (std::size_t i = 0; i < builtin_names.size(); ++i) {
    EXPECT_EQ(all[i].name, builtin_names[i]);
    EXPECT_TRUE(all[i].built_in);
  }
  EXPECT_EQ(all[7].description, "mine");
  // The built-in actions are never written.
  EXPECT_EQ(json::write(actions_ui::encode(std::vector<Action>(all.begin(), all.begin() + 5))), "[]");
}

TEST(StoredActions, TheNameTest) {
  const std::vector<Action> user = {{"Mine", "", {{K::Sanitize, ""}}, false},
                                    {"Other", "", {{K::Sanitize, ""}}, false}};
  struct Case {
    std::optional<std::string> edited;
    std::string name;
    std::size_t steps;
    bool clash, save;
  };
  const Case cases[] = {
      {std::nullopt, "Add Page Numbers", 1, true, false},
      {std::nullopt, "  Add Page Numbers\t", 1, true, false},  // blanks around
      {std::nullopt, "add page numbers", 1, false, true},      // lower case is another name
      {std::nullopt, "Mine", 1, true, false},
      {std::string("Mine"), "Mine", 1, false, true},           // saved under its own name
      {std::string("Mine"), "Other", 1, true, false},          // renamed onto another
      {std::nullopt, "New", 0, false, false},                  // no steps
      {std::nullopt, "   ", 1, false, false},                  // no name
  };
  for (const Case& c : cases) {
    actions_ui::Editor editor{c.edited, Action{c.name, "", std::vector<Step>(c.steps, Step{K::Sanitize, ""}), false}};
    EXPECT_EQ(actions_ui::name_clashes(editor, user), c.clash) << "'" << c.name << "'";
    EXPECT_EQ(actions_ui::can_save(editor, user), c.save) << "'" << c.name << "'";
  }
}

TEST(StoredActions, SavingAndTheSelection) {
  std::vector<Action> user = {{"First", "", {{K::Sanitize, ""}}, false},
                              {"Second", "", {{K::Sanitize, ""}}, false}};
  actions_ui::Wizard wizard;
  // A new action: trimmed name, description and texts as typed, appended and selected.
  wizard.editor = actions_ui::Editor{std::nullopt, Action{" Third ", " d ", {{K::AddHeader, " h "}}, false}};
  actions_ui::save_editor(wizard, user);
  EXPECT_FALSE(wizard.editor);
  ASSERT_EQ(user.size(), 3u);
  EXPECT_EQ(user[2], (Action{"Third", " d ", {{K::AddHeader, " h "}}, false}));
  EXPECT_EQ(wizard.selected, std::optional<std::string>("Third"));
  // An edited one keeps its place.
  wizard.editor = actions_ui::Editor{std::string("First"), Action{"First", "now", {{K::FlattenFields, ""}}, false}};
  actions_ui::save_editor(wizard, user);
  ASSERT_EQ(user.size(), 3u);
  EXPECT_EQ(user[0].description, "now");
  // A selection naming nothing listed goes to the first action; none without actions.
  wizard.selected = "Gone";
  actions_ui::repair_selection(wizard, user);
  EXPECT_EQ(wizard.selected, std::optional<std::string>("First"));
  actions_ui::repair_selection(wizard, {});
  EXPECT_FALSE(wizard.selected);
  auto app = folvex_ui::FolvexApp::make();
  actions_ui::repair_selection(app.wizard, app.all_actions());
  EXPECT_EQ(app.wizard.selected, std::optional<std::string>("Prepare for Distribution"));
  // "actions.optimize_scans" selects its action and leaves an open editor behind.
  app.wizard.editor = actions_ui::Editor{};
  app.execute("actions.optimize_scans");
  EXPECT_FALSE(app.wizard.editor);
  EXPECT_EQ(app.wizard.selected, std::optional<std::string>("Optimize Scanned Documents"));
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::ActionWizard);
}

TEST(StoredActions, Reports) {
  EXPECT_EQ(actions_ui::report_text("Stamp", 1, {}, {}), "Stamp: 1 file done");
  EXPECT_EQ(actions_ui::report_text("Stamp", 2, {}, {}), "Stamp: 2 files done");
  const std::vector<std::string> failed = {"a.pdf: the document is protected by a password",
                                           "b.pdf: the file is not a readable PDF: no header"};
  EXPECT_EQ(actions_ui::report_text("Stamp", 0, failed, {}),
            "Stamp: 0 files done; failed: a.pdf: the document is protected by a password; b.pdf: "
            "the file is not a readable PDF: no header");
  const std::vector<std::string> refused = {"c.pdf: Add watermark: changes are not allowed"};
  EXPECT_EQ(actions_ui::report_text("Mark", 1, {}, refused),
            "Mark: 1 file done; not applied: c.pdf: Add watermark: changes are not allowed");
  EXPECT_EQ(actions_ui::run_progress(2, 3), "Running action… file 3 of 3");
  EXPECT_EQ(actions_ui::run_progress(0, 0), "Running action… file 1 of 1");
}

}  // namespace
