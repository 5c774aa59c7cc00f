// The image dialogs' shared steps: a preset answer path is taken at once only for ".png" and
// ".jpg" as written, a preset list comes back at the next frame without a dialog, and without
// either the dialog of the use is shown; the chosen file is read and handed to the step.
#include <gtest/gtest.h>

#include <optional>

#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::FolvexApp;
namespace pickers = folvex_ui::pickers;

struct PickedImage {
  std::string name;
  std::string bytes;
};

TEST(PickImage, PresetAnswersStandInForTheDialog) {
  folvex_testing::TempDir dir;
  const auto document = copy_of_minimal(dir, "form.pdf");
  for (const auto* name : {"a.png", "b.jpg", "c.PNG", "d.jpeg", "e.png.txt"})
    folvex_testing::write_file(dir / name, std::string_view("picture bytes"));
  const auto missing = (dir / "gone.jpg").string();
  struct Case {
    std::string what;
    std::optional<std::string> path;
    std::optional<pickers::Paths> list;
    std::optional<std::string> picked;  // the name the step gets; none: the step never runs
    std::string toast;                  // "" for none
    std::size_t dialogs = 0;            // native dialogs shown
  };
  const Case cases[] = {
      {"a .png path at once", (dir / "a.png").string(), {}, "a.png", "", 0},
      {"a .jpg path at once", (dir / "b.jpg").string(), {}, "b.jpg", "", 0},
      {"the ending compared as written", (dir / "c.PNG").string(), {}, {}, "", 0},
      {"no other image ending", (dir / "d.jpeg").string(), {}, {}, "", 0},
      {"only the last ending counts", (dir / "e.png.txt").string(), {}, {}, "", 0},
      {"an empty path ends the request", "", {}, {}, "", 0},
      {"the path wins over the list", (dir / "c.PNG").string(),
       pickers::Paths{dir / "a.png"}, {}, "", 0},
      {"a file that is gone", missing, {}, {}, "Couldn't read " + missing + ": ", 0},
      // The list is taken as the dialog's answer, whatever the files' endings.
      {"a list", {}, pickers::Paths{dir / "d.jpeg", dir / "a.png"}, "d.jpeg", "", 0},
      {"an empty list is a cancelled dialog", {}, pickers::Paths{}, {}, "", 0},
      {"neither: the dialog", {}, {}, "a.png", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = opened_app(document);
    auto dialogs = hand_dialogs(app);
    if (c.path) app.preset_answer_path = *c.path;
    app.preset_answer_list = c.list;
    std::optional<PickedImage> got;
    app.pick_image(pickers::Use::FieldImage,
                   [&](FolvexApp&, std::string name, folvex_cos::bytes::SharedBuffer bytes) {
                     got = PickedImage{std::move(name), std::string(bytes->begin(), bytes->end())};
                   });
    if (c.dialogs) {
      ASSERT_TRUE(dialogs->wait_asked(1));
      EXPECT_EQ(dialogs->asked().front().title, std::optional<std::string>("Select Icon"));
      dialogs->answer_paths({dir / "a.png"});
    }
    ASSERT_TRUE(settle(app));
    EXPECT_EQ(dialogs->asked().size(), c.dialogs);
    ASSERT_EQ(got.has_value(), c.picked.has_value());
    if (got) {
      EXPECT_EQ(got->name, *c.picked);
      EXPECT_EQ(got->bytes, "picture bytes");
    }
    if (c.toast.empty()) {
      EXPECT_FALSE(app.toast) << toast_text(app);
    } else {
      EXPECT_TRUE(toast_text(app).starts_with(c.toast)) << toast_text(app);
    }
  }
}

TEST(PickImage, APresetListWaitsForAnOpenDialogAndMissesAChangedDocument) {
  folvex_testing::TempDir dir;
  auto app = opened_app(copy_of_minimal(dir, "form.pdf"));
  auto dialogs = hand_dialogs(app);
  folvex_testing::write_file(dir / "a.png", std::string_view("picture bytes"));
  int steps = 0;
  const auto count = [&](FolvexApp&, std::string, folvex_cos::bytes::SharedBuffer) { ++steps; };
  // A native dialog is open: the list must not end it, so it is refused like a second dialog.
  app.pick_image(pickers::Use::AddImage, count);
  ASSERT_TRUE(dialogs->wait_asked(1));
  app.preset_answer_list = pickers::Paths{dir / "a.png"};
  app.pick_image(pickers::Use::AddImage, count);
  EXPECT_EQ(toast_text(app), "Another file dialog is still open. Finish with it first.");
  EXPECT_TRUE(app.pickers.busy());
  dialogs->cancel();
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(steps, 0);
  // The list's answer is tied to the document as a dialog's is.
  app.toast.reset();
  app.pick_image(pickers::Use::AddImage, count);
  ASSERT_TRUE(app.session.set_hide_comments(app.views.at(0).doc, true));  // an edit meanwhile
  ASSERT_TRUE(settle(app));
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(toast_text(app),
            "The document changed while you were choosing a file, so nothing was changed.");
}

}  // namespace
}  // namespace folvex_ui_tests
