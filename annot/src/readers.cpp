// Readers of the entries appearances are drawn from, and the reading rules of number lists,
// line endings, freehand strokes and outline contours.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "content.h"
#include "folvex/annot/appearance.h"
#include "folvex/cos/utf8.h"
#include "watch.h"

namespace folvex_annot::appearance {

using folvex_cos::object::Array;
using folvex_cos::object::Object;

namespace {

using folvex_annot::detail::number_of;

// These readers have only the dictionary and no document, so an indirect value cannot be followed.
const Dict *direct_dict(const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  return value ? value->dict_or_stream_dict() : nullptr;
}

// Optional sign, digits with at most one point, at least one digit.
std::optional<double> decimal(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-'))
    ++i;
  bool digit = false, point = false;
  // Stricter than from_chars, which would also take exponents, inf and nan. "-.5" and "5." pass;
  // "1e3", "1.2.3" and a lone "-" do not.
  for (std::size_t k = i; k < token.size(); ++k) {
    if (token[k] >= '0' && token[k] <= '9')
      digit = true;
    else if (token[k] == '.' && !point)
      point = true;
    else
      return std::nullopt;
  }
  if (!digit)
    return std::nullopt;
  std::string_view body = token;
  // from_chars does not accept a leading plus, so "+12" is parsed as "12". The digit test above
  // guarantees that body is not empty when front is called.
  if (body.front() == '+')
    body.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  // The whole token has to be consumed, and a number too large for a double is reported through ec
  // and refused.
  if (result.ec != std::errc() || result.ptr != body.data() + body.size())
    return std::nullopt;
  return value;
}

} // namespace

std::optional<std::vector<double>> nums(const Dict &dict, std::string_view key) {
  return number_array_of(dict, key);
}

// A missing key and an empty array both give the default entry, kept apart from Invalid so that
// callers can tell no colour from an unreadable one. Components are passed on as found, without a
// range check.
ColourEntry color(const Dict &dict, std::string_view key) {
  if (!dict.contains(key))
    return {};
  const auto values = nums(dict, key);
  if (!values)
    return {ColourEntry::State::Invalid, {}};
  const auto &v = *values;
  switch (v.size()) {
  case 0:
    return {};
  case 1:
    return {ColourEntry::State::Colour, {v[0], v[0], v[0]}};
  case 3:
    return {ColourEntry::State::Colour, {v[0], v[1], v[2]}};
  case 4:
    // CMYK to RGB: 0.2, 0, 0, 0.5 becomes 0.4, 0.5, 0.5.
    return {ColourEntry::State::Colour,
            {(1 - v[0]) * (1 - v[3]), (1 - v[1]) * (1 - v[3]), (1 - v[2]) * (1 - v[3])}};
  default:
    return {ColourEntry::State::Invalid, {}};
  }
}

// Looks at W in BS, then at the third number of Border, then falls back to 1. A W that is not a
// number does not end the search. Negative widths become 0.
double border_width(const Dict &dict) {
  if (const Dict *bs = direct_dict(dict, "BS"))
    if (const Object *w = bs->get("W"))
      if (const auto value = number_of(*w))
        return std::isnan(*value) ? 0 : std::max(*value, 0.0);
  if (const auto border = nums(dict, "Border"); border && border->size() >= 3)
    return std::isnan((*border)[2]) ? 0 : std::max((*border)[2], 0.0);
  return 1;
}

// Returns a complete dash operator, or an empty string when the border style is not dashed, so the
// result can be appended either way. A pattern of 4 and 2 gives "[4 2] 0 d" and a newline.
std::string dash(const Dict &dict) {
  const Dict *bs = direct_dict(dict, "BS");
  if (!bs || bs->name("S") != std::optional<std::string_view>("D"))
    return {};
  auto pattern = nums(*bs, "D");
  // A missing, empty, negative or NaN pattern is replaced as a whole by 3, the PDF default.
  if (!pattern || pattern->empty() ||
      std::any_of(pattern->begin(), pattern->end(),
                  [](double d) { return std::isnan(d) || d < 0; }))
    pattern = std::vector<double>{3};
  std::string out = "[";
  for (std::size_t i = 0; i < pattern->size(); ++i) {
    if (i)
      out.push_back(' ');
    append_n(out, (*pattern)[i]);
  }
  out += "] 0 d\n";
  return out;
}

// Operands stand before their operator, so each operator found looks back at the tokens in front
// of it. "/Helv 12 Tf 1 0 0 rg" gives size 12 and red. When an operator appears twice the later
// one wins, and one with unreadable operands changes nothing.
TextStyle parse_da(const Dict &dict) {
  std::string text;
  if (const Object *da = dict.get("DA"))
    if (const auto *s = da->as_string())
      text = folvex_cos::utf8::lossy(s->bytes);
  // The tokens are views, so text has to outlive the loop.
  const std::vector<std::string_view> tokens = detail::tokens(text);
  TextStyle style;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "g" && i >= 1) {
      if (const auto grey = decimal(tokens[i - 1]))
        style.colour = {*grey, *grey, *grey};
    } else if (tokens[i] == "rg" && i >= 3) {
      const auto r = decimal(tokens[i - 3]), g = decimal(tokens[i - 2]), b = decimal(tokens[i - 1]);
      if (r && g && b)
        style.colour = {*r, *g, *b};
    } else if (tokens[i] == "Tf" && i >= 1) {
      // A size of 0, which in PDF asks for automatic sizing, keeps the size set so far, as a
      // negative one does.
      if (const auto size = decimal(tokens[i - 1]); size && *size > 0)
        style.size = *size;
    }
  }
  for (double &c : style.colour)
    c = std::clamp(c, 0.0, 1.0);
  style.size = std::min(style.size, 400.0);
  return style;
}

// Returns 0, 90, 180 or 270; a missing, non-numeric or fractional value means no turn.
int picture_turn(const Dict &dict) {
  const Object *value = dict.get("QvPictureRotate");
  if (!value)
    return 0;
  std::int64_t turn = 0;
  if (const auto *i = std::get_if<std::int64_t>(&value->value()))
    turn = *i;
  else if (const auto *d = std::get_if<double>(&value->value());
           d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)
    turn = static_cast<std::int64_t>(*d);
  else
    return 0;
  // Adding 360 after the first remainder lifts negative angles: -90 becomes 270. The integer
  // division then rounds down, so 135 gives 90.
  const std::int64_t wrapped = ((turn % 360) + 360) % 360;
  return static_cast<int>(wrapped / 90 * 90);
}

bool known_ending(std::string_view name) {
  return folvex_cos::utf8::valid(name) && LineEnding::parse(name).has_value();
}

// The fallback replaces only a missing name. An unknown name is returned as it stands and left to
// the caller.
std::string icon_text(const Dict &dict, std::string_view fallback) {
  if (const auto name = dict.name("Name"))
    return folvex_cos::utf8::lossy(*name);
  return std::string(fallback);
}

namespace {
bool all_finite(const std::vector<double> &v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}
} // namespace

// Accepts exactly two finite points, x and y of each in turn, and otherwise gives nothing instead
// of a partial line.
std::optional<std::vector<double>> line_points(std::optional<std::vector<double>> list) {
  if (!list || list->size() != 4 || !all_finite(*list))
    return std::nullopt;
  return list;
}

// At least two points, and an even count so that every x has its y.
std::optional<std::vector<double>> vertices(std::optional<std::vector<double>> list) {
  if (!list || list->size() < 4 || list->size() % 2 != 0 || !all_finite(*list))
    return std::nullopt;
  return list;
}

std::optional<std::vector<double>> insets(std::optional<std::vector<double>> list) {
  // `d >= 0` is false for NaN.
  if (!list || list->size() != 4 ||
      !std::all_of(list->begin(), list->end(), [](double d) { return d >= 0; }))
    return std::nullopt;
  return list;
}

// Both sides must be above zero; the comparison is false for NaN, which is therefore refused too.
std::optional<std::vector<double>> picture_size(std::optional<std::vector<double>> list) {
  if (!list || list->size() != 2 ||
      !std::all_of(list->begin(), list->end(), [](double d) { return d > 0; }))
    return std::nullopt;
  return list;
}

// One item that is not a name fails the whole list. Whether the names are known is not judged
// here; has_bad_ending does that.
std::optional<std::vector<std::string>> ending_names(const Array &items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const Object &item : items) {
    const auto name = item.as_name();
    if (!name)
      return std::nullopt;
    out.emplace_back(*name);
  }
  return out;
}

bool has_bad_ending(const std::vector<std::string> &names) {
  return std::any_of(names.begin(), names.end(),
                     [](const std::string &name) { return !known_ending(name); });
}

// No LE entry means two plain ends, while an entry that is malformed or holds an unknown name
// gives nothing, so the caller can tell the two apart.
std::optional<std::array<std::string, 2>> two_endings(const Dict &dict) {
  const Object *le = dict.get("LE");
  if (!le)
    return std::array<std::string, 2>{"None", "None"};
  const Array *items = le->as_array();
  if (!items || items->size() != 2)
    return std::nullopt;
  auto names = ending_names(*items);
  if (!names || has_bad_ending(*names))
    return std::nullopt;
  return std::array<std::string, 2>{(*names)[0], (*names)[1]};
}

// Fails on the first non-number, because skipping one would shift every later x into a y.
// contour_numbers makes the other choice and skips.
std::optional<std::vector<double>> stroke_numbers(const Array &items) {
  std::vector<double> out;
  out.reserve(items.size());
  for (const Object &item : items) {
    const auto v = number_of(item);
    if (!v)
      return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

std::vector<double> contour_numbers(const Array &items) {
  std::vector<double> out;
  out.reserve(items.size());
  for (const Object &item : items)
    if (const auto v = number_of(item))
      out.push_back(*v);
  return out;
}

// Writes one stroked path per stroke. A single malformed stroke, or a spent segment budget,
// discards the whole result.
std::optional<std::string> ink_strokes(const Array &ink_list) {
  std::string out;
  std::vector<Point> points;
  for (const Object &stroke : ink_list) {
    const Array *items = stroke.as_array();
    if (!items)
      return std::nullopt;
    const auto numbers = stroke_numbers(*items);
    if (!numbers)
      return std::nullopt;
    points.clear();
    // An odd number at the end has no partner and is dropped: five numbers make two points.
    for (std::size_t i = 0; i + 1 < numbers->size(); i += 2)
      points.push_back({(*numbers)[i], (*numbers)[i + 1]});
    if (points.empty())
      continue;
    // The points are charged to the current WatchScope before any output for this stroke is
    // written; with no scope active the charge always succeeds.
    if (!detail::spend(points.size()))
      return std::nullopt;
    const Point first = points.front();
    append_n(out, first.x);
    out.push_back(' ');
    append_n(out, first.y);
    out += " m\n";
    if (points.size() <= 2) {
      // A lone point is given a tiny length so there is a line to stroke: 10 20 is drawn to 10.01
      // 20. The step survives the three decimals append_n writes.
      const Point to = points.size() == 1 ? Point{first.x + 0.01, first.y} : points[1];
      append_n(out, to.x);
      out.push_back(' ');
      append_n(out, to.y);
      out += " l\n";
    } else {
      out += smooth_curve(points);
    }
    out += "S\n";
  }
  return out;
}

} // namespace folvex_annot::appearance
