// Protecting a document with passwords and removing its protection through Session::apply,
// checked on the saved bytes by qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/edit_context.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Protection;
using folvex_engine::Session;

// Applies protection and its removal to one-page documents in a Session, then lets outside
// programs judge the result. A test opens bytes, applies an edit, saves through saved_bytes and
// hands the buffer to show_encryption or pdfinfo_exit, which write it to a temporary file and run
// the tool. Some tests also reopen the bytes in a second Session, or look at the editor's keys
// after undo and redo. One test swaps the engine's random source to learn a generated password,
// and a guard resets it afterwards.
folvex_testing::ToolResult show_encryption(const folvex_cos::bytes::Buffer &bytes,
                                           const std::optional<std::string> &password) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  std::vector<std::string> argv = {"qpdf", "--show-encryption"};
  // Without a value no password option is passed, which is how the tests ask whether a file opens
  // without one.
  if (password)
    argv.push_back("--password=" + *password);
  argv.push_back((dir / "f.pdf").string());
  return folvex_testing::run_tool(argv, /*keep_stderr=*/true);
}

// Gives only the exit code, which is nonzero when pdfinfo can't open the file. The password goes
// in as the user password, so this checks the open password with a second PDF reader.
int pdfinfo_exit(const folvex_cos::bytes::Buffer &bytes, const std::optional<std::string> &pw) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  std::vector<std::string> argv = {"pdfinfo"};
  if (pw)
    argv.insert(argv.end(), {"-upw", *pw});
  argv.push_back((dir / "f.pdf").string());
  return folvex_testing::run_tool(argv).exit_code;
}

folvex_engine::Edit protect(Protection p) { return folvex_engine::edits::ProtectWithPassword{p}; }

folvex_cos::bytes::SharedBuffer saved_bytes(Session &session, DocId id) {
  auto saved = session.save_bytes(id);
  // Throws because a function returning a value can't use ASSERT; GoogleTest reports the exception
  // as a failure of the running test.
  if (!saved)
    throw std::runtime_error(saved.error().message());
  return *saved;
}

// The added newline makes the text run to the end of its line, so "R = 6" doesn't match "R = 60".
// What stands before it on the line isn't compared.
bool has_line(const std::string &output, const std::string &line) {
  return output.find(line + "\n") != std::string::npos;
}

TEST(ProtectWithPassword, SavedFileNeedsTheOpenPasswordAndCarriesThePermissions) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // Copying content isn't granted here and compatibility keeps its default, so the report below
  // also pins down the defaults: no extraction for any purpose, and "R = 6".
  Protection p;
  p.open_password = "secret";
  p.permissions_password = "owner";
  p.printing = 2;
  p.changes_allowed = 1;
  p.allow_accessibility = true;
  ASSERT_TRUE(session.apply(id, protect(p)));
  const auto saved = saved_bytes(session, id);

  const auto check = qpdf_check(*saved, "secret");
  EXPECT_EQ(check.exit_code, 0) << check.output;
  // Asking with the permissions password proves that it is accepted as the owner password; the
  // open password must be reported as the user password further down.
  const auto shown = show_encryption(*saved, "owner");
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  for (const char *line :
       {"R = 6", "Supplied password is owner password", "extract for accessibility: allowed",
        "extract for any purpose: not allowed", "print low resolution: allowed",
        "print high resolution: allowed", "modify document assembly: allowed",
        "modify forms: not allowed", "modify annotations: not allowed",
        "modify other: not allowed"})
    EXPECT_TRUE(has_line(shown.output, line)) << line << "\n" << shown.output;
  EXPECT_TRUE(has_line(show_encryption(*saved, "secret").output,
                       "Supplied password is user password"));

  EXPECT_NE(pdfinfo_exit(*saved, std::nullopt), 0) << "no password";
  EXPECT_EQ(pdfinfo_exit(*saved, "secret"), 0);

  // A fresh session holds no keys from the first one, so opening depends on the password given:
  // none and a wrong one must both fail.
  Session other;
  EXPECT_FALSE(other.open("p.pdf", std::nullopt, saved, std::nullopt));
  EXPECT_FALSE(other.open("p.pdf", std::nullopt, saved, "wrong"));
  EXPECT_TRUE(other.open("p.pdf", std::nullopt, saved, "secret"));
}

TEST(ProtectWithPassword, CompatibilityLevelsChooseTheHandler) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  // Indexed by compatibility level, so the order matters: level 0 must give "R = 2" and level 3 "R
  // = 6". Revision 5 is not among the results.
  const char *revisions[] = {"R = 2", "R = 3", "R = 4", "R = 6"};
  for (std::uint8_t level = 0; level < 4; ++level) {
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
    Protection p;
    p.open_password = "open";
    p.permissions_password = "perm";
    p.compatibility = level;
    // The level is converted to int for the message because a std::uint8_t would print as a
    // character.
    ASSERT_TRUE(session.apply(id, protect(p))) << int{level};
    const auto saved = saved_bytes(session, id);
    EXPECT_EQ(qpdf_check(*saved, "open").exit_code, 0) << int{level};
    EXPECT_TRUE(has_line(show_encryption(*saved, "perm").output, revisions[level])) << int{level};
  }
}

// The random source behind EditCtx::entropy, recording what it handed out.
std::mutex drawn_lock;
// One entry per call, in call order, so the size counts the draws and an index picks one of them.
std::vector<std::vector<std::uint8_t>> drawn;
bool recording_source(std::span<std::uint8_t> out) {
  static std::random_device device;
  for (auto &b : out)
    b = static_cast<std::uint8_t>(device());
  std::lock_guard hold(drawn_lock);
  drawn.emplace_back(out.begin(), out.end());
  return true;
}

// Ties the replaced source to a scope, so it is reset even when an ASSERT leaves the test early.
// The destructor sets nullptr and not the source that was there before, so guards must not be
// nested.
struct RandomSourceGuard {
  explicit RandomSourceGuard(folvex_engine::RandomSource source) {
    folvex_engine::set_random_source_for_testing(source);
  }
  ~RandomSourceGuard() { folvex_engine::set_random_source_for_testing(nullptr); }
};

// Writes two lower-case digits per byte, keeping leading zeros: the bytes 0x0a and 0xff give
// "0aff". Dropping the zero would give a different password from the one the test looks for.
std::string hex_of(const std::vector<std::uint8_t> &bytes) {
  std::string out;
  for (const auto b : bytes)
    out += fmt::format("{:02x}", b);
  return out;
}

TEST(ProtectWithPassword, WithoutPermissionsPasswordEachApplicationMakesItsOwn) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  RandomSourceGuard guard(recording_source);
  std::vector<std::string> generated;
  for (int round = 0; round < 2; ++round) {
    // Starts each round empty, so that index 1 is the second draw of this round and not of an
    // earlier one.
    drawn.clear();
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
    Protection p;
    p.open_password = "open";
    ASSERT_TRUE(session.apply(id, protect(p)));
    // Checked before drawn[1] is read, which would be out of range with fewer draws.
    ASSERT_EQ(drawn.size(), 2u) << "two draws: the seed, then the permissions password";
    // The generated password is the hex text of the draw, so 32 random bytes make 64 characters.
    // It is copied before saving, so later draws can't change it.
    const std::string password = hex_of(drawn[1]);
    ASSERT_EQ(password.size(), 64u);
    generated.push_back(password);
    const auto saved = saved_bytes(session, id);
    // The caller never set this password, yet qpdf must accept the recorded one as the owner
    // password.
    const auto shown = show_encryption(*saved, password);
    EXPECT_TRUE(has_line(shown.output, "Supplied password is owner password")) << shown.output;
    EXPECT_TRUE(has_line(shown.output, "modify anything: allowed")) << "no restrictions";
    EXPECT_EQ(pdfinfo_exit(*saved, "open"), 0);
  }
  // A fixed password would pass both rounds, so only this comparison shows that a new one is made
  // each time.
  EXPECT_NE(generated[0], generated[1]);
}

TEST(ProtectWithPassword, RefusalsAndUndo) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const auto plain = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, plain);
  // Protection with neither password is refused, and the same document must still take the valid
  // protection that follows.
  const auto refused = session.apply(id, protect(Protection{}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "enter a password to open the document, a permissions password, or both");

  Protection p;
  // With only a permissions password the file stays readable by anyone, which is why the report is
  // then asked for without a password.
  p.permissions_password = "perm";
  ASSERT_TRUE(session.apply(id, protect(p)));
  EXPECT_EQ(session.find(id)->editor->keys.permissions_password, "perm");
  const auto protected_bytes = saved_bytes(session, id);
  EXPECT_TRUE(has_line(show_encryption(*protected_bytes, std::nullopt).output, "R = 6"))
      << "opens without a password";

  // Undo must work after a save and take back both the keys and the encryption of the next saved
  // file; redo brings the permissions password back.
  ASSERT_TRUE(session.undo(id));
  EXPECT_EQ(session.find(id)->editor->keys, folvex_engine::Keys{});
  const auto after_undo = saved_bytes(session, id);
  EXPECT_TRUE(show_encryption(*after_undo, std::nullopt).output.starts_with("File is not encrypted"));
  ASSERT_TRUE(session.redo(id));
  EXPECT_EQ(session.find(id)->editor->keys.permissions_password, "perm");
}

// Starts from a file that was already encrypted when opened, unlike the next test, where the
// protection is added in the session.
TEST(RemoveSecurity, WritesAnUnencryptedFile) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const DocId id = open_bytes(session, qpdf_encrypted(one_page_pdf(), ""), "o");
  ASSERT_TRUE(session.apply(id, folvex_engine::edits::RemoveSecurity{}));
  const auto saved = saved_bytes(session, id);
  EXPECT_TRUE(show_encryption(*saved, std::nullopt).output.starts_with("File is not encrypted"))
      << show_encryption(*saved, std::nullopt).output;
  EXPECT_EQ(qpdf_check(*saved).exit_code, 0);
  Session other;
  EXPECT_TRUE(other.open("plain.pdf", std::nullopt, saved, std::nullopt));

  // The second removal is judged by the document's present state, not by the encrypted file it was
  // opened from.
  const auto again = session.apply(id, folvex_engine::edits::RemoveSecurity{});
  ASSERT_FALSE(again) << "removed already";
  EXPECT_EQ(again.error().message(), "the document isn't protected");
}

TEST(RemoveSecurity, RefusedOnAnUnprotectedDocumentAndUndoesAProtectionOfThisSession) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  const auto refused = session.apply(id, folvex_engine::edits::RemoveSecurity{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the document isn't protected");

  Protection p;
  p.open_password = "open";
  ASSERT_TRUE(session.apply(id, protect(p)));
  // Accepted now although the same edit was refused above: the protection applied in between
  // counts, even though it was never saved.
  ASSERT_TRUE(session.apply(id, folvex_engine::edits::RemoveSecurity{}));
  const auto saved = saved_bytes(session, id);
  EXPECT_TRUE(show_encryption(*saved, std::nullopt).output.starts_with("File is not encrypted"));
}

} // namespace
} // namespace folvex_engine_tests
