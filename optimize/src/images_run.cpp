// The image stage: which images are worked on, in what order, and whether a replacement is
// built and kept.
#include <algorithm>
#include <cmath>

#include "folvex/optimize/images.h"

namespace folvex_optimize::images {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

// The number of colour components of a supported colour space; none for the others.
std::optional<int> image_components(const Document &document, const Dict &image) {
  const Object *value = image.get("ColorSpace");
  if (!value)
    return std::nullopt;
  const auto space = document.resolve(*value);
  // Both the long and the short device names are accepted. Another name, such as DeviceCMYK, gives
  // none, and process then counts the image under LeftAlone::ColourSpace.
  if (const auto name = space->as_name()) {
    if (*name == "DeviceGray" || *name == "G")
      return 1;
    if (*name == "DeviceRGB" || *name == "RGB")
      return 3;
    return std::nullopt;
  }
  const Array *array = space->as_array();
  if (!array || array->empty())
    return std::nullopt;
  // The first element is read as it stands, without being resolved. When it is not a name the
  // optional is empty, compares unequal to each literal below, and the array ends as unsupported.
  const auto family = array->front().as_name();
  if (family == "CalGray")
    return 1;
  if (family == "CalRGB")
    return 3;
  // The size test guards the access to element 1. A profile that is not a stream, or one without
  // /N, leaves n empty, so it fails the comparison just as an /N of 4 does.
  if (family == "ICCBased" && array->size() >= 2) {
    const auto profile = document.resolve((*array)[1]);
    const Stream *stream = profile->as_stream();
    const auto n = stream ? stream->dict.int_value("N") : std::nullopt;
    if (n == 1 || n == 3)
      return static_cast<int>(*n);
  }
  return std::nullopt;
}

// No /Decode, or the identity one: [0 1] for every component.
bool identity_decode(const Document &document, const Dict &image, int components) {
  const Object *value = image.get("Decode");
  if (!value)
    return true;
  const auto resolved = document.resolve(*value);
  const Array *array = resolved->as_array();
  // Two numbers per component are required: 2 for grey, 6 for RGB. A longer or shorter array
  // counts as not identity.
  if (!array || array->size() != static_cast<std::size_t>(2 * components))
    return false;
  for (std::size_t i = 0; i < array->size(); ++i) {
    const auto v = document.resolve((*array)[i])->as_f64();
    // Even positions must be exactly 0 and odd ones exactly 1, so an inverted [1 0] fails at the
    // first element.
    if (!v || *v != (i % 2 == 0 ? 0.0 : 1.0))
      return false;
  }
  return true;
}

// The samples are later passed on with a component count but no bit depth, so process and
// follow_mask both run this test before they call pixels. A missing entry answers false.
bool eight_bits(const Dict &dict) {
  const Object *bits = dict.get("BitsPerComponent");
  const auto v = bits ? bits->as_f64() : std::nullopt;
  return v && *v == 8.0;
}

// Width and height as positive integers (integral reals count).
std::optional<std::pair<std::uint32_t, std::uint32_t>> image_size(const Dict &dict) {
  const auto w = dict.int_value("Width");
  const auto h = dict.int_value("Height");
  // The upper bound keeps the casts below lossless. The product of the two sides is not limited
  // here; process compares it with max_pixels.
  if (!w || !h || *w <= 0 || *h <= 0 || *w > UINT32_MAX || *h > UINT32_MAX)
    return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(*w), static_cast<std::uint32_t>(*h)};
}

// Rounds to the nearest whole pixel and clamps to 1..UINT32_MAX. A side of 1000 at scale 0.5 gives
// 500, while 3 at scale 0.1 rounds to 0 and becomes 1. The negated comparison also sends a NaN to
// 1, so the cast never sees one.
std::uint32_t scaled_side(std::uint32_t side, double scale) {
  const double v = std::round(side * scale);
  if (!(v >= 1))
    return 1;
  return v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v);
}

// The soft mask resized to the image's new size and Flate-encoded; none when it cannot follow.
// An identity /Decode ([0 1], as some writers add) changes nothing and is accepted.
std::optional<Stream> follow_mask(const Document &document, const Stream &mask,
                                  std::uint32_t width, std::uint32_t height) {
  const auto size = image_size(mask.dict);
  // A /Matte ties the image's colours to the mask sample by sample, so the two could not be
  // resampled separately and still match.
  if (!eight_bits(mask.dict) || mask.dict.contains("Matte") ||
      !identity_decode(document, mask.dict, 1) || !size)
    return std::nullopt;
  const auto samples = pixels(mask, 1);
  if (!samples)
    return std::nullopt;
  // The mask is scaled from its own size, which may differ from the image's. When an image goes
  // from 2000x2000 to 1000x1000, a 500x500 mask is enlarged to 1000x1000.
  const auto resized = resample(*samples, 1, size->first, size->second, width, height);
  if (!resized)
    return std::nullopt;
  return image_stream(mask, *resized, 1, width, height, Compression::zip(), 0, false);
}

// One image that passed the checks, with what they found.
struct Candidate {
  // Borrowed, not owned: process holds the object behind it until replace has returned.
  const Stream &image;
  int components;
  std::uint32_t width, height;
  // The value is_dct returned. Process has already turned away 2, and replace only tests whether
  // it is 1.
  int filter_class;
};

// Resamples and re-encodes the image as the settings ask and stores the result when it is
// smaller than `stored` bytes; answers whether it stored one.
bool replace(Document &document, ObjRef ref, double ppi, const ImageSettings &settings,
             bool may_resample, const Candidate &candidate, std::uint64_t stored,
             OptimizeReport &report) {
  const Stream *image = &candidate.image;
  const Dict &dict = image->dict;
  const int components = candidate.components;
  const std::uint32_t width = candidate.width, height = candidate.height;
  const int filter_class = candidate.filter_class;
  // The comparison with above_ppi is strict: with a threshold of 225 and a target of 150, an image
  // at 225 ppi stays and one at 300 is halved. The finite test shuts out the INFINITY that
  // ResolutionMap::lower stores for a NaN.
  const bool due = may_resample && settings.downsample && settings.target_ppi > 0 &&
                   std::isfinite(ppi) && ppi > settings.above_ppi;
  const bool big = std::uint64_t{width} * height >= min_recompress_pixels;
  // Without JPEG or Zip compression in the settings, only an image due for downsampling is
  // touched. JPEG also takes big images at their present size; Zip does so only when filter_class
  // is 1.
  bool act = due;
  if (std::holds_alternative<Compression::Jpeg>(settings.compression.value))
    act = due || big;
  else if (std::holds_alternative<Compression::Zip>(settings.compression.value))
    act = due || (big && filter_class == 1);
  if (!act)
    return false;

  std::uint32_t new_width = width;
  std::uint32_t new_height = height;
  if (due) {
    // The scale can exceed 1 when the target lies above the threshold: a threshold of 100, a
    // target of 300 and an image at 150 ppi give 2, which is why the limit below is needed.
    const double scale = settings.target_ppi / ppi;
    new_width = scaled_side(width, scale);
    new_height = scaled_side(height, scale);
    // An enlargement past the pixel limit would only waste memory on a larger file.
    if (std::uint64_t{new_width} * new_height > max_pixels)
      return false;
  }
  auto samples = pixels(*image, components);
  if (!samples)
    return false;
  // Being due does not mean the size changes: a side of 100 at scale 0.998 rounds back to 100.
  // Such an image counts as recompressed and its mask is left alone.
  const bool resized = new_width != width || new_height != height;
  if (resized) {
    auto scaled = resample(*samples, components, width, height, new_width, new_height);
    if (!scaled)
      return false;
    samples = std::move(scaled);
  }
  std::uint8_t quality = 0;
  if (const auto *jpeg = std::get_if<Compression::Jpeg>(&settings.compression.value))
    quality = jpeg->quality;
  auto replacement = image_stream(*image, *samples, components, new_width, new_height,
                                  settings.compression, quality, filter_class == 1);
  if (!replacement)
    return false;

  std::optional<std::pair<ObjRef, Stream>> new_mask;
  // The mask's bytes enter the comparison only when the mask is rewritten too. With 80,000 image
  // bytes and 20,000 mask bytes, a new pair of 60,000 and 15,000 is weighed as 75,000 against
  // 100,000.
  std::uint64_t old_size = stored;
  if (const auto mask_ref = dict.reference("SMask")) {
    const auto mask_object = document.get(mask_ref->num);
    const Stream *mask = mask_object->as_stream();
    if (!mask)
      return false;
    if (resized) {
      auto followed = follow_mask(document, *mask, new_width, new_height);
      if (!followed)
        return false;
      old_size += mask->data.size();
      new_mask.emplace(*mask_ref, std::move(*followed));
    }
  }
  const std::uint64_t new_size =
      replacement->data.size() + (new_mask ? new_mask->second.data.size() : 0);
  // Neither the document nor the report has been changed up to here, so each earlier return leaves
  // both as they were and process can still fall back on the unwrapped JPEG. An equal size is no
  // gain.
  if (new_size >= old_size)
    return false;
  // The report takes the bytes the image has in the document, not `stored`, which may be the size
  // of its unwrapped JPEG. Mask bytes are not reported.
  report.image_bytes_before += image->data.size();
  report.image_bytes_after += replacement->data.size();
  if (resized)
    ++report.images_downsampled;
  else
    ++report.images_recompressed;
  document.set(ref.num, ref.gen, Object(std::move(*replacement)));
  if (new_mask)
    document.set(new_mask->first.num, new_mask->first.gen, Object(std::move(new_mask->second)));
  return true;
}

} // namespace

// The tests run in a fixed order and the first that fails gives the one reason counted, so
// reordering them changes the report. An image that passes them all but cannot be made smaller is
// counted as found and nothing more.
void process(Document &document, ObjRef ref, double ppi, const OptimizeOptions &options,
             bool may_resample, OptimizeReport &report) {
  const auto object = document.get(ref.num);
  const Stream *image = object->as_stream();
  if (!image)
    return;
  ++report.images_found;
  const Dict &dict = image->dict;
  const auto leave = [&](LeftAlone why) { ++report.images_left[static_cast<std::size_t>(why)]; };
  // A stencil mask has no colour space: it is named for what it is.
  if (const Object *mask = dict.get("ImageMask");
      mask && (mask->as_bool() == true || mask->as_name()))
    return leave(LeftAlone::Masked);
  const auto components = image_components(document, dict);
  if (!components)
    return leave(LeftAlone::ColourSpace);
  const ImageSettings &settings = *components == 1 ? options.grey : options.colour;
  if (!identity_decode(document, dict, *components))
    return leave(LeftAlone::Decode);
  // A /Mask can be a range of sample values to leave unpainted, and re-encoding could move samples
  // into or out of that range.
  if (dict.contains("Mask"))
    return leave(LeftAlone::Masked);
  if (!eight_bits(dict))
    return leave(LeftAlone::Bits);
  const int filter_class = is_dct(dict);
  if (filter_class == 2)
    return leave(LeftAlone::Encoding);
  const auto size = image_size(dict);
  // Each side fits in 32 bits, so the product is formed in 64 bits, where it cannot overflow.
  if (!size || std::uint64_t{size->first} * size->second > max_pixels)
    return leave(LeftAlone::Size);
  const auto [width, height] = *size;

  // A JPEG behind lossless layers loses them whatever else happens: the same picture, smaller.
  std::optional<Stream> unwrapped = unwrapped_jpeg(*image);
  const Candidate candidate{*image, *components, width, height, filter_class};
  // With an unwrapped JPEG at hand, the replacement has to beat that size. For an image of 100,000
  // bytes that unwraps to 90,000, a replacement of 95,000 is refused and the unwrapped JPEG is
  // stored below.
  if (replace(document, ref, ppi, settings, may_resample, candidate,
              unwrapped ? unwrapped->data.size() : image->data.size(), report))
    return;
  // Reached only when replace stored nothing, so the byte totals are not counted twice.
  if (!unwrapped || unwrapped->data.size() >= image->data.size())
    return;
  report.image_bytes_before += image->data.size();
  report.image_bytes_after += unwrapped->data.size();
  ++report.images_recompressed;
  document.set(ref.num, ref.gen, Object(std::move(*unwrapped)));
}

std::expected<std::size_t, OptimizeError> run(Document &document, std::span<const ObjRef> pages,
                                              const OptimizeOptions &options,
                                              const Progress &progress, OptimizeReport &report) {
  const ResolutionMap map = effective_resolutions(document, pages);
  // Masks are gathered in a pass of their own because a mask may come before its image in the map.
  // They are kept out of the work list since replace resizes a mask together with the image that
  // uses it.
  std::unordered_set<ObjRef> masks;
  for (const auto &[ref, ppi] : map.entries) {
    const auto object = document.get(ref.num);
    if (const Stream *stream = object->as_stream())
      if (const auto mask = stream->dict.reference("SMask"))
        masks.insert(*mask);
  }
  std::vector<std::pair<ObjRef, double>> work;
  for (const auto &entry : map.entries)
    if (!masks.contains(entry.first))
      work.push_back(entry);
  // Ordering by object number makes the sequence independent of the order in which the pages draw
  // the images.
  std::stable_sort(work.begin(), work.end(),
                   [](const auto &a, const auto &b) { return a.first.num < b.first.num; });
  // A walk cut short may have missed the placements that draw an image smallest.
  const bool may_resample = !map.cut_short;
  for (std::size_t i = 0; i < work.size(); ++i) {
    // Progress is asked before each image, with an index that starts at 0. On a cancel, the images
    // already replaced stay replaced in the document.
    if (progress && !progress(Stage{Stage::Images{i, work.size()}}))
      return std::unexpected(OptimizeError::cancelled());
    process(document, work[i].first, work[i].second, options, may_resample, report);
  }
  // Counts the images worked through, including those left alone.
  return work.size();
}

} // namespace folvex_optimize::images
