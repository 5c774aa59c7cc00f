// The last session: lexical absolute paths, reading the stored record, and reopening it at
// start beside command-line files and recovery copies.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "folvex/testing/testing.h"
#include "folvex/ui/files/last_session.h"
#include "../support/app_test_support.h"

namespace {

using namespace folvex_ui_tests;
namespace fs = std::filesystem;
namespace json = folvex_platform::json;
using folvex_ui::last_session::LastSession;

// Follows the last session from its stored record to open tabs. absolute() tidies paths as text,
// LastSession::from_json reads the record and tolerates odd entries, and reopen_last_files opens
// what session_to_reopen holds, so that field has to be filled before the call. The
// reopen_last_session switch governs both ends: when it is off nothing is reopened and persist
// stores null.
TEST(LastSession, AbsoluteIsLexical) {
  const std::string here = fs::current_path().string();
  // Doubled slashes and "." parts go, but ".." stays: if "/a" were a symbolic link, dropping
  // "a/.." could name another file. A relative path is joined to the current folder, while an
  // empty one stays empty. The invalid byte becomes U+FFFD.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a//b/./c.pdf", "/a/b/c.pdf"},
      {"/a/../b/", "/a/../b/"},
      {"x/./y.pdf", here + "/x/y.pdf"},
      {"", ""},
      {"/", "/"},
      {"/no/such/link", "/no/such/link"},
      {"/bad\xff.pdf", "/bad\xef\xbf\xbd.pdf"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(folvex_ui::last_session::absolute(in), out) << in;
}

TEST(LastSession, FromJson) {
  json::Array files;
  for (int i = 0; i < 70; ++i) {
    if (i == 3) files.push_back(json::Object{{"page", json::Value(1)}});  // no path: not counted
    files.push_back(json::Object{{"path", json::Value("/f" + std::to_string(i) + ".pdf")},
                                 {"page", json::Value(i)}});
  }
  files.push_back(json::Object{{"path", json::Value("")}});
  const auto read = LastSession::from_json(json::Object{{"files", json::Value(files)},
                                                        {"active", json::Value("/f1.pdf")}});
  ASSERT_EQ(read.files.size(), 64u);
  // 64 entries are kept. Had the one without a path taken a place, the last would be /f62.pdf.
  EXPECT_EQ(read.files[63].first, "/f63.pdf");
  EXPECT_EQ(read.active, std::optional<std::string>("/f1.pdf"));
  // A page that is negative, fractional, text or absent reads as 0 and its entry is kept; an
  // active value that is no string reads as none.
  const auto pages = json::parse(
      R"({"files": [{"path": "/a", "page": -2}, {"path": "/b", "page": 1.5}, {"path": "/c", "page": "3"}, {"path": "/d"}], "active": 4})",
      8);
  ASSERT_TRUE(pages);
  const auto odd = LastSession::from_json(*pages);
  ASSERT_EQ(odd.files.size(), 4u);
  for (const auto& [path, page] : odd.files) EXPECT_EQ(page, 0u) << path;
  EXPECT_FALSE(odd.active);
  // A record that isn't an object gives an empty session, not an error.
  EXPECT_TRUE(LastSession::from_json(json::Value("x")).files.empty());
}

TEST(LastSession, ReopenSkipsGivenRecoveredMissingAndExtraFiles) {
  folvex_testing::TempDir dir;
  LastSession stored;
  for (int i = 0; i < 70; ++i) {
    const auto name = "f" + std::to_string(i) + ".pdf";
    if (i != 5) copy_of_minimal(dir, name);  // f5 is missing: skipped, not counted
    // f0 is stored with page 9, though the file has a single page, so the page has to be pulled
    // back to index 0 on reopening.
    stored.files.emplace_back((dir / name).string(), i == 0 ? 9 : 0);
  }
  stored.active = (dir / "f2.pdf").string();
  auto app = folvex_ui::FolvexApp::make();
  app.reopen_last_session = true;
  // Going through JSON applies the limit, so f64 to f69 are already gone here.
  app.session_to_reopen = LastSession::from_json(stored.to_json());  // as restored at start
  app.recovered.push_back({"1-2-3", "f1.pdf", (dir / "f1.pdf").string(), 1, false});
  const std::vector<fs::path> given = {dir / "f3.pdf"};
  app.reopen_last_files(given);
  // 64 entries are stored at most; of those, f1 (recovery), f3 (given) and f5 (missing) are
  // not opened here.
  EXPECT_EQ(app.views.size(), 61u);
  for (const auto& v : app.views) {
    const auto& path = *app.session.find(v.doc)->path;
    EXPECT_NE(path, (dir / "f1.pdf").string());
    EXPECT_NE(path, (dir / "f3.pdf").string());
  }
  EXPECT_EQ(app.views[0].page, 0u) << "a page past the end shows the last page";
  ASSERT_TRUE(app.active_view);
  // The active file is found by its path. With f1 skipped, f2 is the second tab, and going by its
  // stored position 2 would show f4.
  EXPECT_EQ(*app.session.find(app.views[*app.active_view].doc)->path, (dir / "f2.pdf").string());
  EXPECT_TRUE(app.session_to_reopen.files.empty()) << "used once";
}

TEST(LastSession, OffStoresNullAndReopensNothing) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  // The entry is put in directly, so it is the switch that keeps it from opening and not an empty
  // list.
  app.session_to_reopen.files.emplace_back(copy_of_minimal(dir, "a.pdf").string(), 0);
  app.reopen_last_session = false;
  app.reopen_last_files({});
  EXPECT_TRUE(app.views.empty());
  // A tab is open when persist runs, so the null comes from the switch and not from a lack of
  // files.
  app.open_path(dir / "a.pdf");
  const auto stored = json::parse(app.persist(), 64);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->find("last_session")->is_null());
}

TEST(LastSession, OnlyTheFirstProtectedFileAsks) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  auto app = folvex_ui::FolvexApp::make();
  app.reopen_last_session = true;
  app.session_to_reopen.files = {{encrypted_copy(dir, "one.pdf", "1").string(), 0},
                                 {encrypted_copy(dir, "two.pdf", "2").string(), 0},
                                 {copy_of_minimal(dir, "open.pdf").string(), 0}};
  app.reopen_last_files({});
  // The second protected file is dropped without waiting for a prompt, unlike files opened through
  // open_path, which queue. The unprotected third one opens even while the prompt is up.
  ASSERT_TRUE(app.password_prompt);
  EXPECT_EQ(app.password_prompt->name, "one.pdf");
  EXPECT_TRUE(app.waiting_prompts.empty());
  EXPECT_EQ(app.views.size(), 1u);
}

}  // namespace
