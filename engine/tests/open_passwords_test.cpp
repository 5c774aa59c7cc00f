// Opening encrypted files through the session as qpdf opens them: an empty owner password needs
// no password, and revision 5 and 6 passwords are prepared before they are compared.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "edit_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::Session;

// One page encrypted by qpdf with the two passwords and the arguments after them.
folvex_cos::bytes::SharedBuffer encrypted(const std::string &user, const std::string &owner,
                                          const std::vector<std::string> &args) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", one_page_pdf());
  std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", user, owner};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--", (dir / "in.pdf").string(), (dir / "out.pdf").string()});
  const auto run = folvex_testing::run_tool(argv, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "out.pdf"));
}

// Whether mutool opens the bytes, with the password when one is given.
bool mutool_opens(const folvex_cos::bytes::Buffer &bytes, const std::optional<std::string> &password) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "f.pdf", bytes);
  std::vector<std::string> argv = {"mutool", "info"};
  if (password)
    argv.insert(argv.end(), {"-p", *password});
  argv.push_back((dir / "f.pdf").string());
  return folvex_testing::run_tool(argv, true).exit_code == 0;
}

// MuPDF itself refuses these files without the user password; the session shows and edits them,
// and what it saves still asks other readers for the user password, as the original does.
TEST(OpenPasswords, EmptyOwnerPasswordOpensWithFullRightsWithoutAPassword) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  for (const bool r5 : {false, true}) {
    SCOPED_TRACE(r5 ? "R5" : "R6");
    std::vector<std::string> args = {"256", "--allow-insecure"};
    if (r5)
      args.push_back("--force-R5");
    const auto bytes = encrypted("user", "", args);
    Session session;
    const auto id = session.open("f.pdf", std::nullopt, bytes, std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    const auto &record = *session.find(*id);
    ASSERT_TRUE(record.editor) << record.read_only_reason.value_or("");
    EXPECT_TRUE(record.info.encrypted);
    ASSERT_TRUE(record.security_summary());
    EXPECT_TRUE(record.security_summary()->owner);
    EXPECT_EQ(record.info.pages.size(), 1u);
    // Edits and saving work as with any owner opening.
    EXPECT_FALSE(mutool_opens(*bytes, std::nullopt));
    EXPECT_TRUE(mutool_opens(*record.display_bytes, std::nullopt));
    ASSERT_TRUE(session.apply(*id, set_title("Opened")));
    // An edit that reads the whole file again still reads it.
    ASSERT_TRUE(session.apply(*id, folvex_engine::edits::InsertBlankPage{1, 200, 300}));
    EXPECT_EQ(session.find(*id)->info.pages.size(), 2u);
    EXPECT_TRUE(mutool_opens(*session.find(*id)->display_bytes, std::nullopt));
    const auto saved = session.save_bytes(*id);
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(pdfinfo_field(**saved, "Title", std::string("user")), "Opened");
    EXPECT_FALSE(mutool_opens(**saved, std::nullopt));
    EXPECT_TRUE(mutool_opens(**saved, std::string("user")));
  }
}

// Under revisions 2 to 4 qpdf writes an empty owner password as the user password: the file
// still asks for one, here as in qpdf.
TEST(OpenPasswords, LegacyFilesWithAnEmptyOwnerPasswordStillAskForOne) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"40"}, std::vector<std::string>{"128", "--use-aes=n"},
        std::vector<std::string>{"128", "--use-aes=y"}}) {
    SCOPED_TRACE(args.size() == 1 ? "R2" : args[1]);
    const auto bytes = encrypted("user", "", args);
    Session session;
    const auto none = session.open("f.pdf", std::nullopt, bytes, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "the document is protected by a password");
    const auto id = session.open("f.pdf", std::nullopt, bytes, std::string("user"));
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_TRUE(session.find(*id)->editor);
  }
}

// A password typed with a soft hyphen or a feminine ordinal opens a revision 6 file encrypted
// with its prepared form, in the summary and for editing alike.
TEST(OpenPasswords, TypedPasswordOpensAFileEncryptedWithItsPreparedForm) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const std::pair<std::string, std::string> cases[] = {
      {"I\xC2\xAD"
       "X",
       "IX"},
      {"\xC2\xAA"
       "b",
       "ab"},
  };
  for (const auto &[typed, prepared] : cases) {
    SCOPED_TRACE(prepared);
    const auto bytes = encrypted(prepared, "owner", {"256"});
    Session session;
    const auto id = session.open("f.pdf", std::nullopt, bytes, typed);
    ASSERT_TRUE(id) << id.error().message();
    const auto &record = *session.find(*id);
    EXPECT_TRUE(record.editor) << record.read_only_reason.value_or("");
    EXPECT_EQ(record.info.pages.size(), 1u);
  }
}

} // namespace
} // namespace folvex_engine_tests
