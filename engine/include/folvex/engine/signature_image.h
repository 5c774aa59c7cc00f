#pragma once
// Signature pictures and typed signatures: checking a picked picture (PNG or JPEG, size and
// memory limits), making near-white pixels transparent, where a signature goes on a page, the
// edit that places it, and the strokes of a typed name.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/edit.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/raster/render_pool.h"

namespace folvex_engine::signature_image {

constexpr std::size_t max_file_bytes = 4'194'304;  // 4 MiB: picked file and re-encoded PNG
constexpr std::uint32_t max_decode_side = 4096;    // pixels a side the decoder accepts
constexpr std::uint64_t max_decode_bytes = 33'554'432; // 32 MiB of decoding memory
constexpr std::uint64_t max_pixels = 4'194'304;    // 4 megapixels
constexpr double max_width_pt = 150;               // drawn size of a signature, points
constexpr double signature_height_pt = 32;
constexpr double initials_height_pt = 24;

// The rectangle of a W × H signature whose left edge's middle, as the page shows it at that
// rotation, is the anchor (x, y).
Rect placement(double x, double y, double w, double h, std::uint32_t rotation);

struct SignatureImageError {
  struct Decode {
    std::string reason; // the codec's message
  };
  struct Unsupported {};
  struct TooLarge {};
  struct Read {
    std::string reason;
  };
  std::variant<Decode, Unsupported, TooLarge, Read> value;

  // "Couldn't decode the signature image: {}", "Choose a PNG or JPEG image.", …
  std::string message() const;
};

// A checked signature picture, as PNG and as decoded RGBA (straight alpha); cheap to copy.
struct SignatureImage {
  folvex_cos::bytes::SharedBuffer png;
  folvex_cos::bytes::SharedBuffer rgba;
  std::uint32_t width = 0, height = 0; // after the file's own orientation

  static std::expected<SignatureImage, SignatureImageError>
  from_bytes(std::span<const std::uint8_t> file);
  // Pixels whose darkest channel is at the threshold or lighter become transparent, fading
  // over softness levels below it.
  std::expected<SignatureImage, SignatureImageError>
  remove_white_background(std::uint8_t threshold, std::uint8_t softness) const;
  // x0, y0, x1, y1 in user space: the anchor is the middle of the signature's left edge as the
  // page shows it.
  std::optional<Rect> rect(const folvex_render::inspect::PageInfo &page, double x, double y,
                           bool initials) const;
  // The stamp that places the picture, as one undo step.
  std::optional<Edit> edit(std::uint64_t page_index, const folvex_render::inspect::PageInfo &page,
                           double x, double y, bool initials, std::string author) const;
};

// What the page canvas needs to show a placed picture signature as a movable picture over the
// page drawn without it: the checked picture (its straight-alpha pixels), its turn in degrees
// (0, 90, 180, 270), the stamp's opacity (0 … 1) and the whole document written without the
// stamp, with a copy of the document's render settings.
struct ImageSignaturePreview {
  SignatureImage image;
  std::uint32_t rotation = 0;
  std::uint64_t page = 0;
  folvex_cos::bytes::SharedBuffer bytes;
  folvex_render::raster::RenderConfig render_config;
  float opacity = 1;

  // A pool of one worker (never inline) over the document without the stamp, so that the page
  // beneath a dragged signature is drawn off the interface thread.
  folvex_render::raster::RenderPool renderer() const;
};

} // namespace folvex_engine::signature_image

namespace folvex_engine {

// A typed name drawn in the script face as a signature shape of the given height in points,
// its left edge's middle at the anchor; none when nothing can be drawn.
std::optional<folvex_annot::Shape> typed_signature_shape(double x, double y, std::string_view text,
                                                         std::uint32_t rotation, double height);

} // namespace folvex_engine
