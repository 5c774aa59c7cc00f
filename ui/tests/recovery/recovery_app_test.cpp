// Crash recovery through the application state: another instance that autosaves and is killed,
// the copies offered at the next start, recovered, saved, discarded; protected copies; failed
// autosaves that are tried again; and the copies removed when nothing can be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "folvex/ui/editing/editing.h"
#include "../support/app_test_support.h"
#include "../support/ready_child.h"

namespace {

using namespace folvex_ui_tests;
namespace fs = std::filesystem;
namespace ed = folvex_engine::edits;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// The copies only (the running instance's lock file left out).
std::vector<std::string> copies_in(const fs::path& folder) {
  auto out = names_in(folder);
  std::erase_if(out, [](const std::string& n) { return n.ends_with(".lock"); });
  return out;
}

// An instance (the helper's app mode with these arguments) that does its work and is killed;
// its pid, or -1 when it failed (the test has then failed, with the reason).
pid_t run_then_crash(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"app"};
  argv.insert(argv.end(), args.begin(), args.end());
  ReadyChild child(argv);
  const auto crashed = child.crash_once_ready();
  EXPECT_TRUE(crashed);
  return crashed ? child.pid() : -1;
}

TEST(RecoveryApp, KilledInstanceIsRecoveredAtTheNextStart) {
  folvex_testing::TempDir dir;
  const auto doc = copy_of_minimal(dir, "Thesis.pdf");
  const auto folder = dir / "Recovery";
  const pid_t child = run_then_crash({"--folder", folder.string(), "--clock", "1700000000",
                                      "--open", doc.string(), "--rotate-each"});
  ASSERT_GT(child, 0);
  const std::string key = fmt::format("1700000000-{}-1", child);
  ASSERT_EQ(copies_in(folder), (std::vector<std::string>{key + ".json", key + ".pdf"}));
  const auto text = folvex_testing::read_file(folder / (key + ".json"));
  EXPECT_EQ(std::string(text.begin(), text.end()),
            fmt::format("{{\n  \"key\": \"{}\",\n  \"name\": \"Thesis.pdf\",\n  \"path\": \"{}\",\n"
                        "  \"saved_at\": 1700000000,\n  \"encrypted\": false\n}}",
                        key, doc.string()));
  const auto check = folvex_testing::run_tool({"qpdf", "--check", (folder / (key + ".pdf")).string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;

  auto app = folvex_ui::FolvexApp::make();
  app.enable_recovery(folder);
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::Recovery);
  ASSERT_EQ(app.recovered.size(), 1u);
  app.recover({key});
  EXPECT_TRUE(app.recovered.empty());
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  const auto* record = app.session.find(app.views[0].doc);
  EXPECT_EQ(record->path, std::optional<std::string>(doc.string()));
  EXPECT_EQ(record->info.pages[0].rotation, 90);
  EXPECT_TRUE(app.has_unsaved_work(0));
  // Already on disk: the next autosave writes nothing until the document changes.
  app.autosave_now();
  EXPECT_EQ(copies_in(folder).size(), 2u);
  ASSERT_TRUE(app.save_view(0, false)) << toast_text(app);
  EXPECT_TRUE(copies_in(folder).empty()) << "saving removes the copy";
  app.shutdown_recovery();
  EXPECT_TRUE(copies_in(folder).empty());
}

TEST(RecoveryApp, DiscardRemovesTheCopies) {
  folvex_testing::TempDir dir;
  const auto folder = dir / "Recovery";
  ASSERT_GT(run_then_crash({"--folder", folder.string(), "--open",
                            copy_of_minimal(dir, "a.pdf").string(), "--open",
                            copy_of_minimal(dir, "b.pdf").string(), "--rotate-each"}),
            0);
  ASSERT_EQ(copies_in(folder).size(), 4u);
  auto app = folvex_ui::FolvexApp::make();
  app.enable_recovery(folder);
  ASSERT_EQ(app.recovered.size(), 2u);
  std::vector<std::string> keys;
  for (const auto& m : app.recovered) keys.push_back(m.key);
  app.discard_recovered(keys);
  EXPECT_TRUE(app.recovered.empty());
  EXPECT_TRUE(copies_in(folder).empty());
}

TEST(RecoveryApp, ProtectedCopyAsksForItsPassword) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto doc = encrypted_copy(dir, "locked.pdf", "pw");
  const auto folder = dir / "Recovery";
  ASSERT_GT(run_then_crash({"--folder", folder.string(), "--open", doc.string(), "--password",
                            "pw", "--rotate-each"}),
            0);
  auto app = folvex_ui::FolvexApp::make();
  app.enable_recovery(folder);
  ASSERT_EQ(app.recovered.size(), 1u);
  EXPECT_TRUE(app.recovered[0].encrypted);
  app.recover({app.recovered[0].key});
  ASSERT_TRUE(app.password_prompt) << toast_text(app);
  ASSERT_TRUE(app.password_prompt->recovery);
  app.submit_password("pw");
  ASSERT_EQ(app.views.size(), 1u) << toast_text(app);
  const auto* record = app.session.find(app.views[0].doc);
  EXPECT_EQ(record->path, std::optional<std::string>(doc.string()));
  EXPECT_TRUE(record->unsaved);
  EXPECT_EQ(record->info.pages[0].rotation, 90);
  // Closing the tab without saving removes the copy it came from.
  app.close_tab(0);
  EXPECT_TRUE(copies_in(folder).empty());
}

TEST(RecoveryApp, FailedAutosaveIsTriedAgainAndCopiesLiveAsLongAsTheWork) {
  folvex_testing::TempDir dir;
  const auto folder = dir / "Recovery";
  auto app = folvex_ui::FolvexApp::make();
  std::uint64_t now = 100;
  app.wall_clock = [&] { return now; };
  app.enable_recovery(folder);
  EXPECT_FALSE(app.dialog);
  app.open_path(copy_of_minimal(dir, "a.pdf"));
  ASSERT_TRUE(app.apply_edit(ed::RotatePages{{0}, 90}));
  folvex_ui::editing::set_write_seams(
      {{}, [](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }});
  app.autosave_now();
  folvex_ui::editing::set_write_seams({});
  EXPECT_TRUE(copies_in(folder).empty());
  now = 160;
  app.autosave_now();  // no change since, but nothing was stored: written now
  ASSERT_EQ(copies_in(folder).size(), 2u);
  const auto json = folder / copies_in(folder)[0];
  const auto first = folvex_testing::read_file(json);
  now = 700;
  app.autosave_now();  // ten minutes without a change: not written again
  EXPECT_EQ(folvex_testing::read_file(json), first);
  // A quit with unsaved work keeps every copy; without, it removes them.
  app.shutdown_recovery();
  EXPECT_EQ(copies_in(folder).size(), 2u);
  app.session.find(app.views[0].doc)->unsaved = false;
  app.shutdown_recovery();
  EXPECT_TRUE(copies_in(folder).empty());
}

}  // namespace
