#pragma once
// The vector geometry of a page for snapping the measure tool's pointer: ends, middles and
// crossings of painted lines, points on them, and the 45-degree constraint.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/measure/error.h"
#include "folvex/measure/scale.h"

namespace folvex_measure::snap {

constexpr std::size_t max_segments = 20000;          // more would slow every pointer move
constexpr std::size_t max_points = 40000;            // endpoints and midpoints together
constexpr std::size_t max_pending_closes = 20000;    // open subpaths of one path
constexpr std::size_t max_saved_matrices = 256;      // q nesting of one stream
constexpr std::size_t max_form_depth = 32;           // nested form XObjects
constexpr std::size_t max_streams = 4096;            // content streams walked for one page
constexpr std::uint64_t max_decoded = 16777216;      // bytes of decoded content for one page
constexpr int max_curve_depth = 12;                  // halvings of one curve (4096 chords)
constexpr double curve_flatness = 0.2;               // user units a chord may stray
constexpr std::size_t max_intersection_segments = 256; // segments near the pointer crossed
constexpr double max_tolerance = 10000;              // user units

struct SnapOptions {
  bool endpoints = true;
  bool midpoints = true;
  bool intersections = true;
  bool paths = true;
};

// Cells of a geometry's segments and points, so that a query looks only near the pointer.
struct Grid;

enum class SnapKind : std::uint8_t { Endpoint = 0, Midpoint = 1, Intersection = 2, Path = 3 };

struct Snap {
  Point point;
  double distance = 0;
  SnapKind kind = SnapKind::Endpoint;
  bool operator==(const Snap &) const = default;
};

struct Geometry {
  std::vector<std::array<Point, 2>> segments;
  std::vector<Point> endpoints;
  std::vector<Point> midpoints;
  std::uint64_t unreadable = 0; // content streams that failed to decode (saturating)
  bool truncated = false;       // a limit stopped the collection
  // Built by `geometry` (or `build_index` after filling the lists by hand); without it, or once
  // the lists have changed size, a query looks at every item. Rebuild after changing the lists.
  std::shared_ptr<const Grid> grid;

  // One straight edge, with its ends and middle as snap points.
  void edge(Point a, Point b);
  // One cubic Bézier flattened into chords (segments only).
  void curve(Point p0, Point p1, Point p2, Point p3, int depth);
  // The snap points of a curve: its two ends and its middle.
  void target(Point start, Point end, Point middle);
  // Files the current lists in a grid; the answers stay those of looking at every item.
  void build_index();

  // The best snap point within the tolerance of the pointer, or none.
  std::expected<std::optional<Snap>, MeasureError> snap(Point pointer, SnapOptions options,
                                                        double tolerance) const;
  // Whether more segments lie near the pointer than intersection snapping looks at.
  bool intersection_limited(Point pointer, double tolerance) const;
};

// The painted geometry of a page; fails only for a page that does not exist.
std::expected<Geometry, MeasureError> geometry(const folvex_cos::document::Document &doc,
                                               std::size_t page);
// The pointer turned about the anchor to the nearest multiple of 45 degrees.
Point constrain(Point anchor, Point pointer);

} // namespace folvex_measure::snap
