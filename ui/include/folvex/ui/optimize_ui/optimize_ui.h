#pragma once
// File-size optimisation from the window: the PDF Optimizer's draft, the job's shared progress
// record, the texts the poll and the save show, and the optimizer and space audit bodies.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/edit_error.h"
#include "folvex/engine/optimizer.h"
#include "folvex/optimize/audit.h"
#include "folvex/optimize/options.h"
#include "folvex/platform/window_frame.h"
#include "folvex/redact/sanitize.h"
#include "folvex/ui/look/notices.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::optimize_ui {

using OptimizeSettings = folvex_optimize::OptimizeOptions;
using ImageSettings = folvex_optimize::ImageSettings;
using Hidden = folvex_redact::sanitize::Hidden;

// The PDF Optimizer's values, kept for the whole run.
struct OptimizeDraft {
  std::vector<Hidden> discard;  // in the order they were ticked
  OptimizeSettings settings = folvex_optimize::reduce_file_size_defaults();
  bool audit_requested = false;
  std::uint8_t tab = 0;  // Images, Discard Objects, Discard User Data, Clean Up
};

// What the job hands back: the new file and what it did, or the engine's error.
using OptimizeResult =
    std::expected<folvex_engine::optimizer::OptimizeOutcome, folvex_engine::EditError>;

// Shared by the UI thread and "folvex-optimize" behind one JobRecord.
struct OptimizeProgress {
  folvex_engine::optimizer::OptimizeStage stage;
  std::optional<OptimizeResult> result;  // the poll takes it out
  bool cancel_requested = false;
};

// A byte count as the messages show it: "1023 bytes", "1.0 KB", "1.0 MB" (not translated).
std::string size_text(std::uint64_t bytes);
// The overlay of a running job at its last stage ("Cancelling…" once a cancel was asked).
widgets::ProgressRecord stage_notice(const folvex_engine::optimizer::OptimizeStage& stage,
                                     bool cancel_requested);
// "; 3 images optimized, 1 item discarded", or empty (always for the preset's jobs).
// The text of why the image stage left a picture alone.
std::string_view left_alone_reason(folvex_optimize::LeftAlone why);
std::string detail_text(const folvex_engine::optimizer::OptimizeOutcome& outcome, bool explicit_job);
// The copy's default name: the name up to its last "." with " (optimized).pdf" or
// " (reduced).pdf".
std::string copy_name(std::string_view document_name, bool explicit_job);
// The saved copy's message, with the sizes before and after.
std::string saved_text(std::string_view place, std::uint64_t before, std::uint64_t after,
                       std::string_view detail);

// The JPEG quality preset nearest to a quality, ties to the lower one: its English label.
std::string_view quality_label(std::uint8_t quality);
// Choosing a compression kind in the list: JPEG keeps a JPEG quality, else starts at 60.
folvex_optimize::Compression choose_compression(const folvex_optimize::Compression& current,
                                                std::size_t kind);
// Ticking (true) or clearing a discard kind in the list.
void set_discard(std::vector<Hidden>& discard, Hidden kind, bool ticked);

// The audit's rows as the Space Audit shows them: (label, bytes, percentage) for each row with
// bytes, in order, then ("Total", the sum, "100.00%").
struct AuditLine {
  std::string label;  // English
  std::string bytes;
  std::string percent;
};
std::vector<AuditLine> audit_lines(const std::vector<folvex_optimize::audit::SpaceEntry>& rows);

// The bodies the dialog hub draws.
struct OptimizerPressed {
  bool confirm = false;
  bool close = false;
};
void image_row(folvex_platform::window::Frame& frame, std::string_view id, std::string_view heading,
               ImageSettings& settings);
void discard_box(folvex_platform::window::Frame& frame, std::vector<Hidden>& discard, Hidden kind,
                 std::string_view english_label);
OptimizerPressed optimizer_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                                OptimizeDraft& draft);
// True when OK was pressed.
bool audit_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                const std::vector<folvex_optimize::audit::SpaceEntry>& rows);

// A test seam: called on the job's thread at each stage it reports, after the overlay can show
// it, so that a test can hold the job there. Set once, before any job starts.
void set_stage_hook_for_testing(void (*hook)());

}  // namespace folvex_ui::optimize_ui
