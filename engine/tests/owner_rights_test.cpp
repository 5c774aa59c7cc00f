// Owner rights given to a document opened without them: only the file's owner password gives
// them, nothing changes for any other, and once given they hold for the document's edits, its
// undo states, its commands and the file it is saved as.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/crypt/handler.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/session.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace owner_rights_test {

using folvex_engine::DocId;
using folvex_engine::Session;
namespace commands = folvex_engine::commands;
namespace edits = folvex_engine::edits;

bool restricted(const Session &session, DocId id) {
  const auto &doc = session.find(id)->editor->doc;
  return doc.security && doc.security->restricted;
}

bool enabled(const Session &session, DocId id, std::string_view command) {
  return commands::is_enabled(*commands::find(command), session, id);
}

// Files qpdf encrypted with an owner password "master" and restrictions, opened with their user
// password (empty, or "view").
struct Case {
  const char *file;
  std::optional<std::string> user;
};
constexpr const char *owner = "master";
const Case cases[] = {
    {"qpdf/enc-R2,V1,O=master.pdf", std::nullopt},
    {"qpdf/enc-R3,V2,O=master.pdf", std::nullopt},
    {"qpdf/enc-XI-R6,V5,O=master.pdf", std::nullopt},
    {"qpdf/enc-R3,V2,U=view,O=master.pdf", "view"},
    {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "view"},
};

TEST(OwnerRights, OnlyTheOwnerPasswordGivesThem) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Session session;
    const auto id = session.open("f.pdf", std::nullopt, corpus_file(c.file), c.user);
    ASSERT_TRUE(id) << id.error().message();
    ASSERT_TRUE(restricted(session, *id));
    EXPECT_FALSE(enabled(session, *id, "protect.remove"));
    EXPECT_TRUE(commands::is_enabled_with_owner_rights(*commands::find("protect.remove"), session,
                                                       *id));
    // Neither a wrong password nor the user's own gives more than the user has.
    for (const std::string &other : {std::string("wrong"), c.user.value_or(""),
                                     std::string("maste")}) {
      SCOPED_TRACE(other);
      const auto granted = session.grant_owner_rights(*id, other);
      ASSERT_TRUE(granted);
      EXPECT_FALSE(*granted);
      EXPECT_TRUE(restricted(session, *id));
    }
    const auto granted = session.grant_owner_rights(*id, owner);
    ASSERT_TRUE(granted);
    EXPECT_TRUE(*granted);
    EXPECT_FALSE(restricted(session, *id));
    EXPECT_TRUE(session.find(*id)->security_summary()->full_rights);
    EXPECT_TRUE(enabled(session, *id, "protect.remove"));
    EXPECT_TRUE(enabled(session, *id, "export.text"));
    EXPECT_TRUE(enabled(session, *id, "print.dialog"));
    // Asked again, the rights are already there.
    EXPECT_EQ(session.grant_owner_rights(*id, "anything"), true);
  }
}

// Remove security, which the restrictions refused, is made once the rights are given: the edits
// before it, undone, keep the rights; saved, the file is read again with the owner password; and
// in the end the file is written without encryption.
TEST(OwnerRights, HoldForEditsUndoAndSaving) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Session session;
    const auto id = session.open("f.pdf", std::nullopt, corpus_file(c.file), c.user);
    ASSERT_TRUE(id);
    const folvex_engine::Edit info = edits::SetDocumentInfo{"Title", "Granted"};
    ASSERT_FALSE(session.apply(*id, edits::RemoveSecurity{}));
    ASSERT_EQ(session.grant_owner_rights(*id, owner), true);
    ASSERT_TRUE(session.apply(*id, info));
    ASSERT_TRUE(session.undo(*id));
    EXPECT_FALSE(restricted(session, *id)) << "the state before the edit";
    ASSERT_TRUE(session.redo(*id));

    const auto saved = session.save_bytes(*id);
    ASSERT_TRUE(saved) << saved.error().message();
    ASSERT_TRUE(session.mark_saved(*id, *saved));
    EXPECT_FALSE(restricted(session, *id)) << "read again with the owner password";
    ASSERT_TRUE(session.revert(*id));
    EXPECT_FALSE(restricted(session, *id)) << "reverted with the owner password";

    ASSERT_TRUE(session.apply(*id, edits::RemoveSecurity{}));
    const auto plain = session.save_bytes(*id);
    ASSERT_TRUE(plain);
    const auto reread = folvex_cos::document::Document::open_with_stream_limit(
        *plain, std::nullopt, folvex_cos::document::max_stream_limit);
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->security);
    EXPECT_FALSE(reread->trailer.get("Encrypt"));
  }
}

// The pages of a file that forbids copying leave it (extracted, or taken from its bytes as a
// paste takes them) only once the owner password is given, and the password the document then
// holds opens its bytes with those rights.
TEST(OwnerRights, PagesLeaveAFileThatForbidsCopyingOnlyWithThem) {
  std::size_t tried = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Session session;
    const auto id = session.open("f.pdf", std::nullopt, corpus_file(c.file), c.user);
    const auto target = session.open("t.pdf", std::nullopt, buffer_of(one_page_pdf()),
                                     std::nullopt);
    ASSERT_TRUE(id && target);
    if (session.find(*id)->editor->doc.security->encrypt_dict.p & 16)
      continue; // copying allowed
    ++tried;
    const std::size_t first[] = {0};
    const auto refused = session.extract(*id, first);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "the document's security settings don't allow extracting pages; open it with the "
              "owner password to make this change");
    const auto paste = [&](std::optional<std::string> password) {
      return session.apply(*target, edits::InsertPagesFrom{"f.pdf", folvex_engine::PageList{0},
                                                           session.find(*id)->bytes, 1,
                                                           std::move(password)});
    };
    const auto not_pasted = paste(c.user);
    ASSERT_FALSE(not_pasted);
    EXPECT_EQ(not_pasted.error().message(),
              "couldn't use f.pdf: its security settings don't allow copying pages");

    ASSERT_EQ(session.grant_owner_rights(*id, owner), true);
    EXPECT_TRUE(session.extract(*id, first));
    const auto pasted = paste(session.find(*id)->editor->keys.permissions_password);
    EXPECT_TRUE(pasted) << pasted.error().message();
  }
  EXPECT_EQ(tried, 4u);
}

} // namespace owner_rights_test
} // namespace folvex_engine_tests
