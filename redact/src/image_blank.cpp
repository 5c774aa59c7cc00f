// What a cleared pixel holds: the samples that show paper in the picture's colour space.
#include "image_blank.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace folvex_redact::image::detail {
namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// A component's wanted value and the range its samples decode to when /Decode does not say.
struct Target {
  // In decoded units, not as a raw sample: paper_samples turns it into one.
  double value = 0;
  double low = 0, high = 1;
};

// The family name of a colour space value and its array, when it is one.
std::pair<std::optional<std::string_view>, const Array *> family_of(const Object &space) {
  // A space is either a bare name or an array that starts with its family name. Both results look
  // into `space`, so the caller must keep that object alive while using them.
  const Array *array = space.as_array();
  std::optional<std::string_view> family = space.as_name();
  if (!family && array != nullptr && !array->empty())
    family = array->front().as_name();
  return {family, array};
}

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The palette of an Indexed space, read within its own size; empty when it can't be read.
Buffer palette(const Document &doc, const Object &lookup_value) {
  const auto lookup = doc.resolve(lookup_value);
  if (const auto *s = lookup->as_string())
    return Buffer(s->bytes.begin(), s->bytes.end());
  if (const auto *stream = lookup->as_stream()) {
    constexpr std::uint64_t most = 256 * 32; // 256 entries of at most 32 components
    // A stream that fails to decode within the bound leaves the palette empty, and lightest_entry
    // then answers 0.
    if (auto data = stream->decoded_strict_within(most))
      return std::move(*data);
  }
  return {};
}

// The lightest entry of an Indexed space over a gray, RGB or CMYK base; 0 when it can't be told.
std::uint32_t lightest_entry(const Document &doc, const Array &space) {
  // An Indexed space is an array of family, base, highest index and palette, so fewer than four
  // elements can't be read.
  if (space.size() < 4)
    return 0;
  const auto base = doc.resolve(space[1]);
  const auto [base_family, base_array] = family_of(*base);
  std::uint64_t n = 0;
  bool ink = false; // a larger sample is darker
  if (base_family && is_one_of(*base_family, {"DeviceGray", "G", "CalGray"}))
    n = 1;
  else if (base_family && is_one_of(*base_family, {"DeviceRGB", "RGB", "CalRGB"}))
    n = 3;
  else if (base_family && is_one_of(*base_family, {"DeviceCMYK", "CMYK"}))
    n = 4, ink = true;
  else if (base_family == "ICCBased" && base_array != nullptr && base_array->size() >= 2) {
    const auto profile = doc.resolve((*base_array)[1]);
    const auto *stream = profile->as_stream();
    const auto count = stream ? stream->dict.int_value("N") : std::nullopt;
    if (count && (*count == 1 || *count == 3 || *count == 4))
      n = static_cast<std::uint64_t>(*count), ink = *count == 4;
  }
  const auto hival = doc.resolve(space[2])->as_int();
  if (n == 0 || !hival || *hival < 0)
    return 0;
  const Buffer entries = palette(doc, space[3]);
  // The highest index is inclusive, hence + 1, and the count is cut to the whole entries the
  // palette really holds: index 255 with 600 bytes of RGB gives 200 entries, not 256.
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(*hival) + 1,
                                                      entries.size() / n);
  std::uint32_t best = 0;
  // Starts below any possible score, so entry 0 is taken even when it is black. The strict
  // comparison below keeps the first of equally light entries.
  long best_score = -1;
  for (std::uint64_t i = 0; i < count; ++i) {
    long sum = 0;
    for (std::uint64_t k = 0; k < n; ++k)
      sum += entries[i * n + k];
    // A higher score is lighter in both cases: RGB white scores 765, and CMYK without ink scores 4
    // × 255 - 0 = 1020.
    const long score = ink ? 255 * static_cast<long>(n) - sum : sum;
    if (score > best_score)
      best = static_cast<std::uint32_t>(i), best_score = score;
  }
  return best;
}

// The wanted decoded value of each component.
std::vector<Target> targets(const Document &doc, const Dict &dict, std::uint64_t components,
                            std::uint64_t bpc) {
  // The default target of 0 already means no ink, which suits CMYK, Separation and four-component
  // ICC spaces; they pass through the branches below unchanged.
  std::vector<Target> out(components, Target{0, 0, 1});
  const Object *space_value = dict.get("ColorSpace");
  if (space_value == nullptr)
    return out;
  const auto space = doc.resolve(*space_value);
  auto [family, array] = family_of(*space);
  if (!family)
    return out;
  std::uint64_t icc = 0;
  if (*family == "ICCBased" && array != nullptr && array->size() >= 2) {
    const auto profile = doc.resolve((*array)[1]);
    const auto *stream = profile->as_stream();
    icc = stream ? static_cast<std::uint64_t>(stream->dict.int_value("N").value_or(0)) : 0;
  }
  const bool light = is_one_of(*family, {"DeviceGray", "G", "CalGray", "DeviceRGB", "RGB",
                                         "CalRGB"}) ||
                     icc == 1 || icc == 3;
  if (light) {
    for (Target &t : out)
      t.value = 1;
  } else if (*family == "Lab" && components == 3) {
    // Lightness 100 with both colour axes at 0, the neutral middle of their range.
    out = {{100, 0, 100}, {0, -100, 100}, {0, -100, 100}};
  } else if ((*family == "Indexed" || *family == "I") && array != nullptr && components == 1) {
    // An index decodes to itself, so the range is 0 to 2^bpc - 1, for example 0 to 255 at 8 bits,
    // and the chosen entry number comes out as the sample.
    const double top = std::ldexp(1.0, static_cast<int>(bpc)) - 1;
    out = {{static_cast<double>(lightest_entry(doc, *array)), 0, top}};
  }
  return out;
}

} // namespace

Blank Blank::uniform(std::uint64_t count, bool ones) {
  Blank blank;
  blank.bits.assign(count, ones);
  // `bytes` stays empty for a pixel that does not fill whole bytes, which sends put_blank down its
  // bit-by-bit path.
  if (count % 8 == 0)
    blank.bytes.assign(count / 8, ones ? 0xFF : 0x00);
  return blank;
}

Blank Blank::of_samples(const std::vector<std::uint32_t> &samples, std::uint64_t bpc) {
  Blank blank;
  // Each sample is written from its highest bit down, as samples lie in the picture. Samples 3 and
  // 0 at 4 bits give 0011 0000, so `bytes` holds the single byte 0x30.
  for (const std::uint32_t sample : samples)
    for (std::uint64_t b = bpc; b-- > 0;)
      blank.bits.push_back(((sample >> b) & 1u) != 0);
  if (blank.bits.size() % 8 == 0) {
    blank.bytes.assign(blank.bits.size() / 8, 0);
    for (std::size_t i = 0; i < blank.bits.size(); ++i)
      if (blank.bits[i])
        blank.bytes[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  }
  return blank;
}

std::vector<std::uint32_t> paper_samples(const Document &doc, const Dict &dict,
                                         std::uint64_t components, std::uint64_t bpc) {
  const std::vector<Target> wanted = targets(doc, dict, components, bpc);
  std::vector<double> decode;
  if (const Object *value = dict.get("Decode"))
    if (const Array *array = value->as_array())
      for (const Object &element : *array)
        if (const auto n = element.as_f64())
          decode.push_back(*n);
  // A Decode with fewer than two numbers per component is ignored as a whole, and the ranges of
  // the colour space apply.
  const bool own_decode = decode.size() >= 2 * components;
  const double top = std::ldexp(1.0, static_cast<int>(bpc)) - 1;
  std::vector<std::uint32_t> out;
  for (std::uint64_t k = 0; k < components; ++k) {
    const double low = own_decode ? decode[2 * k] : wanted[k].low;
    const double high = own_decode ? decode[2 * k + 1] : wanted[k].high;
    double sample = 0;
    // Inverts the decoding, which maps samples 0 to `top` onto `low` to `high`. White at 8 bits
    // gives 255 for the range 0 to 1, but 0 when Decode is [1 0]. An empty range can't be
    // inverted, so its sample stays 0.
    if (high != low && std::isfinite(high - low))
      sample = std::round((wanted[k].value - low) / (high - low) * top);
    if (!std::isfinite(sample))
      sample = 0;
    // A target outside the picture's own Decode range ends at the nearest sample that fits the bit
    // depth.
    out.push_back(static_cast<std::uint32_t>(std::clamp(sample, 0.0, top)));
  }
  return out;
}

// The caller must make sure the whole pixel lies inside `data`; no bounds are checked here.
void put_blank(Buffer &data, std::uint64_t first_bit, const Blank &blank) {
  // Whole bytes can be copied only when the pixel also starts on a byte boundary.
  if (first_bit % 8 == 0 && !blank.bytes.empty()) {
    std::copy(blank.bytes.begin(), blank.bytes.end(),
              data.begin() + static_cast<std::ptrdiff_t>(first_bit / 8));
    return;
  }
  for (std::size_t i = 0; i < blank.bits.size(); ++i) {
    const std::uint64_t bit = first_bit + i;
    // Bit 0 is the highest bit of a byte, so bit 3 has the mask 0x10. Just the pixel's own bits
    // are changed, since neighbouring pixels may share the byte.
    const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
    std::uint8_t &byte = data[bit / 8];
    byte = blank.bits[i] ? (byte | mask) : (byte & ~mask);
  }
}

} // namespace folvex_redact::image::detail
