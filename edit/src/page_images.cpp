// The images and forms a page's own content streams draw, and the CTM walk they share.
#include <cmath>

#include "folvex/cos/utf8.h"
#include "folvex/edit/images.h"
#include "folvex/edit/page_content.h"
#include "image_streams.h"

namespace folvex_edit::images {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Exactly count direct numbers, else none.
template <std::size_t N>
std::optional<std::array<double, N>> page_images_numbers(const folvex_cos::document::Document& doc,
                                                         const Object& value) {
  const auto resolved = doc.resolve(value);
  const auto* array = resolved->as_array();
  if (array == nullptr || array->size() != N) return std::nullopt;
  std::array<double, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto kind = (*array)[i].kind();
    if (kind != Object::Kind::Integer && kind != Object::Kind::Real) return std::nullopt;
    out[i] = *(*array)[i].as_f64();
  }
  return out;
}

bool page_images_finite(const Matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

// The record of one "Do", or none when the object is skipped.
std::optional<PageImage> page_images_record(const folvex_cos::document::Document& doc,
                                            const Dict& table, const Op& op, const Matrix& ctm) {
  if (op.operands.empty()) return std::nullopt;
  const auto name = op.operands.front().as_name();
  if (!name) return std::nullopt;
  const Object* entry = table.get(*name);
  if (entry == nullptr) return std::nullopt;
  const auto resolved = doc.resolve(*entry);
  const auto* stream = resolved->as_stream();
  if (stream == nullptr) return std::nullopt;
  const auto subtype = stream->dict.name("Subtype");
  PageImage image;
  std::array<double, 4> box{0, 0, 1, 1};
  if (subtype == std::optional<std::string_view>("Form")) {
    image.form = true;
    const Object* bbox = stream->dict.get("BBox");
    if (bbox == nullptr) return std::nullopt;
    const auto numbers = page_images_numbers<4>(doc, *bbox);
    if (!numbers) return std::nullopt;
    box = *numbers;
    Matrix own;
    if (const Object* m = stream->dict.get("Matrix")) {
      const auto six = page_images_numbers<6>(doc, *m);
      if (!six) return std::nullopt;
      own = Matrix{(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4], (*six)[5]};
    }
    image.matrix = own.then(ctm);
  } else if (subtype == std::optional<std::string_view>("Image")) {
    image.matrix = ctm;
    image.width = detail::pixels(stream->dict, "Width");
    image.height = detail::pixels(stream->dict, "Height");
  } else {
    return std::nullopt;
  }
  for (double v : box)
    if (!std::isfinite(v)) return std::nullopt;
  if (!page_images_finite(image.matrix)) return std::nullopt;
  // A box written right to left or top to bottom is not drawn by viewers either.
  if (!(box[0] < box[2]) || !(box[1] < box[3])) return std::nullopt;
  const auto mapped = image.matrix.bbox({box[0], box[1], box[2], box[3]});
  image.bbox = {mapped.x0, mapped.y0, mapped.x1, mapped.y1};
  for (double v : image.bbox)
    if (!std::isfinite(v)) return std::nullopt;
  if (!(mapped.x1 - mapped.x0 > 0) || !(mapped.y1 - mapped.y0 > 0)) return std::nullopt;
  image.name = folvex_cos::utf8::lossy(*name);
  image.ctm = ctm;
  image.object = entry->as_ref();
  return image;
}

}  // namespace

void CtmState::apply(const Op& op) {
  if (op.operator_ == "q") {
    if (saved.size() < max_saved_ctms) saved.push_back(ctm);
    else ++uncounted;
  } else if (op.operator_ == "Q") {
    if (uncounted > 0) {
      --uncounted;
    } else if (!saved.empty()) {
      ctm = saved.back();
      saved.pop_back();
    }
  } else if (op.operator_ == "cm") {
    if (const auto six = Op::nums<6>(op.operands))
      ctm = Matrix{(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4], (*six)[5]}.then(ctm);
  }
}

folvex_cos::object::Dict detail::xobject_table(const folvex_cos::document::Document& document,
                                              const folvex_cos::object::Dict& page) {
  return dict_entry(document, dict_entry(document, page, "Resources"), "XObject");
}

std::vector<PageImage> detail::drawn_images(const folvex_cos::document::Document& document,
                                            const folvex_cos::object::Dict& table,
                                            std::span<const std::span<const Op>> streams) {
  std::vector<PageImage> out;
  if (table.empty()) return out;
  CtmState state;
  for (std::size_t s = 0; s < streams.size(); ++s) {
    const auto ops = streams[s];
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const Op& op = ops[i];
      if (op.operator_ != "Do") {
        state.apply(op);
        continue;
      }
      if (auto image = page_images_record(document, table, op, state.ctm)) {
        image->stream = s;
        image->op = i;
        out.push_back(std::move(*image));
      }
    }
  }
  return out;
}

std::expected<std::vector<PageImage>, EditError> page_images(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto record = text::page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  const Dict table = detail::xobject_table(document, record->dict);
  if (table.empty()) return std::vector<PageImage>{};
  const auto elements = text::content_streams(document, record->dict);
  std::vector<std::vector<Op>> parsed;
  parsed.reserve(elements.size());
  for (const auto& element : elements) parsed.push_back(folvex_content::parse(element.bytes).ops);
  const std::vector<std::span<const Op>> streams(parsed.begin(), parsed.end());
  return detail::drawn_images(document, table, streams);
}

}  // namespace folvex_edit::images
