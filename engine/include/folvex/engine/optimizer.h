#pragma once
// "Reduce file size": an optimised copy of an open document, written whole. The job is taken on
// the UI thread (a private copy of the document with the settings) and worked on any thread,
// reporting its stages to a callback that may stop it. The open document never changes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/edit_error.h"
#include "folvex/optimize/options.h"
#include "folvex/redact/sanitize.h"

namespace folvex_engine::optimizer {

// The stage the callback is told of, in the order they come.
struct OptimizeStage {
  enum class Kind : std::uint8_t {
    RemovingUserData = 0, // before anything else
    Image = 1,            // the optimiser's images: `done` of `total` next
    CleaningUp = 2,       // the optimiser's later passes
    Merging = 3,          // before identical resources are merged
    Writing = 4,          // before the copy is written
  };
  Kind kind = Kind::RemovingUserData;
  std::size_t done = 0;  // Image only
  std::size_t total = 0; // Image only
  bool operator==(const OptimizeStage &) const = default;
};

// Answers true to go on, false to stop the job.
using StageCallback = std::function<bool(const OptimizeStage &)>;

// What a finished job gives.
struct OptimizeOutcome {
  folvex_cos::bytes::SharedBuffer bytes;  // the new file
  folvex_redact::sanitize::Report hidden; // what the removal found; empty when none asked
  folvex_optimize::OptimizeReport report; // the optimiser's counters
  std::size_t merged = 0;                 // objects merged into identical ones
};

struct OptimizeJob {
  folvex_cos::document::Document doc;                  // a copy; shares only the object caches
  std::vector<folvex_redact::sanitize::Hidden> hidden; // kinds to remove first; empty: none
  folvex_cos::writer::WriteOptions write_options;      // as a full save writes
  folvex_optimize::OptimizeOptions settings;

  // Removes the hidden kinds, optimises, merges identical resources and writes the copy whole;
  // "cancelled" when the callback says stop at any stage report.
  static std::expected<OptimizeOutcome, EditError> work(OptimizeJob job,
                                                        const StageCallback &on_stage);
};

// Test seam: the clock a new job's modification date is read from (none: the system clock).
void set_clock_for_testing(std::function<std::chrono::system_clock::time_point()> clock);

} // namespace folvex_engine::optimizer
