// Moving added items: only the placement cm after each item's opening q changes, and the stored
// rectangle shifts in "MoveOrigin" coordinates, so the item reads back where it is drawn.
#include <cmath>
#include <map>

#include "folvex/content/content_stream.h"
#include "folvex/edit/rewrite.h"
#include "objects_common.h"

namespace folvex_edit::objects {

namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// A determinant that is not finite counts as flat too, so the divisions further down are not
// reached with one.
bool moved_flat(double det) { return !std::isfinite(det) || std::fabs(det) < 1e-12; }

Array moved_reals(std::initializer_list<double> values) {
  Array out;
  for (const double v : values) out.emplace_back(v);
  return out;
}

}  // namespace

std::expected<void, EditError> translate_added(folvex_cos::document::Document& document,
                                               std::uint64_t page,
                                               const std::vector<std::uint64_t>& items, double dx,
                                               double dy) {
  if (items.empty()) return {};
  auto record = text::page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  auto elements = checked_streams(document, page);
  if (!elements) return std::unexpected(elements.error());
  auto placed = added_geometry(document, page);
  if (!placed) return std::unexpected(placed.error());
  // item.op is used as an index into this list, so it is parsed from the same joined bytes that
  // the splice below edits.
  const auto ops = folvex_content::parse(placed->joined.bytes).ops;

  std::vector<std::pair<std::size_t, Dict>> params;
  // Keyed by operator: an item listed twice is worked out from the same unchanged geometry both
  // times and so moves once.
  std::map<std::size_t, folvex_content::Op> placements;
  for (const std::uint64_t index : items) {
    if (index >= placed->items.size())
      return std::unexpected(detail::refusal("a selected added item no longer exists"));
    const AddedGeometry& item = placed->items[index];
    const Matrix& o = item.origin;
    const Matrix& c = item.ctm;
    const Matrix& p = item.placement;
    // The linear part of origin followed by ctm, which carries the rectangle's coordinates to the
    // page. Translations are left out because only an offset is converted.
    const double a = o.a * c.a + o.b * c.c;
    const double b = o.a * c.b + o.b * c.d;
    const double cc = o.c * c.a + o.d * c.c;
    const double d = o.c * c.b + o.d * c.d;
    const double det = a * d - cc * b;
    const double det_ctm = c.a * c.d - c.b * c.c;
    if (moved_flat(det) || moved_flat(det_ctm))
      return std::unexpected(detail::refusal("an added item has no area"));
    // Solves u * (a, b) + v * (cc, d) = (dx, dy). With an origin scale of 0.5 and a ctm scale of 2
    // the product is 1, so dx = 10 shifts the rectangle by 10.
    const double u = (dx * d - dy * cc) / det;
    const double v = (dy * a - dx * b) / det;
    const std::array<double, 4> rect{item.rect[0] + u, item.rect[1] + v, item.rect[2] + u,
                                     item.rect[3] + v};
    if (!detail::valid_rect(rect))
      return std::unexpected(detail::refusal("the added item move is too large"));
    // The placement's translation is expressed in the coordinates outside its cm, so only ctm is
    // inverted: with a ctm scale of 2, dx = 10 gives s = 20 / 4 = 5.
    const double s = (dx * c.d - dy * c.c) / det_ctm;
    const double t = (dy * c.a - dx * c.b) / det_ctm;
    const std::array<double, 6> moved{p.a, p.b, p.c, p.d, p.e + s, p.f + t};
    for (const double entry : moved)
      if (!std::isfinite(entry) || std::fabs(entry) > max_matrix_entry)
        return std::unexpected(detail::refusal("the added item move is too large"));
    // Works on a copy of the item's parameters so that other entries are kept. The origin is
    // written together with the rectangle, whose numbers mean nothing without it.
    Dict stored = item.params;
    stored.set("MoveOrigin", Object(moved_reals({o.a, o.b, o.c, o.d, o.e, o.f})));
    stored.set("Rect", Object(moved_reals({rect[0], rect[1], rect[2], rect[3]})));
    params.emplace_back(item.stream, std::move(stored));
    std::vector<Object> operands(moved.begin(), moved.end());
    placements.insert_or_assign(item.op, folvex_content::Op::make("cm", std::move(operands)));
  }

  std::vector<folvex_content::Edit> edits;
  for (const auto& [k, op] : placements) {
    if (k >= ops.size())
      return std::unexpected(detail::refusal("an added item placement is missing"));
    folvex_cos::bytes::Buffer written;
    folvex_content::write_op(op, written);
    // The final newline is dropped because this text takes the place of a single operator's range
    // inside existing bytes.
    if (!written.empty() && written.back() == '\n') written.pop_back();
    edits.push_back({ops[k].range, std::move(written)});
  }
  const auto new_bytes = placed->joined.splice(edits);
  auto contents = text::rewritten_contents(document, *elements, new_bytes);
  if (!contents) return std::unexpected(contents.error());
  std::vector<Object> new_elements;
  // The contents may be one object or an array; a list of one lets the stream numbers index either
  // form.
  if (const auto* array = contents->as_array()) new_elements = *array;
  else new_elements.push_back(*contents);

  // The dictionaries are set after the rewrite, on the streams that the new contents refer to, and
  // the page is pointed at those contents last.
  for (auto& [stream, stored] : params) {
    const auto ref = stream < new_elements.size() ? new_elements[stream].as_ref() : std::nullopt;
    if (!ref) return std::unexpected(detail::refusal("the added item stream is missing"));
    auto updated = document.update_dict(*ref, [&](Dict& dict) { dict.set("QvAdded", Object(stored)); });
    if (!updated) return std::unexpected(EditError::cos(updated.error()));
  }
  auto stored_page = document.update_dict(
      record->id, [&](Dict& dict) { dict.set("Contents", std::move(*contents)); });
  if (!stored_page) return std::unexpected(EditError::cos(stored_page.error()));
  return {};
}

}  // namespace folvex_edit::objects
