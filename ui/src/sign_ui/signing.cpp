// The sign dialog's state and options, the signed copy's proposed name, and the ID worker.
#include "folvex/ui/sign_ui/signing.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

#include "folvex/platform/thread_name.h"
#include "base/utf8.h"

namespace folvex_ui::sign_ui {

SignDraft new_sign_draft(std::span<const DigitalIdEntry> ids, std::size_t page,
                         std::optional<std::array<double, 4>> placement,
                         std::optional<std::string> field, std::optional<std::uint8_t> certify,
                         std::uint64_t opening) {
  SignDraft draft;
  draft.placement = placement;
  draft.field_name = std::move(field);
  draft.page_index = page;
  draft.certify = certify;
  draft.opening = opening;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i].unusable) {
      draft.selected = i;
      break;
    }
  }
  draft.step = ids.empty() ? 1 : 0;
  return draft;
}

std::optional<std::string> trimmed_or_none(std::string_view text) {
  const std::string_view t = text::trim_white_space(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

folvex_sign::pdf::SignOptions sign_options(const SignDraft& draft) {
  folvex_sign::pdf::SignOptions o;
  o.rect = draft.placement;
  o.field = draft.field_name;
  o.reason = trimmed_or_none(draft.reason);
  o.location = trimmed_or_none(draft.location);
  o.page = draft.page_index;
  o.certify = draft.certify.has_value();
  o.certification_level = draft.certify.value_or(0);
  o.show_name = draft.show_name;
  o.show_date = draft.show_date;
  o.show_reason = draft.show_reason;
  o.show_location = draft.show_location;
  o.show_dn = draft.show_distinguished_name;
  o.show_labels = draft.show_labels;
  return o;
}

std::string suggested_signed_name(std::string_view name) {
  // Case-sensitive on purpose: "Report.Pdf" keeps its ending, as people who typed it meant it.
  while (name.ends_with(".pdf")) name.remove_suffix(4);
  while (name.ends_with(".PDF")) name.remove_suffix(4);
  return std::string(name) + "_signed.pdf";
}

const DigitalIdEntry* usable_selection(std::span<const DigitalIdEntry> ids,
                                       std::optional<std::size_t> selected) {
  if (!selected || *selected >= ids.size() || ids[*selected].unusable) return nullptr;
  return &ids[*selected];
}

std::string_view level_label(std::uint8_t level) {
  switch (level) {
    case level_no_changes: return "No changes allowed";
    case level_annotations: return "Annotations, form fill-in, and digital signatures";
    default: return "Form fill-in and digital signatures";
  }
}

// The worker writes `answer` and then sets `ready`; the window's thread reads `answer` only after
// it saw `ready`, and moves an unread answer out before the next job starts. The frames so never
// wait on a lock the worker holds.
struct IdWorker::State {
  std::atomic<bool> running{false};
  std::atomic<bool> ready{false};
  std::optional<IdAnswer> answer;
  std::function<void()> wake;  // set before the first job, read only after
};

IdWorker::IdWorker(std::function<void()> wake) : state_(std::make_shared<State>()) {
  state_->wake = std::move(wake);
}

IdWorker::~IdWorker() {
  if (thread_.joinable()) thread_.join();
}

bool IdWorker::start(std::uint64_t opening, IdWork work, std::function<IdAnswer()> job) {
  if (state_->running.load(std::memory_order_acquire)) return false;
  if (thread_.joinable()) thread_.join();
  if (state_->ready.load(std::memory_order_acquire)) {
    unread_ = std::move(state_->answer);
    state_->answer.reset();
    state_->ready.store(false, std::memory_order_relaxed);
  }
  state_->running.store(true, std::memory_order_relaxed);
  try {
    thread_ = std::thread([state = state_, opening, work, job = std::move(job)] {
      std::optional<IdAnswer> answer;
      try {
        folvex_platform::thread_name::set("folvex-digital-id");
        // Per thread on Linux; a refusal leaves the worker at the window's priority, which works.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), id_worker_niceness);
        answer = job();
      } catch (...) {
        answer.emplace();
        answer->id = std::unexpected(std::string("The digital ID couldn't be handled."));
        answer->created = std::unexpected(std::string("The digital ID couldn't be handled."));
      }
      answer->opening = opening;
      answer->work = work;
      state->answer = std::move(answer);
      // Idle first: whoever takes the answer can start the next job at once. One who sees the
      // worker idle before the answer is ready joins the thread, and then sees it.
      state->running.store(false, std::memory_order_release);
      state->ready.store(true, std::memory_order_release);
      try {
        if (state->wake) state->wake();
      } catch (...) {
      }
    });
  } catch (...) {
    // No thread to be had: nothing runs, and the caller says the ID could not be opened now.
    state_->running.store(false, std::memory_order_relaxed);
    return false;
  }
  return true;
}

bool IdWorker::busy() const { return state_->running.load(std::memory_order_acquire); }

std::optional<IdAnswer> IdWorker::take() {
  if (unread_) return std::exchange(unread_, std::nullopt);
  if (!state_->ready.load(std::memory_order_acquire)) return std::nullopt;
  std::optional<IdAnswer> answer = std::move(state_->answer);
  state_->answer.reset();
  state_->ready.store(false, std::memory_order_relaxed);
  return answer;
}

}  // namespace folvex_ui::sign_ui
