// Reading and setting page boxes; every check is made before any page is written.
#include "folvex/organize/boxes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "folvex/organize/page_tree.h"

namespace folvex_organize::boxes {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// The order matters: set_page_box indexes this with the numeric value of PageBox, and page_boxes
// takes bleed, trim and art from position 2 on.
constexpr std::array<std::string_view, 5> keys = {"MediaBox", "CropBox", "BleedBox", "TrimBox",
                                                  "ArtBox"};

// Boxes that don't overlap give negative sides rather than an error: {200, 0, 300, 100} within {0,
// 0, 100, 100} becomes {200, 0, 100, 100}, a width of -100.
Rect intersect(const Rect &box, const Rect &media) {
  return {std::max(box[0], media[0]), std::max(box[1], media[1]), std::min(box[2], media[2]),
          std::min(box[3], media[3])};
}

// A box read from the page's own dictionary, else (when given) from what it inherits.
std::optional<Rect> read_box(const Document &document, const Dict &own, const Dict *inherited,
                             std::string_view key) {
  // An entry on the page itself settles the matter even when it is malformed; the inherited one is
  // looked at only when the key is absent.
  if (const Object *value = own.get(key))
    return rect_of(value, document);
  if (inherited)
    return rect_of(inherited->get(key), document);
  return std::nullopt;
}

} // namespace

// Null, a value that isn't an array and an array without exactly four finite numbers all give
// nullopt, so callers can pass a failed lookup straight in. Corners may come in either order: [300
// 400 100 200] is returned as {100, 200, 300, 400}.
std::optional<Rect> rect_of(const Object *value, const Document &document) {
  if (!value)
    return std::nullopt;
  const SharedObject resolved = document.resolve(*value);
  const Array *array = resolved ? resolved->as_array() : nullptr;
  if (!array || array->empty())
    return std::nullopt;
  std::vector<double> numbers;
  // Elements that don't resolve to a number are skipped rather than refused, so [0 null 0 612 792]
  // still reads as a box. The fifth number ends the loop, which keeps a huge array from filling
  // the vector.
  for (const Object &element : *array) {
    const SharedObject number = document.resolve(element);
    if (!number)
      continue;
    if (number->kind() != Object::Kind::Integer && number->kind() != Object::Kind::Real)
      continue;
    numbers.push_back(*number->as_f64());
    if (numbers.size() > 4)
      return std::nullopt;
  }
  if (numbers.size() != 4 ||
      !std::all_of(numbers.begin(), numbers.end(), [](double v) { return std::isfinite(v); }))
    return std::nullopt;
  return Rect{std::min(numbers[0], numbers[2]), std::min(numbers[1], numbers[3]),
              std::max(numbers[0], numbers[2]), std::max(numbers[1], numbers[3])};
}

// Gives one entry per listed page, in the order of walk, so that set_page_box can use a page
// position as the index here.
std::expected<std::vector<PageBoxes>, OrganizeError> page_boxes(const Document &document) {
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());
  std::vector<PageBoxes> out;
  out.reserve(pages->size());
  for (const PageEntry &page : *pages) {
    const SharedObject object = document.get(page.reference.num);
    // A page without a readable dictionary is treated as an empty one and still gets its entry,
    // because leaving it out would shift the positions of the pages after it.
    const Dict *stored = object ? object->dict_or_stream_dict() : nullptr;
    const Dict empty;
    const Dict &own = stored ? *stored : empty;
    PageBoxes boxes;
    boxes.media = read_box(document, own, &page.inherited, "MediaBox").value_or(default_media);
    const auto crop = read_box(document, own, &page.inherited, "CropBox");
    boxes.crop = crop ? intersect(*crop, boxes.media) : boxes.media;
    Rect *others[] = {&boxes.bleed, &boxes.trim, &boxes.art};
    // These three are not among the inheritable keys, so only the page's own entry counts. The
    // fallback is the crop box already clipped to the media box, which is why crop is worked out
    // first.
    for (std::size_t i = 0; i < 3; ++i) {
      const auto box = read_box(document, own, nullptr, keys[2 + i]);
      *others[i] = box ? intersect(*box, boxes.media) : boxes.crop;
    }
    out.push_back(boxes);
  }
  return out;
}

// Works in two phases: all rectangles are computed and checked against the present boxes, and only
// then is the document changed. A page that fails the size check therefore leaves the earlier ones
// untouched as well.
std::expected<void, OrganizeError> set_page_box(Document &document,
                                                std::span<const std::size_t> indices, PageBox box,
                                                const BoxChange &change) {
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());
  for (const std::size_t index : indices)
    if (index >= pages->size())
      return std::unexpected(OrganizeError::no_such_page(index));
  const auto boxes = page_boxes(document);
  if (!boxes)
    return std::unexpected(boxes.error());
  // Tested before the empty list returns, so this request fails even when it names no page.
  if (change.kind == BoxChange::Remove && box == PageBox::Media)
    return std::unexpected(OrganizeError::invalid("the media box can't be removed"));
  if (indices.empty())
    return {};

  const auto &v = change.values;
  if (change.kind == BoxChange::Rect &&
      !std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }))
    return std::unexpected(OrganizeError::invalid("the rectangle is not a number"));
  // The margins count inwards from the left, bottom, right and top of the media box, whichever box
  // is being set. With media {0, 0, 612, 792}, margins of 10, 20, 30 and 40 give {10, 20, 582,
  // 752}.
  if (change.kind == BoxChange::Margins &&
      !std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x) && x >= 0; }))
    return std::unexpected(OrganizeError::invalid("margins must be zero or more"));

  std::vector<Rect> rects;
  rects.reserve(indices.size());
  for (const std::size_t index : indices) {
    const Rect &media = (*boxes)[index].media;
    Rect rect{};
    if (change.kind == BoxChange::Rect) {
      rect = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
              std::max(v[1], v[3])};
      // A new media box is not clipped to the old one, so it can also grow.
      if (box != PageBox::Media)
        rect = intersect(rect, media);
    } else if (change.kind == BoxChange::Margins) {
      rect = {media[0] + v[0], media[1] + v[1], media[2] - v[2], media[3] - v[3]};
    }
    // A box outside the media box comes out with negative sides, which this refuses too.
    if (change.kind != BoxChange::Remove &&
        (!(rect[2] - rect[0] >= min_box_side) || !(rect[3] - rect[1] >= min_box_side)))
      return std::unexpected(
          OrganizeError::invalid(fmt::format("page {} would be smaller than a point", index + 1)));
    rects.push_back(rect);
  }

  // A page object listed at several places gets its own copy at each first, so that the box
  // changes at the named place only; the list keeps its order and length.
  const auto own = walk_unshared(document);
  if (!own)
    return std::unexpected(own.error());
  const std::string_view key = keys[static_cast<std::size_t>(box)];
  // rects runs parallel to indices, not to the pages of the document. A repeated index just writes
  // the same value again.
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const PageEntry &page = (*own)[indices[i]];
    const Rect &media = (*boxes)[indices[i]].media;
    const auto as_array = [](const Rect &r) {
      return Object(Array{Object(r[0]), Object(r[1]), Object(r[2]), Object(r[3])});
    };
    // Removing a key that a node above also carries would bring that node's value into force, so
    // the media box is written instead. The inherited entries include the page's own, so a page
    // with its own CropBox takes this path too; BleedBox, TrimBox and ArtBox are never among them
    // and are really removed.
    auto done = document.update_dict(page.reference, [&](Dict &d) {
      if (change.kind != BoxChange::Remove)
        d.set(key, as_array(rects[i]));
      else if (page.inherited.contains(key))
        d.set(key, as_array(media));
      else
        d.remove(key);
    });
    if (!done)
      return std::unexpected(OrganizeError::from_cos(done.error()));
  }
  return {};
}

} // namespace folvex_organize::boxes
