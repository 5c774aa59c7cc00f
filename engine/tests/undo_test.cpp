// Undo, redo and revert: the kept states, the lists, the passwords that go with each state, and
// what stays consistent when the refresh after an exchange fails.
#include <gtest/gtest.h>

#include <string>

#include "edit_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::EditError;
using folvex_engine::Keys;
using folvex_engine::Session;

TEST(Undo, KeepsTheLastHundredEdits) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  for (int i = 1; i <= 101; ++i)
    ASSERT_TRUE(session.apply(id, set_title(fmt::format("T{}", i))));
  auto &editor = *session.find(id)->editor;
  ASSERT_EQ(editor.undo.size(), 100u);
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(session.undo(id)) << "undo " << i + 1;
  // The first edit can no longer be undone: its title stays.
  EXPECT_EQ(session.find(id)->info.title, "T1");
  const auto none = session.undo(id);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "nothing to undo");
  EXPECT_EQ(editor.redo.size(), 100u);
}

TEST(Undo, UndoThenRedoRestoresTheSameSave) {
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, set_title("First")));
  ASSERT_TRUE(session.apply(id, rotate_first(90)));
  const auto edited = text_of(*session.find(id)->bytes);

  // A save carries the clock's second: compare saves made within one second.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto second = Session::now_secs();
    const auto before = session.save_bytes(id);
    ASSERT_TRUE(before);
    const auto undone = session.undo(id);
    ASSERT_TRUE(undone) << undone.error().message();
    EXPECT_EQ(*undone, session.find(id)->editor->redo.back().label);
    ASSERT_TRUE(session.undo(id));
    const auto original = session.save_bytes(id);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->get(), input.get()) << "everything undone: the file as opened";
    ASSERT_TRUE(session.redo(id));
    ASSERT_TRUE(session.redo(id));
    const auto after = session.save_bytes(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(text_of(*session.find(id)->bytes), edited);
    if (Session::now_secs() != second)
      continue;
    EXPECT_EQ(text_of(**after), text_of(**before));
    return;
  }
  FAIL() << "no attempt stayed within one second";
}

TEST(Undo, CountsAsAChange) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(id, set_title("Changed")));
  auto &record = *session.find(id);
  ASSERT_TRUE(session.mark_saved(id, *session.save_bytes(id)));
  const auto changes = record.changes;
  ASSERT_TRUE(session.undo(id));
  EXPECT_TRUE(record.unsaved);
  EXPECT_EQ(record.changes, changes + 1);
  EXPECT_EQ(record.info.title, std::nullopt);
  ASSERT_TRUE(session.redo(id));
  EXPECT_EQ(record.changes, changes + 2);
  EXPECT_EQ(record.info.title, "Changed");
  const auto none = session.redo(id);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "nothing to redo");
}

TEST(Undo, ReadOnlyOrUnknownDocument) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // As a file the object layer could not parse opens.
  auto &record = *session.find(id);
  record.editor.reset();
  record.read_only_reason = "broken cross-reference table";
  EXPECT_EQ(session.undo(id).error().message(), "nothing to undo");
  EXPECT_EQ(session.redo(id).error().message(), "nothing to redo");
  EXPECT_EQ(session.revert(id).error().message(),
            "this document can't be edited: broken cross-reference table");
  EXPECT_EQ(session.undo(DocId{42}).error().message(), "no such document");
  EXPECT_EQ(session.revert(DocId{42}).error().message(), "no such document");
}

// When the refresh after an undo or redo fails, the exchange is taken back: the document, its
// keys, both lists, the change counter and the summary all stay as they were.
TEST(Undo, FailedRefreshTakesTheExchangeBack) {
  for (const bool redo : {false, true}) {
    SCOPED_TRACE(redo ? "redo" : "undo");
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
    ASSERT_TRUE(session.apply(id, rotate_first_fully(90)));
    ASSERT_TRUE(session.apply(id, rotate_first_fully(180)));
    if (redo) {
      ASSERT_TRUE(session.undo(id));
    }
    auto &record = *session.find(id);
    const auto doc_bytes = record.editor->doc.bytes;
    const auto edits = record.editor->doc.edits.size();
    const auto bytes = text_of(*record.bytes);
    const auto rotation = record.info.pages.at(0).rotation;
    const auto changes = record.changes;
    const auto undo_size = record.editor->undo.size();
    const auto redo_size = record.editor->redo.size();

    std::expected<std::string, EditError> result;
    {
      OpenHookGuard hook(&fail_summary);
      result = redo ? session.redo(id) : session.undo(id);
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, EditError::Kind::ReopenFailed);
    EXPECT_EQ(record.editor->undo.size(), undo_size);
    EXPECT_EQ(record.editor->redo.size(), redo_size);
    EXPECT_EQ(record.editor->doc.bytes.get(), doc_bytes.get());
    EXPECT_EQ(record.editor->doc.edits.size(), edits);
    EXPECT_EQ(text_of(*record.bytes), bytes);
    EXPECT_EQ(record.info.pages.at(0).rotation, rotation);
    EXPECT_EQ(record.changes, changes);

    // With the summary working again the same step succeeds.
    ASSERT_TRUE(redo ? session.redo(id) : session.undo(id));
    EXPECT_EQ(record.info.pages.at(0).rotation, redo ? 270 : 90); // rotations add up
  }
}

TEST(Revert, GoesBackToTheFileAsOpened) {
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, set_title("Gone")));
  ASSERT_TRUE(session.apply(id, rotate_first(90)));
  ASSERT_TRUE(session.undo(id));
  auto &record = *session.find(id);
  const auto changes = record.changes;
  ASSERT_TRUE(session.revert(id));
  EXPECT_FALSE(record.unsaved);
  EXPECT_EQ(record.changes, changes + 1);
  EXPECT_TRUE(record.editor->undo.empty());
  EXPECT_TRUE(record.editor->redo.empty());
  EXPECT_EQ(record.info.title, std::nullopt);
  EXPECT_EQ(record.bytes.get(), input.get());
}

// Undo and redo move the document to states whose own base is an older file; Revert still reads
// the file as last saved, from before or after the saved state.
TEST(Revert, GoesBackToTheLastSaveWhateverTheUndoPosition) {
  // Steps after the save: 'u' undo, 'r' redo; the history holds two edits before the save and
  // one after it.
  for (const std::string steps : {"", "u", "uu", "uuu", "uuur", "uuurr", "uur", "uurr"}) {
    SCOPED_TRACE(steps);
    Session session;
    const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
    auto &record = *session.find(id);
    ASSERT_TRUE(session.apply(id, set_title("Kept")));
    ASSERT_TRUE(session.apply(id, rotate_first(90)));
    const auto saved = session.save_bytes(id);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(session.mark_saved(id, *saved));
    ASSERT_TRUE(session.apply(id, set_title("After")));
    for (const char step : steps)
      ASSERT_TRUE(step == 'u' ? session.undo(id).has_value() : session.redo(id).has_value());

    ASSERT_TRUE(session.revert(id));
    EXPECT_FALSE(record.unsaved);
    EXPECT_EQ(record.info.title, "Kept");
    EXPECT_EQ(record.bytes.get(), saved->get()) << "the saved file, read again";
    const auto again = session.save_bytes(id);
    ASSERT_TRUE(again);
    EXPECT_TRUE(**again == **saved) << "the next save writes the file as saved";
  }
}

TEST(Revert, TriesTheKeysOfOlderStates) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const DocId id = open_bytes(session, qpdf_encrypted(one_page_pdf(), ""), "u");
  ASSERT_TRUE(session.apply(id, set_title("Edited")));
  auto &record = *session.find(id);
  const Keys opened = record.editor->undo.back().keys;
  ASSERT_EQ(opened, (Keys{"u", "u"}));
  // New passwords given in this session and not saved yet: the file still has the old ones.
  record.editor->keys = Keys{"new", "new"};
  session.adopt_keys(record);
  EXPECT_EQ(record.password, "new");

  ASSERT_TRUE(session.revert(id));
  EXPECT_EQ(record.editor->keys, opened);
  EXPECT_EQ(record.password, "u");
  ASSERT_TRUE(record.render.password);
  EXPECT_EQ(*record.render.password, "u");
  EXPECT_EQ(record.info.title, std::nullopt);
}

TEST(Revert, NoWorkingPasswordChangesNothing) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  Session session;
  const DocId id = open_bytes(session, qpdf_encrypted(one_page_pdf(), ""), "u");
  ASSERT_TRUE(session.apply(id, set_title("Edited")));
  auto &record = *session.find(id);
  record.editor->undo.back().keys = Keys{"wrong", "wrong"};
  record.editor->saved_keys = Keys{"wrong", "wrong"};
  record.editor->keys = Keys{"new", "new"};
  const auto changes = record.changes;
  const auto reverted = session.revert(id);
  ASSERT_FALSE(reverted);
  EXPECT_EQ(reverted.error().message(),
            "the edited document could not be reopened: the saved file can't be opened");
  EXPECT_EQ(record.editor->undo.size(), 1u);
  EXPECT_EQ(record.editor->keys, (Keys{"new", "new"}));
  EXPECT_EQ(record.changes, changes);
  EXPECT_TRUE(record.unsaved);
  EXPECT_EQ(record.info.title, "Edited");
}

// Going back to the state the file holds leaves nothing to save; any other state is unsaved.
TEST(Undo, BackAtTheSavedStateIsNotUnsaved) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  auto &record = *session.find(id);
  ASSERT_TRUE(session.apply(id, set_title("One")));
  EXPECT_TRUE(record.unsaved);
  ASSERT_TRUE(session.undo(id));
  EXPECT_FALSE(record.unsaved) << "back at the file as opened";
  ASSERT_TRUE(session.redo(id));
  EXPECT_TRUE(record.unsaved);

  ASSERT_TRUE(session.mark_saved(id, *session.save_bytes(id)));
  EXPECT_FALSE(record.unsaved);
  ASSERT_TRUE(session.apply(id, rotate_first(90)));
  ASSERT_TRUE(session.apply(id, set_title("Two")));
  ASSERT_TRUE(session.undo(id));
  EXPECT_TRUE(record.unsaved);
  ASSERT_TRUE(session.undo(id));
  EXPECT_FALSE(record.unsaved) << "back at the saved state";
  ASSERT_TRUE(session.undo(id));
  EXPECT_TRUE(record.unsaved) << "before the saved state";
  ASSERT_TRUE(session.redo(id));
  EXPECT_FALSE(record.unsaved);
  // A new edit from the saved state, undone, is the saved state again.
  ASSERT_TRUE(session.apply(id, set_title("Three")));
  EXPECT_TRUE(record.unsaved);
  ASSERT_TRUE(session.undo(id));
  EXPECT_FALSE(record.unsaved);
  // Refused edits change neither the lists nor the flag.
  const auto undo_size = record.editor->undo.size();
  const auto redo_size = record.editor->redo.size();
  ASSERT_FALSE(session.apply(id, folvex_engine::edits::RotatePages{{7}, 90}));
  EXPECT_EQ(record.editor->undo.size(), undo_size);
  EXPECT_EQ(record.editor->redo.size(), redo_size);
  EXPECT_FALSE(record.unsaved);
  // Revert goes back to the saved state.
  ASSERT_TRUE(session.apply(id, set_title("Four")));
  ASSERT_TRUE(session.revert(id));
  EXPECT_FALSE(record.unsaved);
  ASSERT_TRUE(session.apply(id, set_title("Five")));
  EXPECT_TRUE(record.unsaved);
}

} // namespace
} // namespace folvex_engine_tests
