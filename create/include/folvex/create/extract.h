#pragma once
// Image objects of a document as image files: JPEG streams that need no transparency as they are
// stored, everything else decoded to 8-bit RGB (with alpha from a soft mask, a stencil or a
// colour key) and written as PNG. Reads the document only.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_create::extract {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t max_pixels = 100'000'000;            // bounds the pixel buffer at 300 MB
constexpr std::uint64_t stream_limit = 1'073'741'824;        // every stream decode
constexpr int max_form_depth = 12;                           // nested forms searched

// "jpg" or "png" and the file's bytes.
struct ImageFile {
  std::string extension;
  Bytes bytes;
};

struct ExtractedImage {
  std::size_t page = 0;  // where the image was first found
  folvex_cos::object::ObjRef ref;
  std::uint32_t width = 0, height = 0;
  ImageFile file;
};

struct ExportFailure {
  std::size_t page = 0;
  folvex_cos::object::ObjRef ref;
  std::string message;
};

struct ImageExport {
  std::vector<ExtractedImage> images;
  std::vector<ExportFailure> failures;
};

// The colour space an image is decoded in.
struct Space {
  enum class Family : std::uint8_t { Gray, Rgb, Cmyk, Indexed };
  Family family = Family::Gray;
  Family base = Family::Gray;  // of an indexed space
  Bytes lookup;                // of an indexed space
  int components() const;
};

// Every image of the pages, each once (the first page it is met on); images whose smaller side
// is below min_side are skipped.
ImageExport extract_images(const folvex_cos::document::Document &doc,
                           std::span<const std::size_t> pages, std::uint32_t min_side);
// One image object as a file, or the reason it cannot be.
std::expected<ImageFile, std::string> image_file(const folvex_cos::document::Document &doc,
                                                 folvex_cos::object::ObjRef ref);

// The image references of a resource dictionary and the forms it reaches, depth first.
void collect(const folvex_cos::document::Document &doc, const folvex_cos::object::Dict &resources,
             int depth, std::unordered_set<folvex_cos::object::ObjRef> &visited,
             std::vector<folvex_cos::object::ObjRef> &out);
std::expected<ImageFile, std::string> image(const folvex_cos::document::Document &doc,
                                            const folvex_cos::object::Stream &stream);
std::expected<Space, std::string> space(const folvex_cos::document::Document &doc,
                                        const folvex_cos::object::Object *value);
std::vector<std::string> filters(const folvex_cos::object::Dict &dict);
// One byte per sample (16-bit: the high byte; below 8 bits: the raw value); none when short.
std::optional<Bytes> unpack(std::span<const std::uint8_t> data, std::uint32_t width,
                            std::uint32_t height, int components, int bits);
// A mask stream as an 8-bit plane of width × height (resampled when its size differs).
std::optional<Bytes> gray_plane(const folvex_cos::document::Document &doc,
                                const folvex_cos::object::Stream &mask, std::uint32_t width,
                                std::uint32_t height);
std::expected<Bytes, std::string> png(std::uint32_t width, std::uint32_t height,
                                      std::span<const std::uint8_t> rgb,
                                      std::optional<std::span<const std::uint8_t>> alpha);
// An 8-bit plane resized with a triangle (bilinear) filter.
Bytes resample_triangle(std::span<const std::uint8_t> plane, std::uint32_t width,
                        std::uint32_t height, std::uint32_t to_width, std::uint32_t to_height);

} // namespace folvex_create::extract
