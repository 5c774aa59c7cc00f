// Converting one image object into a file: JPEG streams without transparency as stored, every
// other image decoded into 8-bit RGB with an optional alpha plane and written as PNG.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "extract_internal.h"
#include "folvex/create/create.h"
#include "folvex/platform/image_samples.h"
#include "folvex/platform/imagecodec.h"

namespace folvex_create::extract {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;
using detail::dimension;

namespace {

// Sorted by the last filter because that one fixes the format of the image data. Jpeg means DCT is
// the only filter, so the stored bytes are already a JPEG file; JpegAfterOthers needs
// unwrapped_jpeg first.
enum class LastFilter : std::uint8_t { None, Other, Jpeg, JpegAfterOthers, Fax, Jbig2, Jpx };

// Knows the long and the abbreviated filter names. ASCII85Decode followed by DCTDecode gives
// JpegAfterOthers, DCTDecode alone gives Jpeg, and FlateDecode alone gives Other, which is left to
// the stream's own decoder.
LastFilter last_filter(const Dict &d) {
  const auto names = filters(d);
  if (names.empty()) return LastFilter::None;
  const std::string &last = names.back();
  if (last == "DCTDecode" || last == "DCT")
    return names.size() == 1 ? LastFilter::Jpeg : LastFilter::JpegAfterOthers;
  if (last == "CCITTFaxDecode" || last == "CCF") return LastFilter::Fax;
  if (last == "JBIG2Decode") return LastFilter::Jbig2;
  if (last == "JPXDecode") return LastFilter::Jpx;
  return LastFilter::Other;
}

// unpack relies on this set: below 8 bits, a whole number of samples fits in each byte.
bool valid_bits(std::int64_t b) { return b == 1 || b == 2 || b == 4 || b == 8 || b == 16; }

// The sides are tested before the product, so two negative numbers can't pass as a positive pixel
// count, and a product that overflows 64 bits is refused rather than wrapped. Callers narrow both
// sides to 32 bits only after this has passed.
bool size_ok(std::int64_t w, std::int64_t h) {
  std::int64_t n = 0;
  return w >= 1 && h >= 1 && !__builtin_mul_overflow(w, h, &n) &&
         n <= static_cast<std::int64_t>(max_pixels);
}

// A /Decode that resolves to an array whose first two numbers run downwards.
bool decode_inverted(const folvex_cos::document::Document &doc, const Dict &d) {
  const Object *v = d.get("Decode");
  if (!v) return false;
  const auto arr = doc.resolve(*v);
  const auto *a = arr->as_array();
  if (!a || a->size() < 2) return false;
  const auto lo = (*a)[0].as_f64(), hi = (*a)[1].as_f64();
  return lo && hi && *lo > *hi;
}

// Reads a /Mask array as pairs of lowest and highest sample value, one pair per component: 10 20
// 30 40 50 60 becomes (10,20), (30,40), (50,60). A /Mask that is a stream gives none here, and
// image handles it as a mask plane. An empty array, an odd count or an entry that isn't a number
// drops the whole key.
std::optional<std::vector<std::pair<int, int>>> colour_key(const folvex_cos::document::Document &doc,
                                                           const Dict &d) {
  const Object *m = d.get("Mask");
  if (!m) return std::nullopt;
  const auto resolved = doc.resolve(*m);
  const auto *arr = resolved->as_array();
  if (!arr) return std::nullopt;
  std::vector<int> values;
  for (const auto &e : *arr) {
    const auto n = doc.resolve(e)->as_f64();
    if (!n) return std::nullopt;
    // Clamped while still a double, because converting one that doesn't fit an int is undefined.
    // 65535 is the largest 16-bit sample.
    values.push_back(static_cast<int>(std::clamp(*n, 0.0, 65535.0)));
  }
  if (values.empty() || values.size() % 2 != 0) return std::nullopt;
  std::vector<std::pair<int, int>> ranges;
  for (std::size_t i = 0; i < values.size(); i += 2) ranges.emplace_back(values[i], values[i + 1]);
  return ranges;
}

// A JPEG behind other filters (reportlab writes ASCII85 over every JPEG): the outer filters
// decoded, leaving the stream as a plain JPEG with the DCT filter's own parameters.
std::expected<Stream, std::string> unwrapped_jpeg(const Stream &s) {
  // The work is split over two dictionaries: outer keeps every filter but the last and serves to
  // decode the stored bytes, while plain, built below, describes the JPEG that comes out.
  Dict outer = s.dict;
  const Object *filter = s.dict.get("Filter");
  const Array *names = filter ? filter->as_array() : nullptr;
  if (!names || names->size() < 2)
    return std::unexpected(std::string("JPEG images inside other filters can't be exported yet"));
  outer.set("Filter", Object(Array(names->begin(), names->end() - 1)));
  std::optional<Object> jpeg_parms;
  if (const Object *parms = s.dict.get("DecodeParms"); parms && parms->as_array()) {
    const Array &all = *parms->as_array();
    // Parameters pair with filters by position, so the array is split only when both have the same
    // length. The last entry belongs to the DCT filter and moves to the plain stream; a null entry
    // means that it has none.
    if (all.size() == names->size()) {
      outer.set("DecodeParms", Object(Array(all.begin(), all.end() - 1)));
      if (!all.back().is_null()) jpeg_parms = all.back();
    }
  }
  const Stream wrapped = Stream::from_raw(outer, s.data.view());
  auto jpeg = wrapped.decoded_within(stream_limit);
  if (!jpeg) return std::unexpected(jpeg.error().message());
  // Starts from the full dictionary so that size, colour space and masks survive. With a single
  // filter name last_filter now answers Jpeg, which is what ends the recursion in image.
  Dict plain = s.dict;
  plain.set("Filter", Object::name("DCTDecode"));
  plain.remove("DecodeParms");
  if (jpeg_parms) plain.set("DecodeParms", *jpeg_parms);
  return Stream::from_raw(std::move(plain), std::move(*jpeg));
}

ImageFile raw_jpeg(const Stream &s) {
  const auto v = s.data.view();
  return {"jpg", Bytes(v.begin(), v.end())};
}

// Turns one ink and black, both 0 to 255, into one RGB channel. No ink gives 255 and full black
// gives 0; c = 100 with k = 55 gives 155 * 200 / 255 = 121.
std::uint8_t cmyk_channel(int c, int k) { return static_cast<std::uint8_t>((255 - c) * (255 - k) / 255); }

// The plain JPEG decoded for its transparency: grey or RGB samples of w × h, or none.
std::optional<std::pair<Bytes, Space::Family>> decode_jpeg(std::span<const std::uint8_t> raw,
                                                           Space::Family family, std::uint32_t w,
                                                           std::uint32_t h) {
  namespace codec = folvex_platform::imagecodec;
  // Only the JPEG's header is of interest here, to learn whether it stores four components. If it
  // can't be read, three are assumed and the decoder has the final say.
  auto header = folvex_create::jpeg("", raw);
  const int stored = !header ? 3 : header->dict.name("ColorSpace") == "DeviceCMYK" ? 4 : 3;
  const bool gray = family == Space::Family::Gray;
  auto samples = codec::decode_jpeg_samples(raw, gray ? 1 : stored, stream_limit);
  // The caller's alpha plane and pixel loops are laid out for w × h, so samples of another size
  // can't be used. On none, image falls back to the JPEG as stored.
  if (!samples || samples->width != w || samples->height != h) return std::nullopt;
  if (gray) return std::pair{std::move(samples->data), Space::Family::Gray};
  if (samples->components == 3) return std::pair{std::move(samples->data), Space::Family::Rgb};
  // Adobe files store CMYK inverted; the device formula takes the real ink amounts.
  const bool inverted = header && header->dict.contains("Decode");
  const std::size_t pixels = std::size_t{w} * h;
  Bytes rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t *p = samples->data.data() + i * 4;
    int c = p[0], m = p[1], y = p[2], k = p[3];
    // All four channels are flipped before the formula runs: a stored 255 in each becomes 0 ink,
    // and cmyk_channel then gives white.
    if (inverted) { c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k; }
    rgb[i * 3] = cmyk_channel(c, k);
    rgb[i * 3 + 1] = cmyk_channel(m, k);
    rgb[i * 3 + 2] = cmyk_channel(y, k);
  }
  return std::pair{std::move(rgb), Space::Family::Rgb};
}

std::optional<std::vector<double>> matte_of(const folvex_cos::document::Document &doc,
                                            const Dict &d) {
  const auto ref = d.reference("SMask");
  if (!ref) return std::nullopt;
  const auto mask = doc.get(ref->num);
  const auto *ms = mask->as_stream();
  if (!ms) return std::nullopt;
  const Object *m = ms->dict.get("Matte");
  if (!m) return std::nullopt;
  const auto arr = doc.resolve(*m);
  const auto *a = arr->as_array();
  if (!a) return std::nullopt;
  std::vector<double> out;
  for (const auto &e : *a) {
    const auto n = doc.resolve(e)->as_f64();
    if (!n) return std::nullopt;
    out.push_back(std::floor(std::clamp(*n, 0.0, 1.0) * 255));
  }
  return out;
}

} // namespace

// Counts the samples stored per pixel, not the colours they lead to: an indexed pixel is one
// index, whatever its base. unpack and the pixel loops in image step by this number.
int Space::components() const {
  switch (family) {
  case Family::Gray: return 1;
  case Family::Rgb: return 3;
  case Family::Cmyk: return 4;
  case Family::Indexed: return 1;
  }
  return 1;
}

// Reduces a colour space to one of four families. Calibrated and ICC spaces are treated as the
// device space with as many components, so their calibration or profile isn't applied. A default
// Space is grey. A null value counts as missing, and a family outside these gives an error naming
// it.
std::expected<Space, std::string> space(const folvex_cos::document::Document &doc,
                                        const Object *value) {
  if (!value) return std::unexpected(std::string("the image has no colour space"));
  const auto resolved = doc.resolve(*value);
  if (resolved->is_null()) return std::unexpected(std::string("the image has no colour space"));
  if (auto name = resolved->as_name()) {
    if (*name == "G" || *name == "DeviceGray" || *name == "CalGray") return Space{};
    if (*name == "RGB" || *name == "DeviceRGB" || *name == "CalRGB")
      return Space{Space::Family::Rgb, {}, {}};
    if (*name == "CMYK" || *name == "DeviceCMYK") return Space{Space::Family::Cmyk, {}, {}};
    return std::unexpected(fmt::format("{} images can't be exported yet", *name));
  }
  const auto *arr = resolved->as_array();
  if (!arr || arr->empty() || !(*arr)[0].as_name())
    return std::unexpected(std::string("a damaged colour space"));
  const std::string_view family = *(*arr)[0].as_name();
  if (family == "CalGray") return Space{};
  if (family == "CalRGB") return Space{Space::Family::Rgb, {}, {}};
  if (family == "ICCBased") {
    const auto profile = arr->size() > 1 ? doc.resolve((*arr)[1]) : nullptr;
    const auto *ps = profile ? profile->as_stream() : nullptr;
    if (!ps) return std::unexpected(std::string("a damaged ICC colour space"));
    // Only the component count is taken from the profile. A missing /N reads as 0 and ends in the
    // error below.
    switch (ps->dict.int_value("N").value_or(0)) {
    case 1: return Space{};
    case 3: return Space{Space::Family::Rgb, {}, {}};
    case 4: return Space{Space::Family::Cmyk, {}, {}};
    default:
      return std::unexpected(std::string("an ICC colour space with an unusual number of components"));
    }
  }
  if (family == "I" || family == "Indexed") {
    // The base goes through this same function, so it may be a name, a calibrated space or an ICC
    // space. A missing base arrives as a null pointer and comes back as an error.
    auto base = space(doc, arr->size() > 1 ? &(*arr)[1] : nullptr);
    if (!base) return std::unexpected(base.error());
    if (base->family == Space::Family::Indexed)
      return std::unexpected(std::string("nested indexed colour spaces aren't valid"));
    // Element 2 of the array, the highest index, isn't read; image checks each index against the
    // length of the lookup table instead. The table may be a string or a stream, with its entries
    // packed one after another.
    Space out{Space::Family::Indexed, base->family, {}};
    const auto table = arr->size() > 3 ? doc.resolve((*arr)[3]) : nullptr;
    if (table && table->as_string()) {
      const auto &s = table->as_string()->bytes;
      out.lookup.assign(s.begin(), s.end());
    } else if (table && table->as_stream()) {
      auto data = table->as_stream()->decoded_within(stream_limit);
      if (!data) return std::unexpected(data.error().message());
      out.lookup = std::move(*data);
    } else {
      return std::unexpected(std::string("an indexed colour space without a lookup table"));
    }
    return out;
  }
  return std::unexpected(fmt::format("{} images can't be exported yet", family));
}

// Spreads packed samples to one byte each, without row padding. Values under 8 bits aren't scaled,
// so a 4-bit 15 stays 15: palette indexes and colour keys need the raw numbers. Surplus data is
// ignored, while too little gives none.
std::optional<Bytes> unpack(std::span<const std::uint8_t> data, std::uint32_t width,
                            std::uint32_t height, int components, int bits) {
  const std::uint64_t per_row = std::uint64_t{width} * static_cast<std::uint64_t>(components);
  // Each row starts on a new byte, so its bit count is rounded up: 3 RGB pixels of 4 bits are 9
  // samples or 36 bits, which take 5 bytes.
  const std::uint64_t row_bytes = (per_row * static_cast<std::uint64_t>(bits) + 7) / 8;
  std::uint64_t need = 0;
  if (components < 1 || !valid_bits(bits) ||
      __builtin_mul_overflow(row_bytes, std::uint64_t{height}, &need) || need > data.size())
    return std::nullopt;
  Bytes out(static_cast<std::size_t>(per_row * height));
  std::uint8_t *dst = out.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t *row = data.data() + y * row_bytes;
    if (bits == 8) {
      std::copy_n(row, per_row, dst);
      dst += per_row;
    } else if (bits == 16) {
      // Samples are stored high byte first and only that byte is kept, which is why image also
      // shifts a 16-bit colour key down by 8.
      for (std::uint64_t i = 0; i < per_row; ++i) *dst++ = row[2 * i];
    } else {
      const int per_byte = 8 / bits, mask = (1 << bits) - 1;
      for (std::uint64_t i = 0; i < per_row; ++i) {
        // The first sample sits in the highest bits. With 2 bits, sample 0 is shifted by 6, sample
        // 1 by 4, and sample 3 by 0.
        const int shift = 8 - bits * static_cast<int>(i % per_byte + 1);
        *dst++ = static_cast<std::uint8_t>((row[i / per_byte] >> shift) & mask);
      }
    }
  }
  return out;
}

// plane must hold width * height bytes and no side may be 0; gray_plane checks this before
// calling.
Bytes resample_triangle(std::span<const std::uint8_t> plane, std::uint32_t width,
                        std::uint32_t height, std::uint32_t to_width, std::uint32_t to_height) {
  // Separable: along rows into floats, then down the columns; the filter widens when shrinking.
  auto weights = [](std::uint32_t from, std::uint32_t to) {
    // Shrinking from 4 to 2 gives scale 2 and radius 2, so each output averages over a wider
    // stretch of input. When enlarging, the radius stays at 1, which amounts to linear
    // interpolation between neighbours.
    const double scale = double(from) / to, radius = std::max(1.0, scale);
    std::vector<std::vector<std::pair<std::uint32_t, double>>> taps(to);
    for (std::uint32_t o = 0; o < to; ++o) {
      // Pixel centres are lined up, not left edges. For 4 to 2, output 0 is centred at 0.5,
      // halfway between inputs 0 and 1, and its taps run from -1 to 2.
      const double centre = (o + 0.5) * scale - 0.5;
      const auto lo = static_cast<std::int64_t>(std::floor(centre - radius)) + 1;
      const auto hi = static_cast<std::int64_t>(std::ceil(centre + radius)) - 1;
      double sum = 0;
      for (std::int64_t i = lo; i <= hi; ++i) {
        const double wgt = 1 - std::abs(i - centre) / radius;
        if (wgt <= 0) continue;
        // Taps beyond the border reuse the edge pixel, so one index can appear twice in the list
        // with its weights adding up.
        const auto at = static_cast<std::uint32_t>(std::clamp<std::int64_t>(i, 0, from - 1));
        taps[o].emplace_back(at, wgt);
        sum += wgt;
      }
      // Ensures at least one tap, so that the division below never meets a zero sum.
      if (taps[o].empty()) {
        taps[o].emplace_back(static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                                 std::llround(centre), 0, from - 1)),
                             1.0);
        sum = 1;
      }
      // Weights that add up to 1 keep an even area at its value, also at the borders.
      for (auto &t : taps[o]) t.second /= sum;
    }
    return taps;
  };
  const auto across = weights(width, to_width), down = weights(height, to_height);
  // Holds rows already at the new width but still at the old height. Floats keep the fractions, so
  // rounding happens once, at the end.
  std::vector<float> mid(std::size_t{to_width} * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < to_width; ++x) {
      double v = 0;
      for (const auto &[at, wgt] : across[x]) v += plane[std::size_t{y} * width + at] * wgt;
      mid[std::size_t{y} * to_width + x] = static_cast<float>(v);
    }
  Bytes out(std::size_t{to_width} * to_height);
  for (std::uint32_t y = 0; y < to_height; ++y)
    for (std::uint32_t x = 0; x < to_width; ++x) {
      double v = 0;
      for (const auto &[at, wgt] : down[y]) v += mid[std::size_t{at} * to_width + x] * wgt;
      out[std::size_t{y} * to_width + x] =
          static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  return out;
}

// Brings a mask to one byte per pixel at the size of the image it belongs to, which may differ
// from the mask's own. None stands for any mask that can't be read; image then carries on without
// it instead of failing.
std::optional<Bytes> gray_plane(const folvex_cos::document::Document &doc, const Stream &mask,
                                std::uint32_t width, std::uint32_t height) {
  const auto mw = dimension(mask.dict.get("Width")), mh = dimension(mask.dict.get("Height"));
  if (!size_ok(mw, mh)) return std::nullopt;
  const auto w = static_cast<std::uint32_t>(mw), h = static_cast<std::uint32_t>(mh);
  Bytes plane;
  switch (last_filter(mask.dict)) {
  case LastFilter::Fax:
  case LastFilter::Jbig2:
  case LastFilter::Jpx:
  case LastFilter::JpegAfterOthers: return std::nullopt;
  case LastFilter::Jpeg: {
    auto samples = folvex_platform::imagecodec::decode_jpeg_samples(mask.data.view(), 1,
                                                                    stream_limit);
    // The plane is read with the dictionary's size from here on, so a JPEG that disagrees with it
    // is refused.
    if (!samples || samples->width != w || samples->height != h) return std::nullopt;
    plane = std::move(samples->data);
    break;
  }
  default: {
    // An image mask has 1 bit per sample whatever /BitsPerComponent says. Otherwise a missing or
    // zero entry counts as 8.
    const bool stencil = doc.resolve(mask.dict.get("ImageMask") ? *mask.dict.get("ImageMask")
                                                                : Object())
                             ->as_bool()
                             .value_or(false);
    std::int64_t bits = 1;
    if (!stencil) {
      bits = dimension(mask.dict.get("BitsPerComponent"));
      if (bits == 0) bits = 8;
    }
    if (!valid_bits(bits)) return std::nullopt;
    auto data = mask.decoded_within(stream_limit);
    if (!data) return std::nullopt;
    auto unpacked = unpack(*data, w, h, 1, static_cast<int>(bits));
    if (!unpacked) return std::nullopt;
    plane = std::move(*unpacked);
    // Stretches the values to the full range: with 2 bits max is 3, so 1 becomes 85 and 3 becomes
    // 255. 16-bit samples were already cut to 8 by unpack.
    if (bits < 8) {
      const int max = (1 << bits) - 1;
      for (auto &v : plane) v = static_cast<std::uint8_t>(v * 255 / max);
    }
  }
  }
  // Runs after the stretching, so the same 255 - v serves every bit depth and JPEG masks as well.
  if (decode_inverted(doc, mask.dict))
    for (auto &v : plane) v = static_cast<std::uint8_t>(255 - v);
  if (w == width && h == height) return plane;
  // The resampler indexes w * h bytes without checks of its own.
  if (plane.size() < std::size_t{w} * h) return std::nullopt;
  return resample_triangle(plane, w, h, width, height);
}

// Writes RGB, or RGBA when an alpha plane is given. The buffer starts at 255, so a pixel for which
// alpha has no value stays opaque.
std::expected<Bytes, std::string> png(std::uint32_t width, std::uint32_t height,
                                      std::span<const std::uint8_t> rgb,
                                      std::optional<std::span<const std::uint8_t>> alpha) {
  if (!alpha) return folvex_platform::imagecodec::encode_png_fast(width, height, rgb, false);
  const std::size_t pixels = std::size_t{width} * height;
  Bytes rgba(pixels * 4, 255);
  const std::size_t n = std::min({pixels, alpha->size(), rgb.size() / 3});
  for (std::size_t i = 0; i < pixels && i * 3 + 2 < rgb.size(); ++i) {
    rgba[i * 4] = rgb[i * 3];
    rgba[i * 4 + 1] = rgb[i * 3 + 1];
    rgba[i * 4 + 2] = rgb[i * 3 + 2];
    if (i < n) rgba[i * 4 + 3] = (*alpha)[i];
  }
  return folvex_platform::imagecodec::encode_png_fast(width, height, rgba, true);
}

// Refuses the codecs it can't decode, then collects the transparency, since that decides whether a
// JPEG may leave as stored. All else is unpacked to samples, tested against a colour key,
// converted to RGB, freed of its matte and written as PNG. Where a plain JPEG can't take that
// route, its stored bytes are returned without the transparency rather than an error.
std::expected<ImageFile, std::string> image(const folvex_cos::document::Document &doc,
                                            const Stream &stream) {
  const Dict &d = stream.dict;
  const LastFilter filter = last_filter(d);
  switch (filter) {
  case LastFilter::JpegAfterOthers: {
    auto plain = unwrapped_jpeg(stream);
    if (!plain) return std::unexpected(plain.error());
    return image(doc, *plain);
  }
  case LastFilter::Fax: return std::unexpected(std::string("CCITT fax images can't be exported yet"));
  case LastFilter::Jbig2: return std::unexpected(std::string("JBIG2 images can't be exported yet"));
  case LastFilter::Jpx:
    return std::unexpected(std::string("JPEG 2000 images can't be exported yet"));
  default: break;
  }
  const bool plain_jpeg = filter == LastFilter::Jpeg;
  const auto w64 = dimension(d.get("Width")), h64 = dimension(d.get("Height"));
  // A JPEG file carries its own size, so a bad or huge size in the dictionary doesn't stop it;
  // other data can't be laid out without one.
  if (!size_ok(w64, h64)) {
    if (plain_jpeg) return raw_jpeg(stream);
    if (w64 < 1 || h64 < 1) return std::unexpected(std::string("the image has no size"));
    return std::unexpected(fmt::format("{} × {} is too large to export", w64, h64));
  }
  const auto w = static_cast<std::uint32_t>(w64), h = static_cast<std::uint32_t>(h64);
  const bool stencil =
      d.get("ImageMask") && doc.resolve(*d.get("ImageMask"))->as_bool().value_or(false);
  if (stencil && plain_jpeg) return raw_jpeg(stream);

  std::optional<Bytes> alpha;
  std::optional<std::vector<std::pair<int, int>>> key;
  if (!stencil) {
    // A soft mask goes first. /Mask is tried only if that produced no plane, which includes a soft
    // mask that couldn't be read.
    if (const auto ref = d.reference("SMask")) {
      const auto m = doc.get(ref->num);
      if (const auto *ms = m->as_stream()) alpha = gray_plane(doc, *ms, w, h);
    }
    if (!alpha)
      if (const auto ref = d.reference("Mask")) {
        const auto m = doc.get(ref->num);
        if (const auto *ms = m->as_stream()) {
          alpha = gray_plane(doc, *ms, w, h);
          // In an explicit mask a 1 hides the pixel, the opposite of alpha: a sample of 1 was
          // stretched to 255 and becomes 0 here.
          if (alpha)
            for (auto &v : *alpha) v = static_cast<std::uint8_t>(255 - v);
        }
      }
    key = colour_key(doc, d);
  }
  // Placed before the colour space is looked at, so a JPEG without transparency is exported even
  // when space would refuse it.
  if (plain_jpeg && !alpha && !key) return raw_jpeg(stream);

  Space sp;
  Bytes samples;
  int bits = 8;
  // A stencil has no colour space; sp keeps its default, grey with one component.
  if (!stencil) {
    auto found = space(doc, d.get("ColorSpace"));
    if (!found) return std::unexpected(found.error());
    sp = std::move(*found);
  }
  if (plain_jpeg) {
    if (sp.family == Space::Family::Indexed) return raw_jpeg(stream);
    auto decoded = decode_jpeg(stream.data.view(), sp.family, w, h);
    if (!decoded) return raw_jpeg(stream);
    samples = std::move(decoded->first);
    // decode_jpeg has already turned CMYK into RGB, so the family must follow, or the code below
    // would step through the samples four at a time.
    sp.family = decoded->second;
  } else {
    auto data = stream.decoded_within(stream_limit);
    if (!data) return std::unexpected(data.error().message());
    if (stencil) {
      bits = 1;
    } else {
      const auto b = dimension(d.get("BitsPerComponent"));
      // Clamped before narrowing so that an oversized number stays invalid instead of wrapping
      // into a valid one: 2^32 + 8 would otherwise become 8. A missing entry means 8, but one that
      // isn't a number gives 0 and is refused.
      bits = d.get("BitsPerComponent") ? static_cast<int>(std::clamp<std::int64_t>(b, -1, 1 << 20))
                                       : 8;
      if (!valid_bits(bits))
        return std::unexpected(fmt::format("{} bits per component isn't supported", bits));
    }
    auto unpacked = unpack(*data, w, h, sp.components(), bits);
    if (!unpacked)
      return std::unexpected(std::string("the image data is shorter than its size says"));
    samples = std::move(*unpacked);
  }
  const int comps = sp.components();
  const std::size_t pixels = std::size_t{w} * h;
  // A mask plane takes precedence over a colour key. The key needs one range per component; if the
  // counts differ, a JPEG goes out as stored and any other image is written without the key.
  if (!alpha && key) {
    if (static_cast<int>(key->size()) == comps) {
      alpha.emplace(pixels);
      for (std::size_t i = 0; i < pixels; ++i) {
        // A pixel turns transparent only if every component lies in its range. With 250 to 255
        // three times, (252, 255, 250) gets alpha 0 and (252, 200, 250) gets 255.
        bool inside = true;
        for (int c = 0; c < comps && inside; ++c) {
          int lo = (*key)[c].first, hi = (*key)[c].second;
          if (bits == 16) {
            lo >>= 8;
            hi >>= 8;
          }
          const int v = samples[i * comps + c];
          inside = lo <= v && v <= hi;
        }
        (*alpha)[i] = inside ? 0 : 255;
      }
    } else if (plain_jpeg) {
      return raw_jpeg(stream);
    }
  }
  // Either condition alone flips the samples, and both together cancel out. JPEG samples are never
  // flipped here.
  const bool invert = !plain_jpeg && (stencil != decode_inverted(doc, d));
  const int max = (1 << std::min(bits, 8)) - 1;
  auto scaled = [&](std::uint8_t v) -> int {
    // With 4 bits max is 15, so 7 becomes 119. For values from 0 to 255, s ^ 255 equals 255 - s.
    const int s = bits >= 8 ? v : v * 255 / max;
    return invert ? s ^ 255 : s;
  };
  Bytes rgb;
  rgb.reserve(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t *p = samples.data() + i * comps;
    switch (sp.family) {
    case Space::Family::Gray: {
      const auto g = static_cast<std::uint8_t>(scaled(p[0]));
      rgb.insert(rgb.end(), {g, g, g});
      break;
    }
    case Space::Family::Rgb:
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(scaled(p[0])),
                             static_cast<std::uint8_t>(scaled(p[1])),
                             static_cast<std::uint8_t>(scaled(p[2]))});
      break;
    case Space::Family::Cmyk: {
      const int k = scaled(p[3]);
      rgb.insert(rgb.end(), {cmyk_channel(scaled(p[0]), k), cmyk_channel(scaled(p[1]), k),
                             cmyk_channel(scaled(p[2]), k)});
      break;
    }
    case Space::Family::Indexed: {
      // The raw sample is used, not scaled(), because it is a position in the table and not a
      // brightness.
      const std::size_t index = p[0];
      const std::size_t n = sp.base == Space::Family::Gray ? 1 : sp.base == Space::Family::Rgb ? 3 : 4;
      std::uint8_t e[4] = {0, 0, 0, 0};
      // With an RGB base, index 2 needs bytes 6 to 8, so a table of at least 9. An index past the
      // end leaves e at zero: black for grey and RGB, white for CMYK, where zero means no ink.
      if ((index + 1) * n <= sp.lookup.size())
        std::copy_n(sp.lookup.data() + index * n, n, e);
      if (n == 1) rgb.insert(rgb.end(), {e[0], e[0], e[0]});
      else if (n == 3) rgb.insert(rgb.end(), {e[0], e[1], e[2]});
      else
        rgb.insert(rgb.end(), {cmyk_channel(e[0], e[3]), cmyk_channel(e[1], e[3]),
                               cmyk_channel(e[2], e[3])});
      break;
    }
    }
  }
  samples = {};
  if (alpha && !stencil) {
    // Undoes colours that were blended with the matte in advance. The matte must have as many
    // components as the family, so indexed and CMYK images are left alone, as is a CMYK JPEG,
    // which is RGB by now but has a matte of four.
    if (auto matte = matte_of(doc, d);
        matte && ((sp.family == Space::Family::Gray && matte->size() == 1) ||
                  (sp.family == Space::Family::Rgb && matte->size() == 3))) {
      for (std::size_t i = 0; i < pixels && i < alpha->size(); ++i) {
        const int a = (*alpha)[i];
        // Avoids dividing by zero; a fully transparent pixel shows no colour anyway.
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) {
          const int m = static_cast<int>((*matte)[matte->size() == 1 ? 0 : c]);
          // Moves the colour away from the matte in proportion to the transparency: matte 0, value
          // 100 and alpha 128 give 100 * 255 / 128 = 199. Rounding can push the result out of
          // range, hence the clamp.
          const int v = m + ((rgb[i * 3 + c] - m) * 255) / a;
          rgb[i * 3 + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
      }
    }
  }
  auto file = alpha ? png(w, h, rgb, std::span<const std::uint8_t>(*alpha))
                    : png(w, h, rgb, std::nullopt);
  if (!file) return std::unexpected(file.error());
  return ImageFile{"png", std::move(*file)};
}

} // namespace folvex_create::extract
