// New documents from pictures: one page per image record, the page the picture's size at its
// resolution (at most 14,400 points a side), the picture filling it.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/create/create.h"

namespace folvex_create {
namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr double max_page_side = 14'400;  // the format's largest page
constexpr double min_dpi = 1, max_dpi = 1200;

// The content that draws Im0 over a page of w × h, turned and mirrored so that a JPEG stored
// sideways (EXIF orientation 2 … 8) shows upright; the unit square maps onto the page.
std::string picture_content(double w, double h, std::uint16_t orientation) {
  double a = w, b = 0, c = 0, d = h, e = 0, f = 0;
  switch (orientation) {
  case 2: a = -w; e = w; break;
  case 3: a = -w; d = -h; e = w; f = h; break;
  case 4: d = -h; f = h; break;
  case 5: a = 0; b = -h; c = -w; d = 0; e = w; f = h; break;
  case 6: a = 0; b = -h; c = w; d = 0; f = h; break;
  case 7: a = 0; b = h; c = w; d = 0; break;
  case 8: a = 0; b = h; c = -w; d = 0; e = w; break;
  default:
    return fmt::format("q {:.3f} 0 0 {:.3f} 0 0 cm /Im0 Do Q\n", w, h);
  }
  return fmt::format("q {:.3f} {:.3f} {:.3f} {:.3f} {:.3f} {:.3f} cm /Im0 Do Q\n", a, b, c, d,
                     e, f);
}

std::string title_of(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

} // namespace

std::expected<folvex_cos::document::Document, CreateError>
from_images_with_resolution(std::span<const InputImage> images, std::optional<double> dpi) {
  if (dpi && !(std::isfinite(*dpi) && *dpi >= min_dpi && *dpi <= max_dpi))
    return std::unexpected(CreateError::other("image DPI must be finite and between 1 and 1200"));
  if (images.empty()) return std::unexpected(CreateError::other("no images"));
  auto doc = folvex_cos::document::Document::new_empty();
  ProfileCache cache;
  // One file at a time: its pixels are compressed into the document and released before the
  // next file is read, so a long list of photographs never sits in memory at once.
  for (const InputImage &input : images) {
    auto records = embed(input.name, input.bytes, input.keeper);
    if (!records) return std::unexpected(records.error());
    for (Embedded &record : *records) {
      const double rx = dpi.value_or(record.dpi_x), ry = dpi.value_or(record.dpi_y);
      double w = record.width * 72.0 / rx, h = record.height * 72.0 / ry;
      const std::uint16_t orientation = record.orientation;
      if (orientation >= 5 && orientation <= 8) {
        // A quarter turn: the page takes the picture's height as its width, densities swapped.
        w = record.height * 72.0 / ry;
        h = record.width * 72.0 / rx;
      }
      const double s = std::min(max_page_side / std::max(w, h), 1.0);
      w *= s;
      h *= s;
      const auto ref = add_image(doc, std::move(record), cache);
      record = Embedded{};
      Dict xobjects;
      xobjects.set("Im0", Object(ref));
      Dict resources;
      resources.set("XObject", Object(std::move(xobjects)));
      if (auto page =
              add_page(doc, std::move(resources), picture_content(w, h, orientation), w, h);
          !page)
        return std::unexpected(page.error());
    }
  }
  set_title(doc, title_of(images.front().name));
  return doc;
}

} // namespace folvex_create
