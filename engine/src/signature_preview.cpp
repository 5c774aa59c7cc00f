// A placed picture signature as the page canvas moves it: the stamp's picture, checked as a
// picked file is, and the document written without the stamp for the page beneath it.
#include <algorithm>
#include <cmath>

#include "folvex/annot/edits.h"
#include "folvex/annot/pictures.h"
#include "folvex/cos/writer.h"
#include "folvex/create/extract.h"
#include "folvex/engine/document.h"

namespace folvex_engine {

namespace {

namespace sig = signature_image;

// A Width or Height entry: an integer, or a real without a fraction; anything else is 0.
std::int64_t picture_side(const folvex_cos::object::Dict &dict, std::string_view key) {
  const auto *value = dict.get(key);
  return value ? value->as_int().value_or(0) : 0;
}

} // namespace

std::expected<std::optional<sig::ImageSignaturePreview>, std::string>
Document::image_signature_preview(std::size_t page, std::size_t index) const {
  if (!editor)
    return std::unexpected(std::string("the document can't be read"));
  const auto &doc = editor->doc;
  auto ref = folvex_annot::signature_image(doc, page, index);
  if (!ref)
    return std::unexpected(ref.error().message());
  if (!*ref)
    return std::nullopt;
  const auto object = doc.try_get((*ref)->num);
  const auto *stream = object && *object ? (*object)->as_stream() : nullptr;
  if (!stream)
    return std::unexpected(std::string("the signature image is damaged"));
  // The sides are checked before the picture is decoded, so a forged size costs nothing.
  const std::int64_t w = picture_side(stream->dict, "Width");
  const std::int64_t h = picture_side(stream->dict, "Height");
  const auto side_ok = [](std::int64_t v) { return v >= 1 && v <= sig::max_decode_side; };
  if (!side_ok(w) || !side_ok(h) || static_cast<std::uint64_t>(w * h) > sig::max_pixels)
    return std::unexpected(sig::SignatureImageError{sig::SignatureImageError::TooLarge{}}.message());
  auto file = folvex_create::extract::image_file(doc, **ref);
  if (!file)
    return std::unexpected(file.error());
  auto image = sig::SignatureImage::from_bytes(file->bytes);
  if (!image)
    return std::unexpected(image.error().message());
  float opacity = 1;
  if (const auto props = folvex_annot::props(doc, page, index); props && std::isfinite(props->opacity))
    opacity = static_cast<float>(std::clamp(props->opacity, 0.0, 1.0));
  const auto rotation = folvex_annot::picture_rotation(doc, page, index);
  if (!rotation)
    return std::unexpected(rotation.error().message());

  auto without = doc.clone();
  if (auto deleted = folvex_annot::delete_annotation(without, page, index); !deleted)
    return std::unexpected(deleted.error().message());
  folvex_cos::writer::WriteOptions options;
  options.mod_date = std::nullopt; // a picture for the screen, not a save
  options.id_seed = folvex_cos::writer::standard_id_seed;
  options.object_streams = true;
  auto written = folvex_cos::writer::write_incremental(without, options);
  if (!written)
    return std::unexpected(written.error().message());

  sig::ImageSignaturePreview preview;
  preview.image = std::move(*image);
  preview.rotation = static_cast<std::uint32_t>(*rotation);
  preview.page = page;
  preview.bytes = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
  // The settings the page is drawn with; the per-page appearances belong to the document's own
  // bytes, whose object numbers the copy need not share.
  preview.render_config.password = render.password;
  preview.render_config.layers = render.layers;
  preview.render_config.hide_comments = render.hide_comments;
  preview.opacity = opacity;
  return preview;
}

} // namespace folvex_engine

namespace folvex_engine::signature_image {

folvex_render::raster::RenderPool ImageSignaturePreview::renderer() const {
  return folvex_render::raster::RenderPool::with_mode(bytes, 1, render_config, false);
}

} // namespace folvex_engine::signature_image
