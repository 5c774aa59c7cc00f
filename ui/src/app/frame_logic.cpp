// The first half of every frame: everything that changes the application state without
// drawing, in a fixed order. Nothing here waits: queues are polled, lists emptied under their
// lock, and work that needs another frame asks for a redraw.
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/app/autosave.h"
#include "folvex/ui/canvas/doc_view.h"
#include "app/frame_steps.h"

namespace folvex_ui {

namespace w = folvex_platform::window;

namespace {

constexpr std::string_view document_changed =
    "The document changed while you were choosing a file, so nothing was changed.";
// The minute between autosaves; tests of the whole program shorten it.
double autosave_seconds = 60;
// How soon a frame looks again for a summary still being read.
constexpr std::chrono::milliseconds summary_poll{30};

void desktop_events(FolvexApp& app, w::Frame& frame) {
  if (!app.event_source) return;
  for (ShellEvent& event : app.event_source()) {
    if (event.quit) {
      frame.send(w::ViewportCommand::close());
      continue;
    }
    const std::vector<std::filesystem::path> paths(event.paths.begin(), event.paths.end());
    app.open_paths(paths);
  }
}

void close_request(FolvexApp& app, w::Frame& frame) {
  if (!frame.input().close_requested) return;
  if (app.quit_confirmed) {
    app.shutdown_recovery();
    return;
  }
  if (app.any_unsaved_work()) {
    frame.send(w::ViewportCommand::cancel_close());
    app.close_prompt = ClosePrompt::quit();
    return;
  }
  app.shutdown_recovery();
}

void view_activity(FolvexApp& app, w::Frame& frame) {
  const bool dialogs = app.link_prompt || app.password_prompt || app.owner_prompt ||
                       app.close_prompt || app.dialog || app.update_window_open ||
                       app.palette_open;
  const bool blocked = dialogs || !frame.input().focused;
  const canvas::DocView* active = app.active();
  if (active && (app.fronted.empty() || app.fronted.back() != active->doc)) {
    std::erase_if(app.fronted, [&](folvex_engine::DocId id) {
      return id == active->doc || !app.session.find(id);
    });
    app.fronted.push_back(active->doc);
  }
  app.view_active.reset();
  if (!blocked && active) app.view_active = active->doc;
  // An area selection survives only on the active view of an unblocked window.
  if (app.area_selecting && app.area_selecting != app.view_active) app.area_selecting.reset();
  // A middle-button drag belongs to the active view, and ends under a dialog or prompt.
  for (std::size_t v = 0; v < app.views.size(); ++v) {
    if (dialogs || app.active_view != v) app.views[v].autoscroll.reset();
  }
}

// Finished background reads and file dialogs, each run only while its binding still fits.
void file_results(FolvexApp& app) {
  std::vector<FileRequest> reads;
  {
    std::lock_guard hold(app.finished->lock);
    reads.swap(app.finished->reads);
  }
  for (FileRequest& request : reads) {
    if (!app.binding_fits(request.binding)) {
      app.notify_tr(document_changed);
      continue;
    }
    app.use_files(request.purpose, std::move(request.files));
  }
  pickers::run_finished(app);
}

}  // namespace

void set_autosave_interval_for_tests(double seconds) { autosave_seconds = seconds; }

Binding FolvexApp::bind_active() const {
  if (!active_view || *active_view >= views.size()) return Binding::none();
  const folvex_engine::DocId id = views[*active_view].doc;
  if (const auto* record = session.find(id))
    return Binding{Binding::Kind::WithChanges, id, record->changes};
  return Binding{Binding::Kind::WithoutChanges, id, 0};
}

bool FolvexApp::binding_fits(const Binding& binding) const {
  if (binding.kind == Binding::Kind::None) return true;
  if (!active_view || *active_view >= views.size()) return false;
  if (views[*active_view].doc != binding.document) return false;
  const auto* record = session.find(binding.document);
  if (binding.kind == Binding::Kind::WithChanges)
    return record && record->changes == binding.changes;
  return record == nullptr;
}

void FolvexApp::logic(w::Frame& frame) {
  // Step 1 (the context handle) is the frame itself: delayed redraws go through it. Workers
  // keep a waker of their own.
  if (!wake) wake = [waker = frame.waker()] { waker.request_redraw(); };
  if (dialog != previous_dialog) {
    previous_dialog = dialog;
    ++dialog_generation;
  }
  frame_steps::set_language(*this);
  frame_steps::fonts(*this, frame);
  frame_steps::theme_choice(*this, frame);
  frame_steps::interface_zoom(*this, frame);
  // Wheel speed was set by the raw-input hook before the wheel events were applied.
  frame_steps::grid_drop(*this, frame);
  if (active()) combine.current = false;
  frame_steps::dropped_files(*this, frame);
  desktop_events(*this, frame);
  if (const canvas::DocView* view = active()) drain_js(view->doc);
  frame_steps::automation(*this, frame);
  close_request(*this, frame);
  if (recovery_store) {
    const double wait = last_autosave + autosave_seconds - frame.input().time;
    if (wait <= 0) {
      last_autosave = frame.input().time;
      autosave_now();
    } else {
      // An idle window draws no frames; edited work must still reach its copy on time.
      for (std::size_t v = 0; v < views.size(); ++v) {
        if (!has_unsaved_work(v)) continue;
        frame.request_redraw_after(
            std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(wait * 1000))));
        break;
      }
    }
  }
  poll_updates();
  // The Combine tab's finished staging and combining; while its job runs a frame comes back.
  combine_poll();
  if (combine_busy()) frame.request_redraw_after(summary_poll);
  // The accessibility check's end; the thread asks for a frame, and one comes back to look.
  if (poll_accessibility_check()) frame.request_redraw_after(summary_poll);
  // Summaries read in the background are taken in without waiting; while any is still being
  // read a frame comes back to look.
  if (take_summaries()) frame.request_redraw();
  if (summaries_pending()) frame.request_redraw_after(summary_poll);
  // A closed document's render threads end on their own; a frame comes back until they have.
  if (release_closed()) frame.request_redraw_after(summary_poll);
  // The printer list, the printer's options and the print jobs answered by their workers.
  poll_print();
  // The export's count and final message.
  if (poll_export()) frame.request_redraw_after(std::chrono::milliseconds(200));
  // Text recognition's progress or result, then the optimiser's, then the action runner's.
  if (poll_ocr()) frame.request_redraw_after(std::chrono::milliseconds(200));
  if (poll_optimize()) frame.request_redraw_after(std::chrono::milliseconds(50));
  if (poll_action()) frame.request_redraw_after(std::chrono::milliseconds(200));
  std::vector<PendingCommand> taken = std::exchange(pending_commands, {});
  frame_steps::keys(*this, frame);
  view_activity(*this, frame);
  if (process_pending_edits()) {
    if (!close_prompt) frame_steps::run_deferred(*this, std::move(taken));
  } else {
    // The edit that had to go first (the typing, committed) was refused: the commands of the
    // frame do not run, and the user is told which and why rather than seeing nothing.
    if (!taken.empty()) report_held_back(taken.front().id);
  }
  file_results(*this);
  // A quit finished by a save whose file was chosen in a dialog.
  if (std::exchange(close_window_requested, false)) frame.send(w::ViewportCommand::close());
}

}  // namespace folvex_ui
