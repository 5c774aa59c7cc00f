// Owner rights given to a document opened without them: the permissions password is checked
// against the file's own security handler, and the handler that grants them replaces the one the
// document was read with. The file key is the same for both passwords, so every object already
// read stays valid and nothing is read again.
#include <memory>
#include <string>

#include "folvex/cos/security.h"
#include "folvex/crypt/handler.h"
#include "folvex/engine/session.h"

namespace folvex_engine {

namespace {

using Handler = std::shared_ptr<const folvex_crypt::SecurityHandler>;

// A state read with the restricted handler takes the owner's, and its keys name the password
// that now reopens it with full rights (after a save or a revert).
void grant(folvex_cos::document::Document &doc, Keys &keys, const Handler &old_handler,
           const Handler &owner, const std::string &password) {
  if (doc.security != old_handler)
    return;
  doc.security = owner;
  // New passwords chosen in this session stay what that state saves with.
  if (!doc.security_changed &&
      (!keys.permissions_password || keys.permissions_password == keys.open_password))
    keys.permissions_password = password;
}

} // namespace

std::expected<bool, EditError> Session::grant_owner_rights(DocId id, const std::string &password) {
  Document *record = find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  Editor &editor = *record->editor;
  const Handler old_handler = editor.doc.security;
  if (!old_handler || !old_handler->restricted)
    return true; // nothing restricts this session
  // The dictionary as read already holds the key length the file was opened with.
  auto opened = folvex_crypt::SecurityHandler::open(
      old_handler->encrypt_dict, folvex_cos::security::first_id(editor.doc.trailer), password);
  // The open password matches as the user's, which grants nothing more.
  if (!opened || opened->restricted || opened->file_key != old_handler->file_key)
    return false;
  const Handler owner = std::make_shared<const folvex_crypt::SecurityHandler>(std::move(*opened));
  grant(editor.doc, editor.keys, old_handler, owner, password);
  for (auto *list : {&editor.undo, &editor.redo})
    for (UndoEntry &entry : *list)
      grant(entry.doc, entry.keys, old_handler, owner, password);
  if (!editor.saved_keys.permissions_password ||
      editor.saved_keys.permissions_password == editor.saved_keys.open_password)
    editor.saved_keys.permissions_password = password;
  return true;
}

} // namespace folvex_engine
