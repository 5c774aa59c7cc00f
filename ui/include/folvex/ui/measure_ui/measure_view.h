#pragma once
// The measure state of one document view: the measurement in progress with its live reading
// and scale, the Measure panel's entries (snapping, drawing scale, viewport, label), the last
// problem and the caches of the saved measurements and the page's snapping geometry. Nothing of
// it is stored in the settings; a new view starts from the defaults below.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/measure/measurement.h"
#include "folvex/measure/snap.h"

namespace folvex_ui::measure_ui {

// The measure tool's kinds; Calibrate measures a page distance for the scale entry only.
enum class Tool : std::uint8_t { Distance = 0, Perimeter = 1, Area = 2, Calibrate = 3 };

// Exact, case-sensitive "distance", "perimeter", "area" or "calibrate"; anything else none.
std::optional<Tool> tool_from_name(std::string_view name);
std::string_view tool_name(Tool tool);
// The measurement kind a tool makes: Calibrate reads as a distance.
folvex_measure::MeasureKind kind_of(Tool tool);

// A value read from the document once per change: not read yet, the value, or its error text.
template <class T> using Cached = std::variant<std::monostate, T, std::string>;

constexpr double min_gap = folvex_measure::min_vertex_gap; // closer vertices are one point
constexpr std::size_t max_vertices = folvex_measure::max_vertices;
constexpr std::size_t max_label_chars = 128; // label and viewport name fields
constexpr std::size_t max_unit_chars = 12;   // the unit field

struct MeasureView {
  std::optional<std::size_t> page;             // page of the measurement in progress
  std::vector<folvex_measure::Point> vertices; // user space, at most max_vertices
  std::string unit = "in";
  std::string viewport_name = "Drawing scale";
  std::string label;
  std::optional<folvex_measure::Reading> reading;
  std::optional<folvex_measure::Scale> scale;
  std::optional<std::size_t> scale_page; // page the scale entry was last filled from
  std::optional<std::string> message;    // the last problem, shown in the panel
  std::uint64_t listing_generation = 0;
  Cached<folvex_measure::Listing> listing;
  std::optional<std::size_t> geometry_page;
  std::uint64_t geometry_generation = 0;
  Cached<folvex_measure::snap::Geometry> geometry;
  double sensitivity = 6.0; // snapping radius, screen points
  double scale_points = 72.0;
  double scale_units = 1.0;
  std::array<double, 4> viewport_rect{0, 0, 100, 100}; // x, y, width, height in view space
  bool snap_endpoints = true, snap_midpoints = true, snap_intersections = true, snap_paths = true;
  bool snap = true;
  bool entire_page = true;
  std::optional<Tool> tool; // the tool the measurement in progress was started with
  std::uint8_t decimals = 2;

  // Forgets the measurement in progress (vertices, page, reading, scale); the rest stays.
  void cancel();
  // The four targets as the snapper takes them.
  folvex_measure::snap::SnapOptions snap_options() const;
};

// Ends the measurement in progress on `page`. Calibrate fills scale_points from two vertices;
// the others queue the measurement edit into `queued` (replacing what waits there) once they
// have enough vertices and a scale, or leave the "needs at least" message and their vertices.
void finish(MeasureView &view, std::optional<folvex_engine::Edit> &queued,
            const folvex_engine::Document &document, std::size_t page, Tool tool,
            std::string_view author);

} // namespace folvex_ui::measure_ui
