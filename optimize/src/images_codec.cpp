// An image's filter class, its samples, and the replacement stream built from new samples.
#include <algorithm>
#include <array>

#include "folvex/optimize/images.h"
#include "folvex/platform/imagecodec.h"

namespace folvex_optimize::images {
namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

// Reads an image's samples and builds the streams that may replace it. is_dct sorts the image by
// its filters, and that class decides how pixels decodes it: through the general filters, through
// jpeg_data and the JPEG decoder, or not at all. image_stream goes the other way, from samples to
// a new stream, while unwrapped_jpeg only removes outer layers and never touches the picture.
// Failures come back as an empty optional, and no function here compares sizes, so that is left to
// the caller.
constexpr std::array<std::string_view, 10> lossless_filters = {
    "FlateDecode",    "Fl",  "LZWDecode",       "LZW", "ASCII85Decode", "A85",
    "ASCIIHexDecode", "AHx", "RunLengthDecode", "RL"};

bool codec_is_jpeg_name(std::string_view name) { return name == "DCTDecode" || name == "DCT"; }

bool codec_is_lossless(std::string_view name) {
  return std::find(lossless_filters.begin(), lossless_filters.end(), name) !=
         lossless_filters.end();
}

} // namespace

// Filters are listed in decoding order, so a JPEG must come last: ASCII85Decode then DCTDecode
// gives 1, the reverse gives 2, and so do two DCT filters.
int is_dct(const Dict &image) {
  const Object *filter = image.get("Filter");
  if (!filter)
    return 0;
  if (const auto name = filter->as_name()) {
    if (codec_is_jpeg_name(*name))
      return 1;
    return codec_is_lossless(*name) ? 0 : 2;
  }
  const Array *array = filter->as_array();
  if (!array)
    return 2;
  std::size_t lossless = 0;
  for (const Object &element : *array) {
    const auto name = element.as_name();
    if (!name)
      return 2;
    if (codec_is_lossless(*name))
      ++lossless;
  }
  // An empty array ends here too (0 equals 0), so back() below always has an element.
  if (lossless == array->size())
    return 0;
  // A JPEG wrapped in lossless layers (ASCII85, as reportlab writes it) is a JPEG once they
  // are undone.
  const auto last = array->back().as_name();
  if (lossless + 1 == array->size() && last && codec_is_jpeg_name(*last))
    return 1;
  return 2;
}

// A lone DCT filter leaves an empty chain, and the stored bytes are already the JPEG.
std::optional<std::vector<std::uint8_t>> jpeg_data(const Stream &image) {
  folvex_filters::Chain chain = image.filters();
  if (chain.empty() || chain.back().first.kind != folvex_filters::Filter::Kind::Dct)
    return std::nullopt;
  chain.pop_back();
  if (chain.empty()) {
    const auto raw = image.data.view();
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
  }
  // Strict: a layer that does not decode cleanly would give a different picture.
  auto undone = folvex_filters::run(chain, image.data.view(), max_decoded, true);
  if (!undone)
    return std::nullopt;
  return std::move(*undone);
}

// Needs an array of at least two filters, since with one there is no layer to undo.
std::optional<Stream> unwrapped_jpeg(const Stream &image) {
  const Object *filter = image.dict.get("Filter");
  const Array *layers = filter ? filter->as_array() : nullptr;
  if (is_dct(image.dict) != 1 || !layers || layers->size() < 2)
    return std::nullopt;
  auto data = jpeg_data(image);
  if (!data)
    return std::nullopt;
  Dict dict = image.dict;
  // The JPEG's own parameters (such as /ColorTransform) stay; the layers' go with them.
  std::optional<Object> own;
  // Parameters pair with filters by position, so the last entry belongs to the JPEG, and only when
  // both arrays have the same length. It is copied before the removals below destroy the array it
  // sits in.
  if (const Object *parms = dict.get("DecodeParms"))
    if (const Array *each = parms->as_array(); each && each->size() == layers->size() &&
                                               each->back().as_dict())
      own = each->back();
  for (const std::string_view key : {"Filter", "DecodeParms", "Length", "DL"})
    dict.remove(key);
  dict.set("Filter", Object::name("DCTDecode"));
  if (own)
    dict.set("DecodeParms", std::move(*own));
  return Stream::from_raw(std::move(dict), std::move(*data));
}

// Counts one byte per sample without reading /BitsPerComponent; the caller must pass only images
// of 8 bits.
std::optional<std::vector<std::uint8_t>> pixels(const Stream &image, int components) {
  const auto width = image.dict.int_value("Width");
  const auto height = image.dict.int_value("Height");
  if (!width || !height || *width <= 0 || *height <= 0 || components < 1)
    return std::nullopt;
  std::uint64_t need = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(*width) *
                                 static_cast<std::uint64_t>(*height),
                             static_cast<std::uint64_t>(components), &need))
    return std::nullopt;
  switch (is_dct(image.dict)) {
  case 0: {
    auto decoded = image.decoded_within(max_decoded);
    // Extra bytes are cut off, missing ones refuse the image: 100 by 50 pixels with 3 components
    // need 15000 bytes, so 15001 pass and 14999 do not.
    if (!decoded || decoded->size() < need)
      return std::nullopt;
    decoded->resize(need);
    return std::move(*decoded);
  }
  case 1: {
    const auto jpeg = jpeg_data(image);
    if (!jpeg)
      return std::nullopt;
    auto samples =
        folvex_platform::imagecodec::decode_jpeg_samples(*jpeg, components, max_jpeg_memory);
    // The JPEG carries its own dimensions. An exact match is asked for, since cutting the samples
    // of a wider picture would shift its rows.
    if (!samples || samples->data.size() != need)
      return std::nullopt;
    return std::move(samples->data);
  }
  default:
    return std::nullopt;
  }
}

// Other entries, such as /ColorSpace and /SMask, are kept, so components must still fit the colour
// space.
std::optional<Stream> image_stream(const Stream &image, std::span<const std::uint8_t> pixels,
                                   int components, std::uint32_t width, std::uint32_t height,
                                   const Compression &compression, std::uint8_t quality,
                                   bool was_jpeg) {
  Dict dict = image.dict;
  // These describe the old data. /Decode can go because images with one other than the identity
  // are left alone.
  for (const std::string_view key : {"Filter", "DecodeParms", "Decode", "Length", "DL"})
    dict.remove(key);
  dict.set("Width", Object(static_cast<std::int64_t>(width)));
  dict.set("Height", Object(static_cast<std::int64_t>(height)));
  dict.set("BitsPerComponent", Object(8));
  // Retain follows the source: JPEG stays JPEG, anything else becomes Flate.
  const bool jpeg = std::holds_alternative<Compression::Jpeg>(compression.value) ||
                    (std::holds_alternative<Compression::Retain>(compression.value) && was_jpeg);
  if (!jpeg)
    return Stream::flate(std::move(dict), pixels);
  // The caller's quality counts only for Jpeg; Retain uses the fixed one. The clamp then turns 0
  // into 1 and 130 into 100.
  const std::uint8_t q =
      std::holds_alternative<Compression::Jpeg>(compression.value) ? quality : retain_jpeg_quality;
  auto encoded = folvex_platform::imagecodec::encode_jpeg_samples(
      width, height, pixels, components, std::clamp<std::uint8_t>(q, 1, 100));
  if (!encoded)
    return std::nullopt;
  dict.set("Filter", Object::name("DCTDecode"));
  return Stream::from_raw(std::move(dict), std::move(*encoded));
}

} // namespace folvex_optimize::images
