// A page of a source turned into one form XObject of the target, upright at its visible size.
#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "folvex/organize/import.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize::import {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr std::uint64_t content_limit = 1073741824; // decoded bytes of one content stream

// The defaults describe a page of 612 by 792 units at the origin; page_as_form uses them when
// neither CropBox nor MediaBox gives a usable box.
struct Box {
  double x0 = 0, y0 = 0, x1 = 612, y1 = 792;
};

// A box entry counts when it resolves to an array holding exactly four numbers.
std::optional<Box> box_of(const Document &document, const Dict &attributes, std::string_view key) {
  const Object *entry = attributes.get(key);
  const SharedObject resolved = entry ? document.resolve(*entry) : nullptr;
  const Array *array = resolved ? resolved->as_array() : nullptr;
  if (!array)
    return std::nullopt;
  // Elements that do not resolve to a number are skipped, not refused, so the count below is of
  // the numbers found: an array of five elements with one null among them still gives a box.
  std::vector<double> numbers;
  for (const Object &element : *array) {
    const SharedObject value = document.resolve(element);
    if (const auto number = value ? value->as_f64() : std::nullopt)
      numbers.push_back(*number);
  }
  if (numbers.size() != 4)
    return std::nullopt;
  // The corners may come in any order. Sorting them turns 612 792 0 0 into 0 0 612 792, so the
  // width and height computed later are not negative.
  return Box{std::min(numbers[0], numbers[2]), std::min(numbers[1], numbers[3]),
             std::max(numbers[0], numbers[2]), std::max(numbers[1], numbers[3])};
}

// Brings the page's turn into 0 to 359; a missing or non-integer entry counts as 0. The remainder
// keeps the sign of the value, hence the correction: -90 stays -90 after the division and becomes
// 270, while 450 becomes 90.
std::int64_t rotation_of(const Document &document, const Dict &attributes) {
  const Object *entry = attributes.get("Rotate");
  const SharedObject resolved = entry ? document.resolve(*entry) : nullptr;
  const std::int64_t value = resolved ? resolved->as_int().value_or(0) : 0;
  const std::int64_t turn = value % 360;
  return turn < 0 ? turn + 360 : turn;
}

// Builds the matrix that turns the box clockwise and moves its visible lower left corner to the
// origin. With a turn of 90 and the box 0 0 612 792, a point (x, y) goes to (y, 612 - x): corner
// (612, 0) lands on (0, 0) and (0, 792) on (792, 612). A turn that is not a quarter turn, such as
// 45, is treated as 0.
Array matrix_for(std::int64_t rotation, const Box &box) {
  const auto reals = [](std::array<double, 6> values) {
    Array out;
    for (const double v : values)
      out.push_back(Object(v + 0.0)); // no negative zero in the file
    return out;
  };
  switch (rotation) {
  case 90:
    return reals({0, -1, 1, 0, -box.y0, box.x1});
  case 180:
    return reals({-1, 0, 0, -1, box.x1, box.y1});
  case 270:
    return reals({0, 1, -1, 0, box.y1, -box.x0});
  default:
    return reals({1, 0, 0, 1, -box.x0, -box.y0});
  }
}

} // namespace

std::expected<PageForm, OrganizeError> page_as_form(Document &target, const Document &source,
                                                    std::size_t index) {
  const auto pages = walk(source);
  if (!pages)
    return std::unexpected(pages.error());
  if (index >= pages->size())
    return std::unexpected(OrganizeError::no_such_page(index));
  const PageEntry &entry = (*pages)[index];
  const SharedObject page = source.get(entry.reference.num);
  const Dict *own = page ? page->dict_or_stream_dict() : nullptr;

  const Box box = box_of(source, entry.inherited, "CropBox")
                      .or_else([&] { return box_of(source, entry.inherited, "MediaBox"); })
                      .value_or(Box{});
  const std::int64_t rotation = rotation_of(source, entry.inherited);

  folvex_cos::bytes::Buffer content;
  if (const Object *contents = own ? own->get("Contents") : nullptr) {
    const SharedObject resolved = source.resolve(*contents);
    // A single stream is wrapped in a one-element array, so that one loop serves both shapes of
    // Contents. Parts that are not streams are passed over, and a page without contents yields an
    // empty form.
    Array parts;
    if (resolved && resolved->as_array())
      parts = *resolved->as_array();
    else if (resolved)
      parts.push_back(*resolved);
    for (const Object &part : parts) {
      const SharedObject stream = source.resolve(part);
      if (!stream || !stream->as_stream())
        continue;
      auto data = stream->as_stream()->decoded_within(content_limit);
      if (!data)
        return std::unexpected(OrganizeError::message_text(
            fmt::format("page {} content: {}", index + 1, data.error().message())));
      content.insert(content.end(), data->begin(), data->end());
      // The newline keeps the last token of one part from running into the first token of the
      // next.
      content.push_back('\n');
    }
  }

  // The copier's layers are handed on only after copy_value has run. A page without resources gets
  // an empty dictionary.
  Copier copier(source);
  const Object *resources = entry.inherited.get("Resources");
  Object copied = resources ? copier.copy_value(target, *resources, std::nullopt) : Object(Dict{});
  if (auto registered = register_layers(target, source, copier.layers); !registered)
    return std::unexpected(registered.error());

  Dict dict;
  dict.set("Type", Object::name("XObject"));
  dict.set("Subtype", Object::name("Form"));
  // The content is left in the page's own coordinates, so BBox uses them too; Matrix alone does
  // the turning and shifting.
  dict.set("BBox", Object(Array{Object(box.x0), Object(box.y0), Object(box.x1), Object(box.y1)}));
  dict.set("Matrix", Object(matrix_for(rotation, box)));
  dict.set("Resources", std::move(copied));
  const auto form = target.add(Object(folvex_cos::object::Stream::flate(std::move(dict), content)));

  const double width = box.x1 - box.x0;
  const double height = box.y1 - box.y0;
  // A quarter turn swaps the sides: a 612 by 792 page turned by 90 is reported as 792 by 612.
  const bool turned = rotation == 90 || rotation == 270;
  return PageForm{form, turned ? height : width, turned ? width : height};
}

} // namespace folvex_organize::import
