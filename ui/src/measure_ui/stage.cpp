// The measure tool's rules on one page: gate, kind change, Escape, the pointer point with
// snapping and the 45-degree constraint, clicks, the finishing keys, and the live reading with
// what the frame draws.
#include "folvex/ui/measure_ui/stage.h"

#include <algorithm>
#include <cmath>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::measure_ui {

namespace {

using canvas::Vec2;
using folvex_measure::Point;

const char *const truncated_notice =
    "This drawing exceeds the snapping limit; only the first paths are used.";
const char *const unreadable_notice = "Some page content couldn't be read; snapping uses the rest.";
const char *const crowded_notice =
    "This area has too many overlapping paths; intersection snapping is limited.";

double gap(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// User space to view space of one page as an affine map, read once per frame from three points
// (the engine's mapping is affine: the crop box, the page's turn and its unit).
struct ViewMap {
  Point origin, ex, ey;
  Point apply(Point p) const {
    return {origin.x + p.x * ex.x + p.y * ey.x, origin.y + p.x * ex.y + p.y * ey.y};
  }
};

std::optional<ViewMap> view_map(const folvex_engine::Document &doc, std::size_t page) {
  const auto o = doc.measurement_to_view(page, {0, 0});
  const auto x = doc.measurement_to_view(page, {1, 0});
  const auto y = doc.measurement_to_view(page, {0, 1});
  if (!o || !x || !y)
    return std::nullopt;
  return ViewMap{*o, {x->x - o->x, x->y - o->y}, {y->x - o->x, y->y - o->y}};
}

Vec2 on_screen(const canvas::PageXform &xf, const ViewMap &map, Point user) {
  const Point v = map.apply(user);
  return xf.view_to_screen({static_cast<float>(v.x), static_cast<float>(v.y)});
}

// Screen points per displayed page point.
double zoom_of(const canvas::PageXform &xf) {
  const bool turned = xf.rotation % 180 == 90;
  const double shown = turned ? xf.rect.height() : xf.rect.width();
  return std::max(shown / std::max(double{xf.size.x}, 0.001), min_zoom);
}

// Reads the page's snapping geometry again when the cache holds another page or document state.
const Cached<folvex_measure::snap::Geometry> &
geometry_of(MeasureView &view, const folvex_engine::Document &doc, std::size_t page) {
  const bool stale = std::holds_alternative<std::monostate>(view.geometry) ||
                     view.geometry_page != page || view.geometry_generation != doc.changes;
  if (stale) {
    auto read = doc.measurement_paths(page);
    if (read)
      view.geometry = std::move(*read);
    else
      view.geometry = std::move(read.error());
    view.geometry_page = page;
    view.geometry_generation = doc.changes;
  }
  return view.geometry;
}

struct PointerPoint {
  Point user;
  Vec2 view;
  std::optional<folvex_measure::snap::SnapKind> snapped;
};

// The pointer's user point, snapped to the drawing when snapping is on.
PointerPoint snapped_point(MeasureView &view, const StageIn &in, Vec2 v, Point user) {
  PointerPoint p{user, v, std::nullopt};
  if (!view.snap)
    return p;
  const auto &geometry = geometry_of(view, *in.document, in.page);
  if (const auto *error = std::get_if<std::string>(&geometry)) {
    view.message = *error;
    return p;
  }
  const auto &g = std::get<folvex_measure::snap::Geometry>(geometry);
  if (g.truncated)
    view.message = i18n::t(truncated_notice);
  else if (g.unreadable > 0)
    view.message = i18n::t(unreadable_notice);
  const double zoom = zoom_of(in.xform);
  const double reach = view.sensitivity / zoom;
  double tolerance = reach;
  if (const auto probe = in.document->measurement_to_user(in.page, {v.x + reach, v.y}))
    tolerance = gap(*probe, user);
  if (view.snap_intersections && g.intersection_limited(user, tolerance))
    view.message = i18n::t(crowded_notice);
  if (const auto found = g.snap(user, view.snap_options(), tolerance); found && *found) {
    p.user = (*found)->point;
    p.snapped = (*found)->kind;
  }
  return p;
}

// A click on the page: a new measurement here, the scale at its first vertex, closing an area,
// appending a vertex, and the second vertex ending a distance.
void click(MeasureView &view, Tool tool, const StageIn &in, Point p, Vec2 pointer,
           const std::optional<ViewMap> &map, std::optional<folvex_engine::Edit> &queued) {
  if (view.page != in.page) {
    view.cancel();
    view.page = in.page;
  }
  if (view.vertices.empty()) {
    auto scale = in.document->measurement_scale(in.page, p);
    if (!scale) {
      view.message = std::move(scale.error());
      return;
    }
    view.scale = std::move(*scale);
    view.message.reset();
  }
  if (tool == Tool::Area && view.vertices.size() >= 3 && map) {
    const Vec2 first = on_screen(in.xform, *map, view.vertices.front());
    if (std::hypot(first.x - pointer.x, first.y - pointer.y) <= close_radius) {
      finish(view, queued, *in.document, in.page, tool, in.author);
      return;
    }
  }
  const bool same = !view.vertices.empty() && gap(view.vertices.back(), p) < min_gap;
  if (!same && view.vertices.size() < max_vertices)
    view.vertices.push_back(p);
  if ((tool == Tool::Distance || tool == Tool::Calibrate) && view.vertices.size() == 2)
    finish(view, queued, *in.document, in.page, tool, in.author);
}

} // namespace

std::string_view snap_label(folvex_measure::snap::SnapKind kind) {
  using K = folvex_measure::snap::SnapKind;
  switch (kind) {
  case K::Endpoint:
    return i18n::t("Endpoint");
  case K::Midpoint:
    return i18n::t("Midpoint");
  case K::Intersection:
    return i18n::t("Intersection");
  case K::Path:
    return i18n::t("Path");
  }
  return {};
}

bool measure_stage(MeasureView &view, Tool tool, const StageIn &in,
                   std::optional<folvex_engine::Edit> &queued, StageOut &out) {
  const auto *doc = in.document;
  if (!doc || !doc->editor || !in.permitted || in.page >= doc->info.pages.size())
    return false;
  if (view.tool != tool) {
    view.cancel();
    view.tool = tool;
  }
  if (!in.text_focus && in.escape)
    view.cancel();

  std::optional<PointerPoint> pointer;
  if (in.pointer && in.xform.rect.contains(*in.pointer)) {
    out.crosshair = true;
    const Vec2 v = in.xform.screen_to_view(*in.pointer);
    if (const auto user = doc->measurement_to_user(in.page, {v.x, v.y})) {
      pointer = snapped_point(view, in, v, *user);
      if (in.shift && !view.vertices.empty())
        pointer->user = folvex_measure::snap::constrain(view.vertices.back(), pointer->user);
    }
  }
  const std::optional<ViewMap> map = view_map(*doc, in.page);
  if (in.clicked && pointer)
    click(view, tool, in, pointer->user, *in.pointer, map, queued);

  if (view.page != in.page || view.vertices.empty())
    return true;
  const bool shape = tool == Tool::Perimeter || tool == Tool::Area;
  if (shape && (in.double_clicked || (!in.text_focus && in.enter))) {
    finish(view, queued, *doc, in.page, tool, in.author);
    if (view.vertices.empty())
      return true;
  }
  if (!in.text_focus && in.backspace)
    view.vertices.pop_back();

  // A full list takes no more vertices: the pointer point would only make the reading fail.
  std::vector<Point> points = view.vertices;
  const bool room = points.size() < max_vertices;
  if (pointer && room && (points.empty() || gap(points.back(), pointer->user) > min_gap))
    points.push_back(pointer->user);
  if (view.scale && !points.empty()) {
    auto reading = folvex_measure::reading(kind_of(tool), points, *view.scale);
    if (reading)
      view.reading = std::move(*reading);
    else
      view.message = reading.error().message();
  }
  if (!map || points.empty())
    return true;
  Drawing drawing;
  drawing.closed = tool == Tool::Area;
  drawing.points.reserve(points.size());
  for (const Point &p : points)
    drawing.points.push_back(on_screen(in.xform, *map, p));
  if (pointer) {
    const Vec2 at = on_screen(in.xform, *map, pointer->user);
    if (pointer->snapped)
      drawing.snapped.emplace(at, *pointer->snapped);
    if (view.reading)
      drawing.reading.emplace(at, view.reading->text);
  }
  out.drawing = std::move(drawing);
  return true;
}

} // namespace folvex_ui::measure_ui
