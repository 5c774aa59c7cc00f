// A tool item is called ready only when its command does its work: one that opens a dialog this
// build shows as only its title and Close is not, whatever its row says.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "folvex/engine/catalog.h"
#include "folvex/ui/app.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/panels/left_panel.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace {

namespace catalog = folvex_engine::catalog;
namespace fd = folvex_platform::file_dialog;

// Every file dialog is cancelled at once: the commands run without a person to answer.
class Cancelling final : public fd::Backend {
 public:
  fd::Answer show(const fd::Dialog&) override {
    return fd::Answer(std::vector<std::filesystem::path>{});
  }
};

TEST(ToolTruth, AnItemWhoseDialogIsOnlyItsTitleIsNotReady) {
  folvex_testing::TempDir dir;
  const auto path = folvex_ui_tests::copy_of_minimal(dir, "one.pdf");
  std::set<std::string> only_title;
  for (const catalog::ToolSection& section : catalog::SECTIONS)
    for (const auto& group : section.groups)
      for (const auto& item : group.items) {
        SCOPED_TRACE(item.id);
        auto app = folvex_ui_tests::opened_app(path);
        app.pickers.set_backend(std::make_shared<Cancelling>());
        app.execute(item.id);
        folvex_ui_tests::settle(app);
        if (app.dialog && app.dialog->only_title()) {
          only_title.emplace(item.id);
          EXPECT_FALSE(folvex_ui::command_works(item.id));
          EXPECT_NE(folvex_ui::panels::item_readiness(item), folvex_ui::panels::Readiness::Ready);
        }
      }
  // Comparing files, recognising text and the Action Wizard have their dialogs.
  for (const char* id : {"doc.compare", "ocr.recognize", "actions.wizard", "actions.distribution"})
    EXPECT_FALSE(only_title.contains(id)) << id;
}

}  // namespace
