// Clearing the pixels of a picture under the marks: the layout of its samples, their strict
// decoding, the blanking of every pixel whose centre lies under a mark, and the private copies of
// the picture and of its masks.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/redact/image.h"

#include "image_blank.h"
#include "quad_cover.h"

namespace folvex_redact::image {
namespace {

using folvex_content::Matrix;
using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

// Written-back data is held in memory whole; the decoder's own cap is the same.
constexpr std::uint64_t max_sample_bytes = 1073741824; // 1 GiB

// How the samples of one picture lie: rows top to bottom, each padded to whole bytes.
struct Layout {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t bits = 0; // per pixel
  std::uint64_t row_bytes = 0;
  std::uint64_t components = 1;
  std::uint64_t bpc = 1;
};

// A /Width or /Height: a whole number of at least 1.
std::optional<std::uint64_t> dimension(const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  if (value == nullptr)
    return std::nullopt;
  const auto n = value->as_int();
  if (!n || *n < 1)
    return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

// /Filter is absent, one clearable name or an array of them. A /DecodeParms that is reached
// through a reference would be passed over by the decoder (its predictor unapplied), so the
// samples could not be found where they lie.
bool filters_clearable(const Dict &dict) {
  if (const Object *filter = dict.get("Filter")) {
    if (const auto name = filter->as_name()) {
      if (!clearable_filter(*name))
        return false;
    } else if (const Array *names = filter->as_array()) {
      for (const Object &element : *names) {
        const auto name = element.as_name();
        if (!name || !clearable_filter(*name))
          return false;
      }
    } else {
      return false;
    }
  }
  if (const Object *parms = dict.get("DecodeParms")) {
    if (parms->as_ref())
      return false;
    if (const Array *list = parms->as_array())
      return std::none_of(list->begin(), list->end(),
                          [](const Object &element) { return element.as_ref().has_value(); });
  }
  return true;
}

// Components per pixel of the colour-space families whose samples are understood here; 0 for
// ICCBased, whose count its profile gives.
std::optional<std::uint64_t> family_components(std::string_view family) {
  static constexpr std::array<std::pair<std::string_view, std::uint64_t>, 13> known = {{
      {"DeviceGray", 1},
      {"G", 1},
      {"CalGray", 1},
      {"Indexed", 1},
      {"I", 1},
      {"Separation", 1},
      {"DeviceRGB", 3},
      {"RGB", 3},
      {"CalRGB", 3},
      {"Lab", 3},
      {"DeviceCMYK", 4},
      {"CMYK", 4},
      {"ICCBased", 0},
  }};
  for (const auto &[name, count] : known)
    if (name == family)
      return count;
  return std::nullopt;
}

// The number of colour components of a picture's /ColorSpace; none for other spaces (DeviceN,
// Pattern, unknown names) and for an ICC profile without a count.
std::optional<std::uint64_t> components(const Document &doc, const Object &space_value) {
  const auto space = doc.resolve(space_value);
  const Array *array = space->as_array();
  std::optional<std::string_view> family = space->as_name();
  if (!family && array != nullptr && !array->empty())
    family = array->front().as_name();
  const auto count = family ? family_components(*family) : std::nullopt;
  if (!count || *count != 0)
    return count;
  if (array == nullptr || array->size() < 2)
    return std::nullopt;
  const auto profile = doc.resolve((*array)[1]);
  const Stream *stream = profile->as_stream();
  const auto n = stream ? stream->dict.int_value("N") : std::nullopt;
  if (!n || *n < 1)
    return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

// The layout from the size, the bits per pixel and the pixel bound, or none.
std::optional<Layout> layout_of(const Dict &dict, std::uint64_t bits) {
  const auto width = dimension(dict, "Width");
  const auto height = dimension(dict, "Height");
  if (!width || !height)
    return std::nullopt;
  std::uint64_t pixels = 0;
  if (__builtin_mul_overflow(*width, *height, &pixels) || pixels > max_pixels)
    return std::nullopt;
  std::uint64_t row_bits = 0;
  std::uint64_t total = 0;
  if (__builtin_mul_overflow(*width, bits, &row_bits))
    return std::nullopt;
  const std::uint64_t row_bytes = row_bits / 8 + (row_bits % 8 != 0);
  if (__builtin_mul_overflow(row_bytes, *height, &total) || total > max_sample_bytes)
    return std::nullopt;
  return Layout{*width, *height, bits, row_bytes};
}

// A stencil: one 1-bit component.
bool is_stencil(const Dict &dict) {
  const Object *flag = dict.get("ImageMask");
  return flag != nullptr && flag->as_bool() == true;
}

// A colour picture's layout; `gray_default` stands in for a missing /ColorSpace (a soft mask is
// gray whatever it says).
std::optional<Layout> colour_layout(const Document &doc, const Dict &dict, bool gray_default) {
  std::optional<std::uint64_t> count;
  if (const Object *space = dict.get("ColorSpace"))
    count = components(doc, *space);
  else if (gray_default)
    count = 1;
  if (!count)
    return std::nullopt;
  const Object *bpc_value = dict.get("BitsPerComponent");
  const auto bpc = bpc_value ? bpc_value->as_int() : std::nullopt;
  if (!bpc || (*bpc != 1 && *bpc != 2 && *bpc != 4 && *bpc != 8 && *bpc != 16))
    return std::nullopt;
  std::uint64_t bits = 0;
  if (__builtin_mul_overflow(*count, static_cast<std::uint64_t>(*bpc), &bits))
    return std::nullopt;
  auto layout = layout_of(dict, bits);
  if (layout) {
    layout->components = *count;
    layout->bpc = static_cast<std::uint64_t>(*bpc);
  }
  return layout;
}

// The numbers of /Decode, in order, up to the first element that is not one.
std::vector<double> decode_numbers(const Dict &dict) {
  std::vector<double> numbers;
  const Object *decode = dict.get("Decode");
  if (const Array *array = decode ? decode->as_array() : nullptr) {
    for (const Object &element : *array) {
      const auto n = element.as_f64();
      if (!n)
        break;
      numbers.push_back(*n);
    }
  }
  return numbers;
}

// A stencil paints where its sample decodes to 0: a blank pixel is one whose sample decodes to 1.
bool stencil_blank_is_ones(const Dict &dict) {
  const auto decode = decode_numbers(dict);
  return decode.empty() || decode[0] != 1;
}

// A soft mask's blank pixel is its least opaque sample: all ones when /Decode runs downwards.
bool soft_mask_blank_is_ones(const Dict &dict) {
  const auto decode = decode_numbers(dict);
  return decode.size() >= 2 && decode[0] > decode[1];
}

// The first row_bytes × height bytes of the strictly decoded data, or none when shorter or damaged.
std::optional<Buffer> samples(const Stream &stream, const Layout &layout) {
  auto decoded = stream.decoded_strict();
  if (!decoded)
    return std::nullopt;
  const std::uint64_t needed = layout.row_bytes * layout.height;
  if (decoded->size() < needed)
    return std::nullopt;
  decoded->resize(needed);
  return std::move(*decoded);
}

bool overlaps(const Rect &r, double x0, double y0, double x1, double y1) {
  return std::max(r.x0, x0) < std::min(r.x1, x1) && std::max(r.y0, y0) < std::min(r.y1, y1);
}

// The areas of the marks: each rectangle, and for a turned area its corners in order.
struct Areas {
  std::span<const Rect> rects;
  std::vector<std::optional<std::array<interp::detail::Corner, 4>>> turned;

  Areas(std::span<const Rect> r, std::span<const Quad> quads) : rects(r), turned(r.size()) {
    if (quads.size() != r.size())
      return;
    for (std::size_t i = 0; i < r.size(); ++i)
      if (!interp::detail::upright(quads[i], r[i]))
        turned[i] = interp::detail::around(quads[i]);
  }

  bool hold(double px, double py) const {
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const Rect &r = rects[i];
      if (r.x0 <= px && px <= r.x1 && r.y0 <= py && py <= r.y1 &&
          (!turned[i] || interp::detail::holds_ordered(*turned[i], {px, py})))
        return true;
    }
    return false;
  }
};

// Blanks every pixel whose centre, under ctm, lies in a mark (edges included); answers how many.
std::uint64_t blank_covered(Buffer &data, const Layout &layout, const Matrix &m,
                            const Areas &areas, const detail::Blank &blank) {
  const std::span<const Rect> rects = areas.rects;
  std::uint64_t count = 0;
  const auto height = static_cast<double>(layout.height);
  const auto width = static_cast<double>(layout.width);
  for (std::uint64_t y = 0; y < layout.height; ++y) {
    const double v = 1 - (static_cast<double>(y) + 0.5) / height;
    const double xa = m.c * v + m.e, ya = m.d * v + m.f;
    const double xb = m.a + xa, yb = m.b + ya;
    // Widened both ways: a row of a turned picture runs straight up the page and has no width.
    const double bx0 = std::min(xa, xb) - 0.01, bx1 = std::max(xa, xb) + 0.01;
    const double by0 = std::min(ya, yb) - 0.01, by1 = std::max(ya, yb) + 0.01;
    if (std::none_of(rects.begin(), rects.end(),
                     [&](const Rect &r) { return overlaps(r, bx0, by0, bx1, by1); }))
      continue;
    const std::uint64_t row_bit = y * layout.row_bytes * 8;
    for (std::uint64_t x = 0; x < layout.width; ++x) {
      const double u = (static_cast<double>(x) + 0.5) / width;
      const double px = m.a * u + m.c * v + m.e, py = m.b * u + m.d * v + m.f;
      if (!areas.hold(px, py))
        continue;
      detail::put_blank(data, row_bit + x * layout.bits, blank);
      ++count;
    }
  }
  return count;
}

// The picture's copy holding these samples, Flate-compressed; every other key stays.
Stream rebuilt(const Stream &original, const Buffer &data) {
  Dict dict = original.dict;
  dict.remove("Length");
  dict.remove("DecodeParms");
  return Stream::flate(std::move(dict), data);
}

// What clearing one picture gave: its samples and how many pixels were blanked; none when the
// samples cannot be reached safely.
struct Cleared {
  Buffer data;
  std::uint64_t pixels = 0;
};

std::optional<Cleared> decode_and_clear(const Stream &stream, const std::optional<Layout> &layout,
                                        const Matrix &ctm, const Areas &areas,
                                        const std::optional<detail::Blank> &blank) {
  if (!filters_clearable(stream.dict) || !layout || !blank)
    return std::nullopt;
  auto data = samples(stream, *layout);
  if (!data)
    return std::nullopt;
  const std::uint64_t pixels = blank_covered(*data, *layout, ctm, areas, *blank);
  return Cleared{std::move(*data), pixels};
}

// A mask of the picture cleared under the same matrix: its key and new stream when some of its
// pixels were blanked.
struct MaskCopy {
  std::string_view key;
  Stream stream;
};

} // namespace

bool clearable_filter(std::string_view name) {
  static constexpr std::array<std::string_view, 10> names = {
      "FlateDecode", "Fl",  "LZWDecode",      "LZW", "ASCII85Decode",
      "A85",         "AHx", "ASCIIHexDecode", "RL",  "RunLengthDecode"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

ClearOutcome clear(Document &doc, const Stream &image, const Matrix &ctm,
                   std::span<const Rect> rects, std::span<const Quad> quads) {
  const Areas areas(rects, quads);
  const Dict &dict = image.dict;
  const bool stencil = is_stencil(dict);
  const auto layout = stencil ? layout_of(dict, 1) : colour_layout(doc, dict, false);
  // A stencil's blank paints nothing; a colour picture's shows paper, white as where text went.
  std::optional<detail::Blank> blank;
  if (layout && stencil)
    blank = detail::Blank::uniform(1, stencil_blank_is_ones(dict));
  else if (layout)
    blank = detail::Blank::of_samples(
        detail::paper_samples(doc, dict, layout->components, layout->bpc), layout->bpc);
  auto base = decode_and_clear(image, layout, ctm, areas, blank);
  if (!base)
    return {ClearOutcome::Drop{}};
  if (rects.empty())
    return {ClearOutcome::Untouched{}};

  // A mask left as it was would keep the outline of what was covered.
  std::vector<MaskCopy> masks;
  for (const std::string_view key : {"SMask", "Mask"}) {
    const Object *value = dict.get(key);
    if (value == nullptr)
      continue;
    const auto object = doc.resolve(*value);
    const Stream *mask = object->as_stream();
    if (mask == nullptr)
      continue; // a colour-key /Mask array, or no soft mask
    const bool soft = key == "SMask";
    if (!soft && !is_stencil(mask->dict))
      return {ClearOutcome::Drop{}};
    const auto mask_layout = soft ? colour_layout(doc, mask->dict, true) : layout_of(mask->dict, 1);
    const bool ones =
        soft ? soft_mask_blank_is_ones(mask->dict) : stencil_blank_is_ones(mask->dict);
    std::optional<detail::Blank> mask_blank;
    if (mask_layout)
      mask_blank = detail::Blank::uniform(mask_layout->bits, ones);
    auto cleared = decode_and_clear(*mask, mask_layout, ctm, areas, mask_blank);
    if (!cleared)
      return {ClearOutcome::Drop{}};
    if (cleared->pixels != 0)
      masks.push_back({key, rebuilt(*mask, cleared->data)});
  }

  if (base->pixels == 0 && masks.empty())
    return {ClearOutcome::Untouched{}};
  Stream copy = rebuilt(image, base->data);
  for (MaskCopy &mask : masks)
    copy.dict.set(mask.key, Object(doc.add(Object(std::move(mask.stream)))));
  return {ClearOutcome::Replaced{std::move(copy)}};
}

} // namespace folvex_redact::image
