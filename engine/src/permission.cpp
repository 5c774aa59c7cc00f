// The permission check of edits against a document's security settings, and what an edit does to
// the passwords kept with the document.
#include "folvex/engine/permission.h"

#include <string>

#include "folvex/crypt/handler.h"
#include "folvex/xfdf/xfdf.h"

namespace folvex_engine {

namespace {

// Permission bits counted from 1 as the PDF standard numbers them.
constexpr std::uint32_t bit(unsigned n) { return 1u << (n - 1); }

constexpr std::uint32_t modify = bit(4);
constexpr std::uint32_t annotate = bit(6);
constexpr std::uint32_t fill_in = bit(9);
constexpr std::uint32_t assemble = bit(11);
// Print, modify, copy, annotate, fill in, accessibility, assemble, high-quality print.
constexpr std::uint32_t every_right = 0xF3C;

// What a class of edits asks of the permission bits. A mask of 0 asks nothing, so a class sets the
// mask it needs and leaves the other at 0.
struct Class {
  std::uint32_t any_of = 0; // one of these bits suffices
  std::uint32_t all_of = 0; // every one of these bits is needed
  const char *noun = "";
};

constexpr Class page_changes{modify | assemble, 0, "page changes"};
constexpr Class comments{annotate, 0, "comments"};
// Either bit will do: a file that allows comments but not filling in still lets its fields be
// filled.
constexpr Class form_filling{annotate | fill_in, 0, "filling in form fields"};
constexpr Class security{0, every_right, "changing security"};
constexpr Class document_changes{modify, 0, "changes to the document"};

// Document leaves the switch by break, so it shares the final return with a value that matches no
// label.
Class class_of(EditKind kind) {
  switch (change_class(kind)) {
  case ChangeClass::Pages:
    return page_changes;
  case ChangeClass::Comments:
    return comments;
  case ChangeClass::FormFilling:
    return form_filling;
  case ChangeClass::Security:
    return security;
  case ChangeClass::Document:
    break;
  }
  return document_changes;
}

// With p = 0x20 (annotate alone), form filling passes, since its mask is 0x120, but page changes
// fail, since 0x20 & 0x408 is 0. Security compares the whole mask: p = 0xF1C lacks only 0x20 and
// is still refused.
bool allowed(const Class &c, std::uint32_t p) {
  if (c.all_of && (p & c.all_of) != c.all_of)
    return false;
  if (c.any_of && (p & c.any_of) == 0)
    return false;
  return true;
}

constexpr std::string_view no_changes = "This document's certification doesn't allow changes.";
constexpr std::string_view no_comments =
    "The document is certified, and its certification doesn't allow comments";
constexpr std::string_view no_such_change =
    "The document is certified, and its certification doesn't allow this change";

} // namespace

// Both the permission check and the certification check start from this table, so moving a kind to
// another class changes what both allow. The switch has no default, which lets a compiler warn
// about a kind that is not listed; at run time such a kind counts as a document change.
ChangeClass change_class(EditKind kind) {
  switch (kind) {
  case EditKind::RotatePages:
  case EditKind::DeletePages:
  case EditKind::MovePages:
  case EditKind::InsertBlankPage:
  case EditKind::DuplicatePages:
  case EditKind::ReplacePages:
  case EditKind::SetPageBox:
  case EditKind::InsertPagesFrom:
  case EditKind::AddBookmark:
  case EditKind::RenameBookmark:
  case EditKind::DeleteBookmark:
  case EditKind::MoveBookmark:
  case EditKind::SetBookmarkDestination:
  case EditKind::BookmarksFromStructure:
  case EditKind::NumberPages:
    return ChangeClass::Pages;
  case EditKind::AddMeasurement:
  case EditKind::SetMeasurementScale:
  case EditKind::AddComment:
  case EditKind::AddStamp:
  case EditKind::DeleteComment:
  case EditKind::EditComment:
  case EditKind::ReplyToComment:
  case EditKind::SetCommentStatus:
  case EditKind::EraseInk:
  case EditKind::ReplaceText:
  case EditKind::SetCheckmark:
  case EditKind::SetCommentLocked:
  case EditKind::MoveComment:
  case EditKind::ResizeComment:
  case EditKind::SetCommentStyle:
  case EditKind::SetCommentFill:
  case EditKind::SetCommentInfo:
    return ChangeClass::Comments;
  case EditKind::FillField:
  case EditKind::ClearForm:
  // Values brought in from a data file fill the fields; comments it carries are checked apart.
  case EditKind::ImportData:
  case EditKind::SetButtonImage:
  case EditKind::RunJavaScript:
  case EditKind::RunFormScript:
    return ChangeClass::FormFilling;
  case EditKind::ProtectWithPassword:
  case EditKind::RemoveSecurity:
  // Conversion removes the encryption, and with it every restriction the owner set.
  case EditKind::SaveAsPdfA:
    return ChangeClass::Security;
  case EditKind::SetDocumentInfo:
  case EditKind::AddField:
  case EditKind::ChangeFieldProperties:
  case EditKind::DuplicateField:
  case EditKind::DeleteField:
  case EditKind::SetTabOrder:
  case EditKind::SetInitialView:
  case EditKind::SetAlternateText:
  case EditKind::MarkFigureDecorative:
  case EditKind::SetDocumentJavaScript:
  case EditKind::SetFieldScript:
  case EditKind::RecognizeText:
  case EditKind::EditTextLine:
  case EditKind::EditImage:
  case EditKind::MoveObjects:
  case EditKind::EditTextBlock:
  case EditKind::MoveInTabOrder:
  case EditKind::HeaderFooter:
  case EditKind::Watermark:
  case EditKind::Background:
  case EditKind::RemovePageMarks:
  case EditKind::AddText:
  case EditKind::AddImage:
  case EditKind::EditContent:
  case EditKind::DeleteContent:
  case EditKind::ReplaceContentImage:
  case EditKind::ApplyRedactions:
  case EditKind::RemoveRedactionMarks:
  case EditKind::AddLink:
  case EditKind::ChangeLinkProperties:
  case EditKind::DeleteLink:
  case EditKind::RemoveAllLinks:
  case EditKind::CreateLinks:
  case EditKind::RemoveHiddenInformation:
  case EditKind::SanitizeDocument:
  case EditKind::Flatten:
  case EditKind::FlattenFillSign:
  case EditKind::Batch: // checked edit by edit before it gets here
    return ChangeClass::Document;
  }
  return ChangeClass::Document;
}

// Owner rights pass everything before the edit is looked at. A batch is opened up and its edits
// are checked in order, nested batches included; the first refusal is returned for the whole
// batch, and an empty batch passes.
std::expected<void, EditError> check_permission(const Edit &edit, PermissionRecord record) {
  if (record.owner_rights)
    return {};
  if (const auto *batch = std::get_if<edits::Batch>(&edit.value)) {
    for (const auto &inner : batch->edits)
      if (auto checked = check_permission(inner, record); !checked)
        return checked;
    return {};
  }
  const Class c = class_of(edit.kind());
  // The conversion keeps the bit pattern of a negative value: -4 becomes 0xFFFFFFFC, which has
  // every bit of every_right set.
  const auto p = static_cast<std::uint32_t>(record.p);
  if (!allowed(c, p))
    return std::unexpected(EditError::not_permitted(c.noun));
  // Form filling accepts fill_in alone, which is not enough for comments. With p = 0x100 a data
  // file of field values passes, while one that carries comments is refused under the comments
  // noun. The bits are tested first, so the data is searched only when annotate is missing.
  if (const auto *import = std::get_if<edits::ImportData>(&edit.value); import && import->bytes)
    if (!allowed(comments, p) && folvex_xfdf::carries_comments(*import->bytes))
      return std::unexpected(EditError::not_permitted(comments.noun));
  return {};
}

// The first signature that is both signed and certified decides, and later ones are not looked at.
// A certifying field that is still unsigned does not count.
std::optional<std::int64_t> certification_level(const Document &record) {
  if (!record.signatures)
    return std::nullopt;
  for (const SignatureInfo &signature : *record.signatures)
    if (signature.is_signed && signature.certified)
      return signature.docmdp_permissions;
  return std::nullopt;
}

// The result reads the other way round from a permission: none means the change may go ahead, a
// text says why it may not. The views point at string literals, so they stay valid after the call.
std::optional<std::string_view> certification_refusal(ChangeClass change,
                                                      std::optional<std::int64_t> level) {
  if (!level)
    return std::nullopt;
  // Levels 2 and 3 allow filling in (and signing, which is no edit), level 3 comments as well;
  // level 1, and a level that is none of the three, allow nothing.
  if (*level != 2 && *level != 3)
    return no_changes;
  // Only levels 2 and 3 get here. Level 2 lets fields be filled and refuses comments, level 3 lets
  // both through, and page, security and document changes are refused at either.
  switch (change) {
  case ChangeClass::FormFilling:
    return std::nullopt;
  case ChangeClass::Comments:
    if (*level == 3)
      return std::nullopt;
    return no_comments;
  case ChangeClass::Pages:
  case ChangeClass::Security:
  case ChangeClass::Document:
    break;
  }
  return no_such_change;
}

// No level means no certification to respect, so the edit passes at once. Batches are treated as
// in check_permission: in order, stopping at the first refusal.
std::expected<void, EditError> check_certification(const Edit &edit,
                                                   std::optional<std::int64_t> level) {
  if (!level)
    return {};
  if (const auto *batch = std::get_if<edits::Batch>(&edit.value)) {
    for (const auto &inner : batch->edits)
      if (auto checked = check_certification(inner, level); !checked)
        return checked;
    return {};
  }
  // The class of an import may be replaced below. Comments is the stricter class, as the level
  // that allows it allows filling in too, so one test covers both: at level 2 an import with
  // comments is refused and one with values alone passes.
  ChangeClass change = change_class(edit.kind());
  // A data file that brings comments along adds comments, whatever the values it fills.
  if (const auto *import = std::get_if<edits::ImportData>(&edit.value); import && import->bytes)
    if (folvex_xfdf::carries_comments(*import->bytes))
      change = ChangeClass::Comments;
  if (const auto refused = certification_refusal(change, level))
    return std::unexpected(EditError::of(EditError::Kind::Certified, std::string(*refused)));
  return {};
}

// Permission bits come first, so when both checks would refuse, the caller sees the permission
// error. Owner rights lift only the bits; the certification is checked for the owner as well.
std::expected<void, EditError> check_edit(const Edit &edit, const Document &record) {
  if (record.editor)
    if (const auto &handler = record.editor->doc.security) {
      // The handler says whether the bits restrict this reader; the record wants the opposite,
      // hence the negation.
      const PermissionRecord permissions{handler->encrypt_dict.p, !handler->restricted};
      if (auto allowed = check_permission(edit, permissions); !allowed)
        return allowed;
    }
  return check_certification(edit, certification_level(record));
}

// A batch uses scripts as soon as one edit in it does, at any depth. Kinds not named here fall to
// the default and count as using none, so a new kind that runs scripts must be added.
bool uses_scripts(const Edit &edit) {
  switch (edit.kind()) {
  case EditKind::FillField:
  case EditKind::SetFieldScript:
  case EditKind::RunJavaScript:
    return true;
  case EditKind::Batch:
    for (const auto &inner : std::get<edits::Batch>(edit.value).edits)
      if (uses_scripts(inner))
        return true;
    return false;
  default:
    return false;
  }
}

// None means the edit leaves the passwords alone, while an empty Keys means there are none from
// now on; callers must keep the two apart.
std::optional<Keys> keys_after(const Edit &edit) {
  if (const auto *protect = std::get_if<edits::ProtectWithPassword>(&edit.value)) {
    const Protection &p = protect->protection;
    // Without a permissions password the open password fills both places.
    return Keys{p.open_password, p.permissions_password ? p.permissions_password : p.open_password};
  }
  if (std::holds_alternative<edits::RemoveSecurity>(edit.value))
    return Keys{};
  if (const auto *batch = std::get_if<edits::Batch>(&edit.value)) {
    // Read from the end, because the last edit that touches the passwords wins: protect, rotate,
    // remove gives empty Keys, and protect, rotate gives those of the protection.
    for (auto inner = batch->edits.rbegin(); inner != batch->edits.rend(); ++inner)
      if (auto keys = keys_after(*inner))
        return keys;
    return std::nullopt;
  }
  return std::nullopt;
}

} // namespace folvex_engine
