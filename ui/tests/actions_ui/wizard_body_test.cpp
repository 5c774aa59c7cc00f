// The Action Wizard drawn in frames: the list with its selection and details, Edit and Delete
// only for the user's own actions, and the editor's Save following the name test.
#include <gtest/gtest.h>

#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "../support/frame_test_dialogs.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::Dialog;
using folvex_ui::actions_ui::Action;
using K = folvex_ui::actions_ui::Step::Kind;

TEST(WizardBody, TheListItsDetailsAndTheUsersOwnActions) {
  DialogUi ui;
  ui.h.start();
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::ActionWizard);
  ui.frames();
  EXPECT_EQ(ui.h.app.wizard.selected, std::optional<std::string>("Prepare for Distribution"));
  for (const char* name : {"Prepare for Distribution", "Optimize Scanned Documents",
                           "Add Page Numbers", "Mark as Confidential", "Sanitize Documents"})
    EXPECT_TRUE(ui.find(name, w::Role::Button)) << name;
  EXPECT_TRUE(ui.shown("1. Remove hidden information"));
  EXPECT_FALSE(ui.find("Edit…", w::Role::Button));
  EXPECT_FALSE(ui.find("Delete", w::Role::Button));
  ui.click("Add Page Numbers");
  EXPECT_TRUE(ui.shown("1. Add footer: Page <<1>> of <<n>>"));
  EXPECT_TRUE(ui.shown("Number every page in the footer."));
  // A user action can be edited and deleted; deleting selects the first action again.
  ui.h.app.user_actions.push_back(Action{"Mine", "", {{K::SetTitle, ""}}, false});
  ui.h.app.wizard.selected = "Mine";
  ui.frames();
  EXPECT_TRUE(ui.shown("1. Set document title")) << "no text: nothing after the label";
  ASSERT_TRUE(ui.find("Edit…", w::Role::Button));
  ui.click("Delete");
  EXPECT_TRUE(ui.h.app.user_actions.empty());
  EXPECT_EQ(ui.h.app.wizard.selected, std::optional<std::string>("Prepare for Distribution"));
  EXPECT_TRUE(ui.h.app.dialog) << "deleting keeps the wizard open";
}

TEST(WizardBody, TheEditorSavesOnlyANewNameWithSteps) {
  DialogUi ui;
  ui.h.start();
  ui.h.app.dialog = Dialog::plain(Dialog::Kind::ActionWizard);
  ui.frames();
  ui.click("New Action…");
  ASSERT_TRUE(ui.h.app.wizard.editor);
  EXPECT_TRUE(ui.shown("New Action"));
  EXPECT_TRUE(ui.shown("Add the steps this action runs, in order."));
  ui.set("Action name:", " Add Page Numbers ");
  EXPECT_TRUE(ui.shown("An action with this name already exists."));
  EXPECT_TRUE(ui.find("Save", w::Role::Button)->states.disabled);
  ui.set("Action name:", " add page numbers ");
  EXPECT_FALSE(ui.shown("An action with this name already exists."));
  EXPECT_TRUE(ui.find("Save", w::Role::Button)->states.disabled) << "no steps yet";
  ui.click("Add Step");
  EXPECT_TRUE(ui.shown("1. Recognize text")) << "the first kind is offered first";
  EXPECT_FALSE(ui.find("Save", w::Role::Button)->states.disabled);
  ui.click("Save");
  EXPECT_FALSE(ui.h.app.wizard.editor);
  ASSERT_EQ(ui.h.app.user_actions.size(), 1u);
  EXPECT_EQ(ui.h.app.user_actions[0].name, "add page numbers");
  EXPECT_EQ(ui.h.app.wizard.selected, std::optional<std::string>("add page numbers"));
  EXPECT_TRUE(ui.h.app.dialog) << "the editor never closes the wizard";
  // Cancel leaves everything as it was. (A view that changes the dialog's size is laid out
  // in the frame after the change.)
  ui.frames();
  ui.click("New Action…");
  ui.frames();
  ui.set("Action name:", "Other");
  ui.click("Cancel");
  EXPECT_FALSE(ui.h.app.wizard.editor);
  EXPECT_EQ(ui.h.app.user_actions.size(), 1u);
}

}  // namespace
