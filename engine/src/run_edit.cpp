// The frame of carrying out an edit: batches, and which library group each edit goes to.
#include <fmt/format.h>

#include "folvex/engine/run_edit.h"
#include "run_edit_internal.h"

namespace folvex_engine {

namespace dispatch {

EditError unavailable(const Edit &edit) {
  return EditError::message_of(fmt::format("{} isn't available in this version", edit.label()));
}

} // namespace dispatch

std::expected<void, EditError> run_edit(folvex_cos::document::Document &doc, const Edit &edit,
                                        EditCtx &ctx) {
  // A listing of the fields holds only for the document as the last edit left it.
  ctx.fields.reset();
  switch (edit.kind()) {
  case EditKind::Batch: {
    // A batch found nothing to do only when none of its edits did (an eraser stroke across
    // drawings that met none of their strokes); one edit that changed something records it.
    const auto &inner_edits = std::get<edits::Batch>(edit.value).edits;
    bool none_changed = !inner_edits.empty();
    for (const Edit &inner : inner_edits) {
      ctx.unchanged = false;
      if (auto done = run_edit(doc, inner, ctx); !done)
        return done;
      none_changed = none_changed && ctx.unchanged;
    }
    ctx.unchanged = none_changed;
    return {};
  }

  // Page organisation: folvex_organize.
  case EditKind::RotatePages:
  case EditKind::DeletePages:
  case EditKind::MovePages:
  case EditKind::InsertBlankPage:
  case EditKind::DuplicatePages:
  case EditKind::ReplacePages:
  case EditKind::SetPageBox:
  case EditKind::SetDocumentInfo:
  case EditKind::InsertPagesFrom:
  case EditKind::NumberPages:
  case EditKind::SetInitialView:
    return dispatch::pages(doc, edit, ctx);

  // Bookmarks: folvex_organize::outline (and folvex_a11y::headings for the structure).
  case EditKind::AddBookmark:
  case EditKind::RenameBookmark:
  case EditKind::DeleteBookmark:
  case EditKind::MoveBookmark:
  case EditKind::SetBookmarkDestination:
  case EditKind::BookmarksFromStructure:
    return dispatch::bookmarks(doc, edit, ctx);

  // Comments: folvex_annot.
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
    return dispatch::comments(doc, edit, ctx);

  // Links: folvex_annot::links.
  case EditKind::AddLink:
  case EditKind::ChangeLinkProperties:
  case EditKind::DeleteLink:
  case EditKind::RemoveAllLinks:
  case EditKind::CreateLinks:
    return dispatch::links_edit(doc, edit, ctx);

  // Measurement: folvex_measure.
  case EditKind::AddMeasurement:
  case EditKind::SetMeasurementScale:
    return dispatch::measure(doc, edit, ctx);

  // Page content, page marks and images: folvex_edit.
  case EditKind::EditTextLine:
  case EditKind::EditTextBlock:
    return dispatch::content_text(doc, edit, ctx);
  case EditKind::EditImage:
  case EditKind::Flatten:
  case EditKind::FlattenFillSign:
    return dispatch::content_images(doc, edit, ctx);
  case EditKind::HeaderFooter:
  case EditKind::Watermark:
  case EditKind::Background:
  case EditKind::RemovePageMarks:
    return dispatch::marks(doc, edit, ctx);
  case EditKind::MoveObjects:
    return dispatch::content_moves(doc, edit, ctx);
  case EditKind::AddText:
  case EditKind::EditContent:
  case EditKind::DeleteContent:
  case EditKind::AddImage:
  case EditKind::ReplaceContentImage:
    return dispatch::added_items(doc, edit, ctx);

  // Text recognition: folvex_ocr.
  case EditKind::RecognizeText:
    return dispatch::recognized_text(doc, edit, ctx);

  // Redaction and cleanup: folvex_redact.
  case EditKind::ApplyRedactions:
  case EditKind::RemoveRedactionMarks:
  case EditKind::RemoveHiddenInformation:
  case EditKind::SanitizeDocument:
    return dispatch::redaction(doc, edit, ctx);

  // Accessibility and PDF/A: folvex_a11y, folvex_preflight.
  case EditKind::SetAlternateText:
  case EditKind::MarkFigureDecorative:
    return dispatch::accessibility(doc, edit, ctx);
  case EditKind::SaveAsPdfA:
    return dispatch::standards(doc, edit, ctx);

  // Security: the object layer's encryption.
  case EditKind::ProtectWithPassword:
  case EditKind::RemoveSecurity:
    return dispatch::security(doc, edit, ctx);

  // Form fields, scripts and form data: folvex_forms, folvex_js, folvex_xfa, folvex_xfdf.
  case EditKind::FillField:
  case EditKind::ClearForm:
    return dispatch::forms(doc, edit, ctx);
  case EditKind::SetTabOrder:
  case EditKind::MoveInTabOrder:
  case EditKind::SetDocumentJavaScript:
  case EditKind::SetFieldScript:
  case EditKind::RunJavaScript:
    return dispatch::form_scripts(doc, edit, ctx);
  case EditKind::AddField:
  case EditKind::ChangeFieldProperties:
  case EditKind::DuplicateField:
  case EditKind::DeleteField:
    return dispatch::forms(doc, edit, ctx);
  case EditKind::SetButtonImage:
    return dispatch::forms(doc, edit, ctx);
  case EditKind::RunFormScript:
    return dispatch::form_script(doc, std::get<edits::RunFormScript>(edit.value), ctx);
  case EditKind::ImportData:
    return dispatch::forms(doc, edit, ctx);
  }
  return std::unexpected(dispatch::unavailable(edit));
}

} // namespace folvex_engine
