// Applying an edit: the checks that refuse it, the copy it runs on, the undo entry, the refresh,
// and that a refused, failed, crashed or rolled-back edit leaves the document exactly as it was.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "edit_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Document;
using folvex_engine::EditError;
using folvex_engine::Session;
namespace edits = folvex_engine::edits;

// What a refused edit must leave as it was.
struct Snapshot {
  // The buffer's address, compared but not followed: an equal copy in another buffer would count
  // as a change.
  const void *doc_bytes;
  std::size_t edits;
  // The contents, copied out, so that a change made inside the buffer would show as well.
  std::string bytes;
  std::size_t undo;
  std::size_t redo;
  std::uint64_t changes;
  bool unsaved;
  std::optional<std::string> title;

  // Needs a document that can be edited, since it reads through the editor. The title stands for
  // the summary, which is refreshed apart from the document itself.
  static Snapshot of(const Document &record) {
    return {record.editor->doc.bytes.get(),
            record.editor->doc.edits.size(),
            text_of(*record.bytes),
            record.editor->undo.size(),
            record.editor->redo.size(),
            record.changes,
            record.unsaved,
            record.info.title};
  }
  bool operator==(const Snapshot &) const = default;
};

// Compares field by field, so that a failure names the part that changed.
void expect_unchanged(const Snapshot &before, const Document &record) {
  const Snapshot after = Snapshot::of(record);
  EXPECT_EQ(after.doc_bytes, before.doc_bytes);
  EXPECT_EQ(after.edits, before.edits);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.undo, before.undo);
  EXPECT_EQ(after.redo, before.redo);
  EXPECT_EQ(after.changes, before.changes);
  EXPECT_EQ(after.unsaved, before.unsaved);
  EXPECT_EQ(after.title, before.title);
}

TEST(Apply, EditBecomesTheDocumentWithAnUndoEntry) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  const auto edit = set_title("Minutes");
  const std::string label = edit.label();
  // A clone is handed over, because the original is still needed for its label and scope below.
  ASSERT_TRUE(session.apply(id, edit.clone()));
  const auto &record = *session.find(id);
  EXPECT_TRUE(record.unsaved);
  EXPECT_EQ(record.changes, 1u);
  ASSERT_EQ(record.editor->undo.size(), 1u);
  EXPECT_EQ(record.editor->undo[0].label, label);
  EXPECT_EQ(record.editor->undo[0].scope, folvex_engine::scope_of(edit));
  EXPECT_TRUE(record.editor->undo[0].doc.edits.empty()) << "the entry holds the state before";
  EXPECT_EQ(record.info.title, "Minutes");
}

TEST(Apply, RefusalsBeforeTheEditRuns) {
  Session session;
  // No document is open yet, so whatever the number, the id is unknown.
  const auto unknown = session.apply(DocId{9}, set_title("x"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "no such document");

  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  auto &record = *session.find(id);
  // Taking the editor away makes an open document read-only. The reason given next must appear
  // word for word at the end of the message.
  record.editor.reset();
  record.read_only_reason = "the cross-reference table is damaged";
  const auto read_only = session.apply(id, set_title("x"));
  ASSERT_FALSE(read_only);
  EXPECT_EQ(read_only.error().message(),
            "this document can't be edited: the cross-reference table is damaged");
  EXPECT_EQ(record.changes, 0u);
}

// The summary's pages are the interpreter's; a page edit goes ahead only when the object layer
// reads the same number of pages, so that an index means one page to both.
TEST(Apply, PageEditsNeedTheSummaryAndTheTreeToAgree) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>";
  struct Case {
    const char *name;
    std::string kids;
    std::size_t pages;
    bool editable;
  };
  // Both trees count three pages over two page objects, 3 and 4. In the first, object 3 fills two
  // places; in the second, the middle page has no object number of its own.
  for (const Case &c : {Case{"a page listed twice", "[3 0 R 3 0 R 4 0 R]", 3, true},
                        Case{"a page written directly in /Kids",
                             "[3 0 R << /Type /Page /MediaBox [0 0 200 200] >> 4 0 R]", 3,
                             false}}) {
    SCOPED_TRACE(c.name);
    Session session;
    const DocId id = open_bytes(
        session,
        buffer_of(make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                            fmt::format("<< /Type /Pages /Kids {} /Count {} >>", c.kids, c.pages),
                            page, page})));
    const auto &record = *session.find(id);
    // The summary counts three pages in both cases, so the refusal in the second comes from the
    // object layer's reading of the tree.
    ASSERT_EQ(record.info.pages.size(), c.pages);
    const Snapshot before = Snapshot::of(record);
    // Place 1 is the repeat of object 3 in one file and the directly written page in the other.
    const auto turned = session.apply(id, edits::RotatePages{{1}, 90});
    if (c.editable) {
      ASSERT_TRUE(turned) << turned.error().message();
      // The second place of the shared page turns alone.
      EXPECT_EQ(session.find(id)->info.pages[1].rotation, 90);
      // Turning the shared object itself would have turned place 0 as well.
      EXPECT_EQ(session.find(id)->info.pages[0].rotation, 0);
    } else {
      ASSERT_FALSE(turned);
      EXPECT_EQ(turned.error().message(),
                "this document can't be edited: the page tree could not be read for editing");
      expect_unchanged(before, record);
    }
  }
}

// qpdf's --modify=none takes away changing, commenting, filling in and assembling.
TEST(Apply, SecuritySettingsOfTheFileDecide) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const auto encrypted = qpdf_encrypted(one_page_pdf(), "--modify=none");
  {
    SCOPED_TRACE("user password");
    Session session;
    // The same bytes are opened with each password in turn, so the password alone decides whether
    // the turn is allowed.
    const DocId id = open_bytes(session, encrypted, "u");
    const Snapshot before = Snapshot::of(*session.find(id));
    const auto refused = session.apply(id, rotate_first(90));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, EditError::Kind::NotPermitted);
    EXPECT_EQ(refused.error().message(),
              "the document's security settings don't allow page changes; open it with the "
              "owner password to make this change");
    expect_unchanged(before, *session.find(id));
  }
  {
    SCOPED_TRACE("owner password");
    Session session;
    const DocId id = open_bytes(session, encrypted, "o");
    ASSERT_TRUE(session.apply(id, rotate_first(90)));
    const auto saved = session.save_bytes(id);
    ASSERT_TRUE(saved) << saved.error().message();
    // The file must still be sound after saving, and still open with the owner password.
    const auto check = qpdf_check(**saved, "o");
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(session.find(id)->info.pages.at(0).rotation, 90);
  }
}

TEST(Apply, EditFailureChangesNothing) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // An edit that succeeds comes first, so the snapshot has a title and an undo entry that the
  // failing edit could lose.
  ASSERT_TRUE(session.apply(id, set_title("Kept")));
  const Snapshot before = Snapshot::of(*session.find(id));
  // The one page is page 0: page 5 does not exist.
  const auto failed = session.apply(id, edits::RotatePages{{5}, 90});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, EditError::Kind::Organize);
  EXPECT_EQ(failed.error().message(), "page 6 does not exist");
  expect_unchanged(before, *session.find(id));
}

// The hook takes no arguments, so the test sets here what it is to throw.
int thrown_kind = 0; // 0 a runtime error, 1 something that is no exception

void crash_in_edit() {
  if (thrown_kind == 0)
    throw std::runtime_error("index out of range");
  // An int is not a std::exception and has no text to report, which is why the message says
  // "unknown error".
  throw 42;
}

// Takes the hook out again when the scope ends, even if a check leaves the test early, so that
// later edits don't crash as well.
struct EditHookGuard {
  EditHookGuard() { folvex_engine::set_edit_hook_for_testing(&crash_in_edit); }
  ~EditHookGuard() { folvex_engine::set_edit_hook_for_testing(nullptr); }
};

TEST(Apply, CrashInsideTheEditLeavesTheDocumentAsItWas) {
  struct Case {
    int kind;
    const char *why;
  };
  for (const Case c : {Case{0, "index out of range"}, Case{1, "unknown error"}}) {
    SCOPED_TRACE(c.why);
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
    ASSERT_TRUE(session.apply(id, set_title("Before")));
    ASSERT_TRUE(session.undo(id));
    ASSERT_TRUE(session.redo(id));
    ASSERT_TRUE(session.undo(id)); // one entry on each list
    const Snapshot before = Snapshot::of(*session.find(id));
    // Kept to show below that saving after the crash hands out the very same buffer.
    const auto saved_before = session.save_bytes(id);

    const auto edit = rotate_first(90);
    const std::string label = edit.label();
    thrown_kind = c.kind;
    std::expected<void, EditError> crashed;
    {
      // The hook is in place for this one call; the checks after the block run without it.
      EditHookGuard hook;
      crashed = session.apply(id, edit.clone());
    }
    ASSERT_FALSE(crashed);
    EXPECT_EQ(
        crashed.error().message(),
        fmt::format("{} failed unexpectedly ({}); the document was not changed", label, c.why));
    expect_unchanged(before, *session.find(id));
    const auto saved_after = session.save_bytes(id);
    // Compares pointers, not contents: the crash must not have caused the file to be written anew.
    EXPECT_EQ(saved_after->get(), saved_before->get());
  }
}

TEST(Apply, RedoIsClearedByAnEditButNotByARefusedOne) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(id, set_title("A")));
  ASSERT_TRUE(session.undo(id));
  const auto &editor = *session.find(id)->editor;
  ASSERT_EQ(editor.redo.size(), 1u);
  // The document has one page, so place 3 is refused. The entry for "A" must still be there to
  // redo.
  ASSERT_FALSE(session.apply(id, edits::RotatePages{{3}, 90}));
  EXPECT_EQ(editor.redo.size(), 1u);
  ASSERT_TRUE(session.apply(id, set_title("B")));
  EXPECT_TRUE(editor.redo.empty());
  // Undoing "A" had emptied the undo list, so the one entry is that of "B".
  EXPECT_EQ(editor.undo.size(), 1u);
}

// A refresh that fails after the swap rolls the edit back; both lists stay as they were.
TEST(Apply, FailedRefreshRollsTheEditBack) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(id, rotate_first(90)));
  ASSERT_TRUE(session.apply(id, rotate_first(90)));
  // Two turns and one undo leave the page at 90, with one entry on each list, so the rollback has
  // something to lose on both sides.
  ASSERT_TRUE(session.undo(id));
  auto &record = *session.find(id);
  Snapshot before = Snapshot::of(record);

  std::expected<void, EditError> failed;
  {
    // Makes reading the summary fail, so the edit itself succeeds and the failure comes in the
    // refresh after it.
    OpenHookGuard hook(&fail_summary);
    failed = session.apply(id, rotate_first_fully(90));
  }
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, EditError::Kind::ReopenFailed);
  expect_unchanged(before, record);
  // A successful edit clears the redo list; one that is rolled back must not.
  EXPECT_EQ(record.editor->redo.size(), 1u);
  EXPECT_EQ(record.info.pages.at(0).rotation, 90);
  // The entry that was there before survives the rollback.
  ASSERT_TRUE(session.undo(id));
  EXPECT_EQ(record.info.pages.at(0).rotation, 0);
}

TEST(Apply, RollbackAtAFullUndoListLosesNoEntry) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // Fills the undo list with 100 entries, so that the next edit needs room that is not there.
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(session.apply(id, rotate_first(90)));
  auto &editor = *session.find(id)->editor;
  // The buffer's address and the number of edits identify the oldest entry, the first one at risk
  // when another is added.
  const void *oldest = editor.undo.front().doc.bytes.get();
  const auto oldest_edits = editor.undo.front().doc.edits.size();
  {
    OpenHookGuard hook(&fail_summary);
    ASSERT_FALSE(session.apply(id, rotate_first_fully(90)));
  }
  // Dropping the oldest entry for the new one and then taking the new one back would leave 99
  // entries and a different one in front.
  ASSERT_EQ(editor.undo.size(), 100u);
  EXPECT_EQ(editor.undo.front().doc.bytes.get(), oldest);
  EXPECT_EQ(editor.undo.front().doc.edits.size(), oldest_edits);
}

} // namespace
} // namespace folvex_engine_tests
