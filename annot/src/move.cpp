// Moving and resizing annotations.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "content.h"
#include "editing.h"
#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/cos/utf8.h"
#include "ink.h"
#include "usable.h"

namespace folvex_annot {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

using detail::usable;

const AnnotError too_small = AnnotError::invalid("invalid rectangle (too small)");

// Shifts the numbers of a direct array: the first four by dx, dy, dx, dy (`rect`), or every
// element by dx at even and dy at odd positions. Integers become reals.
void shift(Dict &dict, std::string_view key, double dx, double dy, bool rect) {
  Object *entry = dict.get_mut(key);
  Array *items = entry ? entry->as_array_mut() : nullptr;
  if (!items)
    return;
  // Position decides the axis, so an element that is not a number is left in place but still
  // counted. With dx 5 and dy -5, [10 20 30 40] becomes [15 15 35 35].
  for (std::size_t i = 0; i < items->size() && (!rect || i < 4); ++i)
    if (const auto value = detail::number_of((*items)[i]))
      (*items)[i] = Object(*value + (i % 2 == 0 ? dx : dy));
}

Box normalised_array(const std::array<double, 4> &r) {
  return {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
}

bool all_usable(const std::array<double, 4> &r) { return std::all_of(r.begin(), r.end(), usable); }

std::string move_subtype_text(const Dict &dict) {
  const auto name = dict.name("Subtype");
  return name ? folvex_cos::utf8::lossy(*name) : std::string();
}

// Scales the strokes into the new rectangle but keeps the margin between strokes and Rect at its
// old size, so room left for the line width does not grow with the drawing. The results are worked
// out on copies, and the document is first written by store.
std::expected<void, AnnotError> resize_drawing(Document &doc, ObjRef ref, const Dict &dict,
                                               const std::array<double, 4> &rect,
                                               const Meta &meta) {
  auto strokes = detail::read_strokes(doc, dict);
  std::vector<Point> all;
  for (const auto &stroke : strokes)
    all.insert(all.end(), stroke.begin(), stroke.end());
  const auto b = bounds(all);
  if (!b)
    return std::unexpected(AnnotError::invalid("the drawing has no strokes"));
  // Without a Rect of four numbers the strokes' own bounds stand in, which makes the margins 0.
  Box old = *b;
  if (const Object *r = dict.get("Rect")) {
    const auto value = doc.resolve(*r);
    if (const Array *items = value->as_array()) {
      std::vector<double> numbers;
      for (const Object &item : *items)
        if (const auto number = doc.resolve(item)->as_f64())
          numbers.push_back(*number);
      if (numbers.size() == 4)
        old = normalised_array({numbers[0], numbers[1], numbers[2], numbers[3]});
    }
  }
  // Strokes from (20, 20) to (120, 70) in a Rect of [15 15 125 75] have a margin of 5 on each
  // side. The lower bound of 0 covers strokes that reach outside their Rect.
  const double low[2] = {std::max((*b)[0] - old[0], 0.0), std::max((*b)[1] - old[1], 0.0)};
  const double high[2] = {std::max(old[2] - (*b)[2], 0.0), std::max(old[3] - (*b)[3], 0.0)};
  const Box target = normalised_array(rect);
  const Box inner{target[0] + low[0], target[1] + low[1], target[2] - high[0], target[3] - high[1]};
  // The last two tests refuse a target smaller than its margins: 8 wide with 5 on each side would
  // run from 5 to 3 and mirror the drawing.
  if (!all_usable(rect) || target[2] - target[0] < 1 || target[3] - target[1] < 1 ||
      inner[0] > inner[2] || inner[1] > inner[3])
    return std::unexpected(too_small);
  // Maps one coordinate from the old bounds to the inner box. With bounds 20 to 120 and an inner
  // box from 5 to 215, x = 70 lies halfway and becomes 110. A drawing with no extent on an axis,
  // such as a straight vertical line, goes to the middle, which also avoids a division by zero.
  const auto map = [&](double v, int axis) {
    const double extent = (*b)[axis + 2] - (*b)[axis];
    if (extent > 0)
      return inner[axis] + (v - (*b)[axis]) / extent * (inner[axis + 2] - inner[axis]);
    return (inner[axis] + inner[axis + 2]) / 2;
  };
  for (auto &stroke : strokes)
    for (Point &p : stroke)
      p = {map(p.x, 0), map(p.y, 1)};
  auto edit = detail::edit_object(doc, ref);
  if (!edit)
    return std::unexpected(edit.error());
  Dict &d = edit->dict();
  d.set("InkList", detail::ink_list(strokes));
  d.set("Rect", detail::box_object(target));
  touch(d, meta);
  // set_appearance gets only the document and the reference, so the new strokes must be stored
  // before it runs.
  edit->store(doc);
  return set_appearance(doc, ref);
}

} // namespace

// Moves by shifting the coordinates of whichever known geometry entries are present; the size does
// not change. RD is left out because it holds distances from the edges of Rect, not positions.
std::expected<void, AnnotError> move_annotation(Document &doc, std::size_t page, std::size_t index,
                                                const Meta &meta, double dx, double dy) {
  if (!usable(dx) || !usable(dy))
    return std::unexpected(AnnotError::invalid("invalid offset"));
  auto edit = detail::edit_at(doc, page, index);
  if (!edit)
    return std::unexpected(edit.error());
  Dict &d = edit->dict();
  const auto popup = d.reference("Popup");
  shift(d, "Rect", dx, dy, true);
  shift(d, "L", dx, dy, true);
  shift(d, "QuadPoints", dx, dy, false);
  shift(d, "CL", dx, dy, false);
  shift(d, "Vertices", dx, dy, false);
  // InkList is nested, one array of alternating x and y per stroke, so shift can't be used on it.
  // The even and odd count starts anew for each stroke.
  if (Object *ink = d.get_mut("InkList"))
    if (Array *strokes = ink->as_array_mut())
      for (Object &stroke : *strokes)
        if (Array *items = stroke.as_array_mut())
          for (std::size_t i = 0; i < items->size(); ++i)
            if (const auto value = detail::number_of((*items)[i]))
              (*items)[i] = Object(*value + (i % 2 == 0 ? dx : dy));
  touch(d, meta);
  // No new appearance is needed: a PDF viewer fits the existing one into Rect, which has only
  // moved.
  edit->store(doc);
  // The pop-up moves along when it is a dictionary; anything else is left.
  if (popup)
    if (auto moved = detail::edit_object(doc, *popup)) {
      // Only the position changes; the pop-up gets no new modification date.
      shift(moved->dict(), "Rect", dx, dy, true);
      moved->store(doc);
    }
  return {};
}

// Chooses the way to resize by subtype and refuses locked annotations before that. Shapes, text
// boxes and drawings are redrawn, while a stamp keeps its appearance and only gets a new Rect,
// into which viewers scale it.
std::expected<void, AnnotError> set_rect(Document &doc, std::size_t page, std::size_t index,
                                         const std::array<double, 4> &rect, const Meta &meta) {
  const auto address = unlocked_ref(doc, page, index);
  if (!address)
    return std::unexpected(address.error());
  const ObjRef ref = address->annot;
  const Dict dict = annot_dict(doc, ref);
  const std::string subtype = move_subtype_text(dict);
  if (subtype == "Square" || subtype == "Circle" || subtype == "FreeText")
    return apply_text_box(doc, ref, rect, meta);
  if (subtype == "Ink")
    return resize_drawing(doc, ref, dict, rect, meta);
  if (subtype != "Stamp")
    return std::unexpected(AnnotError::invalid(fmt::format("{} comments can't be resized", subtype)));
  const Box b = normalised_array(rect);
  // usable is tested on the corners as given, before min and max reorder them. A stamp needs only
  // a positive size, where the other kinds need at least 1 on each side.
  if (!all_usable(rect) || !(b[2] - b[0] > 0) || !(b[3] - b[1] > 0))
    return std::unexpected(too_small);
  auto edit = detail::edit_object(doc, ref);
  if (!edit)
    return std::unexpected(edit.error());
  edit->dict().set("Rect", detail::box_object(b));
  touch(edit->dict(), meta);
  edit->store(doc);
  return {};
}

// Takes the rectangle of the box itself, without the callout line. With a callout, Rect is widened
// to take in the line and RD records how far the box lies inside it. There is no lock check here;
// set_rect makes it before calling.
std::expected<void, AnnotError> apply_text_box(Document &doc, ObjRef annot,
                                               const std::array<double, 4> &rect,
                                               const Meta &meta) {
  const Box box = normalised_array(rect);
  const double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
  if (!all_usable(rect) || x1 - x0 < 1 || y1 - y0 < 1)
    return std::unexpected(too_small);
  const Dict dict = annot_dict(doc, annot);
  std::optional<std::array<double, 6>> cl;
  if (const Object *entry = dict.get("CL"))
    if (const Array *items = entry->as_array()) {
      std::vector<double> numbers;
      for (const Object &item : *items)
        if (const auto value = detail::number_of(item))
          numbers.push_back(*value);
      if (numbers.size() == 6)
        cl = std::array<double, 6>{numbers[0], numbers[1], numbers[2],
                                   numbers[3], numbers[4], numbers[5]};
    }
  Box outer = box;
  if (cl) {
    auto &c = *cl;
    // The line ends in the middle of the side that faces its knee, the second point. For a box
    // [100 100 200 150] and a knee at (60, 120) that is (100, 125). Left and right are tested
    // first, and a knee inside the box gets the lower edge.
    const double my = (y0 + y1) / 2, mx = (x0 + x1) / 2;
    if (c[2] < x0)
      c[4] = x0, c[5] = my;
    else if (c[2] > x1)
      c[4] = x1, c[5] = my;
    else if (c[3] > y1)
      c[4] = mx, c[5] = y1;
    else
      c[4] = mx, c[5] = y0;
    // The room kept around the line's outer points. The default equals the formula below for a
    // width of 1: 0.5 + 9 + 1 = 10.5. A width of 2 gives 14.
    double u = 10.5;
    if (const Object *bs = dict.get("BS"); bs && bs->as_dict())
      if (const Object *w = bs->as_dict()->get("W"))
        if (const auto width = detail::number_of(*w)) {
          const double W = std::max(*width, 0.0);
          u = W / 2 + (3 * W + 6) + 1;
        }
    // The end point needs no test, as it lies on the box. With that box, a start at (20, 110), the
    // knee at (60, 120) and u = 10.5, the result is [9.5 99.5 200 150].
    outer = {std::min(x0, std::min(c[0], c[2]) - u), std::min(y0, std::min(c[1], c[3]) - u),
             std::max(x1, std::max(c[0], c[2]) + u), std::max(y1, std::max(c[1], c[3]) + u)};
  }
  auto edit = detail::edit_object(doc, annot);
  if (!edit)
    return std::unexpected(edit.error());
  Dict &d = edit->dict();
  d.set("Rect", detail::box_object(outer));
  if (cl) {
    Array numbers;
    for (const double v : *cl)
      numbers.emplace_back(v);
    d.set("CL", Object(std::move(numbers)));
    // The example above gives 90.5, 0.5, 0 and 0. None can be negative, because outer contains the
    // box.
    d.set("RD", detail::box_object({x0 - outer[0], y0 - outer[1], outer[2] - x1, outer[3] - y1}));
  } else {
    // Rect is now the box itself, and old insets would make it appear smaller.
    d.remove("RD");
  }
  touch(d, meta);
  edit->store(doc);
  return set_appearance(doc, annot);
}

} // namespace folvex_annot
