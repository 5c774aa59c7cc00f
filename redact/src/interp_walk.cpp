// The operator walk: joins a page's streams into one content, drops hidden optional content,
// hands each operator to its handler and writes back only the streams that changed.
#include <algorithm>

#include "folvex/content/pieces.h"
#include "walk.h"

namespace folvex_redact::interp {
namespace {

using detail::Op;
using detail::Walk;
using folvex_content::op_code;
using folvex_cos::object::Object;

// The stream that holds the byte at position (the last stream for positions past the end).
std::size_t stream_of(const std::vector<std::size_t> &ends, std::size_t position) {
  // Each end is one past its stream's last byte. With ends 10 and 25, position 9 is in stream 0
  // and position 10 in stream 1. The list must not be empty, or the fallback would wrap around;
  // process returns early when there are no streams.
  const auto it = std::upper_bound(ends.begin(), ends.end(), position);
  return it == ends.end() ? ends.size() - 1 : static_cast<std::size_t>(it - ends.begin());
}

// Whether a "BDC" opens an optional-content section whose group is hidden.
bool hidden_section(const Walk &walk, const Op &op) {
  if (op.operator_ != "BDC" || op.operands.size() < 2)
    return false;
  if (op.operands[0].as_name() != std::string_view("OC"))
    return false;
  const Object &group = op.operands[1];
  const Object *value = &group;
  // A name is looked up in the page's "Properties", and one that isn't found there leaves the
  // section visible. Any other operand is tested as it stands.
  if (const auto name = group.as_name()) {
    value = walk.properties.get(*name);
    if (!value)
      return false;
  }
  return Scope::layer_hidden(walk.scope.hidden, walk.doc, *value);
}

// Drops every operator inside a hidden optional-content section, the section's own markers
// included. Answers the number of outermost hidden sections.
std::uint64_t drop_hidden(const Walk &walk, std::vector<Op> &ops) {
  // One entry per open section, true when its content is to be dropped. A nested section inherits
  // true from its parent, so its "EMC" is matched to the right opener. For a hidden BDC, BMC, Tj,
  // EMC, EMC, Tj, only the last Tj is kept and the answer is 1.
  std::vector<bool> open;
  std::uint64_t removed = 0;
  std::vector<Op> kept;
  kept.reserve(ops.size());
  for (Op &op : ops) {
    const bool inside = !open.empty() && open.back();
    if (op.operator_ == "BDC" || op.operator_ == "BMC") {
      const bool own = hidden_section(walk, op);
      if (own && !inside)
        ++removed;
      open.push_back(inside || own);
      if (!open.back())
        kept.push_back(std::move(op));
      continue;
    }
    if (op.operator_ == "EMC") {
      // "inside" was read before this pop, so the "EMC" that ends a hidden section goes with it.
      // An "EMC" with nothing open is kept.
      if (!open.empty())
        open.pop_back();
      if (!inside)
        kept.push_back(std::move(op));
      continue;
    }
    if (!inside)
      kept.push_back(std::move(op));
  }
  ops = std::move(kept);
  return removed;
}

// Path operators are consumed first. For any other operator the pending path is flushed before the
// switch, so it is settled under the graphics state that held before this operator changed it.
void handle(Walk &walk, const Op &op) {
  if (detail::handle_path(walk, op))
    return;
  detail::flush_path(walk);
  Gs &gs = walk.gs;
  switch (op_code(op.operator_)) {
  case op_code("q"):
    walk.saved.push_back(gs);
    walk.emit(op);
    return;
  case op_code("Q"):
    // A "Q" without a matching "q" leaves the tracked state as it is, but is still written out.
    if (!walk.saved.empty()) {
      gs = std::move(walk.saved.back());
      walk.saved.pop_back();
    }
    walk.emit(op);
    return;
  case op_code("cm"):
    if (op.operands.size() >= 6) {
      if (const auto m = Matrix::from_operands(std::span(op.operands).first(6)))
        gs.ctm = m->then(gs.ctm);
    }
    walk.emit(op);
    return;
  case op_code("BT"):
  case op_code("Tc"):
  case op_code("Tw"):
  case op_code("Tz"):
  case op_code("TL"):
  case op_code("Tf"):
  case op_code("Tr"):
  case op_code("Ts"):
  case op_code("Td"):
  case op_code("TD"):
  case op_code("Tm"):
  case op_code("T*"):
    detail::handle_text_state(walk, op);
    return;
  case op_code("Tj"):
  case op_code("TJ"):
  case op_code("'"):
  case op_code("\""):
    detail::handle_show(walk, op);
    return;
  case op_code("gs"):
    detail::handle_ext_gstate(walk, op);
    return;
  case op_code("sh"):
    detail::handle_shading(walk, op);
    return;
  case op_code("BI"):
    detail::handle_inline_image(walk, op);
    return;
  case op_code("Do"):
    detail::handle_do(walk, op);
    return;
  case op_code("BDC"):
  case op_code("BMC"):
    walk.emit(op);
    detail::open_section(walk, op);
    return;
  case op_code("EMC"):
    walk.emit(op);
    detail::close_section(walk);
    return;
  default:
    walk.emit(op);
    return;
  }
}

} // namespace

// The result has one slot for each input stream, and an empty slot means that stream is unchanged.
// If the budget runs out at any point, the whole result is given up and marked unreadable.
Rewrite process(folvex_cos::document::Document &doc, Scope &scope, std::span<const Buffer> streams,
                const Dict &resources, const Matrix &base) {
  Walk walk{doc, scope, resources};
  walk.result.streams.resize(streams.size());
  if (streams.empty())
    return std::move(walk.result);
  // Streams and new XObjects are cleared together, so a caller never receives a page rewritten
  // only in part.
  const auto give_up = [&] {
    walk.result.streams.assign(streams.size(), std::nullopt);
    walk.result.new_xobjects.clear();
    walk.result.unreadable = true;
    return std::move(walk.result);
  };
  if (scope.budget.spent)
    return give_up();

  // Streams are parsed as one content because an operator's operands, or a "q" and its "Q", may
  // lie in different streams.
  const folvex_content::Pieces joined = folvex_content::Pieces::join(streams);
  std::vector<Op> ops = folvex_content::parse(joined.bytes).ops;
  if (!scope.budget.take_operators(ops.size()))
    return give_up();

  walk.fonts = res_dict(doc, resources, "Font");
  walk.xobjects = res_dict(doc, resources, "XObject");
  walk.properties = res_dict(doc, resources, "Properties");
  walk.ext_gstates = res_dict(doc, resources, "ExtGState");
  walk.gs.ctm = base;
  walk.gs.font = std::make_shared<const Metrics>(Metrics::fallback());
  walk.out.resize(streams.size());
  walk.changed.assign(streams.size(), false);

  // Hidden sections go before the walk, so their operators never reach a handler. drop_hidden
  // doesn't tell which streams it took them from, so all are marked changed.
  if (!scope.hidden.empty()) {
    const std::uint64_t removed = drop_hidden(walk, ops);
    scope.hidden_removed += removed;
    if (removed != 0)
      walk.changed.assign(streams.size(), true);
  }

  for (const Op &op : ops) {
    // The range's end is exclusive, hence the step back to the last byte, with a guard against
    // wrapping below 0. With ends 10 and 25, an operator at 8 to 12 starts in stream 0 and ends in
    // stream 1. It is assigned to stream 1, and both streams are rewritten so that its first bytes
    // don't remain in stream 0.
    const std::size_t last = stream_of(joined.ends, op.range.end == 0 ? 0 : op.range.end - 1);
    const std::size_t first = std::min(stream_of(joined.ends, op.range.start), last);
    walk.current = last;
    for (std::size_t s = first; s < last; ++s)
      walk.changed[s] = true;
    if (first < last)
      walk.changed[last] = true;
    handle(walk, op);
    // Handlers share this budget, so it is tested after each operator and not just up front.
    if (scope.budget.spent)
      return give_up();
  }
  // Content may end with a path pending or a section open. Both are settled before the streams are
  // serialized below, or their effect on the output would be lost.
  detail::flush_path(walk);
  detail::close_open_sections(walk);

  for (std::size_t s = 0; s < streams.size(); ++s) {
    if (walk.changed[s])
      walk.result.streams[s] = folvex_content::serialize_ops(walk.out[s]);
  }
  if (scope.count_only)
    walk.result.new_xobjects.clear();
  return std::move(walk.result);
}

} // namespace folvex_redact::interp
