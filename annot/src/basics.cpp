// Tolerant readers of annotation dictionaries, the colour writer, the skeleton of a new
// annotation and the bounding-box rule.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "folvex/annot/basics.h"
#include "folvex/cos/utf8.h"

namespace folvex_annot {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::PdfString;

// Each component is pulled to the nearest bound, so 1.2 is written as 1 and -0.1 as 0. The array
// keeps the component order of the Colour.
Object rgb(const Colour &colour) {
  Array out;
  out.reserve(3);
  for (const double c : colour)
    out.emplace_back(std::clamp(c, 0.0, 1.0));
  return Object(std::move(out));
}

// A missing, unresolvable or non-numeric /F reads as 0, so a caller sees an annotation with no
// flag set rather than an error.
std::int64_t flags(const Document &doc, ObjRef annot) {
  const auto object = doc.get(annot.num);
  const Dict *dict = object->dict_or_stream_dict();
  if (!dict)
    return 0;
  const Object *f = dict->get("F");
  if (!f)
    return 0;
  const auto value = doc.resolve(*f);
  if (const auto *i = std::get_if<std::int64_t>(&value->value()))
    return *i;
  // A real counts only when it is whole: 4.0 gives 4, while 4.5 falls through to 0. The bound sits
  // just below 2^63, about 9.223e18, because casting a double outside the integer's range is
  // undefined.
  if (const auto *d = std::get_if<double>(&value->value()))
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18)
      return static_cast<std::int64_t>(*d);
  return 0;
}

// The dictionary is returned by value, so it outlives the object fetched here. An object that is
// neither a dictionary nor a stream gives an empty one.
Dict annot_dict(const Document &doc, ObjRef annot) {
  const auto object = doc.get(annot.num);
  if (const Dict *dict = object->dict_or_stream_dict())
    return *dict;
  return {};
}

namespace {

// Covers the Unicode white space characters, not just the ASCII ones. The zero-width space U+200B
// is not among them and therefore survives trimming.
bool is_space(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' ||
         c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Removes NULs from both ends, then white space from both ends.
std::string trimmed(const std::string &text) {
  // Trimming works on code points, because a space such as U+00A0 takes two bytes in UTF-8 and
  // could not be compared byte by byte.
  const std::u32string chars = folvex_cos::utf8::decode(text);
  std::size_t begin = 0, end = chars.size();
  while (begin < end && chars[begin] == 0)
    ++begin;
  while (end > begin && chars[end - 1] == 0)
    --end;
  // NULs are stripped once, before white space, so a NUL that stands behind an outer space is
  // kept.
  while (begin < end && is_space(chars[begin]))
    ++begin;
  while (end > begin && is_space(chars[end - 1]))
    --end;
  std::string out;
  for (std::size_t i = begin; i < end; ++i)
    folvex_cos::utf8::append(out, chars[i]);
  return out;
}

using detail::number_of;

} // namespace

// Accepts strings and names, following a reference first. A missing entry, another type and a text
// that is blank after trimming all give nullopt, so a returned string is never empty.
std::optional<std::string> text_value(const Document &doc, const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  if (!entry)
    return std::nullopt;
  const auto value = doc.resolve(*entry);
  std::string text;
  if (const auto *s = value->as_string())
    text = s->to_text();
  else if (const auto name = value->as_name())
    text = folvex_cos::utf8::lossy(*name);
  else
    return std::nullopt;
  text = trimmed(text);
  if (text.empty())
    return std::nullopt;
  return text;
}

// No document is passed in, so references are not resolved here. An absent or unreadable /BS or /W
// means the default width of 1.
double border_width_of(const Dict &dict) {
  const Object *bs = dict.get("BS");
  if (!bs || !bs->as_dict())
    return 1;
  const Object *w = bs->as_dict()->get("W");
  if (!w)
    return 1;
  const auto value = number_of(*w);
  if (!value)
    return 1;
  // A number that is present but unusable becomes 0, not the default: a /W of -3 gives no border,
  // while a missing /W gives 1.
  if (std::isnan(*value) || *value < 0)
    return 0;
  return *value;
}

// The length of the result depends on the subtype: two endings for Line and PolyLine, one for a
// FreeText with /CL. Other subtypes give nullopt.
std::optional<std::vector<LineEnding>> line_endings_of(const Dict &dict) {
  const auto subtype = dict.name("Subtype");
  if (!subtype)
    return std::nullopt;
  const Object *le = dict.get("LE");
  if (*subtype == "Line" || *subtype == "PolyLine") {
    // A missing /LE means two plain ends, whereas a malformed one gives nullopt, so the caller can
    // tell the two apart.
    if (!le)
      return std::vector<LineEnding>{LineEnding::None, LineEnding::None};
    const Array *items = le->as_array();
    if (!items || items->size() != 2)
      return std::nullopt;
    std::vector<LineEnding> out;
    for (const Object &item : *items) {
      const auto name = item.as_name();
      const auto ending = name ? LineEnding::parse(*name) : std::nullopt;
      if (!ending)
        return std::nullopt;
      out.push_back(*ending);
    }
    return out;
  }
  if (*subtype == "FreeText" && dict.contains("CL")) {
    // For a callout, an /LE that is absent or not a name counts as None; only a name that
    // LineEnding::parse does not know gives nullopt.
    std::string_view name = "None";
    if (le)
      if (const auto direct = le->as_name())
        name = *direct;
    const auto ending = LineEnding::parse(name);
    if (!ending)
      return std::nullopt;
    return std::vector<LineEnding>{*ending};
  }
  return std::nullopt;
}

// Start comes first, the same order in which line_endings_of reads the pair back.
Object ending_pair(LineEnding start, LineEnding end) {
  return Object(Array{Object::name(start.name()), Object::name(end.name())});
}

// Items that are not numbers are skipped, but one non-finite number rejects the whole array. For
// example [0 0 /X 10 5] gives the points (0, 0) and (10, 5).
std::optional<std::vector<Point>> pair_points(const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  const Array *items = entry ? entry->as_array() : nullptr;
  if (!items)
    return std::nullopt;
  std::vector<double> numbers;
  numbers.reserve(items->size());
  for (const Object &item : *items)
    if (const auto value = number_of(item)) {
      if (!std::isfinite(*value))
        return std::nullopt;
      numbers.push_back(*value);
    }
  // Two points are the minimum, and an odd count would leave the last x without its y.
  if (numbers.size() < 4 || numbers.size() % 2 != 0)
    return std::nullopt;
  std::vector<Point> points;
  points.reserve(numbers.size() / 2);
  for (std::size_t i = 0; i < numbers.size(); i += 2)
    points.push_back({numbers[i], numbers[i + 1]});
  return points;
}

// Stricter than pair_points about types: one item that is not a number rejects the array. An empty
// array gives an empty vector, not nullopt, and finiteness is not checked here.
std::optional<std::vector<double>> number_array_of(const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  const Array *items = entry ? entry->as_array() : nullptr;
  if (!items)
    return std::nullopt;
  std::vector<double> out;
  out.reserve(items->size());
  for (const Object &item : *items) {
    const auto value = number_of(item);
    if (!value)
      return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

// /Contents is written even when empty, while /T, /NM and the dates are left out when there is
// nothing to put in them.
Dict base_dict(std::string_view subtype, const Box &box, ObjRef page, std::string_view contents,
               std::string_view author, const Meta &meta) {
  Dict d;
  d.set("Type", Object::name("Annot"));
  d.set("Subtype", Object::name(subtype));
  d.set("Rect", Object(Array{Object(box[0]), Object(box[1]), Object(box[2]), Object(box[3])}));
  d.set("Contents", Object(PdfString::text(contents)));
  if (!author.empty())
    d.set("T", Object(PdfString::text(author)));
  if (meta.date) {
    d.set("M", Object::string(*meta.date));
    d.set("CreationDate", Object::string(*meta.date));
  }
  if (!meta.name.empty())
    d.set("NM", Object(PdfString::text(meta.name)));
  d.set("P", Object(page));
  // In the PDF annotation flags the value 4 is Print, so the annotation also appears on paper.
  d.set("F", Object(4));
  return d;
}

// The box is ordered left, bottom, right, top: the points (3, 5) and (1, 9) give {1, 5, 3, 9}. A
// single point gives a box of zero size, and no points give nullopt.
std::optional<Box> bounds(std::span<const Point> points) {
  if (points.empty())
    return std::nullopt;
  Box box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const Point &p : points.subspan(1)) {
    // fmin and fmax never let a NaN replace a number.
    box[0] = std::fmin(box[0], p.x);
    box[1] = std::fmin(box[1], p.y);
    box[2] = std::fmax(box[2], p.x);
    box[3] = std::fmax(box[3], p.y);
  }
  return box;
}

} // namespace folvex_annot
