#pragma once
// Whether a document's security settings allow an edit, which edits need a script runner, and
// the passwords an edit leaves the document with.
#include <cstdint>
#include <expected>
#include <optional>

#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {

// What the check reads from the security handler of the file.
struct PermissionRecord {
  std::int32_t p = -1;       // the permission bits (P)
  bool owner_rights = false; // opened with the owner password
};

// Success, or EditError::NotPermitted naming the kind of change refused. A batch is refused with
// the noun of its first refused edit.
std::expected<void, EditError> check_permission(const Edit &edit, PermissionRecord record);

// Whether the edit needs a document-script runner (also inside batches at any depth).
bool uses_scripts(const Edit &edit);

// The keys the edit leaves the document with; none when they stay as they are.
std::optional<Keys> keys_after(const Edit &edit);

} // namespace folvex_engine
