// Which part of the summary each edit can change.
#include <utility>
#include <vector>

#include "folvex/engine/edit.h"

namespace folvex_engine {

// A kind not listed here counts as changing everything. List one under a narrower scope only if it
// can't change any other part of the summary, since the answer tells which part that is.
Scope scope_of(const Edit &edit) {
  switch (edit.kind()) {
  case EditKind::SetDocumentInfo:
    return Scope::Info;
  case EditKind::RotatePages:
  case EditKind::MovePages:
    return Scope::Pages;
  case EditKind::AddComment:
    // A file attachment also changes the attachment list.
    return folvex_annot::kind_of(std::get<edits::AddComment>(edit.value).request.shape) ==
                   folvex_annot::ShapeKind::FileAttachment
               ? Scope::All
               : Scope::Comments;
  case EditKind::AddMeasurement:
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
    return Scope::Comments;
  case EditKind::FillField:
  case EditKind::ClearForm:
  case EditKind::SetButtonImage:
  case EditKind::RunJavaScript:
    return Scope::Fields;
  // Kept apart from the field scope above: the two never merge, so a batch that fills one field
  // and adds another comes out as All.
  case EditKind::AddField:
  case EditKind::ChangeFieldProperties:
  case EditKind::DuplicateField:
  case EditKind::DeleteField:
    return Scope::FieldTree;
  // Works through nested batches by recursion. Rotating and moving pages together stays Pages,
  // rotating and setting the document information gives All, and so does an empty batch.
  case EditKind::Batch: {
    const auto &batch = std::get<edits::Batch>(edit.value);
    std::vector<Scope> scopes;
    scopes.reserve(batch.edits.size());
    for (const Edit &inner : batch.edits)
      scopes.push_back(scope_of(inner));
    return common_scope(scopes);
  }
  default:
    return Scope::All;
  }
}

} // namespace folvex_engine
