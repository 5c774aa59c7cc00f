// Image objects written out as files for the office export: the common cases only (stored JPEG,
// 8-bit grey or RGB with an optional soft mask); the export leaves out whatever this refuses.
#include "export_image.h"

#include <limits>

#include "folvex/cos/object.h"
#include "folvex/platform/imagecodec.h"

namespace folvex_engine::export_image {
namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Stream;
using folvex_filters::Filter;

constexpr std::uint64_t image_file_max_decoded = 1073741824; // 1 GiB, as every stream decode here
constexpr std::uint64_t image_file_max_pixels = 1u << 28;    // the RGBA copy stays within 1 GiB

// 1 or 3 for DeviceGray and DeviceRGB, directly or as an ICC profile's component count.
int components(const folvex_cos::document::Document &doc, const Dict &dict) {
  const auto *space = dict.get("ColorSpace");
  if (!space)
    return 0;
  const auto resolved = doc.resolve(*space);
  if (const auto name = resolved->as_name())
    return *name == "DeviceGray" ? 1 : *name == "DeviceRGB" ? 3 : 0;
  const auto *array = resolved->as_array();
  if (!array || array->size() != 2 || (*array)[0].as_name() != "ICCBased")
    return 0;
  const auto profile = doc.resolve((*array)[1]);
  const auto *stream = profile->as_stream();
  const auto n = stream ? stream->dict.int_value("N") : std::nullopt;
  return n == 1 || n == 3 ? static_cast<int>(*n) : 0;
}

std::expected<folvex_cos::bytes::Buffer, std::string> samples(const Stream &s, std::uint64_t want) {
  for (const auto &[filter, params] : s.filters())
    if (!filter.decoded_here())
      return std::unexpected(std::string("the image's filter isn't supported"));
  auto data = s.decoded_within(image_file_max_decoded);
  if (!data)
    return std::unexpected(data.error().message());
  if (data->size() < want)
    return std::unexpected(std::string("the image data is short"));
  return std::move(*data);
}

} // namespace

std::expected<ImageFile, std::string> image_file(const folvex_cos::document::Document &doc,
                                                 std::uint32_t num, std::uint16_t) {
  const auto object = doc.get(num);
  const Stream *stream = object->as_stream();
  if (!stream)
    return std::unexpected(std::string("the image has no data"));
  const Dict &dict = stream->dict;
  const auto chain = stream->filters();
  const bool masked = dict.contains("SMask") || dict.contains("Mask");
  // JPEG data leaves as it is stored, once the text encodings around it are undone.
  if (!chain.empty() && chain.back().first.kind == Filter::Kind::Dct && !masked) {
    folvex_filters::Chain outer(chain.begin(), chain.end() - 1);
    for (const auto &[filter, params] : outer)
      if (!filter.decoded_here())
        return std::unexpected(std::string("the image's filter isn't supported"));
    auto jpeg = folvex_filters::run(outer, stream->data.view(), image_file_max_decoded, false);
    if (!jpeg)
      return std::unexpected(jpeg.error().message());
    return ImageFile{std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*jpeg)), "jpg"};
  }
  const auto w = dict.int_value("Width"), h = dict.int_value("Height");
  const int n = components(doc, dict);
  if (!w || !h || *w <= 0 || *h <= 0 || dict.int_value("BitsPerComponent") != 8 || n == 0 ||
      dict.contains("Decode") ||
      static_cast<std::uint64_t>(*w) * static_cast<std::uint64_t>(*h) > image_file_max_pixels)
    return std::unexpected(std::string("the image's kind isn't supported"));
  const std::uint64_t pixels = static_cast<std::uint64_t>(*w) * static_cast<std::uint64_t>(*h);
  auto colour = samples(*stream, pixels * static_cast<std::uint64_t>(n));
  if (!colour)
    return std::unexpected(colour.error());
  std::optional<folvex_cos::bytes::Buffer> alpha;
  if (const auto mask_ref = dict.reference("SMask")) {
    const auto mask = doc.get(mask_ref->num);
    const Stream *ms = mask->as_stream();
    if (!ms || ms->dict.int_value("Width") != w || ms->dict.int_value("Height") != h ||
        ms->dict.int_value("BitsPerComponent") != 8)
      return std::unexpected(std::string("the image's mask isn't supported"));
    auto a = samples(*ms, pixels);
    if (!a)
      return std::unexpected(a.error());
    alpha = std::move(*a);
  } else if (masked) {
    return std::unexpected(std::string("the image's mask isn't supported"));
  }
  std::vector<std::uint8_t> rgba(pixels * 4);
  for (std::uint64_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c)
      rgba[i * 4 + c] = (*colour)[i * n + (n == 3 ? c : 0)];
    rgba[i * 4 + 3] = alpha ? (*alpha)[i] : 255;
  }
  auto png = folvex_platform::imagecodec::encode_png(static_cast<std::uint32_t>(*w),
                                                     static_cast<std::uint32_t>(*h), rgba);
  if (!png)
    return std::unexpected(png.error());
  return ImageFile{std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*png)), "png"};
}

} // namespace folvex_engine::export_image
