// Raster images drawn anywhere on a page, inside forms too, for export in drawing order.
#include "folvex/cos/utf8.h"
#include "folvex/edit/images.h"
#include "folvex/edit/page_content.h"
#include "image_streams.h"

namespace folvex_edit::images {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

namespace reading {

// Lists the images a page draws, in drawing order, with the matrix and box of each drawing.
// reading_images runs walk over the content streams with one CtmState, because a matrix set in one
// stream still holds in the next. At a Do, walk either calls itself for a form or records an
// image; other operators go to the state. An image drawn twice gives two records. The entered
// stack and the forms count are shared by all the nested calls.
void walk(const folvex_cos::document::Document& document, std::span<const std::uint8_t> content,
          const Dict& resources, CtmState& state, std::size_t stream,
          std::vector<folvex_cos::object::ObjRef>& entered, std::size_t& forms,
          std::vector<PageImage>& out) {
  const Dict table = detail::dict_entry(document, resources, "XObject");
  const auto parsed = folvex_content::parse(content);
  for (std::size_t i = 0; i < parsed.ops.size(); ++i) {
    const Op& op = parsed.ops[i];
    if (op.operator_ != "Do") {
      state.apply(op);
      continue;
    }
    if (op.operands.empty()) continue;
    const auto name = op.operands.front().as_name();
    if (!name) continue;
    // Forms are tried first; a name that form_call gives nothing for is then looked up as an
    // image.
    if (auto call = text::form_call(document, resources, *name, state.ctm, entered, forms)) {
      if (call->by_ref) entered.push_back(call->ref_id);
      // A fresh state keeps matrix changes made inside the form from leaking into the operators
      // after its Do.
      CtmState inner;
      inner.ctm = call->matrix;
      // Images inside a form keep the index of the page stream that led there, while their op
      // counts within the form's own operators.
      walk(document, call->content, call->resources, inner, stream, entered, forms, out);
      if (call->by_ref) entered.pop_back();
      continue;
    }
    const Object* entry = table.get(*name);
    if (entry == nullptr) continue;
    // The record names the image by its object reference, so an entry without one is passed over.
    const auto ref = entry->as_ref();
    if (!ref) continue;
    const auto object = document.get(ref->num);
    const auto* image = object->as_stream();
    if (image == nullptr || image->dict.name("Subtype") != std::optional<std::string_view>("Image"))
      continue;
    // An image fills the unit square of its space: under the matrix 200 0 0 100 50 60 the box is
    // 50, 60, 250, 160.
    const auto box = state.ctm.bbox({0, 0, 1, 1});
    PageImage record;
    record.name = folvex_cos::utf8::lossy(*name);
    record.bbox = {box.x0, box.y0, box.x1, box.y1};
    record.matrix = state.ctm;
    record.ctm = state.ctm;
    record.stream = stream;
    record.op = i;
    record.object = *ref;
    record.width = detail::pixels(image->dict, "Width");
    record.height = detail::pixels(image->dict, "Height");
    out.push_back(std::move(record));
  }
}

}  // namespace reading

std::expected<std::vector<PageImage>, EditError> reading_images(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto record = text::page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  const Dict resources = detail::dict_entry(document, record->dict, "Resources");
  CtmState state;
  std::vector<folvex_cos::object::ObjRef> entered;
  std::size_t forms = 0;
  std::vector<PageImage> out;
  const auto streams = text::content_streams(document, record->dict);
  for (std::size_t s = 0; s < streams.size(); ++s)
    reading::walk(document, streams[s].bytes, resources, state, s, entered, forms, out);
  return out;
}

}  // namespace folvex_edit::images
