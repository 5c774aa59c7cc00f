#pragma once
// The render pool of one document: the owner states what it wants each frame and collects what
// is finished; worker threads share one parse of the display bytes. No call waits for a worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folvex/render/raster/raster.h"

namespace folvex_render::raster {

using Flag = std::shared_ptr<std::atomic<bool>>;

namespace work_queue {

struct Completed {
  RenderedPage page;
};

struct Entry {
  Completed completed;
  std::vector<Flag> tokens;  // valid while every one is true
  std::uint64_t estimate = 0;
};

// Results nobody collects are bounded by these.
constexpr std::uint64_t default_byte_budget = 33'554'432;
constexpr std::uint64_t default_count_budget = 32;
constexpr auto send_wait = std::chrono::milliseconds(25);

struct State {
  std::vector<RenderRequest> pending;  // least wanted first
  std::deque<Entry> completed;
  std::unordered_map<RenderRequest, std::uint64_t, RequestHash> wanted;  // rank 0 most wanted
  std::unordered_set<RenderRequest, RequestHash> in_flight;
  std::uint64_t held_bytes = 0;
  bool closed = false;
  std::uint64_t byte_budget = default_byte_budget;
  std::uint64_t count_budget = default_count_budget;
  // Back among the pending ones when still wanted; the lock is held.
  void retry(const RenderRequest& request);
};

// Size of a finished result in bytes, saturating.
std::uint64_t estimate(const RenderedPage& page);
bool tokens_hold(const std::vector<Flag>& tokens);

class WorkQueue {
 public:
  std::optional<RenderRequest> pop();
  bool cancel_obsolete(const RenderRequest& request);
  bool send_valid_with_tokens(Completed result, std::vector<Flag> tokens);
  void finish_inline(const RenderRequest& request);
  void close();

  std::mutex lock;
  std::condition_variable changed;
  State state;
  // Called on the worker's thread after each result is queued (under no lock).
  std::function<void()> on_result;
  // Calls of on_result under way: closing waits for them, so that no call reaches its owner's
  // state after the pool has gone.
  int waking = 0;
};

// Closes the queue when it goes.
class ResultReceiver {
 public:
  explicit ResultReceiver(std::shared_ptr<WorkQueue> queue) : queue_(std::move(queue)) {}
  ~ResultReceiver() {
    if (queue_) queue_->close();
  }
  ResultReceiver(ResultReceiver&&) = default;
  ResultReceiver& operator=(ResultReceiver&&) = default;

 private:
  std::shared_ptr<WorkQueue> queue_;
};

}  // namespace work_queue

// Waiting: for what the page needs besides its drawing (see WaitingScope); like Acquiring, not
// counted by the time limit.
enum class BusyStage : std::uint8_t {
  Acquiring = 0,
  SharedDocument = 1,
  PrivateDocument = 2,
  Waiting = 3
};

// While it lives, the render worker that makes it counts as waiting, not drawing: the time limit
// then counts the drawing only, not a wait for what the page needs besides (a page-updates source
// that waits for the editing parse, which on a busy machine can take longer than the limit).
// The clock starts again when it ends. On a thread that is not a worker drawing, it does nothing.
class WaitingScope {
 public:
  WaitingScope();
  ~WaitingScope();
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;

 private:
  std::optional<BusyStage> paused_;  // the stage to go back to
};

struct Busy {
  RenderRequest request;
  std::chrono::steady_clock::time_point since;
  Flag cancel;
  Flag valid;
  BusyStage stage = BusyStage::Acquiring;
};

struct RequestFailureKey {
  std::uint64_t page = 0;
  RenderKind kind = RenderKind::Image;
  auto operator<=>(const RequestFailureKey&) const = default;
};

struct ParserState {
  enum class Kind : std::uint8_t { Idle, Parsing, Ready, Retired, Abandoned } kind = Kind::Idle;
  std::shared_ptr<Document> document;  // Ready: the shared parse, or null when it failed
};

struct PoolParser {
  Flag alive = std::make_shared<std::atomic<bool>>(true);
  std::mutex lock;
  std::condition_variable changed;
  ParserState state;
  void retire();
};

struct Shared {
  std::shared_ptr<work_queue::WorkQueue> queue;
  PoolParser parser;
  std::mutex busy_lock;
  std::vector<std::optional<Busy>> busy;
  std::mutex failed_lock;
  std::set<RequestFailureKey> failed;
  std::mutex stop_lock;
  std::vector<Flag> stop;
};

// A capacity-1 wake-up channel without data; the pool holds the sending end.
struct WakeChannel {
  std::mutex lock;
  std::condition_variable changed;
  bool full = false;
  bool closed = false;
};

// The thread handles of a retired pool.
class Retiring {
 public:
  explicit Retiring(std::vector<Flag> running) : running_(std::move(running)) {}
  std::size_t running();

 private:
  std::vector<Flag> running_;
};

// Sets the stage of a worker's busy record and restarts its clock; false when the slot is gone.
bool set_busy_stage(Shared& shared, std::size_t index, BusyStage stage);

class RenderPool {
 public:
  static RenderPool with_mode(Bytes bytes, std::size_t workers, RenderConfig config,
                              bool single_thread);
  RenderPool(RenderPool&&) noexcept;
  RenderPool& operator=(RenderPool&&) noexcept;
  ~RenderPool();

  // Takes `parsed`, a parse of the pool's bytes made with its configuration's parse_settings(),
  // as the one its workers share, so that they need not parse again. Only before any worker has
  // begun a parse of its own: false then, or when the pool draws inline, and `parsed` is unused.
  bool adopt_parse(std::shared_ptr<Document> parsed);
  void set_queue(const std::vector<RenderRequest>& requests);
  std::optional<RenderedPage> try_recv();
  // Up to `max` finished texts at once, most wanted first, with one wake-up of the workers for
  // all of them (waking them for each result costs more than taking a text in); finished images
  // stay for try_recv. Nothing in single-thread mode.
  std::vector<RenderedPage> try_recv_texts(std::size_t max);
  RenderPool without_replacements() &&;
  Retiring retire() &&;
  std::size_t threads() const;
  // Renders on the caller's thread inside try_recv (no workers were started).
  bool is_inline() const;

  // `wake` runs on a worker's thread whenever a result is ready to collect, so that the owner
  // need not poll; empty: no call.
  void set_result_waker(std::function<void()> wake);

  // Test seam: the overrun limit (20 s).
  void set_time_limit_for_testing(std::chrono::nanoseconds limit);

  struct Inner;

 private:
  RenderPool() = default;
  bool spawn_worker();
  void wake_workers();
  void drop();
  std::unique_ptr<Inner> inner_;
};

constexpr auto default_time_limit = std::chrono::seconds(20);

}  // namespace folvex_render::raster
