// The optimisation job: taken from an open document on the UI thread, worked on a copy anywhere,
// its stages reported to a callback that may stop it.
#include <mutex>

#include "folvex/engine/optimizer.h"
#include "folvex/engine/session.h"
#include "folvex/optimize/optimize.h"
#include "folvex/organize/dedupe.h"
#include "save_options.h"

namespace folvex_engine {

namespace optimizer {

namespace {

using Clock = std::function<std::chrono::system_clock::time_point()>;

std::mutex clock_lock; // guards the clock a test sets
// Kept as a function static so that it is built on first use. Callers hold clock_lock for as long
// as they use the reference; an empty function means the system clock.
Clock &test_clock() {
  static Clock clock;
  return clock;
}

// A set clock is called with the mutex still held, so it must not itself call now() or
// set_clock_for_testing: std::mutex is not recursive and the thread would block on itself.
std::chrono::system_clock::time_point now() {
  std::lock_guard lock(clock_lock);
  return test_clock() ? test_clock()() : std::chrono::system_clock::now();
}

EditError cancelled() { return EditError::of(EditError::Kind::Cancelled); }

} // namespace

void set_clock_for_testing(Clock clock) {
  std::lock_guard lock(clock_lock);
  test_clock() = std::move(clock);
}

// The job is taken by value, so every step changes the job's own document. A stop or a failure
// returns only the error, and the half-worked document goes away with the job.
std::expected<OptimizeOutcome, EditError> OptimizeJob::work(OptimizeJob job,
                                                            const StageCallback &on_stage) {
  // No callback counts as a yes to every stage; a callback returning false stops the job.
  const auto ask = [&](OptimizeStage stage) { return !on_stage || on_stage(stage); };
  using Kind = OptimizeStage::Kind;
  if (!ask({Kind::RemovingUserData}))
    return std::unexpected(cancelled());
  OptimizeOutcome outcome;
  if (!job.hidden.empty()) {
    auto removed = folvex_redact::sanitize::remove_hidden(job.doc, job.hidden);
    // None of the chosen kinds in the file is nothing to remove, not a reason to stop optimising.
    const bool none = !removed && std::holds_alternative<folvex_redact::RedactError::NothingHidden>(
                                      removed.error().value);
    if (!removed && !none)
      return std::unexpected(EditError::of(EditError::Kind::Redact, removed.error().message()));
    if (removed)
      outcome.hidden = std::move(*removed);
  }

  // With 3 of 10 images done the caller gets {Image, 3, 10}; any other optimiser stage is told as
  // CleaningUp. The answer goes back to the optimiser, which does the stopping itself.
  const folvex_optimize::Progress progress = [&](const folvex_optimize::Stage &stage) {
    if (const auto *images = std::get_if<folvex_optimize::Stage::Images>(&stage.value))
      return ask({Kind::Image, images->done, images->total});
    return ask({Kind::CleaningUp});
  };
  auto optimized = folvex_optimize::optimize_with_progress(job.doc, job.settings, progress);
  if (!optimized) {
    // A stop inside the optimiser arrives as its error, and is turned into the same Cancelled that
    // a stop between stages gives.
    if (optimized.error().kind == folvex_optimize::OptimizeError::Kind::Cancelled)
      return std::unexpected(cancelled());
    return std::unexpected(EditError::of(EditError::Kind::Optimize, optimized.error().message()));
  }
  outcome.report = *optimized;

  if (!ask({Kind::Merging}))
    return std::unexpected(cancelled());
  // Gathered after the optimiser has run, so that the list matches the objects the document holds
  // by then.
  std::vector<folvex_cos::object::ObjRef> every;
  for (const std::uint32_t num : job.doc.object_numbers())
    every.push_back({num, job.doc.generation(num)});
  outcome.merged = folvex_organize::dedupe::dedupe_resources(job.doc, every, false);

  // The last point at which the callback can stop the job: the write below does not ask it.
  if (!ask({Kind::Writing}))
    return std::unexpected(cancelled());
  auto written = folvex_cos::writer::write_full(job.doc, job.write_options);
  if (!written)
    return std::unexpected(EditError::write_failed(written.error().message()));
  outcome.bytes = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
  return outcome;
}

} // namespace optimizer

std::expected<optimizer::OptimizeJob, EditError>
Session::optimize_job(DocId id, const folvex_optimize::OptimizeOptions &settings,
                      std::vector<folvex_redact::sanitize::Hidden> hidden) {
  const Document *record = find_settled(id);
  if (!record)
    return std::unexpected(EditError::no_such_document());
  // Checked before the editor, so a signed document that is also read-only is refused as
  // SignedRewrite.
  if (detail::is_signed_record(*record))
    return std::unexpected(EditError::of(EditError::Kind::SignedRewrite));
  if (!record->editor)
    return std::unexpected(EditError::not_editable(record->read_only_reason.value_or("")));
  // The clock is read here, so the modification date is when the job was made, not when its
  // writing ends.
  return optimizer::OptimizeJob{record->editor->doc.clone(), std::move(hidden),
                                detail::save_options_at(optimizer::now()), settings};
}

// Both halves run on the calling thread, with no callback to stop them. The bytes are only
// returned: the record's saved state stays as it was.
std::expected<optimizer::OptimizeOutcome, EditError>
Session::optimized_bytes(DocId id, const folvex_optimize::OptimizeOptions &settings,
                         std::vector<folvex_redact::sanitize::Hidden> hidden) {
  auto job = optimize_job(id, settings, std::move(hidden));
  if (!job)
    return std::unexpected(std::move(job.error()));
  return optimizer::OptimizeJob::work(std::move(*job), {});
}

} // namespace folvex_engine
