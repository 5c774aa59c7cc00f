// Measurement edits: the measurement library's operations on the document being edited.
#include "folvex/measure/measurement.h"
#include "folvex/measure/scale.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

// Only the library's message text crosses over, filed under the Measure kind; any other detail of
// the library's error is dropped here.
EditError measure_error(const folvex_measure::MeasureError &error) {
  return EditError::of(EditError::Kind::Measure, error.message());
}

} // namespace

// Tries each measurement alternative in turn and leaves any other edit to the unavailable error,
// so a further measurement edit needs its own branch before the last line.
std::expected<void, EditError> measure(folvex_cos::document::Document &doc, const Edit &edit,
                                       EditCtx &ctx) {
  if (const auto *e = std::get_if<edits::AddMeasurement>(&edit.value)) {
    if (auto done = folvex_measure::add(doc, e->measurement, ctx.meta()); !done)
      return std::unexpected(measure_error(done.error()));
    return {};
  }
  if (const auto *e = std::get_if<edits::SetMeasurementScale>(&edit.value)) {
    // Unlike adding a measurement, this uses nothing from the edit context.
    if (auto done = folvex_measure::set_scale(doc, e->page, e->rect, e->viewport, e->scale); !done)
      return std::unexpected(measure_error(done.error()));
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch
