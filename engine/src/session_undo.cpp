// Undo, redo and revert: exchanging the open document with a kept state, and going back to the
// file as opened or last saved.
#include <utility>
#include <vector>

#include "folvex/engine/session.h"

namespace folvex_engine {

namespace {

enum class Direction : std::uint8_t { Back, Forward };

// Swaps the entry's document, keys and signatures with the record's.
void exchange(Document &record, UndoEntry &entry) {
  Editor &editor = *record.editor;
  std::swap(editor.doc, entry.doc);
  std::swap(editor.keys, entry.keys);
  std::swap(editor.state, entry.state);
  if (entry.signatures)
    std::swap(record.signatures, entry.signatures);
}

} // namespace

void Session::adopt_keys(Document &record) {
  if (!record.editor)
    return;
  record.password = record.editor->keys.open_password;
  record.render.password =
      record.password ? std::make_shared<const std::string>(*record.password) : nullptr;
}

namespace {

// Undo takes from `undo` and keeps the entry on `redo`; redo the other way round.
std::expected<std::string, EditError> step(Session &session, DocId id, Direction direction) {
  Document *record = session.find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  const auto nothing = direction == Direction::Back ? EditError::Kind::NothingToUndo
                                                    : EditError::Kind::NothingToRedo;
  if (!record->editor)
    return std::unexpected(EditError::of(nothing));
  Editor &editor = *record->editor;
  auto &from = direction == Direction::Back ? editor.undo : editor.redo;
  auto &to = direction == Direction::Back ? editor.redo : editor.undo;
  if (from.empty())
    return std::unexpected(EditError::of(nothing));

  UndoEntry entry = std::move(from.back());
  from.pop_back();
  exchange(*record, entry);
  const Scope scope = entry.scope;
  to.push_back(std::move(entry));

  session.adopt_keys(*record);
  if (auto refreshed = session.refresh_scoped(*record, scope, &to.back().doc); !refreshed) {
    // Put everything back, so that the document, its keys, the lists and the summary agree.
    UndoEntry back = std::move(to.back());
    to.pop_back();
    exchange(*record, back);
    from.push_back(std::move(back));
    session.adopt_keys(*record);
    (void)session.refresh(*record);
    return std::unexpected(refreshed.error());
  }
  // Back at the state the file holds, there is nothing to save.
  record->unsaved = editor.state != editor.saved_state;
  ++record->changes;
  return to.back().label;
}

} // namespace

std::expected<std::string, EditError> Session::undo(DocId id) {
  return step(*this, id, Direction::Back);
}

std::expected<std::string, EditError> Session::redo(DocId id) {
  return step(*this, id, Direction::Forward);
}

std::expected<void, EditError> Session::revert(DocId id) {
  Document *record = find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  Editor &editor = *record->editor;
  // The file as opened or last saved, whatever state undo and redo have moved to.
  const auto base = editor.saved_bytes ? editor.saved_bytes : editor.doc.bytes;

  // The file may still carry the encryption of an earlier state: protecting or unprotecting
  // changes the keys at once but the file only when it is saved.
  std::vector<Keys> candidates{editor.saved_keys, editor.keys};
  for (auto entry = editor.undo.rbegin(); entry != editor.undo.rend(); ++entry)
    candidates.push_back(entry->keys);
  for (auto entry = editor.redo.rbegin(); entry != editor.redo.rend(); ++entry)
    candidates.push_back(entry->keys);
  candidates.push_back(Keys{});

  for (auto &keys : candidates) {
    auto reopened = folvex_cos::document::Document::open_with_stream_limit(
        base, keys.permissions_password, open_stream_limit);
    if (!reopened)
      continue;
    editor.doc = std::move(*reopened);
    editor.keys = std::move(keys);
    editor.undo.clear();
    editor.redo.clear();
    editor.state = editor.saved_state;
    adopt_keys(*record);
    record->unsaved = false;
    ++record->changes;
    return refresh(*record);
  }
  return std::unexpected(EditError::reopen_failed("the saved file can't be opened"));
}

} // namespace folvex_engine
