// Paths, shadings and inline images under the marks: removed when covered, clipped around the
// marks when partly covered.
#include <algorithm>
#include <cmath>
#include <limits>

#include "quad_cover.h"
#include "walk.h"

namespace folvex_redact::interp {

using detail::Op;
using folvex_content::op_code;
using folvex_cos::object::Object;

// For each mark that meets the region, writes a path made of an outline around the region and the
// mark inside it, then clips to what lies between them. Clips in PDF intersect, so with two marks
// the second clip narrows the first and both areas are cut out. A matrix that can't be inverted
// gives nullopt, and the callers decide what happens then.
std::optional<std::vector<Op>> clip_out(std::span<const Rect> rects, const Matrix &ctm,
                                        const Rect &region, std::span<const Quad> quads) {
  const double det = ctm.a * ctm.d - ctm.b * ctm.c;
  constexpr double singular = 1e-12;
  if (!std::isfinite(det) || std::fabs(det) < singular)
    return std::nullopt;
  const auto inverse = ctm.invert();
  if (!inverse)
    return std::nullopt;
  const Matrix &inv = *inverse;
  std::vector<Op> ops;
  // The marks are in page space, but the operators are read under the current matrix, so points go
  // back through its inverse. Under a scale of 2, the page point (100, 50) is written as 50 25.
  const auto point = [&](std::string_view name, double x, double y) {
    const double ux = inv.a * x + inv.c * y + inv.e;
    const double uy = inv.b * x + inv.d * y + inv.f;
    ops.push_back(Op::make(name, {detail::number(ux), detail::number(uy)}));
  };
  // The region comes from path points without the line width, so the outline stands 10 units off
  // to leave room for strokes.
  constexpr double margin = 10;
  // Quads and rectangles are paired by index, so quads count only when there is one for each
  // rectangle.
  const bool cornered = quads.size() == rects.size();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect &r = rects[i];
    if (!detail::overlaps(r, region))
      continue;
    point("m", region.x0 - margin, region.y0 - margin);
    point("l", region.x1 + margin, region.y0 - margin);
    point("l", region.x1 + margin, region.y1 + margin);
    point("l", region.x0 - margin, region.y1 + margin);
    ops.push_back(Op::make("h", {}));
    if (cornered && !detail::upright(quads[i], r)) {
      const auto corners = detail::around(quads[i]);
      point("m", corners[0].x, corners[0].y);
      for (std::size_t k = 1; k < corners.size(); ++k)
        point("l", corners[k].x, corners[k].y);
    } else {
      point("m", r.x0, r.y0);
      point("l", r.x0, r.y1);
      point("l", r.x1, r.y1);
      point("l", r.x1, r.y0);
    }
    ops.push_back(Op::make("h", {}));
    // Under the even-odd rule a point in the mark lies within two outlines and is cut, while one
    // beside it lies within one and stays. The direction of the inner outline therefore doesn't
    // matter.
    ops.push_back(Op::make("W*", {}));
    ops.push_back(Op::make("n", {}));
  }
  return ops;
}

namespace detail {

bool held_whole(const Scope &scope, const Rect &box, const std::array<Corner, 4> &corners) {
  const bool cornered = scope.quads.size() == scope.rects.size();
  for (std::size_t i = 0; i < scope.rects.size(); ++i) {
    // Marks are tried one at a time, so two that hold the box only between them do not count.
    if (!Scope::covered(scope.rects.subspan(i, 1), box))
      continue;
    if (!cornered || upright(scope.quads[i], scope.rects[i]))
      return true;
    if (std::all_of(corners.begin(), corners.end(),
                    [&](const Corner &c) { return holds_within(scope.quads[i], c); }))
      return true;
  }
  return false;
}

namespace {

// Grows the box in page space. The first point starts it, as growing from the zero rectangle would
// pull in the origin.
void widen(PendingPath &path, const Matrix &ctm, double x, double y) {
  const double px = ctm.a * x + ctm.c * y + ctm.e;
  const double py = ctm.b * x + ctm.d * y + ctm.f;
  if (!path.has_points) {
    path.box = Rect{px, py, px, py};
    path.has_points = true;
    return;
  }
  path.box.x0 = std::min(path.box.x0, px);
  path.box.y0 = std::min(path.box.y0, py);
  path.box.x1 = std::max(path.box.x1, px);
  path.box.y1 = std::max(path.box.y1, py);
}

void hold(Walk &walk, const Op &op) {
  walk.path.ops.push_back(op);
  walk.path.homes.push_back(walk.current);
}

bool is_painting(std::uint32_t code) {
  switch (code) {
  case op_code("S"):
  case op_code("s"):
  case op_code("f"):
  case op_code("F"):
  case op_code("f*"):
  case op_code("B"):
  case op_code("B*"):
  case op_code("b"):
  case op_code("b*"):
  // Paints nothing but ends the path, so the held operators must be released here as well.
  case op_code("n"):
    return true;
  default:
    return false;
  }
}

void paint(Walk &walk, const Op &op) {
  const Scope &scope = walk.scope;
  // In these cases the path goes out as it came. It is flushed first so that its construction
  // stands before the operator that uses it.
  if (scope.count_only || op.operator_ == "n" || !walk.path.has_points ||
      !overlaps_any(scope.rects, walk.path.box)) {
    flush_path(walk);
    walk.emit(op);
    return;
  }
  PendingPath path = std::move(walk.path);
  walk.path = PendingPath{};
  // The rewritten path goes whole into the stream of its painting operator.
  for (std::size_t s = path.homes.empty() ? walk.current : path.homes.front(); s <= walk.current;
       ++s)
    walk.changed[s] = true;
  // The corners tested are those of the path's box, so under a turned mark a path may fit while
  // its box does not; it is then clipped instead of removed.
  if (held_whole(scope, path.box,
                 {{{path.box.x0, path.box.y0},
                   {path.box.x1, path.box.y0},
                   {path.box.x0, path.box.y1},
                   {path.box.x1, path.box.y1}}})) {
    ++scope.stats.paths_removed;
    // A clipping path still limits what follows it, so it stays, ended by "n". Without it, later
    // content would show outside the old clip.
    if (path.clip) {
      for (Op &p : path.ops)
        walk.emit(std::move(p));
      walk.emit(Op::make("n", {}));
    }
    return;
  }
  ++scope.stats.paths_clipped;
  auto clip = clip_out(scope.rects, walk.gs.ctm, path.box, scope.quads);
  if (!path.clip) {
    // Without a clip the painting can't be kept off the marks, so the path is left out.
    if (!clip)
      return;
    walk.emit(Op::make("q", {}));
    for (Op &c : *clip)
      walk.emit(std::move(c));
    for (Op &p : path.ops)
      walk.emit(std::move(p));
    walk.emit(op);
    walk.emit(Op::make("Q", {}));
    return;
  }
  // The path is written twice. Inside q/Q it paints without its own clip operator; after "Q" it
  // comes again with it and "n", because a clip set before "Q" would be lost to later content. The
  // first loop therefore copies the operators and the second moves them.
  if (clip) {
    walk.emit(Op::make("q", {}));
    for (Op &c : *clip)
      walk.emit(std::move(c));
    for (const Op &p : path.ops) {
      if (p.operator_ != "W" && p.operator_ != "W*")
        walk.emit(p);
    }
    walk.emit(op);
    walk.emit(Op::make("Q", {}));
  }
  for (Op &p : path.ops)
    walk.emit(std::move(p));
  walk.emit(Op::make("n", {}));
}

} // namespace

bool handle_path(Walk &walk, const Op &op) {
  const std::uint32_t code = op_code(op.operator_);
  switch (code) {
  case op_code("m"):
  case op_code("l"):
  case op_code("c"):
  case op_code("v"):
  case op_code("y"): {
    std::vector<double> n;
    for (const Object &o : op.operands) {
      if (const auto v = o.as_f64())
        n.push_back(*v);
    }
    // Operands are taken in pairs, and curve control points widen the box too. A Bezier curve
    // stays within the hull of its points, so the box may be too large but not too small.
    for (std::size_t i = 0; i + 1 < n.size(); i += 2)
      widen(walk.path, walk.gs.ctm, n[i], n[i + 1]);
    hold(walk, op);
    return true;
  }
  case op_code("re"): {
    if (const auto n = Op::nums<4>(op.operands)) {
      const auto [x, y, w, h] = *n;
      // All four corners are needed because the matrix may turn the rectangle. Negative sizes work
      // too: x 10 with width -4 gives 10 and 6, which the minimum and maximum put in order.
      widen(walk.path, walk.gs.ctm, x, y);
      widen(walk.path, walk.gs.ctm, x + w, y);
      widen(walk.path, walk.gs.ctm, x, y + h);
      widen(walk.path, walk.gs.ctm, x + w, y + h);
    }
    hold(walk, op);
    return true;
  }
  case op_code("h"):
    hold(walk, op);
    return true;
  case op_code("W"):
  case op_code("W*"):
    walk.path.clip = true;
    hold(walk, op);
    return true;
  default:
    break;
  }
  if (!is_painting(code))
    return false;
  paint(walk, op);
  return true;
}

void flush_path(Walk &walk) {
  // Sends each operator back to the stream it came from and sets no change flag, so an untouched
  // path leaves its streams as they were.
  for (std::size_t i = 0; i < walk.path.ops.size(); ++i)
    walk.out[walk.path.homes[i]].push_back(std::move(walk.path.ops[i]));
  walk.path = PendingPath{};
}

void handle_shading(Walk &walk, const Op &op) {
  if (walk.scope.count_only) {
    walk.emit(op);
    return;
  }
  // A shading fills the current clip and has no box of its own, so a very wide region stands in
  // for it.
  constexpr double far = 1e6;
  auto clip =
      clip_out(walk.scope.rects, walk.gs.ctm, Rect{-far, -far, far, far}, walk.scope.quads);
  if (!clip) {
    walk.emit(op);
    return;
  }
  walk.emit(Op::make("q", {}));
  for (Op &c : *clip)
    walk.emit(std::move(c));
  walk.emit(op);
  walk.emit(Op::make("Q", {}));
  walk.mark_changed();
}

void handle_inline_image(Walk &walk, const Op &op) {
  // An image is painted on the unit square, so the matrix alone gives its place on the page.
  const Rect box = from_content(walk.gs.ctm.bbox({0, 0, 1, 1}));
  if (!overlaps_any(walk.scope.rects, box)) {
    walk.emit(op);
    return;
  }
  if (walk.scope.count_only) {
    ++walk.result.found;
    walk.emit(op);
    return;
  }
  // Any overlap removes an inline image whole; it is not cleared in part as an image XObject can
  // be.
  ++walk.scope.stats.images_removed;
  walk.mark_changed();
  walk.lost_content();
}

} // namespace detail
} // namespace folvex_redact::interp
