// Erasing the parts of a drawing's strokes that a round eraser dragged along a path touched.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "content.h"
#include "editing.h"
#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "ink.h"
#include "usable.h"

namespace folvex_annot {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

// Cuts the parts of an ink drawing that a round eraser touched. Strokes are read from InkList and
// resampled at steps of at most half the radius, up to a cap per segment; each sample is tested
// against the eraser path, and the runs between hits become new strokes. Checks and work limits
// come before any change. The edit is made on a copy that is stored only when something was erased
// and something is left; if nothing is left, the annotation is deleted.
constexpr std::size_t max_steps = 2000; // per stroke segment

// The projection is clamped to the segment, so beyond an end the distance is to that end. From
// (0,0) to (10,0), the point (3,4) is 4 away and (13,4) is 5 away. A segment of no length keeps t
// at 0 and measures to a.
double distance_to(const Point &p, const Point &a, const Point &b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0;
  if (len2 > 0)
    t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The steps one segment is densified into.
std::size_t steps_of(const Point &a, const Point &b, double r) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  // A length of 10 with radius 4 gives 10 / 2 = 5 steps.
  const double steps = std::ceil(length / (r / 2));
  // Written as a negation so that NaN also ends up at 1, as a zero length does. The cap is applied
  // before the cast, which keeps the value in range.
  if (!(steps >= 1))
    return 1;
  return static_cast<std::size_t>(std::min(steps, static_cast<double>(max_steps)));
}

// The stroke's points every r/2 along it, its last point included.
std::vector<Point> densified(const std::vector<Point> &stroke, double r) {
  std::vector<Point> out;
  if (stroke.size() < 2)
    return stroke;
  for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
    const Point a = stroke[i], b = stroke[i + 1];
    const std::size_t steps = steps_of(a, b, r);
    // Stops short of b, since the next segment begins there and would repeat it. The stroke's
    // final point is added after the loop, which matches the extra one erase_ink counts per
    // stroke.
    for (std::size_t k = 0; k < steps; ++k) {
      const double f = static_cast<double>(k) / static_cast<double>(steps);
      out.push_back({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
    }
  }
  out.push_back(stroke.back());
  return out;
}

} // namespace

// Returns false when the eraser missed, with the document unchanged. After true the annotation may
// be gone altogether, so the index may no longer name it.
std::expected<bool, AnnotError> erase_ink(Document &doc, std::size_t page, std::size_t index,
                                          const std::vector<Point> &path, const Meta &meta,
                                          double radius) {
  auto edit = detail::edit_at(doc, page, index);
  if (!edit)
    return std::unexpected(edit.error());
  const ObjRef ref = edit->annot;
  const Dict dict = edit->dict(); // as it was, for the checks
  if (dict.name("Subtype") != std::optional<std::string_view>("Ink"))
    return std::unexpected(AnnotError::invalid("only drawings can be erased"));
  if (path.empty() || !std::isfinite(radius) || !(radius > 0) ||
      !std::all_of(path.begin(), path.end(),
                   [](const Point &p) { return detail::usable(p.x) && detail::usable(p.y); }))
    return std::unexpected(AnnotError::invalid("invalid eraser path"));
  // The empty path was refused above, so the subtraction cannot wrap; a single point counts as 0
  // segments.
  if (path.size() - 1 > max_eraser_segments)
    return std::unexpected(AnnotError::invalid(
        fmt::format("the eraser path is too long (more than {} segments)", max_eraser_segments)));
  const auto strokes = detail::read_strokes(doc, dict);

  // The work of one call is bounded before any of it is done: the densified points, and the
  // tests of those points against the eraser's segments.
  std::size_t total = 0;
  for (const auto &stroke : strokes) {
    if (stroke.size() < 2) {
      total += stroke.size();
      continue;
    }
    // Counting stops once the limit is passed, so an oversized drawing is refused without
    // measuring the rest of the stroke.
    for (std::size_t i = 0; i + 1 < stroke.size() && total <= max_erase_points; ++i)
      total += steps_of(stroke[i], stroke[i + 1], radius);
    ++total;
  }
  // A one-point path still costs one test per sample, hence at least 1.
  const std::size_t segments = std::max<std::size_t>(path.size() - 1, 1);
  if (total > max_erase_points || total * segments > max_erase_tests)
    return std::unexpected(AnnotError::invalid(
        "the drawing is too large to erase with this eraser (use a larger eraser)"));

  // A single point erases a disc, a longer path a band with round ends. A distance equal to the
  // radius counts as touched.
  const auto hit = [&](const Point &p) {
    if (path.size() == 1)
      return std::hypot(p.x - path[0].x, p.y - path[0].y) <= radius;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
      if (distance_to(p, path[i], path[i + 1]) <= radius)
        return true;
    return false;
  };

  detail::Strokes pieces;
  bool erased = false;
  for (const auto &stroke : strokes) {
    // A stroke from (0,0) to (10,0) with radius 2 and the eraser at (5,0) is sampled at x = 0, 1,
    // ... 10. Samples 3 to 7 are hit, leaving the pieces 0 to 2 and 8 to 10.
    const auto points = densified(stroke, radius);
    if (!std::any_of(points.begin(), points.end(), hit)) {
      // Untouched strokes stay as they were drawn (their own points, not the densified ones).
      if (!stroke.empty())
        pieces.push_back(stroke);
      continue;
    }
    erased = true;
    std::vector<Point> current;
    for (const Point &p : points) {
      if (!hit(p)) {
        current.push_back(p);
        continue;
      }
      // A lone point between two hits makes no line and is dropped.
      if (current.size() > 1)
        pieces.push_back(std::move(current));
      current.clear();
    }
    if (current.size() > 1)
      pieces.push_back(std::move(current));
  }
  if (!erased)
    return false;
  if (pieces.empty()) {
    if (auto deleted = delete_annotation(doc, page, index); !deleted)
      return std::unexpected(deleted.error());
    return true;
  }
  // Half the border width plus 1 keeps the line's thickness inside Rect: a width of 3 gives 2.5,
  // and the default stands for a width of 1.
  double m = 1.5;
  if (const Object *bs = dict.get("BS"); bs && bs->as_dict())
    if (const Object *w = bs->as_dict()->get("W"))
      if (const auto width = detail::number_of(*w))
        m = *width * 0.5 + 1;
  std::vector<Point> all;
  for (const auto &piece : pieces)
    all.insert(all.end(), piece.begin(), piece.end());
  // Bounds exist here: pieces is not empty, and neither is any stroke in it.
  const Box b = *bounds(all);
  Dict &d = edit->dict();
  d.set("InkList", detail::ink_list(pieces));
  d.set("Rect", detail::box_object({b[0] - m, b[1] - m, b[2] + m, b[3] + m}));
  touch(d, meta);
  // Must precede set_appearance, which reads the new strokes from the document. Storing moves the
  // object away, so d is finished with.
  edit->store(doc);
  if (auto shown = set_appearance(doc, ref); !shown)
    return std::unexpected(shown.error());
  return true;
}

} // namespace folvex_annot
