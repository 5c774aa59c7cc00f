// Added text boxes and pictures: the content-editing library adds, rewrites and deletes them on
// the document being edited; a new picture file is embedded first.
#include <algorithm>

#include "folvex/edit/added_writing.h"
#include "folvex/engine/embed_image.h"
#include "folvex/model/pages.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

// Flattens the library's error to its message text under Kind::Content. Branches whose library
// call returns a position wrap that call's error in std::unexpected first, so failures of both
// result types pass through here.
std::expected<void, EditError> added_done(const std::expected<void, folvex_edit::EditError> &r) {
  if (!r)
    return std::unexpected(EditError::of(EditError::Kind::Content, r.error().message()));
  return {};
}

constexpr double added_picture_share = 0.8;  // a placed picture covers at most this of the page

// A null buffer becomes an empty span, so embed_image gets zero bytes instead of this code
// dereferencing null. The span only borrows the bytes, so the edit must outlive its use.
std::span<const std::uint8_t> added_bytes(const folvex_cos::bytes::SharedBuffer &bytes) {
  if (!bytes)
    return {};
  return *bytes;
}

// The picture centred on the shown page, shrunk to 80 % of its width and height, never enlarged.
folvex_edit::added::Rect centred_rect(const folvex_cos::document::Document &doc, std::uint64_t page,
                         double w, double h) {
  const auto found = folvex_model::pages::page_at(doc, static_cast<std::size_t>(page));
  if (!found)
    return {0, 0, w, h};  // the library refuses the missing page
  const auto [pw, ph] = found->display_size(doc);
  // One factor serves both sides, so the proportions hold. On a 600 by 800 page, a 1200 by 400
  // picture gives 480/1200 = 0.4, 640/400 = 1.6 and the cap 1.0; the least, 0.4, draws it at 480
  // by 160.
  const double s = std::min({added_picture_share * pw / w, added_picture_share * ph / h, 1.0});
  // The corners lie half the drawn size either side of the page centre: 480 by 160 on a 600 by 800
  // page gives {60, 320, 540, 480}.
  return {(pw - w * s) / 2, (ph - h * s) / 2, (pw + w * s) / 2, (ph + h * s) / 2};
}

} // namespace

// Tests the edit against each type handled here; every matching branch returns, and an edit of
// another type falls through to the refusal at the end.
std::expected<void, EditError> added_items(folvex_cos::document::Document &doc, const Edit &edit,
                                           EditCtx &) {
  namespace added = folvex_edit::added;
  if (const auto *e = std::get_if<edits::AddText>(&edit.value)) {
    // Only success or failure matters to the caller, so the position is dropped.
    auto position = added::add_content(doc, static_cast<std::size_t>(e->page), e->content);
    if (!position)
      return added_done(std::unexpected(position.error()));
    return {};
  }
  if (const auto *e = std::get_if<edits::EditContent>(&edit.value))
    return added_done(added::update_content(doc, static_cast<std::size_t>(e->page),
                                            static_cast<std::size_t>(e->index), e->content));
  if (const auto *e = std::get_if<edits::DeleteContent>(&edit.value))
    return added_done(added::delete_content(doc, static_cast<std::size_t>(e->page),
                                            static_cast<std::size_t>(e->index)));
  if (const auto *e = std::get_if<edits::AddImage>(&edit.value)) {
    // Embedding has to come first: the new item needs the object reference, and centring needs the
    // picture's width and height.
    auto embedded = embed_image(doc, e->name, added_bytes(e->bytes));
    if (!embedded)
      return std::unexpected(embedded.error());
    added::Image picture;
    picture.image = embedded->ref;
    // A rectangle given by the edit is used as it stands, without the 80 % limit or any correction
    // of proportions; centring applies only when there is none.
    picture.rect = e->rect ? added::Rect{(*e->rect)[0], (*e->rect)[1], (*e->rect)[2], (*e->rect)[3]}
                           : centred_rect(doc, e->page, embedded->width, embedded->height);
    auto position =
        added::add_content(doc, static_cast<std::size_t>(e->page), added::Content{picture});
    if (!position)
      return added_done(std::unexpected(position.error()));
    return {};
  }
  if (const auto *e = std::get_if<edits::ReplaceContentImage>(&edit.value)) {
    // The index counts within this page's added items. It is checked before the subscript, and a
    // text box at that index gives null too, so both cases end in the same refusal before anything
    // is embedded.
    const auto items = added::page_added(doc, static_cast<std::size_t>(e->page));
    const added::Image *old = e->index < items.size()
                                  ? std::get_if<added::Image>(&items[e->index].content.value)
                                  : nullptr;
    if (!old)
      return std::unexpected(EditError::of(EditError::Kind::Content, "that item is not an image"));
    // Copying the old item keeps its rectangle and its other settings; only the image reference is
    // swapped. The new file's width and height are not used.
    added::Image picture = *old;
    auto embedded = embed_image(doc, e->name, added_bytes(e->bytes));
    if (!embedded)
      return std::unexpected(embedded.error());
    picture.image = embedded->ref;
    return added_done(added::update_content(doc, static_cast<std::size_t>(e->page),
                                            static_cast<std::size_t>(e->index),
                                            added::Content{picture}));
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
