// The measure state's names, cancelling and finishing a measurement.
#include "folvex/ui/measure_ui/measure_view.h"

#include <array>
#include <cmath>
#include <utility>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::measure_ui {

namespace {
// The order must match the values of Tool: tool_from_name casts the index to a Tool, and tool_name
// uses a Tool as the index.
constexpr std::array<std::string_view, 4> names = {"distance", "perimeter", "area", "calibrate"};
// The colour of a saved measurement, 0..1.
constexpr std::array<double, 3> saved_colour{0, 0.47, 0.84};
} // namespace

std::optional<Tool> tool_from_name(std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name)
      return static_cast<Tool>(i);
  }
  return std::nullopt;
}

std::string_view tool_name(Tool tool) { return names[static_cast<std::size_t>(tool)]; }

folvex_measure::MeasureKind kind_of(Tool tool) {
  switch (tool) {
  case Tool::Perimeter:
    return folvex_measure::MeasureKind::Perimeter;
  case Tool::Area:
    return folvex_measure::MeasureKind::Area;
  case Tool::Distance:
  // Calibration measures the line between its two points, so it reads as a distance.
  case Tool::Calibrate:
    break;
  }
  return folvex_measure::MeasureKind::Distance;
}

// Clears only the measurement in progress. The scale entry stays, which lets finish store a
// calibrated distance and then cancel.
void MeasureView::cancel() {
  vertices.clear();
  page.reset();
  reading.reset();
  scale.reset();
}

folvex_measure::snap::SnapOptions MeasureView::snap_options() const {
  return {snap_endpoints, snap_midpoints, snap_intersections, snap_paths};
}

// A calibration changes only the scale entry, while the other tools queue an edit. On each early
// return the queued edit is left as it was.
void finish(MeasureView &view, std::optional<folvex_engine::Edit> &queued,
            const folvex_engine::Document &document, std::size_t page, Tool tool,
            std::string_view author) {
  if (tool == Tool::Calibrate) {
    if (view.vertices.size() == 2) {
      const auto a = document.measurement_to_view(page, view.vertices[0]);
      const auto b = document.measurement_to_view(page, view.vertices[1]);
      // Measured in view coordinates: points at (100, 100) and (400, 500) differ by 300 and 400,
      // which gives 500. The real distance is left for the user to enter.
      if (a && b)
        view.scale_points = std::hypot(b->x - a->x, b->y - a->y);
    }
    view.cancel();
    return;
  }
  const std::size_t needed = tool == Tool::Area ? 3 : 2;
  if (view.vertices.size() < needed) {
    const std::string n = std::to_string(needed);
    // The vertices are kept, so the user can add the points that are still wanting.
    view.message = i18n::fmt(i18n::t("This measurement needs at least {n} points."), {{"n", n}});
    return;
  }
  if (!view.scale)
    return;
  folvex_measure::NewMeasurement m;
  m.kind = kind_of(tool);
  // Copied before the cancel below empties the view's vertices and scale.
  m.points = view.vertices;
  m.scale = *view.scale;
  m.label = view.label;
  m.author = std::string(author);
  m.page = page;
  m.fill.reset();
  m.color = saved_colour;
  m.opacity = 1;
  m.width = 1;
  queued = folvex_engine::Edit{folvex_engine::edits::AddMeasurement{std::move(m)}};
  view.cancel();
}

} // namespace folvex_ui::measure_ui
