// Page content edits of images and flattening: the content-editing library's image change and
// flattening on the document being edited.
#include <fmt/format.h>

#include <algorithm>

#include "folvex/edit/flatten.h"
#include "folvex/edit/images.h"
#include "folvex/engine/embed_image.h"
#include "folvex/model/pages.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

namespace images = folvex_edit::images;

// Keeps the library's message and files it under Kind::Content, the same kind as the refusals
// worded in this file.
EditError content_images_error(const folvex_edit::EditError &error) {
  return EditError::of(EditError::Kind::Content, error.message());
}

EditError content_images_refusal(std::string text) {
  return EditError::of(EditError::Kind::Content, std::move(text));
}

constexpr double min_image_side = 1e-6; // a box this thin is resized as if this wide

// The library's change for the user's image edit, or the refusal.
std::expected<images::ImageChange, EditError>
content_image_change(folvex_cos::document::Document &doc, const ImageEdit &image_edit,
                     const images::PageImage &image) {
  // The transforms below are computed from this box. They have the form {a, b, c, d, e, f} with b
  // and c zero for moves and flips, so x maps to a*x + e and y to d*y + f.
  const auto &[x0, y0, x1, y1] = image.bbox;
  using Change = images::ImageChange;
  if (const auto *move = std::get_if<ImageEdit::Move>(&image_edit.value)) {
    const auto &[nx0, ny0, nx1, ny1] = move->rect;
    const double sx = (nx1 - nx0) / std::max(x1 - x0, min_image_side);
    const double sy = (ny1 - ny0) / std::max(y1 - y0, min_image_side);
    // Scaling about the origin also shifts the box, and the last two numbers make up for that. A
    // box from x 100 to 200 moved to 300 to 500 has sx = 2 and the shift 300 - 100 * 2 = 100, so
    // 100 lands on 300 and 200 on 500.
    return Change{Change::Transform{{sx, 0, 0, sy, nx0 - x0 * sx, ny0 - y0 * sy}}};
  }
  if (const auto *rotate = std::get_if<ImageEdit::Rotate>(&image_edit.value)) {
    // A turn that is not a quarter would be kept as an edit that changes nothing.
    if (rotate->degrees % 90 != 0)
      return std::unexpected(content_images_refusal("images turn by quarter turns only"));
    // Whole turns drop out in the remainder: 450 degrees is 5 quarters, which leaves 1.
    return Change{Change::Transform{
        images::turn_about_centre(image.bbox, (rotate->degrees / 90) % 4, false, false)}};
  }
  if (const auto *flip = std::get_if<ImageEdit::Flip>(&image_edit.value)) {
    // A horizontal flip negates x and leaves y alone; otherwise y is negated.
    const double a = flip->horizontal ? -1 : 1;
    const double d = flip->horizontal ? 1 : -1;
    const double cx = (x0 + x1) / 2;
    const double cy = (y0 + y1) / 2;
    // The shift mirrors about the box's centre, so the image stays in place. For x 100 to 200 the
    // centre is 150 and the shift 150 + 150 = 300, which sends 100 to 200 and 200 to 100.
    return Change{Change::Transform{{a, 0, 0, d, cx - a * cx, cy - d * cy}}};
  }
  if (const auto *replace = std::get_if<ImageEdit::Replace>(&image_edit.value)) {
    // Refused before embedding, so no picture is added to the document for an edit that cannot go
    // ahead.
    if (image.form)
      return std::unexpected(
          content_images_refusal("grouped Form artwork cannot be replaced with a bitmap"));
    static const folvex_cos::bytes::Buffer none;
    auto embedded = embed_image(doc, replace->name, replace->bytes ? *replace->bytes : none);
    if (!embedded)
      return std::unexpected(embedded.error());
    return Change{Change::Replace{embedded->ref}};
  }
  // Whatever was not matched above counts as a deletion. A new kind of ImageEdit needs its own
  // branch before this line, or it would delete the image.
  return Change{Change::Delete{}};
}

// Page indexes count from zero: three pages give {0, 1, 2}, and no pages give an empty list.
std::vector<std::uint64_t> content_every_page(const folvex_cos::document::Document &doc) {
  std::vector<std::uint64_t> pages(folvex_model::pages::pages(doc).size());
  for (std::size_t i = 0; i < pages.size(); ++i)
    pages[i] = i;
  return pages;
}

} // namespace

std::expected<void, EditError> content_images(folvex_cos::document::Document &doc,
                                              const Edit &edit, EditCtx &) {
  // The images are listed first because the change is worked out from the image's present box, and
  // the edit's index refers to this listing.
  if (const auto *e = std::get_if<edits::EditImage>(&edit.value)) {
    auto listed = images::page_images(doc, e->page);
    if (!listed)
      return std::unexpected(content_images_error(listed.error()));
    // Must precede the subscript below. Indexes count from zero but the message counts from one:
    // index 2 on page 0 reads "page 1 has no image 3".
    if (e->index >= listed->size())
      return std::unexpected(content_images_refusal(
          fmt::format("page {} has no image {}", e->page + 1, e->index + 1)));
    auto change = content_image_change(doc, e->edit, (*listed)[e->index]);
    if (!change)
      return std::unexpected(change.error());
    if (auto done = images::change_image(doc, e->page, e->index, *change); !done)
      return std::unexpected(content_images_error(done.error()));
    return {};
  }
  namespace fl = folvex_edit::flatten;
  // Starts as the Fill & Sign choice. A Flatten edit overwrites it with its two flags, a
  // FlattenFillSign edit leaves it, and any other edit is refused before the document is touched.
  fl::FlattenChoice which{fl::FlattenChoice::FillSign{}};
  if (const auto *e = std::get_if<edits::Flatten>(&edit.value))
    which.value = fl::FlattenChoice::Kinds{e->comments, e->fields};
  else if (!std::holds_alternative<edits::FlattenFillSign>(edit.value))
    return std::unexpected(unavailable(edit));
  // Both flattening edits cover the whole document; neither passes a page selection.
  if (auto done = fl::flatten_which(doc, content_every_page(doc), which); !done)
    return std::unexpected(content_images_error(done.error()));
  return {};
}

} // namespace folvex_engine::dispatch
