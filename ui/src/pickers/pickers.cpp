// The file dialogs' shared state, the file-picker thread and the UI thread's side of the answers.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/pickers/pickers.h"

#include <thread>

#include <fmt/format.h>

#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/base/log.h"
#include "base/utf8.h"

namespace folvex_ui::pickers {

namespace fd = folvex_platform::file_dialog;

// Owned jointly by Pickers and every worker's closure, so a detached thread can still deliver
// after the Pickers object is gone.
struct Pickers::Shared {
  std::mutex mutex;  // guards claimed, finished and redraw
  // Dialogs claimed and not yet taken back: each is showing, or its answer is in finished.
  std::size_t claimed = 0;
  std::vector<Picked> finished;
  std::function<void()> redraw_request;

  // The test for zero keeps the unsigned count from wrapping. It matters because run_finished
  // releases once per queued answer, and deliver queues answers without claiming.
  void give_back() {
    std::lock_guard lock(mutex);
    if (claimed > 0) --claimed;
  }

  // Queues the answer and copies the callback under one lock, then calls it after unlocking.
  // Calling it with the mutex held would deadlock if it came back into busy or claim.
  void append(Picked picked) {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex);
      finished.push_back(std::move(picked));
      wake = redraw_request;
    }
    // The redraw runs the continuation even when the user does nothing; no lock is held.
    if (wake) wake();
  }
  // Wakes the UI without queuing an answer, for a worker that failed and only gave its claim back.
  void redraw() {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex);
      wake = redraw_request;
    }
    if (wake) wake();
  }
};

namespace {

// The default starter. std::thread throws when the system can't create a thread; that becomes
// false here, and the body never runs.
bool start_detached(std::move_only_function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

Pickers::Pickers() : Pickers(fd::system_backend()) {}

Pickers::Pickers(std::shared_ptr<fd::Backend> backend)
    : shared_(std::make_shared<Shared>()),
      backend_(std::move(backend)),
      starter_(start_detached) {}

void Pickers::set_backend(std::shared_ptr<fd::Backend> backend) { backend_ = std::move(backend); }

void Pickers::set_waker(folvex_platform::window::Waker waker) {
  set_redraw([waker = std::move(waker)] { waker.request_redraw(); });
}

// Takes the lock because a worker may be copying the callback in append at the same moment. An
// empty function turns the wake-ups off.
void Pickers::set_redraw(std::function<void()> redraw) {
  std::lock_guard lock(shared_->mutex);
  shared_->redraw_request = std::move(redraw);
}

// Also true while an answer waits in the queue, when claim would already allow a new dialog.
bool Pickers::busy() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->claimed > 0;
}

// True means refused, because a dialog is still showing; false means the claim was taken. With
// claimed 1 and nothing finished it refuses; with claimed 1 and one finished it raises claimed to
// 2 and returns false.
bool Pickers::claim() {
  std::lock_guard lock(shared_->mutex);
  // Every claimed dialog whose answer is queued has ended: none of them is on the screen.
  if (shared_->claimed > shared_->finished.size()) return true;
  ++shared_->claimed;
  return false;
}

void Pickers::release() { shared_->give_back(); }

// An empty starter restores the default, so starter_ can be called without a check.
void Pickers::set_thread_starter(ThreadStarter starter) {
  starter_ = starter ? std::move(starter) : ThreadStarter(start_detached);
}

// Returns what the starter returns. When the thread doesn't start, no claim is given back here.
bool Pickers::spawn_worker(Request request, Guard guard, Then then) {
  // The closure copies the shared state and the backend instead of capturing this, so it outlives
  // Pickers, and a later set_backend affects only later dialogs.
  auto body = [shared = shared_, backend = backend_, request = std::move(request),
               guard, then = std::move(then)]() mutable {
    // Once append has returned, the claim is for run_finished to give back, so the handler must
    // not do it too.
    bool delivered = false;
    try {
      folvex_platform::thread_name::set("file-picker");
      auto answer = backend ? backend->show(request)
                            : fd::Answer(std::unexpected(fd::DialogError{
                                  fd::DialogError::Kind::NoBackend, "no backend"}));
      Picked picked{guard, {}, std::move(then), std::nullopt, false};
      if (answer) {
        picked.paths = std::move(*answer);
      } else {
        picked.failure = answer.error().message();
        picked.no_backend = answer.error().kind == fd::DialogError::Kind::NoBackend;
      }
      shared->append(std::move(picked));
      delivered = true;
    } catch (...) {
      // A worker that dies before delivering must not block the next dialog.
      if (!delivered) {
        // An exception leaving a thread's function would end the program, so failures of the
        // clean-up are swallowed as well.
        try {
          shared->give_back();
          shared->redraw();
        } catch (...) {
        }
      }
    }
  };
  return starter_(std::move(body));
}

// Queues an answer that needs no worker; it goes through the same guard check in run_finished as a
// dialog's.
void Pickers::deliver(Guard guard, Paths paths, Then then) {
  shared_->append(Picked{guard, std::move(paths), std::move(then), std::nullopt, false});
}

// Empties the queue but leaves claimed alone; run_finished lowers it once per answer.
std::vector<Picked> Pickers::take_finished() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->finished, {});
}

// Records the document's change counter when the dialog is asked for. A document the session
// doesn't know gets a closed guard, which holds only while that stays so.
Guard guard_for(const FolvexApp& app, std::optional<folvex_engine::DocId> doc) {
  if (!doc) return Guard::untied();
  const auto* record = app.session.find(*doc);
  return record ? Guard::open(*doc, record->changes) : Guard::closed(*doc);
}

// A tied guard needs its document in the active view and unchanged. If the counter was 7 when the
// guard was made and is 8 when the answer arrives, the guard fails.
bool guard_holds(const FolvexApp& app, const Guard& guard) {
  if (guard.kind == Guard::Kind::Untied) return true;
  if (!app.active_view || *app.active_view >= app.views.size()) return false;
  if (app.views[*app.active_view].doc != guard.doc) return false;
  const auto* record = app.session.find(guard.doc);
  if (guard.kind == Guard::Kind::Closed) return record == nullptr;
  return record != nullptr && record->changes == guard.counter;
}

void run_finished(FolvexApp& app) {
  // The batch is moved out first, so a continuation that queues another answer can't disturb this
  // loop.
  auto finished = app.pickers.take_finished();
  for (auto& picked : finished) {
    // Done before any of the early exits and before the continuation, which can then claim a
    // further dialog.
    app.pickers.release();  // the dialog is closed and its answer taken
    if (picked.no_backend) {
      log::warn("folvex_ui::pickers", *picked.failure);
      app.notify_tr("No file dialog is available: install zenity or a desktop portal.");
      continue;
    }
    if (picked.failure) {
      log::warn("folvex_ui::pickers", *picked.failure);
      app.notify_tr("Couldn't show the file picker. Please try again.");
      continue;
    }
    // Tested before the guard, so a cancelled dialog raises no message about a changed document.
    if (picked.paths.empty()) continue;  // cancelled
    if (!guard_holds(app, picked.guard)) {
      app.notify_tr("The document changed while you were choosing a file, so nothing was changed.");
      continue;
    }
    if (picked.then) picked.then(app, std::move(picked.paths));
  }
}

// For showing only: bytes that aren't valid UTF-8 are replaced, so the text may no longer name the
// file. exact_text refuses such a path instead.
std::string display_text(const std::filesystem::path& path) {
  return utf8::lossy(path.native());
}

std::string chosen_file_name(const std::filesystem::path& path) {
  const auto last = path.filename();
  if (last.empty() || last == "." || last == "..") return {};
  return display_text(last);
}

std::optional<std::string> exact_text(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (!utf8::valid(bytes)) return std::nullopt;
  return bytes;
}

// Keeps what follows the last slash: "../a/report.pdf" gives "report.pdf", and "docs/" gives
// nothing.
std::optional<std::string> safe_default_name(std::string_view name) {
  const auto slash = name.find_last_of('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (const char c : name) {
    // Without the cast, UTF-8 bytes would be negative where char is signed and would be dropped as
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;  // NUL and control characters
    out.push_back(c);
  }
  // Tested after the filtering, because removing a control character between two dots can leave
  // "..".
  if (out.empty() || out == "." || out == "..") return std::nullopt;
  return out;
}

}  // namespace folvex_ui::pickers
