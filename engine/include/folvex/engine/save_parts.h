#pragma once
// A save as the bytes to write, in order: the file the document came from and the update that
// follows it, or the whole file alone when there is no update. Writing the two pieces spares
// copying the unchanged file first; `joined` is the one buffer Session::mark_saved takes.
#include <cstddef>
#include <expected>

#include "folvex/cos/bytes.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {

struct Session;

struct SaveParts {
  folvex_cos::bytes::SharedBuffer head;
  folvex_cos::bytes::SharedBuffer update; // null: head is the whole file
  std::size_t size() const;
  // Copies the pieces into one buffer (head itself when there is no update).
  folvex_cos::bytes::SharedBuffer joined() const;
};

// The save Session::save_bytes gives, in pieces.
std::expected<SaveParts, EditError> save_parts(Session &session, DocId id);

} // namespace folvex_engine
