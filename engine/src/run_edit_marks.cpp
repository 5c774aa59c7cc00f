// Page marks: headers and footers, watermarks, backgrounds and their removal, carried out by the
// content-editing library on the document being edited. A newly picked source file is embedded
// first; the engine's records are turned into the library's settings here.
#include "folvex/edit/marks.h"
#include "mark_source.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

using CosDocument = folvex_cos::document::Document;

// Used directly where a library call returns a count, and through marks_done where it returns
// nothing.
EditError marks_error(const folvex_edit::EditError &error) {
  return EditError::of(EditError::Kind::Content, error.message());
}

// Lets the three adding branches return the library's result in one step, with its error turned
// into a Content error.
std::expected<void, EditError> marks_done(const std::expected<void, folvex_edit::EditError> &r) {
  if (!r)
    return std::unexpected(marks_error(r.error()));
  return {};
}

// Filled by position, so this order must match the order of the fields in folvex_edit::Picture.
folvex_edit::Picture picture_of(const folvex_edit::EmbeddedSource &placed) {
  return {placed.object, placed.width, placed.height, placed.is_image};
}

// The source to draw: a newly picked file, embedded now, else the one the settings carry.
std::expected<std::optional<folvex_edit::Picture>, EditError>
marks_picture(CosDocument &doc, const Edit &edit, const std::optional<MarkFile> &file,
              const std::optional<folvex_edit::EmbeddedSource> &placed) {
  // A new file takes precedence over a source already placed. If embedding it fails, the edit
  // fails; there is no falling back to the placed one.
  if (file) {
    auto picture = mark_source(doc, *file, edit.label());
    if (!picture)
      return std::unexpected(picture.error());
    return std::optional(*picture);
  }
  if (placed)
    return std::optional(picture_of(*placed));
  // Success with an empty optional means the mark has no picture. The two layers let callers tell
  // that apart from a failure to embed.
  return std::optional<folvex_edit::Picture>();
}

} // namespace

// Picks the branch by the type held in the edit. Watermarks and backgrounds get their picture
// first, then copy the settings field by field, so a new setting takes effect only once it is
// copied here too.
std::expected<void, EditError> marks(CosDocument &doc, const Edit &edit, EditCtx &ctx) {
  if (const auto *e = std::get_if<edits::HeaderFooter>(&edit.value)) {
    // The date comes from the context, not from the clock, so the mark shows the day the context
    // was given.
    const folvex_edit::MarkDate date{ctx.today.year, ctx.today.month, ctx.today.day};
    return marks_done(folvex_edit::add_header_footer(doc, e->pages, e->header_footer, e->update, date));
  }
  if (const auto *e = std::get_if<edits::Watermark>(&edit.value)) {
    const auto &in = e->settings;
    // May embed a file in the document, so its failure is returned before any page is marked.
    auto picture = marks_picture(doc, edit, e->source, in.placed);
    if (!picture)
      return std::unexpected(picture.error());
    folvex_edit::Watermark w;
    w.text = in.text;
    // The dereference unwraps only the success layer; what is assigned is still an optional, empty
    // for a watermark without a picture.
    w.picture = *picture;
    w.scale = in.scale;
    w.size = in.size;
    w.color = in.colour;
    w.opacity = in.opacity;
    w.rotation = in.rotation;
    w.offset_x = in.offset[0];
    w.offset_y = in.offset[1];
    w.behind = in.behind;
    return marks_done(folvex_edit::add_watermark(doc, e->pages, w, e->update));
  }
  if (const auto *e = std::get_if<edits::Background>(&edit.value)) {
    const auto &in = e->settings;
    // Follows the same rule as for watermarks: the picked file, else the placed source, else no
    // picture.
    auto picture = marks_picture(doc, edit, e->source, in.placed);
    if (!picture)
      return std::unexpected(picture.error());
    folvex_edit::Background b;
    b.color = in.colour;
    b.opacity = in.opacity;
    b.scale = in.scale;
    b.picture = *picture;
    return marks_done(folvex_edit::add_background(doc, e->pages, b, e->update));
  }
  if (const auto *e = std::get_if<edits::RemovePageMarks>(&edit.value)) {
    // Kind 0 selects headers and footers and 1 watermarks; every other number selects backgrounds.
    const auto kind = e->kind == 0   ? folvex_edit::MarkKind::HeaderFooter
                      : e->kind == 1 ? folvex_edit::MarkKind::Watermark
                                     : folvex_edit::MarkKind::Background;
    // Removal covers the whole document, so the list holds each index from 0 to the page count
    // less one.
    std::vector<std::uint64_t> every(folvex_model::pages::pages(doc).size());
    for (std::size_t i = 0; i < every.size(); ++i)
      every[i] = i;
    const auto removed = folvex_edit::remove_marks(doc, every, kind);
    if (!removed)
      return std::unexpected(marks_error(removed.error()));
    // Finding no marks of that kind is an error for the user, built with message_of and not as a
    // Content error, because the library itself did not fail.
    if (*removed == 0)
      return std::unexpected(EditError::message_of("there is nothing to remove"));
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
