// Attaching the flattened drawing to a page and the number format it is written with.
#include <cmath>
#include <cstdio>

#include "folvex/edit/flatten.h"

namespace folvex_edit::flatten {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

Dict flatten_tag(std::string_view tag) {
  Dict dict;
  dict.set("QvMark", Object::name(tag));
  return dict;
}

// Works for a plain dictionary and for a stream's own one. The name is returned as a string of its
// own, so it does not depend on the resolved object, which is released on return.
std::optional<std::string> flatten_stream_tag(const folvex_cos::document::Document& document,
                                              const Object& element) {
  const auto resolved = document.resolve(element);
  const Dict* dict = resolved->dict_or_stream_dict();
  if (dict == nullptr) return std::nullopt;
  const auto tag = dict->name("QvMark");
  if (!tag) return std::nullopt;
  return std::string(*tag);
}

// The page's own content list as written, a direct stream moved out into an object.
std::vector<Object> flatten_contents(folvex_cos::document::Document& document,
                                     folvex_cos::object::ObjRef page) {
  const auto object = document.get(page.num);
  const Dict* dict = object->dict_or_stream_dict();
  if (dict == nullptr) return {};
  const Object* contents = dict->get("Contents");
  if (contents == nullptr) return {};
  if (const auto* array = contents->as_array()) return *array;
  // The reference may lead to an array, whose elements are returned, or to a single stream, which
  // stays a reference in a list of one.
  if (const auto ref = contents->as_ref()) {
    const auto target = document.get(ref->num);
    if (const auto* array = target->as_array()) return *array;
    return {*contents};
  }
  return {Object(document.add(*contents))};
}

}  // namespace

std::string flat_number(double value) {
  // Without this, -0.0004 would print as "-0.000".
  if (std::fabs(value) < 0.0005) value = 0;
  // The largest double has 309 digits before the point; with sign, point, three decimals and the
  // terminator that is 315 bytes, so no value is cut short.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  // 12.500 becomes 12.5, and 3.000 loses its zeros and then its point. The point stops the loop,
  // so 100.000 ends as 100 and not as 1.
  std::string out = buffer;
  while (!out.empty() && out.back() == '0') out.pop_back();
  if (!out.empty() && out.back() == '.') out.pop_back();
  if (out == "-0") out = "0";
  return out;
}

std::expected<void, EditError> place_flattened(folvex_cos::document::Document& document,
                                               folvex_cos::object::ObjRef page,
                                               std::string content) {
  std::vector<Object> list = flatten_contents(document, page);
  const auto drawing = document.add(Object(folvex_cos::object::Stream::flate(
      flatten_tag("Flattened"),
      std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()))));
  bool wrapped = false;
  std::optional<std::size_t> first_untagged;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto tag = flatten_stream_tag(document, list[i]);
    if (tag == "Wrap") wrapped = true;
    if (!tag && !first_untagged) first_untagged = i;
  }
  // The page's streams are enclosed in q and Q so that a matrix or clip they leave set does not
  // reach the drawing. A list [A] becomes [q, A, Q, drawing]; a second call finds the "Wrap" tag
  // and only appends, giving [q, A, Q, drawing, drawing2]. An empty list needs no pair. Tagged
  // streams ahead of the first untagged one stay outside the pair.
  if (!wrapped && first_untagged) {
    static constexpr std::string_view open = "q %Folvex\n";
    static constexpr std::string_view close = "Q %Folvex\n";
    const auto raw = [](std::string_view text) {
      return folvex_cos::bytes::Buffer(text.begin(), text.end());
    };
    const auto q = document.add(
        Object(folvex_cos::object::Stream::from_raw(flatten_tag("Wrap"), raw(open))));
    const auto big_q = document.add(
        Object(folvex_cos::object::Stream::from_raw(flatten_tag("Wrap"), raw(close))));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(*first_untagged), Object(q));
    list.push_back(Object(big_q));
  }
  list.push_back(Object(drawing));
  auto updated = document.update_dict(
      page, [&](Dict& dict) { dict.set("Contents", Object(std::move(list))); });
  if (!updated) return std::unexpected(EditError::cos(updated.error()));
  return {};
}

}  // namespace folvex_edit::flatten
