// The render pool: the shared work queue, the worker threads over one shared parse, the time
// limit enforced from try_recv and the single-thread fallback.
#include "folvex/render/raster/render_pool.h"

#include "folvex/platform/memory.h"
#include "raster/worker_exit.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <fmt/format.h>

namespace folvex_render::raster {

namespace work_queue {

namespace {

// Saturates so that a huge byte count stays at UINT64_MAX; a wrapped sum would look small and pass
// the byte budget.
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

std::uint64_t mul_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

}  // namespace

// Counts capacities, not sizes, because reserved memory is held as well. A pixel buffer with room
// for 1,000,000 elements adds 4,000,000 bytes.
std::uint64_t estimate(const RenderedPage& page) {
  std::uint64_t n = sizeof(RenderedPage);
  n = add_sat(n, mul_sat(4, page.pixels.capacity()));
  if (page.error) n = add_sat(n, page.error->capacity());
  if (page.text) {
    const text::PageText& t = *page.text;
    n = add_sat(n, sizeof(text::PageText));
    n = add_sat(n, mul_sat(t.glyphs.capacity(), sizeof(text::TextGlyph)));
    n = add_sat(n, mul_sat(4, t.lines.capacity()));
    n = add_sat(n, t.breaks.capacity());
    for (const auto& g : t.glyphs) n = add_sat(n, g.text.capacity());
  }
  return n;
}

// An empty list holds, so a result sent without tokens can't be invalidated later.
bool tokens_hold(const std::vector<Flag>& tokens) {
  return std::all_of(tokens.begin(), tokens.end(), [](const Flag& f) { return f->load(); });
}

// The caller holds the queue lock and does the notifying afterwards. The in-flight mark goes
// first, even when the request is then dropped as unwanted or already pending; a mark left behind
// would keep set_queue from queueing that request again.
void State::retry(const RenderRequest& request) {
  in_flight.erase(request);
  if (closed || wanted.empty()) return;
  auto it = wanted.find(request);
  if (it == wanted.end()) return;
  if (std::find(pending.begin(), pending.end(), request) != pending.end()) return;
  std::uint64_t rank = it->second;
  auto rank_of = [&](const RenderRequest& r) {
    auto w = wanted.find(r);
    return w == wanted.end() ? UINT64_MAX : w->second;
  };
  // The pending list runs from least to most wanted, since pop takes from the back. With ranks 5,
  // 3, 1 pending, a request of rank 2 goes in before the 1 and gives 5, 3, 2, 1.
  auto pos = std::partition_point(pending.begin(), pending.end(),
                                  [&](const RenderRequest& r) { return rank_of(r) > rank; });
  pending.insert(pos, request);
}

// Takes nothing while finished results fill either budget, so drawing stops until the owner
// collects some. The move from pending to in flight happens under one lock, so set_queue finds a
// request in one place or the other.
std::optional<RenderRequest> WorkQueue::pop() {
  std::lock_guard guard(lock);
  if (state.closed || state.completed.size() >= state.count_budget ||
      state.held_bytes >= state.byte_budget || state.pending.empty()) {
    return std::nullopt;
  }
  RenderRequest r = state.pending.back();
  state.pending.pop_back();
  state.in_flight.insert(r);
  return r;
}

// Besides answering, this clears the in-flight mark of an obsolete request, so a caller that gets
// true must let the request go.
bool WorkQueue::cancel_obsolete(const RenderRequest& request) {
  std::lock_guard guard(lock);
  bool obsolete = state.closed || state.wanted.empty() || !state.wanted.contains(request);
  if (obsolete) state.in_flight.erase(request);
  return obsolete;
}

// Returns true only when the queue is closed, which tells the worker to end. False covers a result
// that was queued, one dropped as unwanted and one asked for again because its tokens failed.
bool WorkQueue::send_valid_with_tokens(Completed result, std::vector<Flag> tokens) {
  std::uint64_t size = estimate(result.page);
  const RenderRequest request = result.page.request;
  std::unique_lock guard(lock);
  for (;;) {
    if (state.closed) {
      state.in_flight.erase(request);
      return true;
    }
    if (state.wanted.empty() || !state.wanted.contains(request)) {
      state.in_flight.erase(request);
      return false;
    }
    if (!tokens_hold(tokens)) {
      state.retry(request);
      guard.unlock();
      changed.notify_all();
      return false;
    }
    // An empty queue takes a result of any size; otherwise a page larger than the whole byte
    // budget would wait forever. With a budget of 100 and 60 held, a result of 50 waits, as 110 is
    // over.
    if (state.completed.empty() || (state.completed.size() < state.count_budget &&
                                    add_sat(state.held_bytes, size) <= state.byte_budget)) {
      state.in_flight.erase(request);
      state.held_bytes = add_sat(state.held_bytes, size);
      state.completed.push_back(Entry{std::move(result), std::move(tokens), size});
      // The waker is copied under the lock and called without it, so it may use the queue itself.
      // The count in waking lets close() wait until such a call has returned.
      const std::function<void()> wake = on_result;
      if (!wake) {
        guard.unlock();
        changed.notify_all();
        return false;
      }
      ++waking;
      guard.unlock();
      changed.notify_all();
      try {
        wake();
      } catch (...) {
        // The waker only informs; the result is queued either way.
      }
      guard.lock();
      --waking;
      guard.unlock();
      changed.notify_all();
      return false;
    }
    // The wait is timed because a token can turn false without a notification; each round checks
    // closing, interest, tokens and room again.
    changed.wait_for(guard, send_wait);
  }
}

// For requests the owner popped and answered itself, which never pass through the completed list.
void WorkQueue::finish_inline(const RenderRequest& request) {
  std::lock_guard guard(lock);
  state.in_flight.erase(request);
}

void WorkQueue::close() {
  // Declared outside the locked block so that the waker, and whatever it captured, is destroyed
  // after the lock is released.
  std::function<void()> released;
  {
    std::unique_lock guard(lock);
    state.closed = true;
    state.pending.clear();
    state.wanted.clear();
    state.completed.clear();
    state.held_bytes = 0;
    released = std::move(on_result);
    on_result = nullptr;
    // Wakes senders waiting for room; they find the queue closed and return true to their workers.
    changed.notify_all();
    // A waker call is short (it posts an event); a page being drawn is not waited for.
    changed.wait(guard, [&] { return waking == 0; });
  }
  changed.notify_all();
}

}  // namespace work_queue

namespace {

// Takes a completed entry out of the held bytes and hands over its page when it is still wanted
// and its tokens hold; a wanted page whose tokens no longer hold is asked for again.
std::optional<RenderedPage> deliver(work_queue::State& s, work_queue::Entry& e, bool wanted) {
  // Clamped at zero because a saturated total no longer equals the sum of its entries.
  s.held_bytes = s.held_bytes >= e.estimate ? s.held_bytes - e.estimate : 0;
  if (wanted && work_queue::tokens_hold(e.tokens)) return std::move(e.completed.page);
  if (wanted) s.retry(e.completed.page.request);
  return std::nullopt;
}

using Clock = std::chrono::steady_clock;
constexpr auto parse_wait = std::chrono::milliseconds(50);

Flag flag(bool v) { return std::make_shared<std::atomic<bool>>(v); }

RenderOutcome failure(std::string message, bool crashed = false) {
  return std::unexpected(RenderFailure{std::move(message), crashed});
}

// Empties a worker's slot; false when it was already empty (the worker was given up).
bool empty_slot(Shared& shared, std::size_t index) {
  // This lock settles who ends a request: try_recv also empties the slot when the time limit
  // passes, so a worker that gets false here has been given up and must end.
  std::lock_guard guard(shared.busy_lock);
  if (index >= shared.busy.size() || !shared.busy[index]) return false;
  shared.busy[index].reset();
  return true;
}

// Waits for a wake-up; false when the channel is closed.
bool wait_wake(WakeChannel& wake) {
  std::unique_lock guard(wake.lock);
  // A wake-up sent before the worker gets here is kept in full, so it isn't lost; several of them
  // merge into one.
  wake.changed.wait(guard, [&] { return wake.full || wake.closed; });
  if (wake.closed) return false;
  wake.full = false;
  return true;
}

bool wake_closed(WakeChannel& wake) {
  std::lock_guard guard(wake.lock);
  return wake.closed;
}

// The key is page and kind, so a page whose image failed can still have its text extracted.
void mark_failed(Shared& shared, const RenderRequest& r) {
  std::lock_guard guard(shared.failed_lock);
  shared.failed.insert({r.page, r.kind});
}

// The busy slot of the worker running on this thread, for WaitingScope; its Shared outlives the
// worker's loop, which sets and clears it.
struct WorkerSlot {
  Shared* shared = nullptr;
  std::size_t index = 0;
};
thread_local WorkerSlot t_worker_slot;

// The thread is detached and may outlive the pool, so it keeps its own shared ownership of the
// state, channel, queue and flags.
struct WorkerArgs {
  std::size_t index;
  Bytes bytes;
  RenderConfig config;
  std::shared_ptr<Shared> shared;
  std::shared_ptr<WakeChannel> wake;
  std::shared_ptr<work_queue::WorkQueue> queue;
  Flag stop;
  Flag running;
};

// How far below its creator a worker runs once it has finished its first request, a page
// image or a page's text. Under the software GL driver each frame wakes the driver's raster
// threads, and one that finds its processor taken by a worker of the same weight can wait for
// that worker's time slice to end (milliseconds) while the frame waits for it; a lighter worker
// is preempted sooner. The first request comes at full weight: a new document's first image is
// what the user waits for, with the interface thread busy opening it. With the kernel's usual
// grouping of tasks by session, niceness weighs only against the threads of the same session;
// a worker still gets a tenth of a processor it shares with a busy thread, so pages keep coming
// on a loaded machine (idle scheduling would starve them there, and then fail them at the time
// limit).
constexpr int worker_niceness = 10;

void give_way_to_the_frames() {
  // getpriority can return -1 as a real niceness, so errno is the only sign of failure and has to
  // be cleared first.
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, 0);  // this thread's, on Linux
  // 19 is the weakest niceness: a creator at 0 gives 10, and one at 15 gives 19 rather than 25.
  if (errno == 0) (void)::setpriority(PRIO_PROCESS, 0, std::min(nice + worker_niceness, 19));
}

// Each round takes one request, publishes it in the busy slot, gets a document, draws and sends
// the result. The worker ends when its wake channel or the queue is closed, or when it finds its
// slot emptied. Each path that drops a request must clear its in-flight mark, through
// cancel_obsolete, retry or the send.
void worker_loop(WorkerArgs& a) {
  Shared& shared = *a.shared;
  work_queue::WorkQueue& queue = *a.queue;
  Settings base = a.config.parse_settings();
  auto collector = std::make_shared<WarningCollector>();
  std::shared_ptr<Document> doc;
  bool doc_shared = false;
  RenderCache cache;
  bool given_way = false;
  // The cache is filled while drawing from this document, so the two are dropped together.
  auto drop_doc = [&] {
    doc.reset();
    doc_shared = false;
    cache = RenderCache{};
  };

  for (;;) {
    // Another worker may have retired the shared parse since the last round; dropping it here
    // makes this round parse a private copy.
    if (doc && doc_shared && !shared.parser.alive->load()) drop_doc();
    std::optional<RenderRequest> taken = queue.pop();
    if (!taken) {
      if (!wait_wake(*a.wake)) return;
      continue;
    }
    const RenderRequest request = *taken;
    if (queue.cancel_obsolete(request)) continue;
    // Fresh flags for each request: cancel stops the drawing, while valid decides whether a
    // finished result may still be delivered.
    Flag cancel = flag(false), valid = flag(true);
    bool skipped;
    {
      std::lock_guard guard(shared.failed_lock);
      skipped = shared.failed.contains({request.page, request.kind});
    }
    if (skipped) {
      // Sent without tokens, so the error is delivered as it stands and isn't asked for again.
      RenderedPage page = finish(
          request, Clock::now(),
          failure(fmt::format("page {} was skipped earlier because rendering failed or took too long",
                              request.page + 1)),
          {});
      if (queue.send_valid_with_tokens({std::move(page)}, {})) return;
      continue;
    }
    const auto start = Clock::now();
    {
      std::lock_guard guard(shared.busy_lock);
      // Acquiring is exempt from the time limit, so a long parse isn't charged to the page that
      // happened to need it.
      BusyStage stage = !doc ? BusyStage::Acquiring
                             : (doc_shared ? BusyStage::SharedDocument : BusyStage::PrivateDocument);
      shared.busy[a.index] = Busy{request, start, cancel, valid, stage};
    }
    // Checked again now that the slot is visible. A set_queue that ran before the slot was filled
    // found nothing to cancel there; one that runs from now on sets the slot's flags.
    if (queue.cancel_obsolete(request)) {
      if (!empty_slot(shared, a.index)) return;
      continue;
    }
    bool fresh = false;
    bool shared_null = false;  // the shared parse is ready but failed
    // The first worker to find the parser idle parses for the whole pool, and the others wait for
    // its result. Once the shared parse is retired, each worker parses a document of its own.
    if (!doc) {
      std::shared_ptr<Document> got;
      bool got_shared = false, retired = false;
      {
        std::unique_lock lk(shared.parser.lock);
        for (;;) {
          auto kind = shared.parser.state.kind;
          if (kind == ParserState::Kind::Idle) {
            // Marked before unlocking, so no second worker starts the same parse, and the lock
            // isn't held while parsing.
            shared.parser.state.kind = ParserState::Kind::Parsing;
            lk.unlock();
            std::shared_ptr<Document> parsed;
            try {
              parsed = parse(a.bytes, base);
            } catch (...) {
              parsed.reset();  // a crash counts as a failed parse
            }
            lk.lock();
            // The lock was free during the parse, so the state may have changed; the result is
            // published only if it still reads Parsing.
            if (shared.parser.state.kind == ParserState::Kind::Parsing) {
              // A failed parse is published too, as Ready with a null document, so the waiting
              // workers don't repeat it.
              shared.parser.state = ParserState{ParserState::Kind::Ready, parsed};
              shared.parser.changed.notify_all();
              got = std::move(parsed);
              got_shared = true;
            } else if (shared.parser.state.kind == ParserState::Kind::Retired) {
              retired = true;
            }
            break;
          }
          if (kind == ParserState::Kind::Parsing) {
            // Setting cancel or stop doesn't notify this condition, so the wait ends every 50 ms
            // to look at them.
            shared.parser.changed.wait_for(lk, parse_wait);
            if (cancel->load() || a.stop->load()) break;
            if (wake_closed(*a.wake)) return;
            continue;
          }
          if (kind == ParserState::Kind::Ready) {
            got = shared.parser.state.document;
            got_shared = true;
          } else if (kind == ParserState::Kind::Retired) {
            retired = true;
          }
          break;
        }
      }
      // The private parse runs outside the parser lock, so several workers can parse at once. If
      // the slot is already empty the parse is skipped, and the worker ends at the next slot
      // check.
      if (retired && !cancel->load() && !a.stop->load()) {
        if (set_busy_stage(shared, a.index, BusyStage::Acquiring)) {
          try {
            got = parse(a.bytes, base);
          } catch (...) {
            got.reset();
          }
        }
      }
      // Must come before got is moved from, since a moved-from shared_ptr is null and would make a
      // good parse look failed.
      shared_null = got_shared && !got;
      doc = std::move(got);
      doc_shared = got_shared && doc;
      cache = RenderCache{};
      fresh = true;
    }
    if (cancel->load() || a.stop->load()) {
      if (!empty_slot(shared, a.index)) return;
      if (fresh) drop_doc();
      // The request leaves the worker: without this its in-flight mark would stay and the same
      // request asked again would never be queued.
      {
        std::lock_guard guard(queue.lock);
        queue.state.retry(request);
      }
      queue.changed.notify_all();
      continue;
    }
    bool used_shared = doc_shared || shared_null;
    // Restarts the slot's clock, so the time limit measures the drawing and leaves out the wait
    // for a document.
    if (!set_busy_stage(shared, a.index,
                        used_shared ? BusyStage::SharedDocument : BusyStage::PrivateDocument)) {
      return;
    }
    if (queue.cancel_obsolete(request)) {
      if (!empty_slot(shared, a.index)) return;
      continue;
    }
    Flag alive = shared.parser.alive;
    // The shared parse was retired after this worker got it. The alive token is already false, so
    // the send below doesn't queue this failure: it asks for the page again, and the next attempt
    // uses a private document.
    if (doc && doc_shared && !alive->load()) {
      if (!empty_slot(shared, a.index)) return;
      RenderedPage page = finish(request, start, failure("the shared parser was retired"), {});
      drop_doc();
      if (queue.send_valid_with_tokens({std::move(page)}, {valid, alive})) return;
      continue;
    }
    // Throws away warnings left from earlier work, so they aren't reported with this page.
    collector->take();
    Settings settings = warning_settings(base, collector);
    // A raw pointer into the flag; the local shared_ptr keeps it valid until the drawing returns.
    settings.cancel = cancel.get();
    RenderOutcome outcome;
    if (!doc) {
      outcome = failure("the document could not be parsed");
    } else {
      try {
        outcome = render_page(*doc, cache, settings, a.config.strict_scale, request);
      } catch (...) {
        outcome = failure(fmt::format("renderer crashed on page {}: {}", request.page + 1,
                                      panic_message(std::current_exception())),
                          true);
      }
    }
    auto warnings = take_warnings(*collector);
    if (!given_way) {
      give_way_to_the_frames();
      given_way = true;
    }
    if (!empty_slot(shared, a.index)) return;  // given up: the result is not wanted
    // After a crash the shared parse is retired and the page is marked, so later requests for it
    // are skipped. The error goes out with the valid token alone: alive is false by now and would
    // turn the report into another attempt.
    if (!outcome && outcome.error().crashed) {
      shared.parser.retire();
      mark_failed(shared, request);
      RenderedPage page = finish(request, start, std::move(outcome), std::move(warnings));
      drop_doc();
      if (queue.send_valid_with_tokens({std::move(page)}, {valid})) return;
      continue;
    }
    RenderedPage page = finish(request, start, std::move(outcome), std::move(warnings));
    std::vector<Flag> tokens{valid};
    // A page drawn from the shared parse also depends on alive. If another worker crashes while
    // this result waits, the result is discarded and drawn again.
    if (used_shared) tokens.push_back(alive);
    if (used_shared && !alive->load()) drop_doc();
    if (queue.send_valid_with_tokens({std::move(page)}, std::move(tokens))) return;
  }
}

// Workers render ahead of need and must not take the processor from the frame: a batch thread
// woken by a new queue does not preempt the window's thread that woke it in mid-frame.
void yield_to_the_frame() {
  sched_param param{};
  (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
}

void worker_main(WorkerArgs args) {
  // At exit: cancel the page being drawn, take no more work, wake the worker if it waits.
  worker_exit::count_this_thread([shared = std::weak_ptr<Shared>(args.shared),
                                  wake = std::weak_ptr<WakeChannel>(args.wake), stop = args.stop,
                                  index = args.index] {
    // The captured weak pointers keep this exit hook from prolonging the life of the pool's shared
    // state; only the stop flag is owned.
    stop->store(true);
    if (auto s = shared.lock()) {
      std::lock_guard guard(s->busy_lock);
      if (index < s->busy.size() && s->busy[index]) s->busy[index]->cancel->store(true);
    }
    if (auto w = wake.lock()) {
      {
        std::lock_guard guard(w->lock);
        w->closed = true;
      }
      w->changed.notify_all();
    }
  },
  // The worker counts as running until what it holds is gone, its pool's shared parse among
  // it: a thread that has said it ended must not still be freeing a document beside the one
  // its place was given to.
  [running = args.running] { running->store(false); });
  // Linux thread names hold 15 characters. The prefix takes 14, so index 7 fits, while index 12 is
  // cut to "folvex-render-1".
  std::string name = fmt::format("folvex-render-{}", args.index).substr(0, 15);
  pthread_setname_np(pthread_self(), name.c_str());
  yield_to_the_frame();
  // A raw pointer is enough, as args holds the shared state until this function returns; the slot
  // is cleared below even when the loop throws.
  t_worker_slot = {args.shared.get(), args.index};
  try {
    worker_loop(args);
  } catch (...) {
    // the worker ends; its slot stays as it is and the time limit gives it up
  }
  t_worker_slot = {};
}

}  // namespace

// Clearing alive invalidates results already drawn from the shared parse, queued ones included.
// The pool lets go of its reference here, but the document lives on until the last worker using it
// drops its own.
void PoolParser::retire() {
  {
    std::lock_guard guard(lock);
    alive->store(false);
    if (state.kind == ParserState::Kind::Ready || state.kind == ParserState::Kind::Retired) {
      state = ParserState{ParserState::Kind::Retired, nullptr};
    } else {
      state = ParserState{ParserState::Kind::Abandoned, nullptr};
    }
  }
  changed.notify_all();
}

// Also restarts the time limit for the slot. False means the worker was given up and must not go
// on.
bool set_busy_stage(Shared& shared, std::size_t index, BusyStage stage) {
  std::lock_guard guard(shared.busy_lock);
  if (index >= shared.busy.size() || !shared.busy[index]) return false;
  shared.busy[index]->stage = stage;
  shared.busy[index]->since = Clock::now();
  return true;
}

// Pauses the time limit while a worker waits. On a thread without a slot, or inside another scope,
// paused_ stays empty and the destructor does nothing, so with nested scopes the outermost one
// restores the stage.
WaitingScope::WaitingScope() {
  const WorkerSlot slot = t_worker_slot;
  if (!slot.shared) return;
  std::lock_guard guard(slot.shared->busy_lock);
  if (slot.index >= slot.shared->busy.size()) return;
  auto& busy = slot.shared->busy[slot.index];
  if (!busy || busy->stage == BusyStage::Acquiring || busy->stage == BusyStage::Waiting) return;
  paused_ = busy->stage;
  busy->stage = BusyStage::Waiting;
}

WaitingScope::~WaitingScope() {
  if (!paused_) return;
  const WorkerSlot slot = t_worker_slot;
  if (!slot.shared) return;
  std::lock_guard guard(slot.shared->busy_lock);
  if (slot.index >= slot.shared->busy.size()) return;
  auto& busy = slot.shared->busy[slot.index];
  // An empty slot: the worker was given up meanwhile (its pool went, say).
  if (!busy || busy->stage != BusyStage::Waiting) return;
  busy->stage = *paused_;
  // The clock starts afresh: with a limit of 10 s, a page that drew for 8 s before waiting gets
  // another 10 s.
  busy->since = Clock::now();
}

// Forgets workers that have ended as it counts, so an owner can call it repeatedly until it
// returns zero.
std::size_t Retiring::running() {
  std::erase_if(running_, [](const Flag& f) { return !f->load(); });
  return running_.size();
}

// Owner-side state. Each mutex guards the member declared right after it; what workers need is in
// Shared, which they own jointly.
struct RenderPool::Inner {
  std::optional<PageRenderer> inline_renderer;
  bool inline_busy = false;
  std::chrono::nanoseconds time_limit = default_time_limit;
  RenderConfig config;
  std::shared_ptr<Shared> shared;
  Bytes bytes;
  std::mutex senders_lock;
  std::vector<std::shared_ptr<WakeChannel>> senders;
  std::mutex threads_lock;
  std::vector<Flag> threads;  // running flags of every worker ever started
  std::mutex replacements_lock;
  // How many more workers may be started in place of ones given up.
  std::size_t replacements = 0;
  std::mutex retired_lock;
  // Workers given up at the time limit; compared with the size of threads to tell when none is
  // left.
  std::size_t retired = 0;
  std::optional<work_queue::ResultReceiver> receiver;
};

RenderPool::RenderPool(RenderPool&&) noexcept = default;
// The old pool is dropped explicitly, because merely freeing its Inner would leave its workers
// without a signal to stop. The self-check keeps a pool from dropping itself.
RenderPool& RenderPool::operator=(RenderPool&& other) noexcept {
  if (this != &other) {
    drop();
    inner_ = std::move(other.inner_);
  }
  return *this;
}
RenderPool::~RenderPool() { drop(); }

RenderPool RenderPool::with_mode(Bytes bytes, std::size_t workers, RenderConfig config,
                                 bool single_thread) {
  RenderPool pool;
  pool.inner_ = std::make_unique<Inner>();
  Inner& in = *pool.inner_;
  in.config = config;
  in.bytes = bytes;
  in.shared = std::make_shared<Shared>();
  in.shared->queue = std::make_shared<work_queue::WorkQueue>();
  in.receiver.emplace(in.shared->queue);
  std::size_t count = std::max<std::size_t>(workers, 1);
  // Each worker can be replaced about once: a pool of 4 starts at most 8 threads in its lifetime.
  in.replacements = single_thread ? 0 : count;
  bool any = false;
  if (!single_thread) {
    folvex_platform::memory::share_allocator_arenas();
    // spawn_worker stands left of the || so that it runs in each round; the other way round, the
    // first success would skip the rest.
    for (std::size_t i = 0; i < count; ++i) any = pool.spawn_worker() || any;
  }
  // The fallback for single-thread mode and for a pool that couldn't start even one thread:
  // try_recv then draws on the caller's thread.
  if (!any) in.inline_renderer.emplace(std::move(bytes), std::move(config));
  return pool;
}

bool RenderPool::spawn_worker() {
  Inner& in = *inner_;
  std::size_t index;
  {
    std::lock_guard guard(in.shared->busy_lock);
    // Slots are only appended, never reused, so a given-up worker that still runs can't touch the
    // slot of its replacement. If the thread fails to start, its empty slot stays and the later
    // indexes still match.
    index = in.shared->busy.size();
    in.shared->busy.emplace_back();
  }
  Flag stop = flag(false);
  {
    std::lock_guard guard(in.shared->stop_lock);
    in.shared->stop.push_back(stop);
  }
  auto wake = std::make_shared<WakeChannel>();
  Flag running = flag(true);
  try {
    // Detached, so dropping the pool never waits for a page being drawn; the running flag is how
    // the owner learns that the thread ended.
    std::thread(worker_main, WorkerArgs{index, in.bytes, in.config, in.shared, wake,
                                        in.shared->queue, stop, running})
        .detach();
  } catch (const std::exception& e) {
    fmt::print(stderr, "[ERROR folvex_render::raster] could not spawn render worker {}: {}\n",
               index, e.what());
    return false;
  }
  {
    std::lock_guard guard(in.threads_lock);
    in.threads.push_back(running);
  }
  {
    std::lock_guard guard(in.senders_lock);
    in.senders.push_back(wake);
  }
  return true;
}

void RenderPool::wake_workers() {
  Inner& in = *inner_;
  std::lock_guard guard(in.senders_lock);
  for (auto& w : in.senders) {
    bool sent = false;
    {
      std::lock_guard g(w->lock);
      // Notifies only when full changes from false to true; a worker that hasn't used its last
      // wake-up needs no second one.
      if (!w->closed && !w->full) sent = w->full = true;
    }
    if (sent) w->changed.notify_one();
  }
}

// Stops everything without joining. Pages are cancelled first, then closing the queue frees
// workers waiting to send, and closing the channels ends those asleep. A moved-from or already
// dropped pool is left alone.
void RenderPool::drop() {
  if (!inner_) return;
  Inner& in = *inner_;
  {
    std::lock_guard guard(in.shared->busy_lock);
    for (auto& slot : in.shared->busy) {
      if (slot) {
        slot->cancel->store(true);
        slot->valid->store(false);
      }
    }
  }
  {
    std::lock_guard guard(in.shared->stop_lock);
    for (auto& s : in.shared->stop) s->store(true);
  }
  in.receiver.reset();  // closes the queue
  {
    std::lock_guard guard(in.senders_lock);
    for (auto& w : in.senders) {
      {
        std::lock_guard g(w->lock);
        w->closed = true;
      }
      w->changed.notify_all();
    }
    in.senders.clear();
  }
  inner_.reset();
}

// Accepted only while no worker has begun to parse; otherwise it returns false and the workers'
// own parse stands. An inline pool takes none either.
bool RenderPool::adopt_parse(std::shared_ptr<Document> parsed) {
  if (!inner_ || inner_->inline_renderer || !parsed) return false;
  PoolParser& parser = inner_->shared->parser;
  {
    std::lock_guard guard(parser.lock);
    if (parser.state.kind != ParserState::Kind::Idle) return false;
    parser.state = ParserState{ParserState::Kind::Ready, std::move(parsed)};
  }
  parser.changed.notify_all();
  return true;
}

// The position in the list is the rank, 0 being the most wanted, and a duplicate keeps its first
// place. From A, B, A come ranks A 0 and B 1, and pending holds B, A, so A is popped first.
void RenderPool::set_queue(const std::vector<RenderRequest>& requests) {
  if (!inner_) return;
  work_queue::WorkQueue& q = *inner_->shared->queue;
  std::vector<RenderRequest> list;
  std::unordered_set<RenderRequest, RequestHash> seen;
  for (const auto& r : requests)
    if (seen.insert(r).second) list.push_back(r);
  std::unordered_set<RenderRequest, RequestHash> obsolete;
  {
    std::lock_guard guard(q.lock);
    if (!q.state.closed) {
      std::unordered_set<RenderRequest, RequestHash> done;
      std::deque<work_queue::Entry> kept;
      std::uint64_t held = 0;
      // Finished results that are still wanted and valid survive the new list, and the held bytes
      // are summed again from them alone.
      for (auto& e : q.state.completed) {
        if (seen.contains(e.completed.page.request) && work_queue::tokens_hold(e.tokens)) {
          std::uint64_t sum;
          held = __builtin_add_overflow(held, e.estimate, &sum) ? UINT64_MAX : sum;
          done.insert(e.completed.page.request);
          kept.push_back(std::move(e));
        }
      }
      q.state.completed = std::move(kept);
      q.state.held_bytes = held;
      for (const auto& r : q.state.in_flight)
        if (!seen.contains(r)) obsolete.insert(r);
      q.state.wanted.clear();
      for (std::size_t i = 0; i < list.size(); ++i) q.state.wanted.emplace(list[i], i);
      q.state.pending.clear();
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // What is being drawn or already finished isn't queued a second time.
        if (!q.state.in_flight.contains(*it) && !done.contains(*it)) q.state.pending.push_back(*it);
      }
    }
  }
  q.changed.notify_all();
  if (!obsolete.empty()) {
    std::lock_guard guard(inner_->shared->busy_lock);
    for (auto& slot : inner_->shared->busy) {
      // A worker that has popped a request but not yet filled its slot isn't found here; its own
      // cancel_obsolete check catches that case.
      if (slot && obsolete.contains(slot->request)) {
        slot->cancel->store(true);
        slot->valid->store(false);
      }
    }
  }
  wake_workers();
}

// Meant to be polled. It gives up workers over the time limit, then delivers the most wanted valid
// result, and once no worker is left it answers the remaining requests with errors. An inline pool
// draws one page per call instead.
std::optional<RenderedPage> RenderPool::try_recv() {
  if (!inner_) return std::nullopt;
  Inner& in = *inner_;
  work_queue::WorkQueue& q = *in.shared->queue;

  if (in.inline_renderer) {
    // A call made from within the drawing itself returns nothing instead of starting a second
    // page.
    if (in.inline_busy) return std::nullopt;
    auto r = q.pop();
    if (!r) return std::nullopt;
    in.inline_busy = true;
    RenderedPage page = in.inline_renderer->render(*r);
    in.inline_busy = false;
    q.finish_inline(*r);
    return page;
  }

  // Time limit: give up workers that overran while drawing.
  std::vector<Busy> overran;
  {
    auto now = Clock::now();
    std::lock_guard busy(in.shared->busy_lock);
    std::lock_guard stop(in.shared->stop_lock);
    for (std::size_t i = 0; i < in.shared->busy.size(); ++i) {
      auto& slot = in.shared->busy[i];
      if (slot && slot->stage != BusyStage::Acquiring && slot->stage != BusyStage::Waiting &&
          now - slot->since > in.time_limit) {
        slot->cancel->store(true);
        slot->valid->store(false);
        if (i < in.shared->stop.size()) in.shared->stop[i]->store(true);
        overran.push_back(std::move(*slot));
        // The empty slot is what the worker sees when its drawing finally returns; it then ends
        // without sending.
        slot.reset();
      }
    }
  }
  if (!overran.empty()) {
    std::lock_guard guard(in.retired_lock);
    in.retired += overran.size();
  }
  for (const Busy& b : overran) {
    in.shared->parser.retire();
    // An overrun on the shared parse gets another attempt, which will use a private document. An
    // overrun on a private document is final: the page is marked as failed and an error is
    // delivered.
    if (b.stage == BusyStage::SharedDocument) {
      {
        std::lock_guard guard(q.lock);
        q.state.retry(b.request);
      }
      q.changed.notify_all();
    } else {
      mark_failed(*in.shared, b.request);
      auto secs = std::chrono::duration_cast<std::chrono::seconds>(in.time_limit);
      float limit = static_cast<float>(secs.count()) +
                    static_cast<float>((in.time_limit - secs).count()) / 1e9f;
      // The message shows at least one second: a limit of 200 ms gives 0 + 0.2 and is reported as
      // 1 s.
      limit = std::max(limit, 1.0f);
      RenderedPage page = finish(
          b.request, Clock::now(),
          failure(fmt::format("{} {} took longer than {:.0f} s and was skipped; the page may be "
                              "damaged or extremely complex",
                              b.request.kind == RenderKind::Image ? "page" : "text extraction for page",
                              b.request.page + 1, limit)),
          {});
      page.elapsed_ms = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - b.since).count());
      std::uint64_t size = work_queue::estimate(page);
      {
        std::lock_guard guard(q.lock);
        auto& s = q.state;
        s.in_flight.erase(b.request);
        if (!s.closed && s.wanted.contains(b.request)) {
          // The error makes its own room, since the owner's thread can't wait for space it alone
          // frees. Results pushed out from the back are asked for again, and an emptied queue
          // takes the error whatever its size.
          while (!s.completed.empty() &&
                 (s.completed.size() >= s.count_budget || s.held_bytes + size > s.byte_budget)) {
            work_queue::Entry e = std::move(s.completed.back());
            s.completed.pop_back();
            s.held_bytes = s.held_bytes >= e.estimate ? s.held_bytes - e.estimate : 0;
            s.retry(e.completed.page.request);
          }
          std::uint64_t sum;
          s.held_bytes = __builtin_add_overflow(s.held_bytes, size, &sum) ? UINT64_MAX : sum;
          s.completed.push_front(work_queue::Entry{{std::move(page)}, {}, size});
        }
      }
      q.changed.notify_all();
    }
    std::lock_guard guard(in.replacements_lock);
    // The allowance shrinks only when a thread really started.
    if (in.replacements > 0 && spawn_worker()) --in.replacements;
  }

  // Delivery: the most wanted valid result.
  std::optional<RenderedPage> answer;
  bool work_waiting = false;
  {
    std::lock_guard guard(q.lock);
    auto& s = q.state;
    while (!s.completed.empty()) {
      std::size_t best = 0;
      std::uint64_t best_rank = UINT64_MAX;
      for (std::size_t i = 0; i < s.completed.size(); ++i) {
        auto w = s.wanted.find(s.completed[i].completed.page.request);
        std::uint64_t rank = w == s.wanted.end() ? UINT64_MAX : w->second;
        // The test for the first index makes best valid even if no result is wanted; among equal
        // ranks the earliest wins.
        if (i == 0 || rank < best_rank) {
          best = i;
          best_rank = rank;
        }
      }
      work_queue::Entry e = std::move(s.completed[best]);
      s.completed.erase(s.completed.begin() + static_cast<std::ptrdiff_t>(best));
      // An unwanted or invalid result yields nothing, and the loop goes on to the next best.
      answer = deliver(s, e, s.wanted.contains(e.completed.page.request));
      if (answer) break;
    }
    work_waiting = !s.pending.empty();
  }
  q.changed.notify_all();
  // A worker woken with nothing pending only goes back to sleep; the owner polls every frame,
  // and waking idle workers each time costs them the processor the busy ones need.
  if (work_waiting) wake_workers();
  if (answer) return answer;

  std::size_t started, retired;
  {
    std::lock_guard guard(in.threads_lock);
    started = in.threads.size();
  }
  {
    std::lock_guard guard(in.retired_lock);
    retired = in.retired;
  }
  // No worker is left to draw, so each call answers one pending request with an error, which keeps
  // the owner from waiting for pages that won't come.
  if (started >= 1 && retired >= started) {
    auto r = q.pop();
    if (!r) return std::nullopt;
    q.finish_inline(*r);
    RenderedPage page;
    page.request = *r;
    page.error =
        "all render workers exceeded their time limits; close and reopen the document to try again";
    return page;
  }
  return std::nullopt;
}

// Collects up to max finished texts in one call and leaves images queued. It doesn't check the
// time limit, so try_recv still has to be called.
std::vector<RenderedPage> RenderPool::try_recv_texts(std::size_t max) {
  std::vector<RenderedPage> answer;
  if (!inner_ || inner_->inline_renderer || max == 0) return answer;
  work_queue::WorkQueue& q = *inner_->shared->queue;
  bool work_waiting = false, taken = false;
  {
    std::lock_guard guard(q.lock);
    auto& s = q.state;
    // The texts by rank; the rest of the queue keeps its order.
    std::vector<std::pair<std::uint64_t, std::size_t>> texts;  // rank, index
    for (std::size_t i = 0; i < s.completed.size(); ++i) {
      const RenderedPage& page = s.completed[i].completed.page;
      if (page.request.kind != RenderKind::Text) continue;
      auto w = s.wanted.find(page.request);
      texts.emplace_back(w == s.wanted.end() ? UINT64_MAX : w->second, i);
    }
    std::ranges::sort(texts);
    std::vector<bool> gone(s.completed.size(), false);
    for (const auto& [rank, i] : texts) {
      if (answer.size() >= max) break;
      work_queue::Entry& e = s.completed[i];
      // Set for dropped entries too: a stale text leaves the queue but doesn't count towards max.
      gone[i] = true;
      if (auto page = deliver(s, e, rank != UINT64_MAX)) answer.push_back(std::move(*page));
    }
    if (std::ranges::find(gone, true) != gone.end()) {
      taken = true;
      std::deque<work_queue::Entry> kept;
      for (std::size_t i = 0; i < s.completed.size(); ++i) {
        if (!gone[i]) kept.push_back(std::move(s.completed[i]));
      }
      s.completed = std::move(kept);
    }
    // Read after the deliveries, because a stale text may just have been put back into pending.
    work_waiting = !s.pending.empty();
  }
  if (taken) {
    q.changed.notify_all();
    if (work_waiting) wake_workers();
  }
  return answer;
}

RenderPool RenderPool::without_replacements() && {
  if (inner_) {
    std::lock_guard guard(inner_->replacements_lock);
    inner_->replacements = 0;
  }
  return std::move(*this);
}

Retiring RenderPool::retire() && {
  std::vector<Flag> handles;
  if (inner_) {
    std::lock_guard guard(inner_->threads_lock);
    // Taken before drop() frees Inner, so the result can still report which threads are running.
    handles = std::move(inner_->threads);
    inner_->threads.clear();
  }
  drop();
  return Retiring(std::move(handles));
}

bool RenderPool::is_inline() const { return inner_ && inner_->inline_renderer.has_value(); }

// Includes workers that were given up but haven't ended yet.
std::size_t RenderPool::threads() const {
  if (!inner_) return 0;
  std::lock_guard guard(inner_->threads_lock);
  return static_cast<std::size_t>(std::count_if(inner_->threads.begin(), inner_->threads.end(),
                                                [](const Flag& f) { return f->load(); }));
}

void RenderPool::set_result_waker(std::function<void()> wake) {
  if (!inner_ || !inner_->shared || !inner_->shared->queue) return;
  work_queue::WorkQueue& queue = *inner_->shared->queue;
  // Called every frame: a worker's call of the waker replaced keeps its own copy, so this does
  // not wait for it.
  std::lock_guard guard(queue.lock);
  // Runs on a worker thread after a result is queued; an empty function turns the notice off.
  queue.on_result = std::move(wake);
}

void RenderPool::set_time_limit_for_testing(std::chrono::nanoseconds limit) {
  // Applies from the next try_recv, also to pages already being drawn.
  if (inner_) inner_->time_limit = limit;
}

}  // namespace folvex_render::raster
