// The content tools' image dialogs: their titles and filter, one dialog at a time, and the
// edits they end in, which the content library refuses for now in the edits' own words.
#include <gtest/gtest.h>

#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace image_dialogs_test {
namespace {

using namespace folvex_ui_tests;
using folvex_ui::FolvexApp;

TEST(ImageDialogs, AskForAnImageAndEndInTheirEdit) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "a.png", std::string_view("picture bytes"));
  const folvex_platform::file_dialog::Filter images{
      "Images", {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"}};
  struct Case {
    const char* title;
    void (*open)(FolvexApp&);
    const char* toast;
  };
  const Case cases[] = {
      {"Choose an image", [](FolvexApp& app) { app.execute("edit.image"); }, "Add image failed: "},
      {"Replace image", [](FolvexApp& app) { app.replace_image_dialog(0, 0); },
       "Replace image failed: "},
      {"Replace image", [](FolvexApp& app) { app.replace_page_image_dialog(0, 0); },
       "Replace image failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    auto app = opened_app(copy_of_minimal(dir, "one.pdf"));
    auto dialogs = hand_dialogs(app);
    c.open(app);
    ASSERT_TRUE(dialogs->wait_asked(1));
    const auto asked = dialogs->asked().front();
    EXPECT_EQ(asked.title, std::optional<std::string>(c.title));
    EXPECT_EQ(asked.filters, std::vector{images});
    // A second dialog meanwhile opens nothing.
    c.open(app);
    EXPECT_EQ(toast_text(app), "Another file dialog is still open. Finish with it first.");
    dialogs->answer_paths({dir / "a.png"});
    ASSERT_TRUE(settle(app));
    EXPECT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(toast_text(app).starts_with(c.toast)) << toast_text(app);
  }
}

}  // namespace
}  // namespace image_dialogs_test
