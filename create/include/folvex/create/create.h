#pragma once
// New documents made in memory: from pictures (one page each), from plain text, blank pages;
// a picture as an image object of an existing document; and what tells a PDF, a picture and a
// text file apart. Plain functions on the caller's thread; every error is a CreateError.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_create {

using Bytes = std::vector<std::uint8_t>;

enum class SourceKind : std::uint8_t { Pdf = 0, Image = 1, Text = 2 };

// About one input file (shown "{name}: {message}") or about the arguments (the message alone).
struct CreateError {
  enum class Form : std::uint8_t { Input, Other };
  Form form = Form::Other;
  std::string name;
  std::string message;
  static CreateError input(std::string_view name, std::string_view message) {
    return {Form::Input, std::string(name), std::string(message)};
  }
  static CreateError other(std::string_view message) {
    return {Form::Other, {}, std::string(message)};
  }
  std::string text() const;
};

// One picture ready to be written as an image object.
struct Embedded {
  folvex_cos::object::Dict dict;  // ColorSpace, BitsPerComponent (and Filter, Decode as stored)
  Bytes data;  // samples row after row (1-bit rows start on a byte)
  // The whole file, stored as it is (a JPEG or JPEG 2000): set for those alone.
  std::optional<folvex_cos::bytes::Bytes> encoded;
  std::optional<std::pair<folvex_cos::object::Dict, Bytes>> soft_mask;
  std::optional<Bytes> icc_profile;
  std::uint32_t width = 0, height = 0;
  double dpi_x = 72, dpi_y = 72;
  // The EXIF orientation (1 … 8) of a JPEG stored as it is: its page is turned to match.
  std::uint16_t orientation = 1;
};

// ICC profiles already written into the document being built, so that equal ones are shared.
struct ProfileCache {
  std::vector<std::pair<Bytes, folvex_cos::object::ObjRef>> entries;
};

// An input picture: the name as the caller knows it and the whole file. With a keeper (what
// holds the bytes where they are, such as a mapped file), a file stored as it is becomes its
// stream's data in place, kept alive by the document, instead of being copied.
struct InputImage {
  std::string name;
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const void> keeper = nullptr;
};

// What a file holds, by its bytes and then its name; nothing when it cannot be converted.
std::optional<SourceKind> source_kind(std::string_view name, std::span<const std::uint8_t> bytes);
// A text file's characters (UTF-8 out): byte-order marks, UTF-8, else Windows-1252 or -1254.
std::string decode_text(std::span<const std::uint8_t> bytes);

// One page per picture (per image of a TIFF), each picture's size at its own or the given
// resolution, no side above 14,400 points. Files are read, written and released one at a time.
std::expected<folvex_cos::document::Document, CreateError>
from_images_with_resolution(std::span<const InputImage> images, std::optional<double> dpi);
// `count` empty pages of the size.
std::expected<folvex_cos::document::Document, CreateError> blank(std::uint32_t count, double width,
                                                                 double height);
// Plain text set in 11-point-style Helvetica lines on pages of the size.
std::expected<folvex_cos::document::Document, CreateError>
from_text(std::string_view title, std::string_view text, double page_width, double page_height,
          double font_size);

struct PlacedImage {
  folvex_cos::object::ObjRef ref;
  double width = 0, height = 0;  // points at the picture's own resolution
};
// The file's (first) picture as an image object of the document.
std::expected<PlacedImage, CreateError> image_xobject(folvex_cos::document::Document &doc,
                                                      std::string_view name,
                                                      std::span<const std::uint8_t> bytes);

// A page appended to a new document's flat page tree.
std::expected<folvex_cos::object::ObjRef, CreateError>
add_page(folvex_cos::document::Document &doc, folvex_cos::object::Dict resources,
         std::optional<std::string> content, double width, double height);
// Document information with the title and the producer.
void set_title(folvex_cos::document::Document &doc, std::string_view title);

// Reading picture files (the keeper as InputImage's).
std::expected<std::vector<Embedded>, CreateError>
embed(std::string_view name, std::span<const std::uint8_t> bytes,
      std::shared_ptr<const void> keeper = nullptr);
folvex_cos::object::ObjRef add_image(folvex_cos::document::Document &doc, Embedded image,
                                     ProfileCache &cache);
Embedded rgba_image(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                    double dpi_x, double dpi_y);
enum class DecodedFormat : std::uint8_t { Gif, Bmp };
std::expected<Embedded, CreateError> decoded(std::string_view name,
                                             std::span<const std::uint8_t> bytes,
                                             DecodedFormat format);

// JPEG and JPEG 2000 files stored as they are, their headers read.
struct IccChunk {
  std::uint8_t sequence = 0, count = 0;
  Bytes bytes;
};
std::expected<Embedded, CreateError> jpeg(std::string_view name,
                                          std::span<const std::uint8_t> bytes,
                                          std::shared_ptr<const void> keeper = nullptr);
std::optional<Bytes> jpeg_icc(std::vector<IccChunk> chunks);
std::expected<Embedded, CreateError> jpx(std::string_view name, std::span<const std::uint8_t> bytes,
                                         std::shared_ptr<const void> keeper = nullptr);
// The whole file as a stream's data: viewed in place while the keeper holds it, else copied.
folvex_cos::bytes::Bytes stored_whole(std::span<const std::uint8_t> bytes,
                                      std::shared_ptr<const void> keeper);
struct Jp2Box {
  std::string type;  // four bytes
  std::span<const std::uint8_t> payload;
};
std::vector<Jp2Box> jp2_boxes(std::span<const std::uint8_t> bytes);

} // namespace folvex_create
