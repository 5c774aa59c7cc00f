// Reading added text boxes and pictures back from their streams' stored parameters.
#include <cmath>

#include <fmt/format.h>

#include "folvex/edit/added.h"
#include "folvex/edit/placement.h"
#include "folvex/model/pages.h"

namespace folvex_edit::added {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

namespace {

// A larger stored user unit is clamped to this value in added_content, which bounds the divisor of
// the scale factor.
constexpr double added_max_user_unit = 75000;

// Exactly n numbers of the value, else none.
std::optional<std::vector<double>> added_exactly(const folvex_cos::document::Document& document,
                                                 const Object* value, std::size_t n) {
  auto numbers = nums(document, value);
  // nums keeps only the numeric elements, so this length counts numbers. A null or non-array value
  // gives an empty list and therefore none for the n of 3 and 4 used here.
  if (numbers.size() != n) return std::nullopt;
  return numbers;
}

std::optional<double> added_number(const Object* value) {
  if (value == nullptr) return std::nullopt;
  // Nothing is resolved here: an indirect reference to a number has neither kind and gives none.
  if (value->kind() != Object::Kind::Integer && value->kind() != Object::Kind::Real)
    return std::nullopt;
  return value->as_f64();
}

// A direct integer, or a real without a fractional part.
std::optional<std::int64_t> added_whole(const Object* value) {
  const auto number = added_number(value);
  // 2.0 is accepted as 2, while 2.5, NaN and infinity give none. The bound lies just below 2^53,
  // so a double still holds each integer exactly and the cast to 64 bits cannot overflow.
  if (!number || !std::isfinite(*number) || std::floor(*number) != *number ||
      std::fabs(*number) > 9e15)
    return std::nullopt;
  return static_cast<std::int64_t>(*number);
}

bool added_flag(const Object* value) {
  if (value == nullptr) return false;
  // An absent entry and one that is not a boolean both count as false.
  return value->as_bool().value_or(false);
}

std::optional<Content> added_content(const folvex_cos::document::Document& document,
                                     const Dict& params, double page_unit) {
  // Rect, Kind and, for a picture, the Image reference are mandatory: without them the result is
  // none and added_on_page leaves the stream out of its list. Other entries fall back to a default
  // when absent or malformed.
  const auto rect_numbers = added_exactly(document, params.get("Rect"), 4);
  if (!rect_numbers) return std::nullopt;
  Rect rect{(*rect_numbers)[0], (*rect_numbers)[1], (*rect_numbers)[2], (*rect_numbers)[3]};
  const auto kind = params.name("Kind");
  if (kind != "Text" && kind != "Image") return std::nullopt;
  // Stored at another user unit: the numbers scale to the page's unit now.
  double stored = added_number(params.get("UserUnit")).value_or(1);
  // NaN, infinity and values below 1 count as unit 1, so the division below never meets zero.
  stored = std::isfinite(stored) && stored >= 1 ? std::min(stored, added_max_user_unit) : 1;
  // Stored at unit 2 on a page now at unit 1, f is 0.5: a rectangle edge of 200 becomes 100 and a
  // text size of 12 becomes 6. Only the rectangle and the text size are scaled, not the crop.
  const double f = page_unit / stored;
  if (f != 1)
    for (double& v : rect) v *= f;
  if (kind == "Text") {
    Text text;
    text.rect = rect;
    const auto style = from_base(params.name("Font").value_or("Helvetica"));
    text.family = style.family;
    text.bold = style.bold;
    text.italic = style.italic;
    // Without exactly three numbers the colour keeps the default of Text.
    if (const auto color = added_exactly(document, params.get("Color"), 3))
      text.color = {(*color)[0], (*color)[1], (*color)[2]};
    if (const Object* value = params.get("Text")) {
      // The string may sit behind a reference. The resolved object is held in a variable because
      // the pointer from as_string refers into it.
      const auto resolved = document.resolve(*value);
      if (const auto* string = resolved->as_string()) text.text = string->to_text();
    }
    // The default of 12 is put in before the scaling, so it is converted like a stored size.
    text.size = added_number(params.get("Size")).value_or(12);
    if (f != 1) text.size *= f;
    // The range check comes before the narrowing cast; any other value leaves the default
    // alignment.
    if (const auto align = added_whole(params.get("Align")); align && *align >= 0 && *align <= 3)
      text.align = static_cast<std::uint8_t>(*align);
    return Content{text};
  }
  Image image;
  image.rect = rect;
  if (const auto crop = added_exactly(document, params.get("Crop"), 4))
    image.crop = {(*crop)[0], (*crop)[1], (*crop)[2], (*crop)[3]};
  const Object* picture = params.get("Image");
  // The picture has to be an indirect reference, since the item records the object's reference and
  // not its data.
  if (picture == nullptr || !picture->as_ref()) return std::nullopt;
  image.image = *picture->as_ref();
  const std::int64_t turn = added_whole(params.get("Rotate")).value_or(0);
  // The remainder keeps the sign of the turn, so -90 stays -90, becomes 270 and gives 3 quarter
  // turns; 450 gives 90 and 1 quarter turn. The result is always 0 to 3.
  std::int64_t r = turn % 360;
  if (r < 0) r += 360;
  image.quarter_turns = static_cast<std::uint8_t>(r / 90);
  image.flip_h = added_flag(params.get("FlipH"));
  image.flip_v = added_flag(params.get("FlipV"));
  return Content{image};
}

std::vector<Added> added_on_page(const folvex_cos::document::Document& document,
                                 const folvex_model::pages::Page& page, std::size_t index) {
  std::vector<Added> out;
  const double unit = page.user_unit(document);
  // Items come out in the order of the page's content elements. Their position in this list is the
  // item number that find takes, so a change to the filters below renumbers items.
  for (const Object& element : content_elements(document, page.dict)) {
    const auto ref = element.as_ref();
    if (!ref) continue;  // a direct stream is not an item
    const auto object = document.try_get(ref->num);
    if (!object) continue;
    const Dict* dict = (*object)->dict_or_stream_dict();
    // The mark is read from the stream's own dictionary; page content without it is passed over.
    if (dict == nullptr || dict->name("QvMark") != "Added") continue;
    const Object* params_entry = dict->get("QvAdded");
    if (params_entry == nullptr) continue;
    // The parameters may be direct or referenced. This variable must outlive params, which points
    // into it.
    const auto params_object = document.resolve(*params_entry);
    const Dict* params = params_object->dict_or_stream_dict();
    if (params == nullptr) continue;
    if (auto content = added_content(document, *params, unit))
      out.push_back(Added{std::move(*content), index, *ref});
  }
  return out;
}

}  // namespace

Content Content::with_rect(const Rect& rect) const {
  Content out = *this;
  // Both alternatives have a rect member, so one generic visitor serves text and pictures; the
  // original stays unchanged.
  std::visit([&](auto& item) { item.rect = rect; }, out.value);
  return out;
}

std::vector<double> nums(const folvex_cos::document::Document& document, const Object* value) {
  std::vector<double> out;
  if (value == nullptr) return out;
  // The array itself may be indirect, but its elements must be direct numbers, as added_number
  // resolves nothing.
  const auto resolved = document.resolve(*value);
  if (const Array* array = resolved->as_array())
    for (const Object& element : *array)
      if (const auto number = added_number(&element)) out.push_back(*number);
  return out;
}

std::vector<Added> list_added(const folvex_cos::document::Document& document) {
  std::vector<Added> out;
  // The result is ordered by page and, within a page, by content order; each item carries its
  // zero-based page index.
  const auto pages = folvex_model::pages::pages(document);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    auto items = added_on_page(document, pages[i], i);
    out.insert(out.end(), std::make_move_iterator(items.begin()),
               std::make_move_iterator(items.end()));
  }
  return out;
}

std::vector<Added> page_added(const folvex_cos::document::Document& document, std::size_t page) {
  const auto record = folvex_model::pages::page_at(document, page);
  // A page that does not exist gives the same empty list as a page without added items.
  if (!record) return {};
  return added_on_page(document, *record, page);
}

std::expected<Added, EditError> find(const folvex_cos::document::Document& document,
                                     std::size_t page, std::size_t item) {
  // Indexes are zero-based but the message counts from one: page 0 and item 2 read "page 1 has no
  // added item 3". A missing page and a missing item share this message.
  const auto refused = [&] {
    return std::unexpected(
        EditError::message_of(fmt::format("page {} has no added item {}", page + 1, item + 1)));
  };
  const auto record = folvex_model::pages::page_at(document, page);
  if (!record) return refused();
  auto items = added_on_page(document, *record, page);
  if (item >= items.size()) return refused();
  return std::move(items[item]);
}

}  // namespace folvex_edit::added
