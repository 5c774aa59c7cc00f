// Text recognition of the open document from the window: the job started on a snapshot of the
// active document on "folvex-ocr", followed each frame through its shared record, and its words
// laid over the pages as one undoable change. The batch over files is started here too; its
// worker is ocr_batch.cpp.
#include <exception>
#include <system_error>
#include <thread>

#include "files/page_dialog_controls.h"
#include "folvex/engine/session.h"
#include "folvex/ocr/ocr.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/base/batch_priority.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"

namespace folvex_ui {

namespace {

using ocr_ui::OcrProgress;
using ocr_ui::OcrRecord;
namespace ocr = folvex_engine::ocr;

// The job body: the engine loaded (or its failure), the pages run one after the other with the
// progress stored before each, the outcome stored unless the record went bad.
void recognize_body(ocr::OcrJob job, std::shared_ptr<OcrRecord> progress) {
  try {
    folvex_platform::thread_name::set("folvex-ocr");
    ocr_ui::OcrOutcome outcome;
    try {
      auto engine = ocr::engine();
      if (!engine) {
        outcome = std::move(engine.error());
      } else {
        outcome = job.run(**engine, [&progress](std::size_t done, std::size_t total) {
          progress->with([&](OcrProgress& p) {
            p.done = done;
            p.total = total;
          });
          return true;
        });
      }
    } catch (const std::exception& e) {
      // The poll still hears of the end: a job that threw never leaves its record pending.
      outcome = std::string(e.what());
    } catch (...) {
      outcome = std::string("text recognition failed unexpectedly");
    }
    progress->with([&](OcrProgress& p) { p.result = std::move(outcome); });
  } catch (...) {
    // A record poisoned by a holder: the outcome is dropped, the poll gives the job up.
  }
}

}  // namespace

void FolvexApp::start_ocr() {
  const canvas::DocView* view = active();
  if (!view) return;
  if (ocr_progress) {
    notify_tr("Text recognition is already running");
    return;
  }
  const folvex_engine::DocId doc = view->doc;
  if (const folvex_engine::Document* record = session.find(doc); record && record->read_only_reason) {
    notify_error(*record->read_only_reason);
    return;
  }
  // A range that runs backwards or past the end recognises nothing, never every page.
  if (ocr_draft.pages == ocr_ui::OcrPageChoice::Range) {
    if (auto refused = dialogs::range_refusal(ocr_draft.from, ocr_draft.to, view->page_count)) {
      notify_error(*refused);
      return;
    }
  }
  const std::vector<std::size_t> pages = ocr_ui::page_list(ocr_draft, view->page);
  std::optional<ocr::OcrJob> job = session.ocr_job(doc, pages, ocr_ui::settings_of(ocr_draft));
  if (!job) return;
  auto progress = std::make_shared<OcrRecord>(OcrProgress{{}, 0, job->chosen.size()});
  try {
    std::thread(recognize_body, std::move(*job), progress).detach();
  } catch (const std::system_error& e) {
    // No record is left behind: nothing runs, and a later start may try again.
    notify_fmt("Couldn't start {name}: {e}", {{"name", "folvex-ocr"}, {"e", e.what()}});
    return;
  }
  ocr_progress = std::move(progress);
  ocr_doc = doc;
  poll_ocr();
}

void FolvexApp::show_progress(std::string text) {
  if (toast && toast->text == text) return;
  toast = Toast{std::move(text), 0};
}

bool FolvexApp::poll_ocr() {
  const bool batch_running = poll_ocr_batch();
  if (!ocr_progress) return batch_running;
  struct Seen {
    ocr_ui::OcrOutcome result;
    std::uint64_t done = 0, total = 0;
  };
  std::optional<Seen> seen = ocr_progress->with([](OcrProgress& p) {
    return Seen{std::exchange(p.result, std::monostate{}), p.done, p.total};
  });
  // A record poisoned by its worker will never end: it is given up, so that a new job may start.
  if (!seen) {
    ocr_progress.reset();
    notify_tr("Text recognition stopped unexpectedly");
    return batch_running;
  }
  if (std::holds_alternative<std::monostate>(seen->result)) {
    show_progress(ocr_ui::page_progress(seen->done, seen->total));
    return true;
  }
  ocr_progress.reset();
  if (const auto* failure = std::get_if<std::string>(&seen->result)) {
    notify_error(*failure);
    return batch_running;
  }
  const auto& pages = std::get<std::vector<ocr::OcrPage>>(seen->result);
  auto words = session.apply_ocr(ocr_doc, pages);
  if (!words) {
    notify_error(words.error().message());
    return batch_running;
  }
  if (const folvex_engine::Document* record = session.find(ocr_doc)) {
    const folvex_render::inspect::DocInfo summary = record->info;
    for (auto& v : views) {
      if (v.doc != ocr_doc) continue;
      v.document_changed(summary);
      break;
    }
  }
  toast = Toast{ocr_ui::document_summary(pages, *words), 0};
  return batch_running;
}

void FolvexApp::ocr_files(std::vector<std::filesystem::path> paths) {
  if (paths.empty()) return;
  if (batch_progress) {
    notify_tr("Text recognition is already running");
    return;
  }
  ocr::OcrSettings settings = ocr_ui::settings_of(ocr_draft);
  ask(pickers::request_for(pickers::Use::OcrOutputFolder), std::nullopt,
      ask_one([paths = std::move(paths), settings = std::move(settings)](
                  FolvexApp& app, std::filesystem::path folder) mutable {
        app.ocr_files_into(std::move(paths), std::move(settings), std::move(folder));
      }));
}

void FolvexApp::ocr_files_into(std::vector<std::filesystem::path> paths, ocr::OcrSettings settings,
                               std::filesystem::path folder) {
  if (batch_progress) {
    notify_tr("Text recognition is already running");
    return;
  }
  auto progress = std::make_shared<ocr_ui::BatchRecord>(
      ocr_ui::BatchProgress{std::nullopt, 0, paths.size()});
  ocr_ui::BatchJob job{std::move(paths), std::move(settings), std::move(folder), i18n::CURRENT,
                       progress};
  try {
    // Started from the window: the run yields the processor to its frames.
    std::thread([job = std::move(job)]() mutable {
      lower_batch_thread_priority();
      ocr_ui::run_batch(std::move(job));
    }).detach();
  } catch (const std::system_error& e) {
    notify_fmt("Couldn't start {name}: {e}", {{"name", "folvex-ocr-files"}, {"e", e.what()}});
    return;
  }
  batch_progress = std::move(progress);
  poll_ocr();
}

bool FolvexApp::poll_ocr_batch() {
  if (!batch_progress) return false;
  struct Seen {
    std::optional<std::string> summary;
    std::uint64_t done = 0, total = 0;
  };
  std::optional<Seen> seen = batch_progress->with([](ocr_ui::BatchProgress& p) {
    return Seen{std::exchange(p.summary, std::nullopt), p.done, p.total};
  });
  if (!seen) {
    batch_progress.reset();
    return false;
  }
  if (!seen->summary) {
    show_progress(ocr_ui::file_progress(seen->done, seen->total));
    return true;
  }
  batch_progress.reset();
  toast = Toast{std::move(*seen->summary), 0};
  return false;
}

}  // namespace folvex_ui
