// Printing from the application: opening the print dialog, the printer listing, the options
// query and the print jobs on unnamed detached workers (each answers on a one-message channel
// and wakes the window), the print copy made on "folvex-print" from a snapshot of the document
// (laying out and drawing hundreds of pages as pictures takes seconds), the answers taken each
// frame, and saving the print-ready PDF.
#include <exception>
#include <thread>

#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/print_ui/print_ui.h"

namespace folvex_ui {

namespace {

namespace spool = folvex_print::spool;

void (*copy_hook)() = nullptr;

// The labels of the document's pages, in page order.
std::vector<std::string> page_labels_of(const folvex_engine::Document& doc) {
  std::vector<std::string> labels;
  labels.reserve(doc.info.pages.size());
  for (const auto& p : doc.info.pages) labels.push_back(p.label);
  return labels;
}

// Runs the work on a detached thread; a failure to start one counts as the worker gone, which
// the poll reports like a worker that stopped.
template <typename Body>
void start_worker(Body body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (...) {
  }
}

void take_listing(print_ui::PrintDraft& d, std::vector<spool::Printer> list) {
  if (!d.printer_chosen) d.printer = print_ui::default_printer(list);
  d.printers = std::move(list);
  d.looking_for_printers = false;
}

}  // namespace

void FolvexApp::open_print() {
  if (!active_view || *active_view >= views.size()) return;
  const canvas::DocView& view = views[*active_view];
  std::vector<spool::Printer> list;
  bool looking = false;
  if (printer_lister) {
    if (!print_tasks.listing) list_printers_in_background();
    list = print_draft.printers;
    looking = true;
  } else {
    list = spool::printers(print_limits);
  }
  std::vector<std::uint64_t> selected(view.selected_pages.begin(), view.selected_pages.end());
  print_draft = print_ui::reopened(std::move(print_draft), std::move(list), looking, view.page,
                                   std::move(selected));
  dialog = Dialog::plain(Dialog::Kind::Print);
}

void FolvexApp::list_printers_in_background() {
  auto [sender, receiver] = print_ui::channel<std::vector<spool::Printer>>();
  print_tasks.listing = std::move(receiver);
  start_worker([sender = std::move(sender), lister = printer_lister, wake = wake]() mutable {
    try {
      sender.send(lister());
      if (wake) wake();
    } catch (...) {
      // Nothing sent: the poll reads the gone sender as a listing that ended without a list.
    }
  });
}

void FolvexApp::printer_properties() {
  print_ui::PrintDraft& d = print_draft;
  if (!d.printer || d.reading_options) return;
  // Options read once are shown and hidden; a reading that failed is tried again when the
  // panel is opened again.
  if (d.driver_options && d.driver_options->first == *d.printer &&
      (d.show_driver_options || !d.driver_options_unread)) {
    d.show_driver_options = !d.show_driver_options;
    return;
  }
  // The query reads the PPD and runs "lpoptions": a worker does it, the panel says so meanwhile.
  const std::string name = *d.printer;
  auto [sender, receiver] = print_ui::channel<print_ui::OptionsAnswer>();
  print_tasks.options.emplace(name, std::move(receiver));
  d.reading_options = name;
  d.show_driver_options = true;
  start_worker([sender = std::move(sender), name, limits = print_limits, wake = wake]() mutable {
    try {
      auto options = spool::printer_options(name, limits);
      sender.send(options ? print_ui::OptionsAnswer(std::move(*options))
                          : print_ui::OptionsAnswer(std::unexpected(options.error().message())));
      if (wake) wake();
    } catch (...) {
    }
  });
}

void FolvexApp::poll_print() {
  print_ui::PrintDraft& d = print_draft;
  if (print_tasks.listing) {
    auto got = print_tasks.listing->try_receive();
    if (auto* list = std::get_if<std::vector<spool::Printer>>(&got)) {
      print_tasks.listing.reset();
      take_listing(d, std::move(*list));
    } else if (std::holds_alternative<print_ui::Gone>(got)) {
      print_tasks.listing.reset();
      take_listing(d, d.printers);
    }
  }
  if (print_tasks.options) {
    auto got = print_tasks.options->second.try_receive();
    if (!std::holds_alternative<print_ui::Nothing>(got)) {
      const std::string name = std::move(print_tasks.options->first);
      print_tasks.options.reset();
      d.reading_options.reset();
      auto* options = std::get_if<print_ui::OptionsAnswer>(&got);
      // Kept only for the printer still chosen; the panel was closed when the choice changed.
      if (options && d.printer == name) {
        if (*options) {
          d.driver_options.emplace(name, std::move(**options));
          d.driver_options_unread.reset();
        } else {
          d.driver_options.emplace(name, std::vector<spool::PrinterOption>{});
          d.driver_options_unread = std::move(options->error());
        }
        d.driver_choices.clear();
      } else {
        d.show_driver_options = false;
      }
    }
  }
  std::vector<std::pair<std::string, print_ui::JobAnswer>> answers;
  std::erase_if(print_tasks.jobs, [&](auto& entry) {
    auto got = entry.second.try_receive();
    if (std::holds_alternative<print_ui::Nothing>(got)) return false;
    if (auto* answer = std::get_if<print_ui::JobAnswer>(&got))
      answers.emplace_back(entry.first, std::move(*answer));
    else
      answers.emplace_back(entry.first,
                           std::unexpected(std::string("the print job stopped unexpectedly")));
    return true;
  });
  for (const auto& [printer, answer] : answers)
    toast = Toast{print_ui::job_answer_text(printer, answer), 0};
  std::vector<std::pair<print_ui::Preparing, print_ui::CopyAnswer>> made;
  std::erase_if(print_tasks.preparing, [&](print_ui::Preparing& p) {
    auto got = p.answer.try_receive();
    if (std::holds_alternative<print_ui::Nothing>(got)) return false;
    print_ui::CopyAnswer answer =
        std::unexpected(std::string("the print job stopped unexpectedly"));
    if (auto* copy = std::get_if<print_ui::CopyAnswer>(&got)) answer = std::move(*copy);
    made.emplace_back(std::move(p), std::move(answer));
    return true;
  });
  for (auto& [p, answer] : made) {
    bool started = false;
    if (!answer) notify_error(answer.error());
    else if (!p.printer) started = save_print_pdf(p.name, std::move(*answer));
    else {
      send_to_printer(std::move(*p.printer), std::move(p.job), std::move(*answer));
      started = true;
    }
    // As before the copy was made off this thread: what did not start leaves the dialog open,
    // so it comes back with its choices while its document is still the one shown.
    const canvas::DocView* view = active();
    if (!started && !dialog && view && view->doc.value == p.doc) open_print();
  }
}

std::optional<widgets::ProgressRecord> FolvexApp::print_notice() const {
  if (print_tasks.preparing.empty()) return std::nullopt;
  return widgets::ProgressRecord{std::string(i18n::t("Preparing the pages to print\u2026")), 0,
                                 false};
}

bool FolvexApp::print_now() {
  if (!commit_form_typing()) return false;
  const canvas::DocView* view = active();
  const folvex_engine::Document* doc = view ? session.find(view->doc) : nullptr;
  if (!doc) return false;
  const std::vector<std::string> labels = page_labels_of(*doc);
  auto settings = print_draft.settings(doc->info.pages.size(), labels);
  if (!settings) {
    toast = Toast{settings.error(), 0};
    return false;
  }
  // The file dialog comes once the copy is made: one open already keeps this dialog open now.
  if (!print_draft.printer && pickers.busy()) {
    notify_tr("Another file dialog is still open. Finish with it first.");
    return false;
  }
  // The worker takes a copy of the document: the session stays on this thread.
  auto job = session.print_job(doc->id, std::move(*settings));
  if (!job) {
    notify_error(job.error().message());
    return false;
  }
  auto [sender, receiver] = print_ui::channel<print_ui::CopyAnswer>();
  print_tasks.preparing.push_back(print_ui::Preparing{
      doc->id.value, doc->name, print_draft.printer,
      print_draft.printer ? print_draft.job(doc->name) : spool::Job{}, std::move(receiver)});
  start_worker([sender = std::move(sender), job = std::move(*job), wake = wake]() mutable {
    try {
      folvex_platform::thread_name::set("folvex-print");
      if (copy_hook) copy_hook();
      auto pdf = [&]() -> print_ui::CopyAnswer {
        try {
          auto made = folvex_engine::PrintJob::work(std::move(job));
          if (!made) return std::unexpected(made.error().message());
          return std::move(*made);
        } catch (const std::exception& e) {
          return std::unexpected(std::string(e.what()));
        }
      }();
      sender.send(std::move(pdf));
      if (wake) wake();
    } catch (...) {
      // Nothing sent: the poll reports the job as stopped.
    }
  });
  return true;
}

void print_ui::set_copy_hook_for_testing(void (*hook)()) { copy_hook = hook; }

void FolvexApp::send_to_printer(std::string printer, spool::Job job,
                                folvex_cos::bytes::SharedBuffer pdf) {
  auto [sender, receiver] = print_ui::channel<print_ui::JobAnswer>();
  start_worker([sender = std::move(sender), pdf = std::move(pdf), job = std::move(job),
                limits = print_limits, wake = wake]() mutable {
    try {
      auto sent = spool::submit(*pdf, job, limits);
      sender.send(sent ? print_ui::JobAnswer(std::move(*sent))
                       : print_ui::JobAnswer(std::unexpected(sent.error().message())));
      if (wake) wake();
    } catch (...) {
      // Nothing sent: the poll reports the job as stopped.
    }
  });
  notify_fmt("Sending to {printer}…", {{"printer", printer}});
  print_tasks.jobs.emplace_back(std::move(printer), std::move(receiver));
}

bool FolvexApp::save_print_pdf(std::string_view name, folvex_cos::bytes::SharedBuffer pdf) {
  pickers::UseArgs args;
  args.name = std::string(name);
  auto request = pickers::request_for(pickers::Use::SavePrintPdf, args);
  request.default_name = print_ui::print_file_name(name);
  return ask(std::move(request), std::nullopt,
             ask_one([pdf = std::move(pdf)](FolvexApp& app, std::filesystem::path path) {
               auto written = editing::write_atomically(path.string(), *pdf);
               if (written)
                 app.notify_fmt("Saved the print-ready PDF to {path}",
                                {{"path", pickers::display_text(path)}});
               else
                 app.notify_fmt("Could not save: {e}", {{"e", written.error().text}});
             }));
}

}  // namespace folvex_ui
