#pragma once
// The dispatch of each library group of edits.
#include <expected>

#include "folvex/cos/document.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/edit_context.h"
#include "folvex/engine/edit_error.h"

namespace folvex_engine::dispatch {

// The refusal of an edit whose library this version does not have.
EditError unavailable(const Edit &edit);

// Page organisation and document information.
std::expected<void, EditError> pages(folvex_cos::document::Document &doc, const Edit &edit,
                                     EditCtx &ctx);

// Bookmarks.
std::expected<void, EditError> bookmarks(folvex_cos::document::Document &doc, const Edit &edit,
                                         EditCtx &ctx);

// Comments.
std::expected<void, EditError> comments(folvex_cos::document::Document &doc, const Edit &edit,
                                        EditCtx &ctx);

// Password protection and its removal.
std::expected<void, EditError> security(folvex_cos::document::Document &doc, const Edit &edit,
                                        EditCtx &ctx);

// Link annotations.
std::expected<void, EditError> links_edit(folvex_cos::document::Document &doc, const Edit &edit,
                                          EditCtx &ctx);

// Measurements and drawing scales.
std::expected<void, EditError> measure(folvex_cos::document::Document &doc, const Edit &edit,
                                       EditCtx &ctx);

// Filling and clearing form fields.
std::expected<void, EditError> forms(folvex_cos::document::Document &doc, const Edit &edit,
                                     EditCtx &ctx);

// Tab order, field and document scripts, and the field changes of a script run.
std::expected<void, EditError> form_scripts(folvex_cos::document::Document &doc, const Edit &edit,
                                            EditCtx &ctx);

// An XFA form's event scripts for one object and activity, then its calculations.
std::expected<void, EditError> form_script(folvex_cos::document::Document &doc,
                                           const edits::RunFormScript &edit, EditCtx &ctx);

// Editing a page's text: replacing a line, re-typesetting a paragraph.
std::expected<void, EditError> content_text(folvex_cos::document::Document &doc, const Edit &edit,
                                            EditCtx &ctx);

// Changing a placed image; flattening comments, form fields or Fill & Sign content.
std::expected<void, EditError> content_images(folvex_cos::document::Document &doc,
                                              const Edit &edit, EditCtx &ctx);

// Moving a group of page objects by one offset.
std::expected<void, EditError> content_moves(folvex_cos::document::Document &doc,
                                             const Edit &edit, EditCtx &ctx);

// Headers and footers, watermarks, backgrounds and removing them.
std::expected<void, EditError> marks(folvex_cos::document::Document &doc, const Edit &edit,
                                     EditCtx &ctx);

// Adding, rewriting and deleting added text boxes and pictures.
std::expected<void, EditError> added_items(folvex_cos::document::Document &doc, const Edit &edit,
                                           EditCtx &ctx);

// The invisible text layer of recognised words.
std::expected<void, EditError> recognized_text(folvex_cos::document::Document &doc,
                                               const Edit &edit, EditCtx &ctx);
// Applying redaction marks and clearing them.
std::expected<void, EditError> redaction(folvex_cos::document::Document &doc, const Edit &edit,
                                         EditCtx &ctx);

// Converting to PDF/A.
std::expected<void, EditError> standards(folvex_cos::document::Document &doc, const Edit &edit,
                                         EditCtx &ctx);

// Alternate text of figures and marking them decorative.
std::expected<void, EditError> accessibility(folvex_cos::document::Document &doc,
                                             const Edit &edit, EditCtx &ctx);

} // namespace folvex_engine::dispatch
