// The optimisation job from the window: started on a copy of the active document on
// "folvex-optimize", followed each frame through its shared record (the overlay, a cancel
// request), and its copy named, asked for and written. The open document never changes.
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "folvex/engine/session.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/optimize_ui/optimize_ui.h"

namespace folvex_ui {

namespace {

// Runs one optimisation at a time on a detached thread and carries its end back to the window.
// start_optimize hands a job and a shared record to optimize_body; the worker writes its stage and
// result there and reads the cancel flag, while poll_optimize takes the result out and passes it
// to save_optimized. Failures before, at and after the thread's start reach the same notices. The
// explicit_job flag travels along, because it decides the copy's name, its detail text and whether
// a larger result may be saved.
void (*stage_hook)() = nullptr;

using optimize_ui::OptimizeProgress;
using Record = JobRecord<OptimizeProgress>;
namespace optimizer = folvex_engine::optimizer;

// The job body: the work with its stage reports, its end stored unless the record went bad.
void optimize_body(optimizer::OptimizeJob job, std::shared_ptr<Record> progress) {
  try {
    folvex_platform::thread_name::set("folvex-optimize");
    const auto on_stage = [&progress](const optimizer::OptimizeStage& stage) {
      // One visit to the record both publishes the stage and reads the cancel flag. If the record
      // can't be entered, go is empty and value_or(false) tells the work to stop, since nobody
      // could read its result.
      const std::optional<bool> go = progress->with([&](OptimizeProgress& p) {
        p.stage = stage;
        return !p.cancel_requested;
      });
      if (stage_hook) stage_hook();
      return go.value_or(false);
    };
    // Exceptions from the work become error values here, so the poll sees an end instead of a job
    // that stays pending.
    optimize_ui::OptimizeResult result = [&]() -> optimize_ui::OptimizeResult {
      try {
        return optimizer::OptimizeJob::work(std::move(job), on_stage);
      } catch (const std::exception& e) {
        return std::unexpected(folvex_engine::EditError::message_of(e.what()));
      } catch (...) {
        return std::unexpected(folvex_engine::EditError::message_of("unknown error"));
      }
    }();
    progress->with([&](OptimizeProgress& p) { p.result = std::move(result); });
  } catch (...) {
    // A record poisoned by a holder: the result is dropped, the poll gives the job up.
  }
}

}  // namespace

// Passing false makes this the job that saves nothing unless the copy is smaller; the empty list
// discards no hidden content.
void FolvexApp::reduce_file_size() {
  start_optimize(false, folvex_optimize::reduce_file_size_defaults(), {});
}

void FolvexApp::start_optimize(bool explicit_job, optimize_ui::OptimizeSettings settings,
                               std::vector<folvex_redact::sanitize::Hidden> discard) {
  if (!commit_form_typing()) return;
  const canvas::DocView* view = active();
  if (!view) return;
  if (optimization) {
    notify_tr("Optimization is already running");
    return;
  }
  const folvex_engine::DocId doc = view->doc;
  auto job = session.optimize_job(doc, settings, std::move(discard));
  if (!job) {
    save_optimized(doc, explicit_job, std::unexpected(job.error()));
    return;
  }
  auto progress = std::make_shared<Record>();
  try {
    // The thread gets its own shared_ptr to the record, so the record outlives whichever side lets
    // go first.
    std::thread(optimize_body, std::move(*job), progress).detach();
  } catch (const std::system_error& e) {
    // With no thread to store an end, the failure is stored here as the result; the poll_optimize
    // call below then reports it and clears the job like any other failure.
    progress->with([&](OptimizeProgress& p) {
      p.result = std::unexpected(folvex_engine::EditError::message_of(e.what()));
    });
  }
  optimization = Optimization{std::move(progress), doc, explicit_job};
  poll_optimize();
}

void optimize_ui::set_stage_hook_for_testing(void (*hook)()) { stage_hook = hook; }

// Only raises a flag: the worker meets it at its next stage report, and the job stays in place
// until the poll sees its end.
void FolvexApp::cancel_optimize() {
  if (!optimization) return;
  optimization->progress->with([](OptimizeProgress& p) { p.cancel_requested = true; });
}

bool FolvexApp::poll_optimize() {
  if (!optimization) return false;
  struct Seen {
    optimizer::OptimizeStage stage;
    std::optional<optimize_ui::OptimizeResult> result;
    bool cancel = false;
  };
  // The exchange takes the result out of the record, so the slow part, naming and asking, happens
  // outside the visit.
  const std::optional<Seen> seen = optimization->progress->with([](OptimizeProgress& p) {
    return Seen{p.stage, std::exchange(p.result, std::nullopt), p.cancel_requested};
  });
  if (!seen) {
    optimization.reset();
    optimize_notice.reset();
    notify_tr("Couldn't optimize the file");
    return false;
  }
  if (!seen->result) {
    optimize_notice = optimize_ui::stage_notice(seen->stage, seen->cancel);
    return true;
  }
  // Both values are copied before the reset destroys them, and the reset comes before
  // save_optimized so that the finished job no longer blocks a new one.
  const folvex_engine::DocId doc = optimization->doc;
  const bool explicit_job = optimization->explicit_job;
  optimization.reset();
  optimize_notice.reset();
  const optimize_ui::OptimizeResult& result = *seen->result;
  if (!result) {
    // The error text "cancelled" is the only mark that tells a cancel from a failure, so it must
    // match what the work returns.
    if (result.error().message() == "cancelled") notify_tr("Optimization cancelled");
    else save_optimized(doc, explicit_job, std::unexpected(result.error()));
    return false;
  }
  save_optimized(doc, explicit_job,
                 std::pair{result->bytes, optimize_ui::detail_text(*result, explicit_job)});
  return false;
}

void FolvexApp::save_optimized(
    folvex_engine::DocId doc, bool explicit_job,
    std::expected<std::pair<folvex_cos::bytes::SharedBuffer, std::string>, folvex_engine::EditError>
        result) {
  const folvex_engine::Document* record = session.find(doc);
  if (!record) return;
  const std::uint64_t before = record->bytes ? record->bytes->size() : 0;
  const std::string name = optimize_ui::copy_name(record->name, explicit_job);
  if (!result) {
    notify_fmt("Couldn't optimize the file: {e}", {{"e", result.error().message()}});
    return;
  }
  auto [bytes, detail] = std::move(*result);
  const std::uint64_t after = bytes ? bytes->size() : 0;
  // A reduced copy must be strictly smaller: 5000 bytes against 5000 ends here. An explicit job
  // goes on, and saved_text then says "not smaller".
  if (!explicit_job && after >= before) {
    notify_fmt("This file is already as small as it can be made ({size}). No copy was saved.",
               {{"size", optimize_ui::size_text(before)}});
    return;
  }
  pickers::UseArgs args;
  args.name = record->name;
  args.reduced = !explicit_job;
  pickers::Request request = pickers::request_for(pickers::Use::SaveOptimized, args);
  request.default_name = name;
  // The callback owns the bytes, detail and sizes, so it needs neither the session's record nor
  // the job when the path arrives.
  ask(std::move(request), std::nullopt,
      ask_one([bytes = std::move(bytes), detail = std::move(detail), before, after](
                  FolvexApp& app, std::filesystem::path path) {
        const std::string place = pickers::display_text(path);
        auto written = editing::write_atomically(path.string(), *bytes);
        if (!written) {
          app.notify_fmt("Couldn't write {path}: {e}", {{"path", place}, {"e", written.error().text}});
          return;
        }
        app.toast = Toast{optimize_ui::saved_text(place, before, after, detail), 0};
      }));
}

void FolvexApp::audit_active() {
  // Cleared first, so that a missing document or editor leaves no rows from an earlier audit.
  audit_rows.clear();
  const canvas::DocView* view = active();
  const folvex_engine::Document* record = view ? session.find(view->doc) : nullptr;
  if (!record || !record->editor) return;
  audit_rows = folvex_optimize::audit::audit_space(record->editor->doc,
                                                   record->bytes ? record->bytes->size() : 0);
}

}  // namespace folvex_ui
