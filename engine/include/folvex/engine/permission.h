#pragma once
// Whether a document's security settings allow an edit, which edits need a script runner, and
// the passwords an edit leaves the document with.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine {

// What the check reads from the security handler of the file.
struct PermissionRecord {
  std::int32_t p = -1;       // the permission bits (P)
  bool owner_rights = false; // opened with the owner password
};

// What an edit changes, as the security settings and a certification judge it.
enum class ChangeClass : std::uint8_t {
  Pages,       // the pages, their order, boxes and bookmarks
  Comments,    // comments and markup
  FormFilling, // form field values and what the form's scripts do with them
  Security,    // the document's security settings
  Document,    // anything else: content, fields, metadata, the initial view, …
};
ChangeClass change_class(EditKind kind);

// Success, or EditError::NotPermitted naming the kind of change refused. A batch is refused with
// the noun of its first refused edit.
std::expected<void, EditError> check_permission(const Edit &edit, PermissionRecord record);

// The DocMDP level of the signature that certifies the document (1 no changes, 2 filling in and
// signing, 3 those and comments); none when no signature certifies it.
std::optional<std::int64_t> certification_level(const Document &record);

// Why a certification at the level refuses a change of the class, as the user reads it; none
// when it allows it or there is no certification.
std::optional<std::string_view> certification_refusal(ChangeClass change,
                                                      std::optional<std::int64_t> level);

// Success, or EditError::Certified with the refusal of the first edit the certification forbids.
std::expected<void, EditError> check_certification(const Edit &edit,
                                                   std::optional<std::int64_t> level);

// The gate every edit of the document passes: its security settings, then its certification.
std::expected<void, EditError> check_edit(const Edit &edit, const Document &record);

// Whether the edit needs a document-script runner (also inside batches at any depth).
bool uses_scripts(const Edit &edit);

// The keys the edit leaves the document with; none when they stay as they are.
std::optional<Keys> keys_after(const Edit &edit);

} // namespace folvex_engine
