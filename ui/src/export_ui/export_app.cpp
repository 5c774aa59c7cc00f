// The confirmed export dialog: the job made from the active document, the folder asked for, the
// thread started, and each frame the count or the final message in the toast.
#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/export_ui/export_ui.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui {

void FolvexApp::begin_export(ExportKind kind) {
  if (!commit_form_typing()) return;
  const canvas::DocView* view = active();
  const folvex_engine::Document* record = view ? session.find(view->doc) : nullptr;
  if (!record) return;
  export_ui::ExportJob job;
  job.source = record->export_source();
  job.base_name = export_ui::base_name(record->name);
  job.kind = kind;
  job.pages = export_draft.pages.pages(record->info.pages.size());
  job.dpi = export_draft.dpi;
  job.format = export_draft.format;
  job.min_image_px = export_draft.min_image_px;
  job.progress = std::make_shared<export_ui::ProgressRecord>(
      export_ui::ExportProgress{0, job.pages.size(), std::nullopt});
  ask(pickers::request_for(pickers::Use::ExportOutputFolder), std::nullopt,
      ask_one([job = std::move(job)](FolvexApp& app, std::filesystem::path folder) mutable {
        app.start_export(std::move(job), folder);
      }));
}

void FolvexApp::start_export(export_ui::ExportJob job, const std::filesystem::path& folder) {
  job.folder = folder;
  job.folder_text = pickers::display_text(folder);
  job.language = i18n::CURRENT;
  std::shared_ptr<export_ui::ProgressRecord> progress = job.progress;
  if (!progress) return;
  try {
    std::thread(export_ui::run, job).detach();
  } catch (const std::system_error& e) {
    const std::string message = i18n::fmt(
        i18n::t("{msg} to {dir}"),
        {{"msg", i18n::fmt(i18n::t("Export stopped: {e}"), {{"e", e.what()}})},
         {"dir", job.folder_text}});
    progress->with([&](export_ui::ExportProgress& p) { p.message = message; });
  }
  export_progress = std::move(progress);
}

bool FolvexApp::poll_export() {
  if (!export_progress) return false;
  struct Seen {
    std::size_t done = 0, total = 0;
    std::optional<std::string> message;
  };
  const std::optional<Seen> seen = export_progress->with([](export_ui::ExportProgress& p) {
    return Seen{p.done, p.total, std::exchange(p.message, std::nullopt)};
  });
  // A record poisoned by its worker will never end: it is given up, and said so, rather than
  // kept and looked at every frame for the rest of the run.
  if (!seen) {
    export_progress.reset();
    notify_tr("The export stopped unexpectedly");
    return false;
  }
  if (seen->message) {
    export_progress.reset();
    notify_error(*seen->message);
    return false;
  }
  if (seen->total > 1)
    notify_fmt("Exporting… {d} of {t}",
               {{"d", fmt::format("{}", seen->done)}, {"t", fmt::format("{}", seen->total)}});
  return true;
}

}  // namespace folvex_ui
