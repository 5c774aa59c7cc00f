// The Combine tab's workers. One lock guards the queue of staging calls, the combine slot and
// the byte counts; no lock is held while a file is read, converted, assessed or combined.
#include "combine/stage_job.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <fmt/format.h>

#include "folvex/create/create.h"
#include "folvex/engine/session.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine/staging.h"
#include "folvex/ui/files/names.h"

namespace folvex_ui::combine_ui {

// One staging request. `inputs`, `done` and `bytes` run in parallel and must keep the same length.
// Workers finish inputs in any order, so `finished` is a count and not a position, while `next`
// and `taken` move through the list in order.
struct StageJob::Call {
  std::vector<StageInput> inputs;
  std::vector<std::optional<StagedInput>> done;
  std::size_t next = 0;
  std::size_t finished = 0;
  std::optional<std::pair<std::filesystem::path, bool>> walk;  // still to be walked
  bool walking = false;
  std::vector<StageNotice> after;
  std::vector<std::uint64_t> bytes;  // reserved for each input
  std::size_t taken = 0;             // inputs the UI thread has applied
  bool gave_files = false;           // a piece already brought a file
  i18n::Lang lang;
  // A folder not yet walked has no inputs and none finished, so without the tests on `walk` and
  // `walking` 0 == 0 would pass for complete.
  bool complete() const { return !walk && !walking && finished == inputs.size(); }
};

// What the window's thread and the workers share, read and written under `mutex`. `combine_wanted`
// and `unlock_wanted` stay set while their work runs and are cleared when it ends, which is how
// `progress` and `wait_idle` see it as unfinished.
struct StageJob::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Call>> calls;
  // Calls taken or dropped, let go by a worker: their lists are blocks large enough that
  // freeing them hands memory back to the system, which is no work for the window's frame.
  std::vector<std::shared_ptr<Call>> retired;
  std::optional<CombineRequest> combine_wanted;
  bool combine_running = false;
  std::optional<CombineResult> combined;
  i18n::Lang combine_lang;
  std::optional<UnlockRequest> unlock_wanted;
  bool unlock_running = false;
  std::optional<UnlockResult> unlocked;
  std::uint64_t generation = 0;  // raised by drop: late results of older work are let go
  std::uint64_t staged_bytes = 0;
  // Bytes claimed by inputs whose results have not been taken yet; `take_staged` moves them over
  // to `staged_bytes`.
  std::uint64_t reserved = 0;
  std::size_t running = 0;
  std::size_t workers = max_stage_workers;
  bool held = false;
  bool stopping = false;
  std::function<void()> wake;
  std::uint64_t memory_limit = 0;
};

namespace {

StageNotice notice(std::string english, std::vector<std::pair<std::string, std::string>> values) {
  return {std::move(english), std::move(values)};
}

std::optional<Modified> modified_of(const struct stat& info) {
  return Modified{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                  static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
}

// The engine names a file at the start of its errors ("photo.png: …"); the row names it already.
std::string without_name(std::string text, std::string_view name) {
  const std::string prefix = fmt::format("{}: ", name);
  if (text.starts_with(prefix)) text.erase(0, prefix.size());
  return text;
}

// Turns one input's bytes into a list row, or into a notice without a row when the password is
// wrong. A file that can't be converted or assessed still becomes a row, marked unreadable with
// the reason.
StagedInput staged(Incoming in, folvex_cos::bytes::SharedBuffer own) {
  StagedInput out;
  Assessed assessment;
  // The row keeps the original bytes unless assessing gets through with a PDF, when `kept` becomes
  // that PDF.
  folvex_cos::bytes::SharedBuffer kept = own;
  // PDFs are assessed here, where a password can still be asked for; other files are converted.
  const bool as_pdf = folvex_create::source_kind(in.name, own ? std::span<const std::uint8_t>(*own)
                                                              : std::span<const std::uint8_t>{}) ==
                      folvex_create::SourceKind::Pdf;
  // Starts out holding the input's own bytes, so a PDF goes straight on to `assess` and only other
  // kinds pass through the conversion.
  std::expected<folvex_cos::bytes::SharedBuffer, folvex_engine::EditError> pdf(own);
  if (!as_pdf) {
    auto converted = folvex_engine::Session::convert_to_pdf(in.name, own);
    if (converted) pdf = converted->bytes;
    else pdf = std::unexpected(converted.error());
  }
  if (pdf) {
    auto assessed = assess(*pdf, std::nullopt);
    if (!assessed && assessed.error().wrong_password()) {
      out.notice = notice("Couldn't add {name}: {e}", {{"name", in.name}, {"e", "the password is wrong"}});
      return out;
    }
    assessment = assessed ? std::move(*assessed) : unreadable(*assessed.error().text);
    kept = *pdf;
  } else {
    assessment = unreadable(without_name(pdf.error().message(), in.name));
  }
  CombineFile file;
  file.name = std::move(in.name);
  file.note = std::move(in.note);
  file.modified = in.modified;
  file.bytes = std::move(kept);
  file.take(assessment, nullptr);
  // The row's page check is ready when it lands: the frame that takes it only copies it.
  file.checked_range();
  out.file = std::move(file);
  return out;
}

}  // namespace

// No thread starts here; the first request does that through `start_workers`.
StageJob::StageJob(std::function<void()> wake, std::uint64_t memory_limit)
    : state_(std::make_shared<State>()) {
  state_->wake = std::move(wake);
  state_->memory_limit = memory_limit;
}

// The lock is let go before the join because workers need it to see `stopping`. A worker in the
// middle of a file or a combine ends that piece first, so this can wait as long as the piece
// takes.
StageJob::~StageJob() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->calls.clear();
    state_->combine_wanted.reset();
    state_->unlock_wanted.reset();
  }
  state_->changed.notify_all();
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
}

// Counts at the next `start_workers`. A lower number does not end threads already running.
void StageJob::set_workers(std::size_t workers) {
  std::lock_guard lock(state_->mutex);
  state_->workers = std::clamp<std::size_t>(workers, 1, max_stage_workers);
}

void StageJob::hold_for_tests(bool held) {
  {
    std::lock_guard lock(state_->mutex);
    state_->held = held;
  }
  state_->changed.notify_all();
}

// Replaces the total, including what `take_staged` has added to it, so the caller gives the full
// count and not a difference.
void StageJob::set_staged_bytes(std::uint64_t bytes) {
  std::lock_guard lock(state_->mutex);
  state_->staged_bytes = bytes;
}

// The parallel lists are sized before `inputs` is moved away, and the call is complete before it
// is queued, as a worker may pick it up at once. The language is noted here so that the worker can
// use the one in force when the files were added.
void StageJob::stage(std::vector<StageInput> inputs) {
  auto call = std::make_shared<Call>();
  call->done.resize(inputs.size());
  call->bytes.resize(inputs.size());
  call->inputs = std::move(inputs);
  call->lang = i18n::CURRENT;
  {
    std::lock_guard lock(state_->mutex);
    state_->calls.push_back(std::move(call));
  }
  start_workers();
}

// A worker walks the folder, so the call has no inputs at first and adds nothing to the total in
// `progress` until the walk ends.
void StageJob::stage_folder(std::filesystem::path folder, bool subfolders) {
  auto call = std::make_shared<Call>();
  call->walk.emplace(std::move(folder), subfolders);
  call->lang = i18n::CURRENT;
  {
    std::lock_guard lock(state_->mutex);
    state_->calls.push_back(std::move(call));
  }
  start_workers();
}

// There is one slot and no queue: a request no worker has picked up yet is replaced by a newer
// one.
void StageJob::combine(CombineRequest request) {
  {
    std::lock_guard lock(state_->mutex);
    state_->combine_wanted = std::move(request);
    state_->combine_lang = i18n::CURRENT;
  }
  start_workers();
}

void StageJob::unlock(UnlockRequest request) {
  {
    std::lock_guard lock(state_->mutex);
    state_->unlock_wanted = std::move(request);
  }
  start_workers();
}

// Hands the result over once; the next call gives nothing until another unlock ends.
std::optional<UnlockResult> StageJob::take_unlocked() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->unlocked, std::nullopt);
}

// Wakes the waiting workers, then adds threads up to the wanted number. `threads_` is not guarded
// by the lock, so the calls that start work must all come from one thread.
void StageJob::start_workers() {
  std::size_t wanted = 0;
  {
    std::lock_guard lock(state_->mutex);
    wanted = state_->workers;
  }
  state_->changed.notify_all();
  while (threads_.size() < wanted) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::exception&) {
      break;  // the ones running share the work; with none the frame does it below
    }
  }
}

// Gives results in the order the calls were made: a later call that is done waits behind an
// unfinished first one. With 250 inputs and `most` at 100 the pieces end at 100, 200 and 250, and
// the third has `last` set. `most` of 0 counts as 1, so each piece of a call with inputs moves
// forward.
std::optional<StageResult> StageJob::take_staged(std::size_t most) {
  std::lock_guard lock(state_->mutex);
  if (state_->calls.empty() || !state_->calls.front()->complete()) return std::nullopt;
  Call& call = *state_->calls.front();
  const std::size_t end = call.taken + std::min(std::max<std::size_t>(most, 1),
                                                call.inputs.size() - call.taken);
  StageResult result;
  // Read before the loop below, which may set `gave_files` for this very piece.
  result.first_files = !call.gave_files;
  // Counted before `taken` moves on, so the inputs of this piece are included.
  for (const auto& queued : state_->calls) result.remaining += queued->inputs.size() - queued->taken;
  for (std::size_t i = call.taken; i < end; ++i) {
    // The smaller of the two is taken off because the count is unsigned and would wrap below zero,
    // for example after `drop` has set it to 0.
    state_->reserved -= std::min(state_->reserved, call.bytes[i]);
    state_->staged_bytes += call.bytes[i];
    call.gave_files |= call.done[i]->file.has_value();
    result.inputs.push_back(std::move(*call.done[i]));
    // What the input was is let go with its piece, so that the last piece does not free a
    // whole call's paths and names at once.
    call.done[i].reset();
    call.inputs[i] = StageInput{};
  }
  call.taken = end;
  result.last = end == call.inputs.size();
  // A call without inputs gets here on its first piece, which is how the notice about an empty
  // folder is delivered.
  if (result.last) {
    result.after = std::move(call.after);
    state_->retired.push_back(std::move(state_->calls.front()));
    state_->calls.pop_front();
    state_->changed.notify_one();
  }
  return result;
}

std::optional<CombineResult> StageJob::take_combined() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->combined, std::nullopt);
}

// `done` counts inputs the workers have finished, whether or not they have been applied, so it can
// reach `total` while rows are still landing.
StageProgress StageJob::progress() const {
  std::lock_guard lock(state_->mutex);
  StageProgress progress;
  progress.staging = !state_->calls.empty();
  progress.applying = progress.staging && state_->calls.front()->taken > 0;
  for (const auto& call : state_->calls) {
    progress.done += call->finished;
    progress.total += call->inputs.size();
  }
  // A finished combine counts until it is taken: the tab is still busy until its result opens.
  if (state_->combine_wanted) progress.combining = state_->combine_wanted->files;
  else if (state_->combined) progress.combining = state_->combined->files;
  progress.unlocking = state_->unlock_wanted.has_value() || state_->unlocked.has_value();
  return progress;
}

// Doesn't interrupt running work. A worker on a dropped call holds its own pointer to it and
// writes into a call that is no longer queued. A combine begun at generation 3 finds 4 when it
// ends and throws its result away.
void StageJob::drop() {
  std::lock_guard lock(state_->mutex);
  ++state_->generation;
  for (auto& call : state_->calls) state_->retired.push_back(std::move(call));
  state_->calls.clear();
  state_->combine_wanted.reset();
  state_->combined.reset();
  state_->unlock_wanted.reset();
  state_->unlocked.reset();
  state_->reserved = 0;
  state_->changed.notify_all();
}

// Results waiting to be taken do not count as work. While the job is held, queued work stays
// unfinished and this keeps waiting.
void StageJob::wait_idle() {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] {
    if (state_->running > 0 || state_->combine_wanted || state_->unlock_wanted) return false;
    for (const auto& call : state_->calls)
      if (!call->complete()) return false;
    return true;
  });
}

// The loop holds the lock at its top and lets it go for the slow part of each branch. The branches
// go by urgency: retired calls, the combine, the unlock, then staging. After each one the loop
// starts over, so a combine asked for meanwhile comes before the next file.
void StageJob::run() {
  // An exception that leaves a thread's function ends the whole program, so the outer block
  // catches everything.
  try {
    folvex_platform::thread_name::set("folvex-combine");
    // Per thread on Linux; a refusal leaves the worker at the window's priority, which works.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), stage_worker_niceness);
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    while (!s.stopping) {
      // Waits without a condition because the loop tests `stopping` and `held` again after each
      // wake-up.
      if (s.held) {
        s.changed.wait(lock);
        continue;
      }
      if (!s.retired.empty()) {
        // The list is swapped out under the lock and freed without it, so a long release doesn't
        // hold up the window's thread.
        auto husks = std::exchange(s.retired, {});
        lock.unlock();
        husks.clear();
        lock.lock();
        continue;
      }
      // Read under the same lock as the request, so that a `drop` during the work shows up as a
      // difference afterwards.
      const std::uint64_t generation = s.generation;
      // The combine first: it is what the user waits for once asked.
      if (s.combine_wanted && !s.combine_running) {
        // Keeps the other workers off this request while it stays in `combine_wanted`; they carry
        // on with staging meanwhile.
        s.combine_running = true;
        ++s.running;
        CombineRequest request = *s.combine_wanted;
        const i18n::Lang lang = s.combine_lang;
        lock.unlock();
        i18n::CURRENT = lang;
        CombineResult result{std::unexpected(std::string("the combine stopped")), request.files};
        // The engine takes plain texts: these copies live only for the call, then are wiped.
        std::vector<std::optional<std::string>> passwords;
        try {
          for (const auto& secret : request.passwords)
            passwords.push_back(secret ? std::optional(secret->text()) : std::nullopt);
          auto bytes =
              folvex_engine::Session::combine_grouped(request.parts, request.keys, passwords);
          if (bytes) result.bytes = std::move(*bytes);
          else result.bytes = std::unexpected(bytes.error().message());
        } catch (...) {
          result.bytes = std::unexpected(std::string("an internal error stopped it"));
        }
        // Placed after the catch so that it also runs when the combine throws. The capacity is
        // used because a string's buffer can be longer than its text.
        for (auto& p : passwords)
          if (p) wipe(p->data(), p->capacity());
        lock.lock();
        --s.running;
        s.combine_running = false;
        // After a `drop` the slot may already hold a newer request, which must not be cleared or
        // answered with this result.
        if (generation == s.generation) {
          s.combine_wanted.reset();
          s.combined = std::move(result);
        }
        s.changed.notify_all();
        if (s.wake) s.wake();
        continue;
      }
      if (s.unlock_wanted && !s.unlock_running) {
        s.unlock_running = true;
        ++s.running;
        UnlockRequest request = *s.unlock_wanted;
        lock.unlock();
        UnlockResult result;
        result.password = request.password;
        result.tried = request.inputs.size();
        std::optional<std::string> password;
        try {
          if (request.password) password = request.password->text();
          for (const auto& [origin, bytes] : request.inputs) {
            auto assessed = assess(bytes, password);
            // A wrong password or an error text leaves the input as it was.
            if (assessed) result.accepted.emplace_back(origin, bytes, std::move(*assessed));
          }
        } catch (...) {
          // A failure partway gives no accepted input at all, not the part that was reached.
          result.accepted.clear();
        }
        if (password) wipe(password->data(), password->capacity());
        lock.lock();
        --s.running;
        s.unlock_running = false;
        if (generation == s.generation) {
          s.unlock_wanted.reset();
          s.unlocked = std::move(result);
        }
        s.changed.notify_all();
        if (s.wake) s.wake();
        continue;
      }
      std::shared_ptr<Call> call;
      std::optional<std::size_t> index;
      // Oldest call first. A folder that is being walked has no inputs to give, so the other
      // workers pass it and go on to later calls. `next` moves under the lock, so no input goes to
      // two workers.
      for (const auto& candidate : s.calls) {
        if (candidate->walk && !candidate->walking) {
          call = candidate;
          break;
        }
        if (candidate->next < candidate->inputs.size()) {
          call = candidate;
          index = candidate->next++;
          break;
        }
      }
      if (!call) {
        s.changed.wait(lock);
        continue;
      }
      ++s.running;
      // A call without an index is a folder to walk.
      if (!index) {
        call->walking = true;
        // Copied, since the walk runs without the lock.
        const auto [folder, subfolders] = *call->walk;
        lock.unlock();
        FolderFiles files;
        try {
          files = combinable_in(folder, subfolders);
        } catch (...) {
        }
        const std::string folder_name = display_name(folder);
        lock.lock();
        for (auto& path : files.paths) {
          StageInput input;
          input.incoming.name = files::chosen_name(path.filename().native());
          input.path = std::move(path);
          call->inputs.push_back(std::move(input));
        }
        // Done before the lock is let go: from then on other workers index these lists by input
        // position.
        call->done.resize(call->inputs.size());
        call->bytes.resize(call->inputs.size());
        if (call->inputs.empty())
          call->after.push_back(
              notice("No PDFs, images or text files found in {folder}", {{"folder", folder_name}}));
        else if (files.cut_short)
          call->after.push_back(notice("Added the first {n} files in {folder}",
                                       {{"n", fmt::format("{}", max_folder_files)},
                                        {"folder", folder_name}}));
        call->walk.reset();
        call->walking = false;
      } else {
        // A copy, so that the original keeps its name for the notice in the catch block.
        StageInput input = call->inputs[*index];
        const i18n::Lang lang = call->lang;
        const std::uint64_t limit = s.memory_limit;
        lock.unlock();
        i18n::CURRENT = lang;
        StagedInput out;
        std::uint64_t size = 0;
        try {
          folvex_cos::bytes::SharedBuffer bytes = input.incoming.bytes;
          std::optional<std::string> refused;
          if (input.path) {
            struct stat info {};
            if (::stat(input.path->c_str(), &info) == 0) {
              // Anything but a regular file counts as 0 bytes, and so does a path `stat` fails on;
              // the read below then gives the error.
              size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
              input.incoming.modified = modified_of(info);
            }
          } else if (bytes) {
            size = bytes->size();
          }
          {
            // The staged bytes, those read for calls not yet taken and this file must fit.
            std::lock_guard guard(s.mutex);
            // The test and the claim share one lock, so two workers can't both take the last room.
            // With a limit of 500 MB, 300 staged and 150 reserved, a file of 60 MB is refused and
            // one of 50 just fits.
            if (s.staged_bytes + s.reserved + size > limit) {
              refused = fmt::format("{}", limit / 1'000'000);
              size = 0;
            } else {
              s.reserved += size;
              call->bytes[*index] = size;
            }
          }
          if (refused) {
            out.notice = notice(
                "Couldn't add {name}: the files to combine would need more than {n} MB of memory",
                {{"name", input.incoming.name}, {"n", *refused}});
          } else if (input.path) {
            auto read = read_regular_file(*input.path, max_open_file_bytes, true);
            if (!read)
              out.notice = notice("Couldn't read {name}: {e}",
                                  {{"name", input.incoming.name}, {"e", read.error()}});
            else
              out = staged(std::move(input.incoming), std::move(*read));
          } else {
            out = staged(std::move(input.incoming), std::move(bytes));
          }
        } catch (...) {
          // Throws away a half-built result. The name comes from the call's own input because
          // `input.incoming` may already have been moved from.
          out = StagedInput{};
          out.notice = notice("Couldn't read {name}: {e}",
                              {{"name", call->inputs[*index].incoming.name},
                               {"e", "an internal error stopped it"}});
        }
        lock.lock();
        // Each input must end with an entry here, a file or a notice, since `take_staged` reads it
        // without a test once the count is full.
        call->done[*index] = std::move(out);
        ++call->finished;
      }
      --s.running;
      s.changed.notify_all();
      // Called with the lock held, here and after a combine or an unlock, so `wake` must not call
      // back into this job: the mutex can't be locked twice by one thread.
      if (s.wake) s.wake();
    }
  } catch (...) {
    // A worker that cannot go on stops; its peers and the frame carry on.
  }
}

}  // namespace folvex_ui::combine_ui
