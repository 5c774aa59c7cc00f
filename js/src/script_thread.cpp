// Script threads: started with a large stack, waited for with a time limit, and counted
// process-wide once given up on, so that runaway scripts cannot pile up without bound; a thread
// whose run ended in time parks for the next run.
#include "folvex/js/script_thread.h"

#include <fmt/format.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "folvex/js/run.h"
#include "folvex/platform/thread_name.h"

namespace folvex_js {
namespace {

// Abandoned script threads still running, over every kind of script; the condition tells
// waiters that one has ended. Never destroyed: script threads are not joined and may still use
// them as the process exits.
struct Abandoned {
  std::atomic<std::size_t> running{0};
  std::mutex lock;
  std::condition_variable ended;
};

Abandoned &abandoned() {
  static Abandoned *const a = new Abandoned;
  return *a;
}

// What the waiting caller and the thread share; each holds a reference, so whichever ends last
// frees it.
struct Shared {
  std::string name;
  std::function<void()> body;
  std::mutex lock;  // guards the flags
  std::condition_variable ended;
  bool started = false;  // the body said its script is about to run
  bool done = false;
  bool failed = false;
  bool abandoned = false;
};

// Threads whose last run finished in time wait here for the next one, so that a run need not
// start a thread (and map and fault in a fresh stack) each time. A thread holds no script state
// once its run has ended: the heap, the host and the inputs went with the run. A thread given up
// on never comes back. The pool is never destroyed, as parked threads may outlive main.
constexpr std::size_t max_parked = 2;
constexpr auto parked_for = std::chrono::seconds(30);  // then the thread ends
constexpr const char parked_name[] = "folvex-parked";

struct Parked {
  std::condition_variable wake;
  std::shared_ptr<Shared> next;  // guarded by Pool::lock
};

struct Pool {
  std::mutex lock;
  std::vector<Parked *> idle;
};

Pool &pool() {
  static Pool *const p = new Pool;
  return *p;
}

// Joins the parked threads unless enough wait already.
bool park(Parked &self) {
  Pool &p = pool();
  std::lock_guard guard(p.lock);
  if (p.idle.size() >= max_parked)
    return false;
  p.idle.push_back(&self);
  return true;
}

// Whether this thread is a script thread, and what its running body left for after its caller
// hears of the end.
thread_local bool on_a_script_thread = false;
thread_local std::vector<std::move_only_function<void()>> reported_work;

void do_reported_work() {
  std::vector<std::move_only_function<void()>> work = std::move(reported_work);
  reported_work.clear();
  for (auto &w : work) {
    try {
      w();
    } catch (...) {
    }
  }
}

// Runs one body and tells its caller; whether the thread parked for another run, which it does
// before the caller hears of the end, so that a caller's next run finds it waiting, unless the
// body left work for after: then it parks once that is done.
bool run_one(const std::shared_ptr<Shared> &shared, Parked &self) {
  bool failed = false;
  try {
    folvex_platform::thread_name::set(shared->name);
    shared->body();
  } catch (...) {
    failed = true;
  }
  try {
    shared->body = nullptr;  // the run's copies go with the thread's work
    folvex_platform::thread_name::set(parked_name);
  } catch (...) {
  }
  const bool work_after = !reported_work.empty();
  bool parked = false;
  bool may_park = false;
  {
    std::unique_lock guard(shared->lock);
    // A thread given up on holds what its run left until it has dropped it, as it is counted.
    if (shared->abandoned) {
      guard.unlock();
      do_reported_work();
      guard.lock();
    }
    shared->done = true;
    shared->failed = failed;
    if (shared->abandoned) {
      std::lock_guard count_guard(abandoned().lock);
      abandoned().running.fetch_sub(1);
    } else if (work_after) {
      may_park = true;
    } else {
      parked = park(self);
    }
  }
  shared->ended.notify_all();
  abandoned().ended.notify_all();
  do_reported_work();
  if (may_park)
    parked = park(self);
  return parked;
}

// The next run handed to a parked thread; none when nothing came in time.
std::shared_ptr<Shared> next_run(Parked &self) {
  Pool &p = pool();
  std::unique_lock guard(p.lock);
  self.wake.wait_for(guard, parked_for, [&] { return self.next != nullptr; });
  if (!self.next)
    std::erase(p.idle, &self);  // whoever hands a run takes the thread off the list first
  return std::move(self.next);
}

void *thread_main(void *arg) {
  const std::unique_ptr<std::shared_ptr<Shared>> handed(static_cast<std::shared_ptr<Shared> *>(arg));
  std::shared_ptr<Shared> shared = *handed;
  Parked self;
  on_a_script_thread = true;
  try {
    while (shared) {
      const bool parked = run_one(shared, self);
      shared.reset();
      if (!parked)
        break;
      shared = next_run(self);
    }
  } catch (...) {
  }
  return nullptr;
}

// Hands the run to a parked thread, if one waits.
bool hand_to_parked(const std::shared_ptr<Shared> &shared) {
  Pool &p = pool();
  std::lock_guard guard(p.lock);
  if (p.idle.empty())
    return false;
  Parked *taken = p.idle.back();
  p.idle.pop_back();
  taken->next = shared;
  taken->wake.notify_one();
  return true;
}

} // namespace

void after_reported(std::move_only_function<void()> work) {
  if (on_a_script_thread)
    reported_work.push_back(std::move(work));
  else
    work();
}

std::size_t abandoned_script_threads() { return abandoned().running.load(); }

void wait_for_abandoned_below(std::size_t n) {
  std::unique_lock guard(abandoned().lock);
  abandoned().ended.wait(guard, [&] { return abandoned().running.load() < n; });
}

namespace {

// Hands the run to a parked thread, or starts a new detached one with the script stack.
std::expected<void, std::string> start_thread(const std::shared_ptr<Shared> &shared) {
  if (abandoned().running.load() >= max_abandoned_threads)
    return std::unexpected(fmt::format(
        "too many scripts that ran too long are still running ({}); try again later",
        max_abandoned_threads));
  if (hand_to_parked(shared))
    return {};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, script_stack_bytes);
  if (rc == 0)
    rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  auto arg = std::make_unique<std::shared_ptr<Shared>>(shared);
  if (rc == 0)
    rc = pthread_create(&thread, &attr, thread_main, arg.get());
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return std::unexpected(
        fmt::format("the script engine could not start: {}", std::strerror(rc)));
  arg.release();  // the thread owns it now
  return {};
}

// Gives up on a thread that is still busy: it runs on alone, is counted until it ends, and is
// never handed another run.
void abandon(Shared &shared) {
  shared.abandoned = true;
  abandoned().running.fetch_add(1);
}

} // namespace

std::expected<ThreadEnd, std::string>
on_script_thread(std::string_view name, std::function<void()> body,
                 std::chrono::steady_clock::time_point give_up) {
  auto shared = std::make_shared<Shared>();
  shared->name.assign(name);
  shared->body = std::move(body);
  if (auto started = start_thread(shared); !started)
    return std::unexpected(started.error());
  std::unique_lock guard(shared->lock);
  if (!shared->ended.wait_until(guard, give_up, [&] { return shared->done; })) {
    abandon(*shared);
    return ThreadEnd::Abandoned;
  }
  return shared->failed ? ThreadEnd::Failed : ThreadEnd::Finished;
}

std::optional<std::chrono::steady_clock::time_point> deadline_after(std::chrono::milliseconds d) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
  if (d.count() < 0 || d >= room)
    return std::nullopt;
  return now + d;
}

std::expected<StartedEnd, std::string>
on_started_script_thread(std::string_view name, std::function<void(const Notifier &)> body,
                         std::chrono::steady_clock::duration start_wait,
                         std::chrono::milliseconds run_limit) {
  auto shared = std::make_shared<Shared>();
  shared->name.assign(name);
  // The notifier holds the shared state weakly, as the state holds the body that holds it.
  std::weak_ptr<Shared> weak = shared;
  shared->body = [body = std::move(body), weak] {
    const Notifier started = [weak] {
      if (auto s = weak.lock()) {
        {
          std::lock_guard guard(s->lock);
          s->started = true;
        }
        s->ended.notify_all();
      }
    };
    body(started);
  };
  if (auto begun = start_thread(shared); !begun)
    return std::unexpected(begun.error());
  std::unique_lock guard(shared->lock);
  if (!shared->ended.wait_until(guard, std::chrono::steady_clock::now() + start_wait,
                                [&] { return shared->started || shared->done; })) {
    abandon(*shared);
    return StartedEnd::NoStart;
  }
  // A limit past the clock's range waits for the end alone.
  const auto give_up = deadline_after(run_limit);
  if (!give_up)
    shared->ended.wait(guard, [&] { return shared->done; });
  if (!shared->done &&
      !shared->ended.wait_until(guard, *give_up, [&] { return shared->done; })) {
    abandon(*shared);
    return StartedEnd::Abandoned;
  }
  return shared->failed ? StartedEnd::Failed : StartedEnd::Finished;
}

} // namespace folvex_js
