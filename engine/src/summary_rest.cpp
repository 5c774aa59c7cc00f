// The rest of an opening, read after the first page: the reading thread and the hand-over.
#include "summary_rest.h"

#include "folvex/engine/xfa_runner.h"
#include "signatures.h"

#include "folvex/platform/thread_name.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <fmt/format.h>

#include "folvex/engine/session.h"

namespace folvex_engine::detail {

namespace {

// Below the interface and the renders (which run up to 10 below their creator), which the user
// waits for: the lowest niceness there is.
constexpr int rest_niceness = 19;

} // namespace

ContentLists read_content_lists(const Neighbours &seams, const folvex_cos::document::Document &doc,
                                const folvex_cos::bytes::SharedBuffer &bytes,
                                std::optional<std::vector<LinkItem>> links,
                                const std::shared_ptr<const folvex_sign::pdf::TrustStore> &trust,
                                const std::shared_ptr<folvex_sign::pdf::DigestCache> &digests,
                                const std::stop_token &stop) {
  ContentLists lists;
  if (auto list = seams.fields_with_adopted(doc)) {
    lists.adopted_fields = list->adopted;
    lists.fields = std::make_shared<const std::vector<FormField>>(std::move(list->fields));
    lists.field_memo = std::move(list->memo);
  }
  // Lists left unread after a stop are never taken in: the record that wanted them is gone.
  if (stop.stop_requested())
    return lists;
  lists.marks = seams.marks_present(doc);
  lists.added = seams.list_added(doc);
  if (stop.stop_requested())
    return lists;
  lists.links = links ? std::move(*links) : seams.links(doc);
  if (stop.stop_requested())
    return lists;
  lists.signatures = list_signatures(doc, bytes, trust, digests, lists.field_memo);
  return lists;
}

void take_content_lists(Document &record, ContentLists lists) {
  if (!record.editor)
    return;
  if (lists.adopted_fields == 1)
    record.editor->doc.note_repair(
        "the form's /Fields list omits 1 field; it was read from the page annotations");
  else if (lists.adopted_fields > 1)
    record.editor->doc.note_repair(fmt::format(
        "the form's /Fields list omits {} fields; they were read from the page annotations",
        lists.adopted_fields));
  if (lists.fields) {
    record.fields = std::move(lists.fields);
    record.field_memo = std::move(lists.field_memo);
  }
  record.marks = std::move(lists.marks);
  record.added = std::move(lists.added);
  record.links = std::move(lists.links);
  if (lists.signatures)
    record.signatures = std::move(lists.signatures);
}

std::shared_ptr<PendingSummary>
PendingSummary::start(Work work,
                      folvex_render::inspect::DocInfo first, std::string_view thread) {
  auto pending = std::make_shared<PendingSummary>();
  // The thread writes only into the pending state, which it never outlives: the destructor joins.
  auto run = [state = pending.get(), work = std::move(work),
              first = std::move(first)](std::stop_token stop) mutable {
    const PagesRead pages_read = [state](folvex_render::inspect::DocInfo pages) {
      std::lock_guard guard(state->lock_);
      state->pages_ = std::move(pages);
    };
    std::optional<SummaryRest> rest;
    try {
      rest = work(pages_read, std::move(stop));
    } catch (...) {
      // The work guards its own steps; an escape here leaves the pages as they were read.
      rest.emplace(SummaryRest{std::move(first), std::nullopt, std::nullopt});
    }
    std::lock_guard guard(state->lock_);
    state->result_ = std::move(rest);
    state->pages_.reset(); // the rest has them
    state->ready_.notify_all();
  };
  try {
    // A copy: should the thread not start, the original still runs here.
    pending->thread_ = std::jthread([run, name = std::string(thread)](std::stop_token stop) mutable {
      folvex_platform::thread_name::set(name);
      // The first page is drawn meanwhile: its render and the frames that show it come first,
      // and the threads this one starts inherit its niceness.
      errno = 0;
      const int nice = ::getpriority(PRIO_PROCESS, 0);
      if (errno == 0)
        ::setpriority(PRIO_PROCESS, 0, std::min(nice + rest_niceness, 19));
      run(std::move(stop));
    });
  } catch (const std::system_error &) {
    run({}); // no thread to be had: read now
  }
  return pending;
}

PendingSummary::~PendingSummary() = default; // the jthread asks its work to stop, then joins

std::optional<SummaryRest> PendingSummary::take(bool wait) {
  std::unique_lock guard(lock_);
  if (wait)
    ready_.wait(guard, [this] { return result_.has_value(); });
  return std::exchange(result_, std::nullopt);
}

std::optional<folvex_render::inspect::DocInfo> PendingSummary::take_pages() {
  std::lock_guard guard(lock_);
  return std::exchange(pages_, std::nullopt);
}

bool PendingSummary::has_news() {
  std::lock_guard guard(lock_);
  return result_.has_value() || pages_.has_value();
}

bool settle(Document &record, bool wait) {
  if (!record.pending_summary)
    return false;
  auto rest = record.pending_summary->take(wait);
  if (!rest) {
    // The record stood on its first page's geometry for every page until now.
    auto pages = record.pending_summary->take_pages();
    if (!pages)
      return false;
    record.info.version = std::move(pages->version);
    record.info.file_size = pages->file_size;
    record.info.pages = std::move(pages->pages);
    return true;
  }
  record.pending_summary.reset();
  if (rest->form) {
    // The form laid out from its template replaces the placeholder the record opened with.
    auto &form = *rest->form;
    record.bytes = std::move(form.bytes);
    record.unjoined.reset();
    record.display_bytes = std::move(form.display_bytes);
    record.display_appended = record.display_bytes != record.bytes;
    record.render = std::move(form.render);
    record.pool = form.pool ? std::move(*form.pool) : make_pool(record.display_bytes, record.render);
    if (record.editor) {
      record.editor->doc = std::move(form.doc);
      record.editor->saved_bytes = record.editor->doc.bytes;
    }
    ++record.changes;
  }
  if (rest->xfa_report)
    record.xfa_report = std::move(rest->xfa_report);
  if (rest->xfa_template)
    record.xfa_template = std::move(rest->xfa_template);
  record.pending_js.append(std::move(rest->script_output));
  if (rest->scripts_too_long)
    record.pending_js.errors.push_back(xfa::too_long_line);
  record.info = std::move(rest->info);
  if (rest->lists)
    take_content_lists(record, std::move(*rest->lists));
  // An XFA form's notes are shown to the user as well.
  if (record.info.xfa.has_value())
    note_warnings(record.warnings, record.info.notes);
  return true;
}

} // namespace folvex_engine::detail
