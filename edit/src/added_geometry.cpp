// Where each added item of a page is placed: its stream opens with q and a cm, and its stored
// rectangle is measured in "MoveOrigin" (after a group move) or in that placement.
#include <algorithm>
#include <cmath>
#include <map>

#include "checked_page.h"
#include "folvex/content/content_stream.h"
#include "objects_common.h"

namespace folvex_edit::objects {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// The piece holding the byte: the first whose end is past it, else the last.
std::size_t geometry_piece(const std::vector<std::size_t>& ends, std::size_t at) {
  // An end is exclusive, so a byte equal to it belongs to the next piece. With ends 10 and 25,
  // byte 9 is in piece 0, byte 10 in piece 1, and byte 30, past everything, also in piece 1.
  const auto found = std::upper_bound(ends.begin(), ends.end(), at);
  if (found == ends.end()) return ends.empty() ? 0 : ends.size() - 1;
  return static_cast<std::size_t>(found - ends.begin());
}

// Exactly n direct numbers of the resolved array; none when it has another shape.
std::optional<std::vector<double>> geometry_numbers(const folvex_cos::document::Document& document,
                                                    const Object& value, std::size_t n) {
  // The array itself may be a reference, but its elements may not: they are read as they stand,
  // and a reference among them fails the kind test below.
  const auto resolved = document.resolve(value);
  const auto* array = resolved->as_array();
  if (array == nullptr || array->size() != n) return std::nullopt;
  std::vector<double> out;
  for (const Object& element : *array) {
    if (element.kind() != Object::Kind::Integer && element.kind() != Object::Kind::Real)
      return std::nullopt;
    out.push_back(*element.as_f64());
  }
  return out;
}

// The finite test is needed beside the limit, because a NaN compares false with any limit and
// would pass.
bool geometry_matrix_ok(const Matrix& m) {
  for (const double v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v) || std::fabs(v) > max_matrix_entry) return false;
  return true;
}

// Joins what the page content says about an item (its cm as placement, and ctm, the matrix in
// force before its q) with the parameters in its stream's dictionary. The caller fills in stream
// and op afterwards.
std::expected<AddedGeometry, EditError> geometry_record(
    const folvex_cos::document::Document& document, const folvex_cos::object::ObjRef& ref,
    const Matrix& placement, const Matrix& ctm) {
  const auto object = document.get(ref.num);
  const Dict* dict = object->dict_or_stream_dict();
  const Object* entry = dict == nullptr ? nullptr : dict->get("QvAdded");
  const Dict* params = nullptr;
  folvex_cos::document::SharedObject params_object;
  if (entry != nullptr) {
    params_object = document.resolve(*entry);
    params = params_object->dict_or_stream_dict();
  }
  if (params == nullptr) return std::unexpected(detail::refusal("an added item has no parameters"));
  AddedGeometry out;
  out.params = *params;
  out.placement = placement;
  out.ctm = ctm;
  // The default for an item without "MoveOrigin": its rectangle is then measured in the space its
  // own cm sets up.
  out.origin = placement;
  if (const Object* origin = params->get("MoveOrigin")) {
    const auto six = geometry_numbers(document, *origin, 6);
    if (!six) return std::unexpected(detail::refusal("an added item has invalid geometry"));
    out.origin = Matrix{(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4], (*six)[5]};
  }
  const Object* rect = params->get("Rect");
  if (rect == nullptr || document.resolve(*rect)->as_array() == nullptr)
    return std::unexpected(detail::refusal("an added item has no rectangle"));
  const auto four = geometry_numbers(document, *rect, 4);
  if (!four) return std::unexpected(detail::refusal("an added item has invalid geometry"));
  out.rect = {(*four)[0], (*four)[1], (*four)[2], (*four)[3]};
  // Checked before the matrices are multiplied, so that the bounds are computed from finite,
  // limited numbers only.
  if (!geometry_matrix_ok(out.placement) || !geometry_matrix_ok(out.origin) ||
      !geometry_matrix_ok(out.ctm) || !detail::valid_rect(out.rect))
    return std::unexpected(detail::refusal("an added item has invalid geometry"));
  // The origin applies first, then the matrix around the item. With an origin of 1 0 0 1 10 20, an
  // identity ctm and the rectangle 0 0 100 50, the bounds are 10 20 110 70.
  const auto box = out.origin.then(out.ctm).bbox({out.rect[0], out.rect[1], out.rect[2], out.rect[3]});
  out.bounds = {box.x0, box.y0, box.x1, box.y1};
  return out;
}

}  // namespace

// Replays the q, Q and cm operators of the whole page to know the matrix in force at each added
// stream. One item that doesn't open as expected refuses the whole page, so a caller gets every
// item's placement or an error.
std::expected<PlacedItems, EditError> detail::placed_items(
    const folvex_cos::document::Document& document, const CheckedPage& read,
    const std::vector<added::Added>& items) {
  PlacedItems out;
  if (items.empty()) return out;
  const auto& elements = read.text.elements;
  const auto refs = detail::stream_refs(items);
  const auto& ops = read.text.ops;

  // An entry is made at a stream's first operator and tells the loop which operator has to be the
  // cm: the one right after that q.
  std::map<std::size_t, std::pair<std::size_t, Matrix>> opening;  // stream → (q index, CTM)
  std::map<std::size_t, AddedGeometry> records;
  Matrix ctm;
  std::vector<Matrix> saved;
  const auto& ends = read.text.pieces.ends;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const auto& op = ops[k];
    // The pieces of the operator's first and last byte. They differ when an operator runs over a
    // stream boundary: with ends 10 and 25, the bytes 8 up to 12 give s = 0 and e = 1. The end is
    // exclusive, hence the minus one, and an empty range uses its start for both.
    const std::size_t s = geometry_piece(ends, op.range.start);
    const std::size_t e =
        geometry_piece(ends, op.range.end > op.range.start ? op.range.end - 1 : op.range.start);
    if (s < elements.size() && detail::is_added_stream(elements[s].element, refs)) {
      const auto open = opening.find(s);
      if (open == opening.end()) {
        // The q must lie wholly inside the stream; an operator shared with the next stream could
        // not be rewritten for this item alone.
        if (op.operator_ != "q" || e != s)
          return std::unexpected(detail::refusal("an added item has an unsupported placement"));
        // Stores the matrix as it is before this q, which geometry_record later gets as the item's
        // surroundings.
        opening.emplace(s, std::make_pair(k, ctm));
      } else if (k == open->second.first + 1) {
        if (op.operator_ != "cm" || e != s)
          return std::unexpected(detail::refusal("an added item has an unsupported placement"));
        const auto six = folvex_content::Op::nums<6>(op.operands);
        if (!six) return std::unexpected(detail::refusal("an added item has invalid geometry"));
        const Matrix placement{(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4], (*six)[5]};
        // The matrix saved at the q is passed, so the placement isn't counted twice when origin
        // and ctm are multiplied.
        auto record = geometry_record(document, *elements[s].element.as_ref(), placement,
                                      open->second.second);
        if (!record) return std::unexpected(record.error());
        record->stream = s;
        record->op = k;
        records.insert_or_assign(s, std::move(*record));
      }
    }
    // The state is updated after the item checks above, so those see the matrix from before the
    // current operator. A Q without a matching q leaves the matrix alone.
    if (op.operator_ == "Q") {
      if (!saved.empty()) {
        ctm = saved.back();
        saved.pop_back();
      }
    } else if (op.operator_ == "q") {
      // Bounds the memory that a page with endless q operators could take.
      if (saved.size() >= max_open_saves)
        return std::unexpected(detail::refusal("the page graphics state is nested too deeply"));
      saved.push_back(ctm);
    } else if (op.operator_ == "cm") {
      // The new matrix applies before the current one. Under a shift of 10 to the right, a cm that
      // doubles sizes takes x = 5 to 2 * 5 + 10 = 20. A cm without six numbers is passed over
      // here, while one that places an item was refused above.
      if (const auto m = folvex_content::Op::nums<6>(op.operands))
        ctm = Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}.then(ctm);
    }
  }
  // Catches items that never got a record, such as one whose stream ends after its q.
  if (records.size() != items.size())
    return std::unexpected(detail::refusal("an added item has no placement"));
  // The map is sorted by piece index, so the items come out in the order in which the page draws
  // them.
  for (auto& [s, record] : records) out.items.push_back(std::move(record));
  return out;
}

// A page without added items returns an empty result before its content is read, so unreadable
// content is no error there.
std::expected<PlacedItems, EditError> added_geometry(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  const auto items = added::page_added(document, static_cast<std::size_t>(page));
  if (items.empty()) return PlacedItems{};
  auto read = detail::checked_page(document, page);
  if (!read) return std::unexpected(read.error());
  auto placed = detail::placed_items(document, *read, items);
  if (!placed) return std::unexpected(placed.error());
  // Moved only now, because placed_items reads the piece ends through read.
  placed->joined = std::move(read->text.pieces);
  return placed;
}

}  // namespace folvex_edit::objects
