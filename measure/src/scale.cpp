// Making, checking, reading and writing measurement scales.
#include <cmath>

#include <fmt/format.h>

#include "decimal.h"
#include "folvex/cos/utf8.h"
#include "folvex/measure/scale.h"
#include "folvex/platform/icu.h"

namespace folvex_measure {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

namespace {

// Makes scales, checks them and converts them to and from measure dictionaries. make, read and
// dictionary all go through Scale::validate, and calibrate reaches it through make. number_format
// writes one number format entry and read_format reads one back, with the decimal places carried
// as a power of ten. Reading accepts just what a Scale can hold, so compound units, fractions and
// differing length units end in an error instead of a wrong value.
bool factor_ok(double f) { return std::isfinite(f) && f >= min_factor && f <= max_factor; }

// Covers the ASCII controls, DEL and the range 0x80 to 0x9F.
bool control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The limit counts decoded characters, not bytes. Spaces inside a label are allowed, but at least
// one character must be visible.
bool label_ok(std::string_view label) {
  const std::u32string chars = folvex_cos::utf8::decode(label);
  if (chars.empty() || chars.size() > max_unit_chars)
    return false;
  bool printable = false;
  for (char32_t c : chars) {
    if (control(c))
      return false;
    printable = printable || !folvex_platform::icu::is_white_space(c);
  }
  return printable;
}

// Empty text passes, which matters for read: a dictionary without R gives an empty ratio.
bool ratio_ok(std::string_view ratio) {
  if (ratio.size() > max_ratio_bytes)
    return false;
  for (char32_t c : folvex_cos::utf8::decode(ratio))
    if (control(c))
      return false;
  return true;
}

bool is_number(const Object &value) {
  return value.kind() == Object::Kind::Integer || value.kind() == Object::Kind::Real;
}

// One number format entry as read: its label, factor and precision.
struct Format {
  std::string label;
  double factor = 0;
  std::uint8_t precision = 2;
};

// Turns the denominator D into decimal places: 1 gives 0, 100 gives 2 and 1000 gives 3, while 8 is
// refused. A missing F counts as decimal, and F with the name R means whole numbers whatever D
// says.
std::expected<std::uint8_t, MeasureError> precision_of(const Dict &format) {
  const auto f = format.name("F");
  if (f == std::optional<std::string_view>("R"))
    return 0;
  if (f && *f != "D")
    return std::unexpected(invalid("fractional measurement formats are not supported yet"));
  const Object *d = format.get("D");
  // A missing or unusable D falls back to two places, the same as a denominator of 100.
  if (!d || !is_number(*d))
    return 2;
  const double value = *d->as_f64();
  if (!std::isfinite(value) || value != std::floor(value))
    return 2;
  double power = 1;
  // Exact comparison works because powers of ten up to a million have no rounding error in a
  // double.
  for (std::uint8_t places = 0; places <= max_precision; ++places, power *= 10)
    if (value == power)
      return places;
  return std::unexpected(invalid("unsupported measurement precision"));
}

// Both the array and its single element may be references and are resolved; the values inside the
// format are expected to be direct. The factor's range is not checked here but by the validate
// call at the end of Scale::read.
std::expected<Format, MeasureError> read_format(const Document &doc, const Dict &measure,
                                                std::string_view key) {
  const Object *entry = measure.get(key);
  if (!entry)
    return std::unexpected(invalid("measurement scale lacks a number format"));
  const auto value = doc.resolve(*entry);
  const Array *items = value->as_array();
  if (!items)
    return std::unexpected(invalid("invalid measurement number format"));
  if (items->size() != 1)
    return std::unexpected(invalid("compound measurement units are not supported yet"));
  const auto element = doc.resolve(items->front());
  const Dict *format = element->dict_or_stream_dict();
  if (!format)
    return std::unexpected(invalid("invalid number format dictionary"));
  const auto precision = precision_of(*format);
  if (!precision)
    return std::unexpected(precision.error());
  Format out;
  out.precision = *precision;
  out.label = text(*format, "U");
  const Object *c = format->get("C");
  if (!c || !is_number(*c))
    return std::unexpected(invalid("missing conversion factor"));
  out.factor = *c->as_f64();
  return out;
}

// Wraps the format in an array of one element, the only size read_format accepts. Three places are
// written as D 1000; for none, D is left out and F becomes R.
Object number_format(std::string_view label, double factor, std::uint8_t precision) {
  Dict format;
  format.set("Type", Object::name("NumberFormat"));
  format.set("U", Object(PdfString::text(label)));
  format.set("C", Object(factor));
  format.set("F", Object::name(precision > 0 ? "D" : "R"));
  if (precision > 0) {
    std::int64_t d = 1;
    for (std::uint8_t i = 0; i < precision; ++i)
      d *= 10;
    format.set("D", Object(d));
  }
  // Tells viewers to keep trailing zeros, so 2.50 is not shortened to 2.5.
  format.set("FD", Object(true));
  format.set("SS", Object::string(""));
  return Object(Array{Object(std::move(format))});
}

} // namespace

bool coordinate_ok(double value) { return std::isfinite(value) && std::fabs(value) <= max_coordinate; }

std::string text(const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  const PdfString *string = value ? value->as_string() : nullptr;
  return string ? string->to_text() : std::string();
}

std::expected<Scale, MeasureError> Scale::make(std::string_view unit, std::uint8_t precision,
                                               double units_per_point) {
  Scale scale;
  scale.unit = std::string(unit);
  // The suffix counts towards the area label's own limit of 24 characters, so a unit passed to
  // make can have 22 at most.
  scale.area_unit = fmt::format("{}^2", unit);
  scale.ratio = fmt::format("1 pt = {} {}", detail::plain_decimal(units_per_point), unit);
  scale.x_factor = units_per_point;
  scale.y_factor = units_per_point;
  scale.distance_factor = 1;
  scale.area_factor = 1;
  scale.precision = precision;
  if (auto checked = scale.validate(); !checked)
    return std::unexpected(checked.error());
  return scale;
}

std::expected<void, MeasureError> Scale::validate() const {
  // factor_ok is false for NaN, zero and negative numbers as well, so none of these gets into a
  // reading.
  if (!factor_ok(x_factor) || !factor_ok(y_factor) || !factor_ok(distance_factor) ||
      !factor_ok(area_factor))
    return std::unexpected(invalid("scale factors must be finite and between 1e-12 and 1e12"));
  if (precision > max_precision)
    return std::unexpected(invalid("precision must be between 0 and 6 decimal places"));
  if (!label_ok(unit) || !label_ok(area_unit))
    return std::unexpected(invalid("unit labels must be 1 to 24 printable characters"));
  if (!ratio_ok(ratio))
    return std::unexpected(invalid("invalid scale ratio"));
  return {};
}

std::expected<Scale, MeasureError> Scale::calibrate(Point first, Point second, double distance,
                                                    std::string_view unit,
                                                    std::uint8_t precision) {
  if (!coordinate_ok(first.x) || !coordinate_ok(first.y) || !coordinate_ok(second.x) ||
      !coordinate_ok(second.y))
    return std::unexpected(invalid(geometry_message));
  if (!std::isfinite(distance) || !(distance > 0))
    return std::unexpected(invalid("calibration distance must be finite and positive"));
  // Distance on the page in points. Ends at (0,0) and (144,0) that are 2 in apart give 2 / 144,
  // about 0.0139 in per point.
  const double points = std::hypot(second.x - first.x, second.y - first.y);
  if (!(points >= 1e-6))
    return std::unexpected(invalid("calibration needs two distinct points"));
  // The quotient can still fall outside the factor range, for example with a huge distance over a
  // tiny gap; make reports that.
  return make(unit, precision, distance / points);
}

std::expected<Scale, MeasureError> Scale::read(const Document &doc, const Object &value) {
  const auto resolved = doc.resolve(value);
  const Dict *measure = resolved->dict_or_stream_dict();
  if (!measure)
    return std::unexpected(invalid("invalid measure dictionary"));
  // A dictionary without Subtype is read as rectilinear; only a different name is refused.
  if (const Object *subtype = measure->get("Subtype"))
    if (const auto name = subtype->as_name(); name && *name != "RL")
      return std::unexpected(invalid("only rectilinear measurement scales are supported"));
  const auto x = read_format(doc, *measure, "X");
  if (!x)
    return std::unexpected(x.error());
  // Without a Y entry, the X factor holds for both axes.
  double y_factor = x->factor;
  if (measure->contains("Y")) {
    const auto y = read_format(doc, *measure, "Y");
    if (!y)
      return std::unexpected(y.error());
    // CYX converts Y units into X units, and multiplying it in leaves both axes in the unit of X:
    // a Y factor of 12 with CYX 0.25 becomes 3. The label of Y is not kept.
    const Object *cyx = measure->get("CYX");
    if (!cyx || !is_number(*cyx))
      return std::unexpected(invalid("Y scale requires CYX for lengths and areas"));
    y_factor = y->factor * *cyx->as_f64();
  }
  const auto d = read_format(doc, *measure, "D");
  if (!d)
    return std::unexpected(d.error());
  // Scale has a single length unit, used for the coordinates and for the distance alike.
  if (d->label != x->label)
    return std::unexpected(invalid("different coordinate and distance units are not supported yet"));
  const auto a = read_format(doc, *measure, "A");
  if (!a)
    return std::unexpected(a.error());
  Scale scale;
  scale.unit = x->label;
  scale.area_unit = a->label;
  scale.ratio = text(*measure, "R");
  scale.x_factor = x->factor;
  scale.y_factor = y_factor;
  scale.distance_factor = d->factor;
  scale.area_factor = a->factor;
  // The places of the distance format apply to areas too; those of X, Y and A are not kept.
  scale.precision = d->precision;
  if (auto checked = scale.validate(); !checked)
    return std::unexpected(checked.error());
  return scale;
}

std::expected<Dict, MeasureError> Scale::dictionary() const {
  // The fields are public and may have changed since the scale was made, so they are checked again
  // before anything is written.
  if (auto checked = validate(); !checked)
    return std::unexpected(checked.error());
  Dict measure;
  measure.set("Type", Object::name("Measure"));
  measure.set("Subtype", Object::name("RL"));
  measure.set("R", Object(PdfString::text(ratio)));
  measure.set("X", number_format(unit, x_factor, precision));
  // With equal factors Y is omitted, and read restores it from X. Otherwise both formats carry the
  // same unit, which is why CYX is 1.
  if (y_factor != x_factor) {
    measure.set("Y", number_format(unit, y_factor, precision));
    measure.set("CYX", Object(1.0));
  }
  measure.set("D", number_format(unit, distance_factor, precision));
  measure.set("A", number_format(area_unit, area_factor, precision));
  return measure;
}

} // namespace folvex_measure
