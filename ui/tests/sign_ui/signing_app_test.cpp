// Signing in the application state: the worker's answers carried out only for the dialog
// opening that asked, imports that fail keep the form, and the Sign action's refusals.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "../support/app_test_support.h"
#include "folvex/ui/sign_ui/digital_id.h"

namespace {

using folvex_ui::FolvexApp;
namespace sign_ui = folvex_ui::sign_ui;

// The window's waker stand-in: the worker's answer is waited for, never a guessed time.
struct Woken {
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  void wake() {
    std::lock_guard lock(m);
    ++count;
    cv.notify_all();
  }
  void wait_for(int n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return count >= n; });
  }
};

// An ID file made here (P-256, quick to make) and its password.
const std::filesystem::path& id_file() {
  static folvex_testing::TempDir dir;
  static const std::filesystem::path path = [] {
    sign_ui::NewIdDraft d;
    d.name = "Cy Doe";
    d.password = d.confirm = "cy-password";
    d.key_algorithm = 3;
    auto made = sign_ui::create_id_file(d, 1'700'000'000, dir / "Digital IDs");
    EXPECT_TRUE(made) << made.error();
    return made ? made->path : std::filesystem::path();
  }();
  return path;
}

struct SigningApp : ::testing::Test {
  FolvexApp app = FolvexApp::make();
  std::shared_ptr<Woken> woken = std::make_shared<Woken>();

  void SetUp() override {
    app.keychain_on = false;
    app.wake = [w = woken] { w->wake(); };
  }
  // Opens the dialog and starts importing the file with the password.
  void start_import(const std::string& password) {
    app.start_signing_at(0, std::nullopt, std::nullopt, std::nullopt);
    app.sign_draft->new_id.create_new = false;
    app.sign_draft->new_id.file_path = id_file().string();
    app.sign_draft->new_id.file_password = password;
    app.create_digital_id();
    ASSERT_EQ(app.sign_draft->waiting, sign_ui::IdWork::Importing);
  }
};

TEST_F(SigningApp, AnImportedIdIsSelectedOnTheListPage) {
  start_import("cy-password");
  woken->wait_for(1);
  app.take_id_answer();
  ASSERT_EQ(app.digital_ids.size(), 1u);
  EXPECT_EQ(app.digital_ids[0].name, "Cy Doe");
  EXPECT_EQ(app.digital_ids[0].path, id_file().string());
  EXPECT_EQ(app.sign_draft->selected, 0u);
  EXPECT_EQ(app.sign_draft->step, 0);
  EXPECT_EQ(app.sign_draft->waiting, sign_ui::IdWork::None);
  EXPECT_TRUE(app.sign_draft->new_id.file_path.empty()) << "the form is reset";
  // The same file again replaces its entry instead of adding one.
  start_import("cy-password");
  woken->wait_for(2);
  app.take_id_answer();
  EXPECT_EQ(app.digital_ids.size(), 1u);
}

TEST_F(SigningApp, AWrongPasswordKeepsTheFormAndSaysSo) {
  start_import("not-it");
  woken->wait_for(1);
  app.take_id_answer();
  EXPECT_TRUE(app.digital_ids.empty());
  EXPECT_EQ(app.sign_draft->error, "The password is incorrect.");
  EXPECT_EQ(app.sign_draft->step, 1);
  EXPECT_EQ(app.sign_draft->new_id.file_path, id_file().string());
  EXPECT_EQ(app.sign_draft->waiting, sign_ui::IdWork::None);
}

TEST_F(SigningApp, AnAnswerForAnEarlierOpeningIsDropped) {
  start_import("cy-password");
  // Closed and opened again before the worker answers: the new dialog asked for nothing.
  app.dialog.reset();
  app.sign_draft.reset();
  app.start_signing_at(0, std::nullopt, std::nullopt, sign_ui::level_form_fill);
  woken->wait_for(1);
  app.take_id_answer();
  EXPECT_TRUE(app.digital_ids.empty());
  EXPECT_EQ(app.sign_draft->step, 1);
  EXPECT_FALSE(app.sign_draft->error);
}

TEST_F(SigningApp, SignRefusesWithoutADocumentOrAUsableId) {
  app.digital_ids = {{"/gone.p12", "Gone", "I", "", "x", "Expired"}};
  app.start_signing_at(0, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(app.sign_draft->selected);
  app.sign_action();
  EXPECT_EQ(app.sign_draft->error, "no document");
  folvex_testing::TempDir dir;
  app.open_path(folvex_ui_tests::copy_of_minimal(dir, "a.pdf"));
  ASSERT_TRUE(app.active());
  app.sign_draft->selected = 0;  // an unusable entry is never signed with
  app.sign_action();
  EXPECT_EQ(app.sign_draft->error, "Choose a digital ID.");
  app.sign_draft->selected = 5;
  app.sign_action();
  EXPECT_EQ(app.sign_draft->error, "Choose a digital ID.");
  EXPECT_EQ(app.sign_draft->waiting, sign_ui::IdWork::None);
}

// With the system key store on, as the window runs: this system has none, so its search adds no
// entry and says nothing, and entries remembered from a store (which only a session may hold)
// are dropped when the dialog opens; the files' entries stay, in order.
TEST_F(SigningApp, TheStoreOfThisSystemAddsNothingAndStoreEntriesAreDropped) {
  app.keychain_on = true;
  app.digital_ids = {{"keychain:" + std::string(64, 'a'), "Kept in a store", "I", "", "x", {}},
                     {"/ids/a.p12", "A", "I", "", "x", {}},
                     {"windows:1234", "Windows store", "I", "", "x", {}},
                     {"/ids/b.p12", "B", "I", "", "x", {}}};
  app.start_signing_at(0, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(app.sign_draft);
  ASSERT_EQ(app.digital_ids.size(), 2u);
  EXPECT_EQ(app.digital_ids[0].path, "/ids/a.p12");
  EXPECT_EQ(app.digital_ids[1].path, "/ids/b.p12");
  EXPECT_FALSE(app.toast) << app.toast->text;
}

}  // namespace
