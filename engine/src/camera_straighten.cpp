// Straightening a photographed page: the page rendered at the density of its sharpest picture,
// the sheet inside the four corners resampled upright, and the page replaced by that picture as
// one undoable edit.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/edit/images.h"
#include "folvex/engine/data_exchange.h"
#include "folvex/engine/camera.h"
#include "folvex/engine/session.h"
#include "folvex/platform/imagecodec.h"
#include "timed_render.h"

namespace folvex_engine {

namespace {

// Turns the area inside four page corners into an upright JPEG and puts a one-page PDF of it in
// the page's place. Data passes through one chain: page render, corners converted to render
// pixels, warp, JPEG, new PDF, replacement. The session is changed only by the final apply, so a
// failure in an earlier step returns an error with the document as it was.
constexpr float default_density = 300.0f / 72;  // pixels per point without a denser picture
// The clamp turns a 1200 dpi picture into a 600 dpi render and lifts a 36 dpi one to 72.
constexpr float min_density = 1, max_density = 8.333333f;  // 72 to 600 dots per inch
constexpr double max_render_pixels = 4e7;
constexpr std::uint8_t straightened_quality = 90;

// The pixels per point of the page's densest picture, or the default.
float render_density(const Document &record, std::size_t page) {
  if (!record.editor) return default_density;
  const auto listed = folvex_edit::images::page_images(record.editor->doc, page);
  if (!listed) return default_density;
  float best = 0;
  for (const auto &image : *listed) {
    if (image.width < 2 || image.height < 2) continue;
    const auto &m = image.matrix;
    // The hypotenuses are the drawn edge lengths, so a rotated picture measures correctly: 3000
    // pixels across 600 points give 5. The 1e-6 floor avoids dividing by zero.
    const double d = std::max(image.width / std::max(std::hypot(m.a, m.b), 1e-6),
                              image.height / std::max(std::hypot(m.c, m.d), 1e-6));
    if (std::isfinite(d)) best = std::max(best, static_cast<float>(d));
  }
  // Zero means that no picture was usable.
  return best > 0 ? best : default_density;
}

} // namespace

std::expected<void, EditError> enhance_camera_page(Session &session, DocId id, std::size_t page,
                                                   std::array<std::array<double, 2>, 4> corners) {
  const Document *record = session.find(id);
  if (!record) return std::unexpected(EditError::no_such_document());
  if (record->read_only_reason)
    return std::unexpected(EditError::not_editable(*record->read_only_reason));
  // The index is zero-based and the message one-based: index 3 of a three-page document reports
  // page 4.
  if (page >= record->info.pages.size())
    return std::unexpected(EditError::message_of(fmt::format("there is no page {}", page + 1)));
  const auto &info = record->info.pages[page];
  const double w = info.view_width, h = info.view_height;
  const float density = std::clamp(render_density(*record, page), min_density, max_density);
  // The pixel cap wins over density on large pages: 2000 by 2000 points allow sqrt(10), about 3.16
  // pixels per point.
  const auto scale = static_cast<float>(std::max(
      std::min<double>(density, std::sqrt(max_render_pixels / (std::max(w, 1.0) * std::max(h, 1.0)))),
      0.01));
  auto picture = detail::render_with_limit(record->bytes, record->password, page, scale);
  if (!picture)
    return std::unexpected(EditError::message_of(
        fmt::format("page {} could not be rendered: {}", page + 1, picture.error())));
  // Measured from the actual render, so its rounding of the width is included.
  const double d = picture->width / std::max(w, 0.001);
  const auto [x0, y0, x1, y1] = info.bounds;
  folvex_geom::perspective::Quad quad;
  for (std::size_t i = 0; i < 4; ++i) {
    // Fractions of the unrotated page from its left and top edges; y is flipped because page
    // coordinates grow upwards.
    const auto a = static_cast<float>((corners[i][0] - x0) / std::max<double>(x1 - x0, 0.001));
    const auto b = static_cast<float>((y1 - corners[i][1]) / std::max<double>(y1 - y0, 0.001));
    float u = a, v = b;
    // Moves the fractions into the displayed page. At 90 degrees the unrotated top left (0, 0)
    // becomes (1, 0), the top right.
    switch (info.rotation) {
    case 90: u = 1 - b, v = a; break;
    case 180: u = 1 - a, v = 1 - b; break;
    case 270: u = b, v = 1 - a; break;
    default: break;
    }
    quad[i] = {u * w * d, v * h * d};
  }
  const std::span<const std::uint8_t> rgba(
      reinterpret_cast<const std::uint8_t *>(picture->pixels.data()), picture->pixels.size() * 4);
  auto straight = camera::warp(rgba, picture->width, picture->height, quad);
  if (!straight) return std::unexpected(EditError::message_of(straight.error()));
  // The rgba view points into these pixels, so nothing below may read it.
  picture->pixels = {};
  auto jpeg = folvex_platform::imagecodec::encode_jpeg(straight->width, straight->height,
                                                       straight->rgb, straightened_quality);
  if (!jpeg)
    return std::unexpected(EditError::message_of(
        fmt::format("the straightened page could not be encoded: {}", jpeg.error())));
  // Carries the render density over, so the sheet keeps its size: at d = 4 this is 288 dpi, and
  // 2000 pixels span 500 points.
  const double dpi = std::clamp(d * 72, 1.0, 1200.0);
  const std::pair<std::string, folvex_cos::bytes::SharedBuffer> file{
      "camera.jpg", std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*jpeg))};
  auto pdf = Session::create_from_images_with_resolution({&file, 1}, dpi);
  if (!pdf) return std::unexpected(pdf.error());
  edits::ReplacePages replace{PageList{page}, "camera.pdf", PageList{0}, *pdf};
  edits::Batch batch{"Enhance camera image", {}};
  batch.edits.emplace_back(std::move(replace));
  return session.apply(id, Edit{std::move(batch)});
}

} // namespace folvex_engine
