// The accessibility check off the UI thread: one "folvex-a11y" thread reads a clone of the
// editor's document (which shares only the object layer's locked caches with it), so a large or
// hostile file never holds the window or the automation channel; the results are taken in by a
// later frame.
#include <mutex>
#include <thread>

#include "folvex/a11y/check.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui::a11y_ui {

struct CheckJob {
  std::uint64_t doc = 0;
  bool then_report = false;  // the report waits for this check (UI thread only)
  std::mutex mutex;
  bool done = false;  // guarded by mutex, as are the two below
  bool failed = false;
  std::vector<folvex_a11y::RuleResult> results;
  std::thread thread;

  CheckJob() = default;
  CheckJob(const CheckJob&) = delete;
  CheckJob& operator=(const CheckJob&) = delete;
  // The check cannot be stopped part way: dropping the job waits for its end.
  ~CheckJob() {
    if (thread.joinable()) thread.join();
  }
  bool finished() {
    std::lock_guard lock(mutex);
    return done;
  }
};

bool report_after_check(A11yState& state, std::uint64_t doc) {
  if (!state.job || state.job->doc != doc) return false;
  state.job->then_report = true;
  return true;
}

}  // namespace folvex_ui::a11y_ui

namespace folvex_ui {

namespace {

const folvex_engine::Document* check_target(const FolvexApp& app) {
  if (!app.active_view || *app.active_view >= app.views.size()) return nullptr;
  return app.session.find(app.views[*app.active_view].doc);
}

void check_body(a11y_ui::CheckJob* job, folvex_cos::document::Document doc,
                folvex_a11y::Options options, std::function<void()> wake) {
  try {
    folvex_platform::thread_name::set("folvex-a11y");
    std::vector<folvex_a11y::RuleResult> results = folvex_a11y::check(doc, options);
    std::lock_guard lock(job->mutex);
    job->results = std::move(results);
  } catch (...) {
    std::lock_guard lock(job->mutex);
    job->failed = true;
  }
  {
    std::lock_guard lock(job->mutex);
    job->done = true;
  }
  try {
    if (wake) wake();
  } catch (...) {
  }
}

}  // namespace

void FolvexApp::run_accessibility_check() {
  const folvex_engine::Document* record = check_target(*this);
  if (!record) return;
  if (!record->editor) {
    notify_tr("This document can't be checked: it couldn't be read for editing");
    return;
  }
  if (a11y.job) return;
  folvex_a11y::Options options;
  options.rules = a11y_options.rules;
  options.pages = a11y_ui::checked_pages(a11y_options);
  auto job = std::make_shared<a11y_ui::CheckJob>();
  job->doc = record->id.value;
  try {
    job->thread = std::thread(check_body, job.get(), record->editor->doc.clone(),
                              std::move(options), wake);
  } catch (...) {
    notify_tr("This document can't be checked: it couldn't be read for editing");
    return;
  }
  a11y.job = std::move(job);
}

bool FolvexApp::poll_accessibility_check() {
  if (!a11y.job) return false;
  if (!a11y.job->finished()) return true;
  const std::shared_ptr<a11y_ui::CheckJob> job = std::exchange(a11y.job, nullptr);
  if (job->thread.joinable()) job->thread.join();
  // A document closed meanwhile: its results are dropped.
  if (!session.find(folvex_engine::DocId{job->doc})) return false;
  if (job->failed) {
    notify_tr("This document can't be checked: it couldn't be read for editing");
    return false;
  }
  std::vector<folvex_a11y::RuleResult> results = std::move(job->results);
  a11y_ui::apply_skips(results, a11y_options.skipped);
  const std::size_t n = a11y_ui::failed(results);
  a11y.results = std::move(results);
  a11y.doc = job->doc;
  panels.right = RightPanel::Accessibility;
  std::string notice = a11y_ui::check_notice(n);
  // After a fix the notice names that rule's status first.
  if (const auto fixed = std::exchange(a11y.fixed, std::nullopt))
    for (const auto& r : *a11y.results)
      if (r.rule == *fixed) {
        notice = i18n::fmt(i18n::t("{rule} - {status}"),
                           {{"rule", i18n::t(folvex_a11y::name(r.rule))},
                            {"status", i18n::t(folvex_a11y::display_label(r.status))}}) +
                 ". " + notice;
        break;
      }
  toast = Toast{std::move(notice), 0};
  if (job->then_report || a11y_options.report) show_accessibility_report();
  return false;
}

void FolvexApp::settle_accessibility_check() {
  if (a11y.job && a11y.job->thread.joinable()) a11y.job->thread.join();
  poll_accessibility_check();
}

std::optional<widgets::ProgressRecord> FolvexApp::accessibility_notice() const {
  if (!a11y.job) return std::nullopt;
  return widgets::ProgressRecord{std::string(i18n::t("Checking accessibility\u2026")), 0, false};
}

}  // namespace folvex_ui
