#pragma once
// A save as the bytes to write, in order: the file the document came from and the update that
// follows it, or the whole file alone when there is no update. Writing the two pieces spares
// copying the unchanged file first; `joined` is the one buffer Session::mark_saved takes, and
// it only reads the pieces, so it may run on another thread while they are written.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {

struct Session;

struct SaveParts {
  folvex_cos::bytes::SharedBuffer head;
  folvex_cos::bytes::SharedBuffer update; // null: head is the whole file
  std::size_t size() const;
  // The pieces in file order, for a writer that takes them one after another.
  std::vector<std::span<const std::uint8_t>> pieces() const;
  // Copies the pieces into one buffer (head itself when there is no update).
  folvex_cos::bytes::SharedBuffer joined() const;
};

// The save Session::save_bytes gives, in pieces.
std::expected<SaveParts, EditError> save_parts(Session &session, DocId id);

// Session::save_full_bytes as the writer's pieces: large stream data stays viewed where the
// document holds it (and is kept alive by the pieces), so a caller that hands them to the disk
// never holds a second copy of the file. Refused as save_full_bytes refuses.
std::expected<folvex_cos::writer::FilePieces, EditError> save_full_pieces(Session &session,
                                                                         DocId id);

// Session::mark_saved for a save written as pieces, `saved` being those pieces joined: when they
// are the document's own file and its update, only the update is read and checked.
std::expected<void, EditError> mark_saved(Session &session, DocId id, const SaveParts &parts,
                                          folvex_cos::bytes::SharedBuffer saved,
                                          std::optional<std::string> new_path = std::nullopt);

} // namespace folvex_engine
