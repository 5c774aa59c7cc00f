// Moving, resizing, turning, flipping, replacing or deleting one image or form of a page. Only
// the bytes of the image's "Do" change (or a "cm" is inserted before its clip rectangle); the
// rest of its stream stays byte for byte, so nothing the tolerant parser misread is rewritten.
#include <fmt/format.h>

#include <cmath>

#include "edit_common.h"
#include "folvex/edit/page_content.h"
#include "image_streams.h"

namespace folvex_edit::images {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using text::OpEdit;

EditError change_image_refusal(std::string text) { return EditError::message_of(std::move(text)); }

// Refuses NaN as well as infinities, neither of which can be written as a PDF number.
bool change_image_finite(const Matrix& m) {
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v)) return false;
  return true;
}

// The page's resources with XObject[name] = object, both written directly.
Dict change_image_resources(const folvex_cos::document::Document& document, const Dict& page,
                            const std::string& name, folvex_cos::object::ObjRef object) {
  // Works on copies, so the page's own resources don't change until the result is handed to
  // store_page.
  Dict resources = detail::dict_entry(document, page, "Resources");
  Dict xobjects = detail::dict_entry(document, resources, "XObject");
  xobjects.set(name, Object(object));
  resources.set("XObject", Object(std::move(xobjects)));
  return resources;
}

}  // namespace

// The page and index count from zero, while the messages count from one: page 0 and index 2 give
// "page 1 has no image 3". The image's stream and op are positions in the lists read again here,
// so both are checked before use.
std::expected<void, EditError> change_image(folvex_cos::document::Document& document,
                                            std::uint64_t page, std::uint64_t index,
                                            const ImageChange& change) {
  auto images = page_images(document, page);
  if (!images) return std::unexpected(images.error());
  if (index >= images->size())
    return std::unexpected(
        change_image_refusal(fmt::format("page {} has no image {}", page + 1, index + 1)));
  const PageImage& image = (*images)[index];
  auto record = text::page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  const auto elements = text::content_streams(document, record->dict);
  if (image.stream >= elements.size())
    return std::unexpected(change_image_refusal("the image stream is missing"));
  const auto parsed = detail::parse_stream(elements[image.stream].bytes);
  if (image.op >= parsed.ops.size())
    return std::unexpected(change_image_refusal("the image operation is missing"));
  const Op& draw = parsed.ops[image.op];

  std::map<std::size_t, OpEdit> edits;
  std::optional<Dict> resources;
  if (const auto* replace = std::get_if<ImageChange::Replace>(&change.value)) {
    if (image.form)
      return std::unexpected(change_image_refusal(
          "grouped Form artwork can be moved, resized, rotated, flipped or deleted; replacing it "
          "with a bitmap is not supported"));
    const std::string name = fmt::format("QvImg{}", replace->object.num);
    resources = change_image_resources(document, record->dict, name, replace->object);
    // Only the name changes. The new image is drawn under the same matrix and so fills the same
    // place.
    edits[image.op] = OpEdit{OpEdit::Kind::Replace, {Op::make("Do", {Object::name(name)})}};
  } else if (std::holds_alternative<ImageChange::Delete>(change.value)) {
    // An empty replacement takes out the "Do" alone; the operators around it stay.
    edits[image.op] = OpEdit{OpEdit::Kind::Replace, {}};
  } else {
    const Matrix& m = std::get<ImageChange::Transform>(change.value).m;
    if (!change_image_finite(m))
      return std::unexpected(change_image_refusal("the image transform must be finite"));
    const auto inverse = image.ctm.invert();
    if (!inverse) return std::unexpected(change_image_refusal("the image has no area"));
    // A "cm" acts before the current matrix, so the change m, given in the space that the image's
    // matrix maps to, has to be carried back into the image's own space. If the matrix scales by
    // 100 and m moves by 50, x moves by 0.5, which the matrix turns into 50 again.
    const Matrix x = image.ctm.then(m).then(*inverse);
    // The inverse of a nearly flat matrix can be so large that the product overflows, even though
    // m itself is finite.
    if (!change_image_finite(x))
      return std::unexpected(change_image_refusal("the image transform is too large"));
    // With a clip that serves this image alone, the "cm" goes before the clip's rectangle, so that
    // clip and image move together. No "q" and "Q" are added, because the matrix must still hold
    // at the "Do".
    if (const auto clip = exclusive_clip(parsed.ops, image.op)) {
      const auto y = clip_matrix(image.ctm, clip->cm, m);
      if (!y || !change_image_finite(*y))
        return std::unexpected(change_image_refusal("the image transform is too large"));
      edits[clip->re] = OpEdit{OpEdit::Kind::InsertBefore, {detail::cm_op(*y, true)}};
    } else {
      // The "q" and "Q" keep the new matrix from reaching the operators after the image. The "Do"
      // is copied because parsed is still needed to write the stream.
      Op same = Op::make(draw.operator_, draw.operands);
      edits[image.op] = OpEdit{OpEdit::Kind::Replace,
                               {Op::make("q", {}), detail::cm_op(x, true), std::move(same),
                                Op::make("Q", {})}};
    }
  }

  std::vector<folvex_cos::bytes::Buffer> new_bytes;
  // The buffers must match elements one for one, so the unchanged streams are copied too.
  for (const auto& element : elements) new_bytes.push_back(element.bytes);
  new_bytes[image.stream] = detail::edited_stream(parsed, edits);
  auto contents = text::rewritten_contents(document, elements, new_bytes);
  if (!contents) return std::unexpected(contents.error());
  // Only a replacement has new resources to store; the other changes pass a null pointer.
  return text::detail::store_page(document, *record, std::move(*contents),
                                  resources ? &*resources : nullptr);
}

}  // namespace folvex_edit::images
