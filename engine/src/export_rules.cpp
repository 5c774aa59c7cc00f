// The page's straight axis-aligned lines, from the path operators of its content.
#include "export_rules.h"

#include <algorithm>
#include <cmath>

#include "folvex/content/content_stream.h"
#include "folvex/content/matrix.h"
#include "folvex/edit/objects.h"

namespace folvex_engine::export_rules {
namespace {

using folvex_content::Matrix;
using folvex_content::op_code;
using folvex_export::Rule;

// Also the slack fill_line allows between a corner and the edge of the bounding box.
constexpr double straight = 0.5;  // points a line may lean and still be level or upright
constexpr double hairline = 3;    // a filled rectangle this thin is a line
constexpr double shortest = 2;    // shorter marks are dots, not rules
// Bounds the memory that a long run of q operators without their Q can take.
constexpr std::size_t max_saves = 1024;

struct Point {
  double x, y;
};

// The matrix applied to a point as a row vector: with a = d = 2, b = c = 0, e = 10 and f = 0, the
// point (3, 4) goes to (16, 8).
Point apply(const Matrix &m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

bool finite(const Point &p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// One subpath in page space; a curve in it breaks its straight pieces.
struct Subpath {
  std::vector<Point> points;
  // Kept the same length as points. The first entry is false, as no piece ends at the starting
  // point.
  std::vector<bool> straight_to; // whether the piece ending at each point is a line
  bool closed = false;
};

// Follows the content's operators one at a time: the path is gathered in page space under the
// current matrix, and a painting operator turns it into rules and empties it. Operators must come
// in content order, since q, Q and cm change how later points are placed.
class Walker {
public:
  std::vector<Rule> rules;
  // Set by push when a rule past max_rules turns up; page_rules then stops and gives up the page's
  // rules.
  bool over = false;

  void op(const folvex_content::Op &op) {
    const auto &args = op.operands;
    switch (op_code(op.operator_)) {
    case op_code("q"):
      if (saved_.size() < max_saves)
        saved_.push_back(ctm_);
      break;
    case op_code("Q"):
      if (!saved_.empty()) {
        ctm_ = saved_.back();
        saved_.pop_back();
      }
      break;
    case op_code("cm"):
      // The new matrix acts first and the one in force after it; the other way round, a scale set
      // after a shift would scale the shift too. Points already in the path were transformed when
      // added and stay put.
      if (const auto m = Matrix::from_operands(args))
        ctm_ = m->then(ctm_);
      break;
    case op_code("m"):
      if (const auto v = folvex_content::Op::nums<2>(args))
        path_.push_back(Subpath{{apply(ctm_, (*v)[0], (*v)[1])}, {false}, false});
      break;
    case op_code("l"):
      if (const auto v = folvex_content::Op::nums<2>(args); v && !path_.empty()) {
        path_.back().points.push_back(apply(ctm_, (*v)[0], (*v)[1]));
        path_.back().straight_to.push_back(true);
      }
      break;
    case op_code("c"):
    case op_code("v"):
    case op_code("y"):
      // The false flag keeps paint from making a rule of the curve and makes fill_line turn the
      // subpath down.
      if (const auto v = folvex_content::Op::nums<2>(args); v && !path_.empty()) {
        path_.back().points.push_back(apply(ctm_, (*v)[0], (*v)[1]));
        path_.back().straight_to.push_back(false);
      }
      break;
    case op_code("h"):
      if (!path_.empty())
        path_.back().closed = true;
      break;
    case op_code("re"):
      if (const auto v = folvex_content::Op::nums<4>(args)) {
        const auto [x, y, w, h] = *v;
        // Each corner is transformed by itself, so a turned matrix gives a turned rectangle. The
        // three true flags cover three sides; the fourth comes from the closing edge in paint.
        path_.push_back(Subpath{{apply(ctm_, x, y), apply(ctm_, x + w, y),
                                 apply(ctm_, x + w, y + h), apply(ctm_, x, y + h)},
                                {false, true, true, true},
                                true});
      }
      break;
    case op_code("S"):
    case op_code("s"):
      paint(true, false, op.operator_ == "s");
      break;
    case op_code("f"):
    case op_code("F"):
    case op_code("f*"):
      paint(false, true, true);
      break;
    case op_code("B"):
    case op_code("B*"):
      paint(true, true, false);
      break;
    case op_code("b"):
    case op_code("b*"):
      paint(true, true, true);
      break;
    case op_code("n"):
      // A path ended without painting, as one used just for clipping, leaves no rules.
      path_.clear();
      break;
    default:
      break;
    }
  }

private:
  Matrix ctm_;
  std::vector<Matrix> saved_;
  std::vector<Subpath> path_;

  // Makes a nearly level or upright piece exactly so: (10, 100) to (200, 100.4) becomes y = 100.2
  // from x = 10 to 200. The equal coordinates matter, because the paragraph code tells a rule's
  // direction by comparing its ends with ==. Slanted pieces and those under shortest are dropped.
  void add(Point a, Point b) {
    if (!finite(a) || !finite(b))
      return;
    if (std::fabs(a.y - b.y) <= straight && std::fabs(a.x - b.x) >= shortest) {
      const double y = (a.y + b.y) / 2;
      push(Rule{std::min(a.x, b.x), y, std::max(a.x, b.x), y});
    } else if (std::fabs(a.x - b.x) <= straight && std::fabs(a.y - b.y) >= shortest) {
      const double x = (a.x + b.x) / 2;
      push(Rule{x, std::min(a.y, b.y), x, std::max(a.y, b.y)});
    }
  }

  void push(Rule rule) {
    if (rules.size() >= max_rules) {
      over = true;
      return;
    }
    rules.push_back(rule);
  }

  // A filled subpath that is an upright rectangle thin in one direction: its middle line.
  void fill_line(const Subpath &sub) {
    // Four points, or five when the path returns to its start by a line. The first flag is
    // skipped, being false for a starting point.
    if (sub.points.size() < 4 || sub.points.size() > 5 ||
        !std::all_of(sub.straight_to.begin() + 1, sub.straight_to.end(), [](bool s) { return s; }))
      return;
    double x0 = sub.points.front().x, x1 = x0, y0 = sub.points.front().y, y1 = y0;
    for (const Point &p : sub.points) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    // Every corner on the box's edges: not turned.
    for (const Point &p : sub.points)
      if (!((std::fabs(p.x - x0) <= straight || std::fabs(p.x - x1) <= straight) &&
            (std::fabs(p.y - y0) <= straight || std::fabs(p.y - y1) <= straight)))
        return;
    // A box from (50, 100) to (250, 101) gives one rule at y = 100.5. The strict comparison of the
    // sides leaves out small squares, which have no direction.
    if (y1 - y0 <= hairline && x1 - x0 > y1 - y0)
      add({x0, (y0 + y1) / 2}, {x1, (y0 + y1) / 2});
    else if (x1 - x0 <= hairline && y1 - y0 > x1 - x0)
      add({(x0 + x1) / 2, y0}, {(x0 + x1) / 2, y1});
  }

  void paint(bool stroke, bool fill, bool close) {
    for (const Subpath &sub : path_) {
      if (stroke) {
        for (std::size_t i = 1; i < sub.points.size(); ++i)
          if (sub.straight_to[i])
            add(sub.points[i - 1], sub.points[i]);
        // With two points the closing edge would run back over the one piece and add its rule
        // twice. When the path already returned to its start, this edge has no length and add
        // drops it.
        if ((close || sub.closed) && sub.points.size() > 2)
          add(sub.points.back(), sub.points.front());
      }
      // When the shape is stroked as well, its outline has already given the rules, and a middle
      // line would add another between them.
      if (fill && !stroke)
        fill_line(sub);
    }
    // A painting operator ends the path; subpaths left here would be painted again by the next
    // one.
    path_.clear();
  }
};

} // namespace

std::vector<Rule> page_rules(const folvex_cos::document::Document &document, std::size_t page) {
  const auto elements = folvex_edit::objects::checked_streams(document, page);
  if (!elements)
    return {};
  // One walker serves all the page's streams, because they read as one content: a matrix or saved
  // state set in one carries on into the next.
  Walker walker;
  for (const auto &element : *elements) {
    folvex_content::parse_each(element.bytes, [&](const folvex_content::Op &op) {
      walker.op(op);
      return !walker.over;
    });
    // A page past the limit gives nothing rather than its first max_rules lines, which would part
    // some of its text and not the rest.
    if (walker.over)
      return {};
  }
  // A member is not moved implicitly on return, so without the move the whole vector would be
  // copied.
  return std::move(walker.rules);
}

} // namespace folvex_engine::export_rules
