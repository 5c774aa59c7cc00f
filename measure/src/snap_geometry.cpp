// Collecting the painted lines and curves of a page from its content streams, forms included.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "folvex/content/content_stream.h"
#include "folvex/content/matrix.h"
#include "folvex/measure/snap.h"

namespace folvex_measure::snap {

using folvex_content::Matrix;
using folvex_content::Op;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

constexpr double min_edge = 1e-9;       // shorter edges are points
constexpr double min_chord_sq = 1e-18;  // a shorter chord is a point

bool point_ok(Point p) { return coordinate_ok(p.x) && coordinate_ok(p.y); }
double gap(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
Point middle(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Distance of p from the segment a–b (from a when the segment is a point).
double distance_to_chord(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length_sq = dx * dx + dy * dy;
  // Same threshold as min_edge, squared; it also keeps the division below away from zero.
  if (length_sq < min_chord_sq)
    return gap(p, a);
  // t is held to 0..1, so a point past an end is measured to that end: p (12, 5) against (0,
  // 0)–(10, 0) gives t = 1.2, held to 1, and a distance of hypot(2, 5).
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_sq, 0.0, 1.0);
  return gap(p, {a.x + t * dx, a.y + t * dy});
}

// The counts a geometry's limits are checked against: what it holds plus what `base` holds.
struct Counts {
  std::size_t segments = 0;
  std::size_t points = 0;
};

// Adds a straight edge with its two ends and middle as snap points. The edge goes in before the
// point limit is checked, so once the points are full, edges are still added without their points
// and the geometry is marked truncated.
void add_edge(Geometry &g, Counts base, Point a, Point b) {
  if (base.segments + g.segments.size() >= max_segments) {
    g.truncated = true;
    return;
  }
  if (!point_ok(a) || !point_ok(b) || gap(a, b) <= min_edge)
    return;
  g.segments.push_back({a, b});
  if (base.points + g.endpoints.size() + g.midpoints.size() < max_points) {
    g.endpoints.push_back(a);
    g.endpoints.push_back(b);
    g.midpoints.push_back(middle(a, b));
  } else {
    g.truncated = true;
  }
}

// Halves the curve (de Casteljau) until both control points lie within curve_flatness of the
// chord, then adds the chord. The curve stays inside the hull of its four points, so it is then no
// further from the chord than that. At max_curve_depth the chord is taken as it is, which bounds
// the recursion.
void add_curve(Geometry &g, Counts base, Point p0, Point p1, Point p2, Point p3, int depth) {
  if (base.segments + g.segments.size() >= max_segments) {
    g.truncated = true;
    return;
  }
  if (depth < max_curve_depth) {
    // Measured to the segment, not to its endless line: control points in line with the chord but
    // beyond its ends still force a split, and so does a loop whose ends coincide.
    const double flatness = std::max(distance_to_chord(p1, p0, p3), distance_to_chord(p2, p0, p3));
    if (flatness > curve_flatness) {
      const Point p01 = middle(p0, p1), p12 = middle(p1, p2), p23 = middle(p2, p3);
      const Point p012 = middle(p01, p12), p123 = middle(p12, p23);
      const Point mid = middle(p012, p123);
      add_curve(g, base, p0, p01, p012, mid, depth + 1);
      add_curve(g, base, mid, p123, p23, p3, depth + 1);
      return;
    }
  }
  // Chords bring no endpoints or midpoints, or each joint of the approximation would become a snap
  // point; add_target supplies those of the whole curve.
  if (point_ok(p0) && point_ok(p3) && gap(p0, p3) > min_edge)
    g.segments.push_back({p0, p3});
}

void add_target(Geometry &g, Counts base, Point start, Point end, Point mid) {
  if (base.points + g.endpoints.size() + g.midpoints.size() >= max_points) {
    g.truncated = true;
    return;
  }
  g.endpoints.push_back(start);
  g.endpoints.push_back(end);
  g.midpoints.push_back(mid);
}

Point apply(const Matrix &m, double x, double y) {
  return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

template <typename T> void saturating_add(T &total, T amount) {
  // On overflow the builtin stores the wrapped sum, so the total must be overwritten with the
  // maximum.
  if (__builtin_add_overflow(total, amount, &total))
    total = std::numeric_limits<T>::max();
}

} // namespace

// The public calls pass empty counts, so the limits apply to this geometry alone; the walker
// passes what it has already collected as well.
void Geometry::edge(Point a, Point b) { add_edge(*this, {}, a, b); }
void Geometry::curve(Point p0, Point p1, Point p2, Point p3, int depth) {
  add_curve(*this, {}, p0, p1, p2, p3, depth);
}
void Geometry::target(Point start, Point end, Point mid) { add_target(*this, {}, start, end, mid); }

// The state of one collection.
class Walker {
public:
  explicit Walker(const Document &doc) : doc_(doc) {}

  Geometry geometry;

  void walk(const Object &content, const Dict &resources, const Matrix &matrix, std::size_t depth);

private:
  void ops(std::span<const std::uint8_t> data, const Dict &resources, const Matrix &matrix,
           std::size_t depth);
  void form(std::string_view name, const Dict &resources, const Matrix &ctm, std::size_t depth);

  const Document &doc_;
  std::unordered_set<ObjRef> walking_; // forms being walked now
  // Bytes handed to ops() so far, held against max_decoded.
  std::uint64_t decoded_ = 0;
  // Runs of ops() so far; a whole array of content streams counts as one.
  std::uint64_t streams_ = 0;
};

void Walker::walk(const Object &content, const Dict &resources, const Matrix &matrix,
                  std::size_t depth) {
  // Once anything has set truncated, no further content is entered, but what was collected stays.
  if (depth >= max_form_depth || streams_ >= max_streams || geometry.truncated) {
    geometry.truncated = true;
    return;
  }
  const auto resolved = doc_.resolve(content);
  if (const auto *stream = resolved->as_stream()) {
    if (decoded_ >= max_decoded) {
      geometry.truncated = true;
      return;
    }
    const auto data = stream->decoded_within(max_decoded - decoded_);
    if (!data) {
      saturating_add<std::uint64_t>(geometry.unreadable, 1);
      return;
    }
    ops(*data, resources, matrix, depth);
    return;
  }
  if (const Array *items = resolved->as_array()) {
    // The parts of a content array form one stream: a path or a saved matrix may begin in one part
    // and be used in the next, so they are joined before parsing.
    folvex_cos::bytes::Buffer buffer;
    for (const Object &item : *items) {
      const auto element = doc_.resolve(item);
      const auto *stream = element->as_stream();
      if (!stream)
        continue;
      // decoded_ grows only in ops(), so the bytes waiting in the buffer have to be counted here.
      const std::uint64_t used = decoded_ + buffer.size();
      if (used >= max_decoded) {
        geometry.truncated = true;
        // Leaves only the loop: the parts gathered so far are still parsed below.
        break;
      }
      const auto data = stream->decoded_within(max_decoded - used);
      if (!data) {
        saturating_add<std::uint64_t>(geometry.unreadable, 1);
        continue;
      }
      buffer.insert(buffer.end(), data->begin(), data->end());
      // Keeps the last token of a part apart from the first of the next; "10" followed by "20 m"
      // would otherwise read as "1020 m".
      buffer.push_back('\n');
    }
    ops(buffer, resources, matrix, depth);
  }
}

void Walker::form(std::string_view name, const Dict &resources, const Matrix &ctm,
                  std::size_t depth) {
  const Object *xobjects_entry = resources.get("XObject");
  if (!xobjects_entry)
    return;
  const auto xobjects_object = doc_.resolve(*xobjects_entry);
  const Dict *xobjects = xobjects_object->dict_or_stream_dict();
  const Object *value = xobjects ? xobjects->get(name) : nullptr;
  if (!value)
    return;
  // Only a form reached through a reference can be recognised as being walked already;
  // max_form_depth bounds the nesting in any case.
  const auto ref = value->as_ref();
  if (ref && walking_.contains(*ref))
    return; // a form that draws itself
  const auto object = doc_.resolve(*value);
  const auto *stream = object->as_stream();
  if (!stream || stream->dict.name("Subtype") != std::optional<std::string_view>("Form"))
    return;
  Matrix form_matrix;
  if (const Object *m = stream->dict.get("Matrix")) {
    const auto resolved = doc_.resolve(*m);
    if (const Array *items = resolved->as_array(); items && items->size() == 6) {
      std::array<Object, 6> numbers;
      for (std::size_t i = 0; i < 6; ++i)
        numbers[i] = *doc_.resolve((*items)[i]);
      if (const auto parsed = Matrix::from_operands(numbers))
        form_matrix = *parsed;
    }
  }
  const Dict *own = nullptr;
  // Holds the resolved object for the length of the walk, since `own` points into it.
  std::shared_ptr<const Object> own_object;
  if (const Object *r = stream->dict.get("Resources")) {
    own_object = doc_.resolve(*r);
    own = own_object->dict_or_stream_dict();
  }
  if (ref)
    walking_.insert(*ref);
  // Form space goes through the form's own matrix first and then the caller's: with a scale by 2
  // and a ctm moving by (10, 0), (1, 1) becomes (2, 2) and then (12, 2). A form without usable
  // Resources borrows the caller's.
  walk(*object, own ? *own : resources, form_matrix.then(ctm), depth + 1);
  // Removed after the walk so that the same form can be drawn again later on the page.
  if (ref)
    walking_.erase(*ref);
}

// Runs the operators of one content stream. Points are transformed as they are read, so a later cm
// leaves the path built so far in place. Edges gather in `path` and reach `geometry` only through
// a painting operator; the matrix stack and the path are local, so a form cannot disturb its
// caller's.
void Walker::ops(std::span<const std::uint8_t> data, const Dict &resources, const Matrix &start,
                 std::size_t depth) {
  saturating_add<std::uint64_t>(decoded_, data.size());
  saturating_add<std::uint64_t>(streams_, 1);
  const auto parsed = folvex_content::parse(data);

  Matrix ctm = start;
  std::vector<Matrix> saved;
  std::optional<Point> current;
  std::optional<Point> subpath_start;
  std::vector<std::array<Point, 2>> pending; // closing edges of earlier open subpaths
  Geometry path;                             // the path being built, kept apart until painted
  const auto base = [&] {
    return Counts{geometry.segments.size(),
                  geometry.endpoints.size() + geometry.midpoints.size()};
  };
  const auto within_limits = [&] {
    return geometry.segments.size() + path.segments.size() < max_segments &&
           geometry.endpoints.size() + geometry.midpoints.size() + path.endpoints.size() +
                   path.midpoints.size() <
               max_points;
  };
  // Remembers the open subpath's closing edge; false when too many are pending.
  const auto leave_subpath = [&] {
    // After h or re the current point is back at the start, so a closed subpath leaves nothing
    // pending.
    if (current && subpath_start && gap(*current, *subpath_start) > min_edge) {
      if (pending.size() >= max_pending_closes)
        return false;
      pending.push_back({*current, *subpath_start});
    }
    return true;
  };
  const auto reset = [&] {
    path = Geometry{};
    pending.clear();
    current.reset();
    subpath_start.reset();
  };
  const auto paint = [&] {
    geometry.segments.insert(geometry.segments.end(), path.segments.begin(), path.segments.end());
    geometry.endpoints.insert(geometry.endpoints.end(), path.endpoints.begin(),
                              path.endpoints.end());
    geometry.midpoints.insert(geometry.midpoints.end(), path.midpoints.begin(),
                              path.midpoints.end());
    geometry.truncated = geometry.truncated || path.truncated;
    reset();
  };

  for (const Op &op : parsed.ops) {
    // Counts the unpainted path too. Stopping here drops that path and keeps what was painted.
    if (!within_limits()) {
      geometry.truncated = true;
      return;
    }
    const std::string &name = op.operator_;
    const auto &operands = op.operands;
    if (name == "cm") {
      if (const auto m = Op::nums<6>(operands))
        ctm = Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}.then(ctm);
    } else if (name == "q") {
      if (saved.size() >= max_saved_matrices) {
        geometry.truncated = true;
        return;
      }
      saved.push_back(ctm);
    } else if (name == "Q") {
      if (saved.empty()) {
        // A Q without a matching q goes back to the matrix this stream began with.
        ctm = start;
      } else {
        ctm = saved.back();
        saved.pop_back();
      }
    } else if (name == "m") {
      const auto v = Op::nums<2>(operands);
      if (!v)
        continue;
      if (!leave_subpath()) {
        geometry.truncated = true;
        return;
      }
      current = subpath_start = apply(ctm, (*v)[0], (*v)[1]);
    } else if (name == "l") {
      const auto v = Op::nums<2>(operands);
      if (!v || !current)
        continue;
      const Point to = apply(ctm, (*v)[0], (*v)[1]);
      add_edge(path, base(), *current, to);
      // Moves on even when add_edge refused the edge, unlike a refused curve, which leaves the
      // current point where it was.
      current = to;
    } else if (name == "c" || name == "v" || name == "y") {
      Point p1, p2, p3;
      if (name == "c") {
        const auto v = Op::nums<6>(operands);
        if (!v || !current)
          continue;
        p1 = apply(ctm, (*v)[0], (*v)[1]);
        p2 = apply(ctm, (*v)[2], (*v)[3]);
        p3 = apply(ctm, (*v)[4], (*v)[5]);
      } else {
        const auto v = Op::nums<4>(operands);
        if (!v || !current)
          continue;
        const Point a = apply(ctm, (*v)[0], (*v)[1]);
        p3 = apply(ctm, (*v)[2], (*v)[3]);
        // v uses the current point as its first control point; y uses its end point as the second.
        p1 = name == "v" ? *current : a;
        p2 = name == "v" ? a : p3;
      }
      const Point p0 = *current;
      if (!point_ok(p0) || !point_ok(p1) || !point_ok(p2) || !point_ok(p3))
        continue; // ignored whole
      const std::size_t before = path.segments.size();
      add_curve(path, base(), p0, p1, p2, p3, 0);
      // The middle is the curve's point at t = 1/2, not the chord's: (0, 0), (0, 4), (4, 4), (4,
      // 0) gives (2, 3). A curve that left no chord gets no targets.
      if (path.segments.size() > before)
        add_target(path, base(), p0, p3,
                   {(p0.x + 3 * p1.x + 3 * p2.x + p3.x) / 8, (p0.y + 3 * p1.y + 3 * p2.y + p3.y) / 8});
      current = p3;
    } else if (name == "h") {
      if (current && subpath_start) {
        add_edge(path, base(), *current, *subpath_start);
        // subpath_start stays set, so lines after h go on from the closed subpath's start.
        current = subpath_start;
      }
    } else if (name == "re") {
      const auto v = Op::nums<4>(operands);
      if (!v)
        continue;
      if (!leave_subpath()) {
        geometry.truncated = true;
        return;
      }
      const auto [x, y, w, h] = *v;
      // Each corner is transformed by itself, so a rotating or skewing matrix gives the true
      // outline rather than an upright box.
      const Point corners[4] = {apply(ctm, x, y), apply(ctm, x + w, y), apply(ctm, x + w, y + h),
                                apply(ctm, x, y + h)};
      for (int i = 0; i < 4; ++i)
        add_edge(path, base(), corners[i], corners[(i + 1) % 4]);
      current = subpath_start = corners[0];
    } else if (name == "f" || name == "F" || name == "f*" || name == "B" || name == "B*" ||
               name == "b" || name == "b*") {
      // Filling closes every open subpath, the last one included, so their closing edges are added
      // before painting. Stroking does not, which is why S ignores `pending` and s closes just the
      // last subpath.
      if (!leave_subpath()) {
        geometry.truncated = true;
        return;
      }
      for (const auto &[a, b] : pending) {
        if (!within_limits()) {
          path.truncated = true;
          break;
        }
        add_edge(path, base(), a, b);
      }
      paint();
    } else if (name == "s") {
      if (current && subpath_start)
        add_edge(path, base(), *current, *subpath_start);
      paint();
    } else if (name == "S") {
      paint();
    } else if (name == "n") {
      // Ends the path unpainted, as after a clip: its edges are dropped, but a limit it ran into
      // is still reported.
      geometry.truncated = geometry.truncated || path.truncated;
      reset();
    } else if (name == "Do") {
      if (operands.empty())
        continue;
      // The form starts from the ctm in force at this point, whether or not a path is being built.
      if (const auto xobject = operands.back().as_name())
        form(*xobject, resources, ctm, depth);
    }
  }
}

std::expected<Geometry, MeasureError> geometry(const Document &doc, std::size_t page_index) {
  const auto record = page(doc, page_index);
  if (!record)
    return std::unexpected(record.error());
  Dict resources;
  if (const Object *entry = record->dict.get("Resources")) {
    const auto value = doc.resolve(*entry);
    if (const Dict *dict = value->dict_or_stream_dict())
      resources = *dict;
  }
  Walker walker(doc);
  if (const Object *contents = record->dict.get("Contents"))
    walker.walk(*contents, resources, Matrix{}, 0);
  // Comes after the walk because the grid describes the lists as they stand when it is built.
  walker.geometry.build_index();
  // Without the move, returning a member of a local would copy all the lists.
  return std::move(walker.geometry);
}

} // namespace folvex_measure::snap
