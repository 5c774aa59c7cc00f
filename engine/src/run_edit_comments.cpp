// Comment edits: the annotation library's operations, each with a fresh edit stamp, its failures
// as Annot errors.
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/annot/pictures.h"
#include "folvex/engine/sources.h"
#include "folvex/organize/import.h"
#include "folvex/organize/page_tree.h"
#include "mark_source.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

using CosDocument = folvex_cos::document::Document;

// Reduces an annotation result of whatever value type to success or an Annot error carrying the
// message; callers that need the value, such as add_stamp, must read it themselves.
template <class T> std::expected<void, EditError> done(const std::expected<T, folvex_annot::AnnotError> &r) {
  if (!r)
    return std::unexpected(EditError::of(EditError::Kind::Annot, r.error().message()));
  return {};
}

// A picked file placed as a stamp: a page of a PDF as a form, any other file as a picture.
std::expected<void, EditError> add_stamp(CosDocument &doc, const Edit &, const edits::AddStamp &e,
                                         EditCtx &ctx) {
  auto source = mark_source(doc, e.source, {});
  if (!source)
    return std::unexpected(source.error());
  // Sides below 1 are raised to 1, which keeps the division further down away from zero when a
  // source reports no size.
  double width = std::max(source->width, 1.0), height = std::max(source->height, 1.0);
  Rect rect = e.rect;
  // A click arrives as a rectangle whose two corners coincide, so exact comparison is enough. A
  // rectangle with only one pair of equal sides is not a click and is used as given.
  const bool click = rect[0] == rect[2] && rect[1] == rect[3];
  int rotation = 0;
  // The page's turn is looked up only for a clicked picture. For a form, or a picture with a drawn
  // rectangle, rotation stays 0.
  if (click && source->is_image) {
    // A picture stands upright on a turned page; a form is never turned.
    auto turned = folvex_organize::page_rotation(doc, e.page);
    if (!turned)
      return std::unexpected(EditError::of(EditError::Kind::Organize, turned.error().message()));
    rotation = static_cast<int>(*turned);
  }
  // An 800 by 400 source gets the factor 200/800 = 0.25 and becomes 200 by 100. A 100 by 50 source
  // would get 2, but the cap of 1 keeps its size.
  if (click) {
    // Centred on the click, at most 200 points on its longer side.
    const double s = std::min(200 / std::max(width, height), 1.0);
    double w = width * s, h = height * s;
    // The rectangle is in the coordinates of the unturned page, so on a quarter-turned page its
    // sides change places: 200 by 100 becomes 100 by 200.
    if (rotation == 90 || rotation == 270)
      std::swap(w, h);
    // With sides 100 by 200 and a click at (300, 400) this gives {250, 300, 350, 500}.
    rect = {e.rect[0] - w / 2, e.rect[1] - h / 2, e.rect[0] + w / 2, e.rect[1] + h / 2};
  }
  folvex_annot::NewAnnotation request;
  request.page = e.page;
  // The source's own width and height go in unswapped beside the rectangle, which may have swapped
  // sides; the turn itself is applied after the annotation exists.
  request.shape = {
      folvex_annot::shapes::Picture{source->is_image, rect, source->image, {width, height}, e.name}};
  request.contents = e.name;
  request.author = e.author;
  request.opacity = 1;
  request.width = 0;
  // The index is needed to address the new stamp in the orientation step, so the stamp must be
  // added first.
  const auto index = folvex_annot::add_annotation(doc, request, ctx.meta());
  if (!index)
    return done(index);
  // Runs for each stamp, with rotation 0 when there is nothing to turn, and its result becomes the
  // result of the edit.
  return done(folvex_annot::orient_image_stamp(doc, e.page, *index, rotation));
}

// Copies the coordinate pairs into the library's point type in the same order; an empty path gives
// an empty list.
std::vector<folvex_annot::Point> points_of(const std::vector<std::array<double, 2>> &path) {
  std::vector<folvex_annot::Point> out;
  out.reserve(path.size());
  for (const auto &p : path)
    out.push_back({p[0], p[1]});
  return out;
}

} // namespace

// Selects the operation by the edit's kind and unpacks the matching alternative; std::get throws
// if the two disagree. Operations that take an edit stamp get it from ctx.meta(), while deleting
// and locking take none.
std::expected<void, EditError> comments(CosDocument &doc, const Edit &edit, EditCtx &ctx) {
  using namespace edits;
  switch (edit.kind()) {
  case EditKind::AddComment:
    return done(folvex_annot::add_annotation(doc, std::get<AddComment>(edit.value).request, ctx.meta()));
  case EditKind::AddStamp:
    return add_stamp(doc, edit, std::get<AddStamp>(edit.value), ctx);
  case EditKind::DeleteComment: {
    const auto &e = std::get<DeleteComment>(edit.value);
    return done(folvex_annot::delete_annotation(doc, e.page, e.index));
  }
  case EditKind::EditComment: {
    const auto &e = std::get<EditComment>(edit.value);
    return done(folvex_annot::set_contents(doc, e.page, e.index, e.text, ctx.meta()));
  }
  case EditKind::ReplyToComment: {
    const auto &e = std::get<ReplyToComment>(edit.value);
    return done(folvex_annot::reply(doc, e.page, e.index, e.text, e.author, ctx.meta(), std::nullopt));
  }
  case EditKind::SetCommentStatus: {
    const auto &e = std::get<SetCommentStatus>(edit.value);
    // The check must stay ahead of the cast, because static_cast would let an unlisted number
    // through as a ReviewState. States 0 to 4 pass; 5 is refused.
    if (e.state > 4)
      return std::unexpected(EditError::of(EditError::Kind::Annot, "invalid review state"));
    return done(folvex_annot::set_review_state(
        doc, e.page, e.index, static_cast<folvex_annot::ReviewState>(e.state), e.author, ctx.meta()));
  }
  case EditKind::EraseInk: {
    const auto &e = std::get<EraseInk>(edit.value);
    // A null path is treated as an empty one, so the library is still called, with no points.
    const auto erased = folvex_annot::erase_ink(doc, e.page, e.index, points_of(e.path ? *e.path : ErasePath{}), ctx.meta(), e.radius);
    // Success holding false means nothing was erased: the edit still succeeds, but the context is
    // told the document did not change. The first test is needed because a failed result has no
    // value to read.
    if (erased && !*erased)
      ctx.unchanged = true;
    return done(erased);
  }
  case EditKind::ReplaceText: {
    const auto &e = std::get<ReplaceText>(edit.value);
    // The two stamps are taken in separate statements because C++ does not fix the order in which
    // function arguments are evaluated. This way the strike-out always gets the first and the
    // caret the second.
    const folvex_annot::Meta strike = ctx.meta();
    const folvex_annot::Meta caret = ctx.meta();
    return done(folvex_annot::add_text_replacement(doc, e.page, e.quads, e.replacement, e.author,
                                                   e.strike_appearance, e.insert_appearance,
                                                   strike, caret, e.strike_contents));
  }
  case EditKind::SetCheckmark: {
    const auto &e = std::get<SetCheckmark>(edit.value);
    return done(folvex_annot::set_marked(doc, e.page, e.index, e.marked, e.author, ctx.meta()));
  }
  case EditKind::SetCommentLocked: {
    const auto &e = std::get<SetCommentLocked>(edit.value);
    return done(folvex_annot::set_locked(doc, e.page, e.index, e.locked));
  }
  case EditKind::MoveComment: {
    const auto &e = std::get<MoveComment>(edit.value);
    return done(folvex_annot::move_annotation(doc, e.page, e.index, ctx.meta(), e.dx, e.dy));
  }
  case EditKind::ResizeComment: {
    const auto &e = std::get<ResizeComment>(edit.value);
    return done(folvex_annot::set_rect(doc, e.page, e.index, e.rect, ctx.meta()));
  }
  case EditKind::SetCommentStyle: {
    const auto &e = std::get<SetCommentStyle>(edit.value);
    return done(folvex_annot::set_style(doc, e.page, e.index, e.color, e.opacity, e.border_width,
                                        e.line_endings, ctx.meta()));
  }
  case EditKind::SetCommentFill: {
    const auto &e = std::get<SetCommentFill>(edit.value);
    return done(folvex_annot::set_fill(doc, e.page, e.index, e.fill, ctx.meta()));
  }
  case EditKind::SetCommentInfo: {
    const auto &e = std::get<SetCommentInfo>(edit.value);
    // An icon byte past the seven icons leaves the icon as it is.
    std::optional<folvex_annot::NoteIcon> icon;
    // Range check before the cast. A byte of 200 leaves the optional empty, while the author and
    // subject are still passed on.
    if (e.icon <= folvex_annot::NoteIcon::Paragraph)
      icon = folvex_annot::NoteIcon(static_cast<folvex_annot::NoteIcon::Value>(e.icon));
    return done(folvex_annot::set_info(doc, e.page, e.index, e.author, e.subject, icon, ctx.meta()));
  }
  default:
    return std::unexpected(unavailable(edit));
  }
}

} // namespace folvex_engine::dispatch
