#pragma once
// Helpers for the tests that edit, undo and save documents: opening text into a session, common
// edits, files encrypted by qpdf, and pdfinfo's view of saved bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/platform/json.h"
#include "folvex/testing/testing.h"
#include "session_test_support.h"

namespace folvex_engine_tests {

inline folvex_engine::DocId open_bytes(folvex_engine::Session &session,
                                       folvex_cos::bytes::SharedBuffer bytes,
                                       std::optional<std::string> password = std::nullopt,
                                       std::string name = "f.pdf") {
  auto id = session.open(std::move(name), std::nullopt, std::move(bytes), std::move(password));
  if (!id)
    throw std::runtime_error("opening failed: " + id.error().message());
  return *id;
}

inline folvex_engine::Edit set_title(std::string title) {
  return folvex_engine::edits::SetDocumentInfo{"Title", std::move(title)};
}

inline folvex_engine::Edit rotate_first(std::int64_t angle) {
  return folvex_engine::edits::RotatePages{{0}, angle};
}

// The same rotation in a batch with a title change: mixed scopes, so the refresh after it
// summarises the whole document (where a test can make the summary fail).
inline folvex_engine::Edit rotate_first_fully(std::int64_t angle) {
  std::vector<folvex_engine::Edit> both;
  both.push_back(rotate_first(angle));
  both.push_back(set_title(fmt::format("Turned {}", angle)));
  return folvex_engine::edits::Batch{"Rotate", std::move(both)};
}

inline std::string text_of(const folvex_cos::bytes::Buffer &bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The file qpdf makes from the bytes with 256-bit encryption and the given extra restrictions.
inline folvex_cos::bytes::SharedBuffer qpdf_encrypted(const std::string &plain,
                                                      const std::string &restriction) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", plain);
  std::vector<std::string> argv = {"qpdf", "--encrypt", "u", "o", "256"};
  if (!restriction.empty())
    argv.push_back(restriction);
  argv.insert(argv.end(), {"--", (dir / "in.pdf").string(), (dir / "out.pdf").string()});
  const auto run = folvex_testing::run_tool(argv);
  if (run.exit_code != 0)
    throw std::runtime_error("qpdf could not encrypt the file");
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "out.pdf"));
}

// qpdf --check over the bytes: its exit code (0 is clean) and what it said.
inline folvex_testing::ToolResult qpdf_check(const folvex_cos::bytes::Buffer &bytes,
                                             const std::optional<std::string> &password = {}) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  std::vector<std::string> argv = {"qpdf", "--check"};
  if (password)
    argv.push_back("--password=" + *password);
  argv.push_back((dir / "f.pdf").string());
  return folvex_testing::run_tool(argv, /*keep_stderr=*/true);
}

// pdfinfo's value of one field ("Title", "Pages", …), white space trimmed; empty when absent.
inline std::string pdfinfo_field(const folvex_cos::bytes::Buffer &bytes, const std::string &field,
                                 const std::optional<std::string> &password = {}) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  std::vector<std::string> argv = {"pdfinfo"};
  if (password)
    argv.insert(argv.end(), {"-upw", *password});
  argv.push_back((dir / "f.pdf").string());
  const auto run = folvex_testing::run_tool(argv);
  const std::string key = field + ":";
  std::size_t at = 0;
  while (at < run.output.size()) {
    std::size_t end = run.output.find('\n', at);
    if (end == std::string::npos)
      end = run.output.size();
    const std::string line = run.output.substr(at, end - at);
    if (line.rfind(key, 0) == 0) {
      const auto first = line.find_first_not_of(' ', key.size());
      return first == std::string::npos ? std::string() : line.substr(first);
    }
    at = end + 1;
  }
  return {};
}

// Throws at the summary step of every opening and refresh while installed.
inline void fail_summary(folvex_engine::OpenStep step) {
  if (step == folvex_engine::OpenStep::Summarise)
    throw std::runtime_error("summary broke");
}

// Removes a test seam when the test ends, also when an assertion returns early.
struct OpenHookGuard {
  explicit OpenHookGuard(folvex_engine::OpenHook hook) {
    folvex_engine::set_open_hook_for_testing(hook);
  }
  ~OpenHookGuard() { folvex_engine::set_open_hook_for_testing(nullptr); }
  OpenHookGuard(const OpenHookGuard &) = delete;
  OpenHookGuard &operator=(const OpenHookGuard &) = delete;
};

// Saved documents checked by qpdf, qpdf's JSON report and undoing back to the input.
namespace json_support = folvex_platform::json;

struct Saved {
  folvex_testing::TempDir dir;
  std::string path;
};

// Saves the document as the session would and checks it with qpdf.
inline std::unique_ptr<Saved> save_checked(folvex_engine::Session &session, folvex_engine::DocId id) {
  auto saved = std::make_unique<Saved>();
  const auto bytes = session.save_bytes(id);
  EXPECT_TRUE(bytes) << bytes.error().message();
  saved->path = (saved->dir / "saved.pdf").string();
  folvex_testing::write_file(saved->path, bytes ? **bytes : folvex_cos::bytes::Buffer{});
  const auto check = folvex_testing::run_tool({"qpdf", "--check", saved->path}, true);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  return saved;
}

inline json_support::Value qpdf_key(const std::string &path, const std::string &key) {
  const auto run = folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=" + key, path});
  auto parsed = json_support::parse(run.output, 256);
  EXPECT_TRUE(parsed) << run.output.substr(0, 300);
  const json_support::Value *value = parsed ? parsed->find(key) : nullptr;
  return value ? *value : json_support::Value{};
}

inline std::string string_at(const json_support::Value *value) {
  return value && value->string() ? *value->string() : std::string();
}

// Undoing every edit gives back the bytes the file was opened from.
inline void expect_undo_restores(folvex_engine::Session &session, folvex_engine::DocId id, const folvex_cos::bytes::SharedBuffer &input,
                          int edits) {
  for (int i = 0; i < edits; ++i)
    ASSERT_TRUE(session.undo(id));
  const auto original = session.save_bytes(id);
  ASSERT_TRUE(original);
  EXPECT_EQ(**original, *input);
}

// Runs `fail`, an edit that must fail, on the unedited document and again after one other edit:
// the save stays the file itself, the undo list keeps just that other edit, and undoing it gives
// back the file.
inline void expect_failure_changes_nothing(folvex_engine::Session &session, folvex_engine::DocId id,
                                           const folvex_cos::bytes::SharedBuffer &input,
                                           const std::function<void()> &fail) {
  const auto undo_depth = [&] { return session.find(id)->editor->undo.size(); };
  fail();
  const auto saved = session.save_bytes(id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(**saved, *input);
  EXPECT_EQ(undo_depth(), 0u);
  ASSERT_TRUE(session.apply(id, set_title("Before")));
  fail();
  EXPECT_EQ(undo_depth(), 1u);
  ASSERT_TRUE(session.undo(id));
  const auto undone = session.save_bytes(id);
  ASSERT_TRUE(undone);
  EXPECT_EQ(**undone, *input);
}

} // namespace folvex_engine_tests
