// Script threads: started with a large stack, waited for with a time limit, and counted
// process-wide once given up on, so that runaway scripts cannot pile up without bound.
#include "folvex/js/script_thread.h"

#include <fmt/format.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "folvex/js/run.h"
#include "folvex/platform/thread_name.h"

namespace folvex_js {
namespace {

// Abandoned script threads still running, over every kind of script; the condition tells
// waiters that one has ended.
std::atomic<std::size_t> abandoned_running{0};
std::mutex abandoned_lock;
std::condition_variable abandoned_ended;

// What the waiting caller and the thread share; each holds a reference, so whichever ends last
// frees it.
struct Shared {
  std::string name;
  std::function<void()> body;
  std::mutex lock;  // guards the three flags
  std::condition_variable ended;
  bool started = false;  // the body said its script is about to run
  bool done = false;
  bool failed = false;
  bool abandoned = false;
};

void *thread_main(void *arg) {
  const std::unique_ptr<std::shared_ptr<Shared>> handed(static_cast<std::shared_ptr<Shared> *>(arg));
  std::shared_ptr<Shared> shared = *handed;
  bool failed = false;
  try {
    folvex_platform::thread_name::set(shared->name);
    shared->body();
  } catch (...) {
    failed = true;
  }
  try {
    shared->body = nullptr;  // the run's copies go with the thread's work
  } catch (...) {
  }
  {
    std::lock_guard guard(shared->lock);
    shared->done = true;
    shared->failed = failed;
    if (shared->abandoned) {
      std::lock_guard count_guard(abandoned_lock);
      abandoned_running.fetch_sub(1);
    }
  }
  shared->ended.notify_all();
  abandoned_ended.notify_all();
  return nullptr;
}

} // namespace

std::size_t abandoned_script_threads() { return abandoned_running.load(); }

void wait_for_abandoned_below(std::size_t n) {
  std::unique_lock guard(abandoned_lock);
  abandoned_ended.wait(guard, [&] { return abandoned_running.load() < n; });
}

namespace {

// Starts the shared body on its named thread with the script stack.
std::expected<pthread_t, std::string> start_thread(const std::shared_ptr<Shared> &shared) {
  if (abandoned_running.load() >= max_abandoned_threads)
    return std::unexpected(fmt::format(
        "too many scripts that ran too long are still running ({}); try again later",
        max_abandoned_threads));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, script_stack_bytes);
  pthread_t thread{};
  auto arg = std::make_unique<std::shared_ptr<Shared>>(shared);
  if (rc == 0)
    rc = pthread_create(&thread, &attr, thread_main, arg.get());
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return std::unexpected(
        fmt::format("the script engine could not start: {}", std::strerror(rc)));
  arg.release();  // the thread owns it now
  return thread;
}

// Gives up on a thread that is still busy: it runs on alone and is counted until it ends.
void abandon(Shared &shared, std::unique_lock<std::mutex> &guard, pthread_t thread) {
  shared.abandoned = true;
  abandoned_running.fetch_add(1);
  guard.unlock();
  pthread_detach(thread);
}

// After the thread has ended: joins it and says how.
ThreadEnd finish(Shared &shared, std::unique_lock<std::mutex> &guard, pthread_t thread) {
  const bool failed = shared.failed;
  guard.unlock();
  pthread_join(thread, nullptr);
  return failed ? ThreadEnd::Failed : ThreadEnd::Finished;
}

} // namespace

std::expected<ThreadEnd, std::string>
on_script_thread(std::string_view name, std::function<void()> body,
                 std::chrono::steady_clock::time_point give_up) {
  auto shared = std::make_shared<Shared>();
  shared->name.assign(name);
  shared->body = std::move(body);
  auto thread = start_thread(shared);
  if (!thread)
    return std::unexpected(thread.error());
  std::unique_lock guard(shared->lock);
  if (!shared->ended.wait_until(guard, give_up, [&] { return shared->done; })) {
    abandon(*shared, guard, *thread);
    return ThreadEnd::Abandoned;
  }
  return finish(*shared, guard, *thread);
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
  auto thread = start_thread(shared);
  if (!thread)
    return std::unexpected(thread.error());
  std::unique_lock guard(shared->lock);
  if (!shared->ended.wait_until(guard, std::chrono::steady_clock::now() + start_wait,
                                [&] { return shared->started || shared->done; })) {
    abandon(*shared, guard, *thread);
    return StartedEnd::NoStart;
  }
  // A limit past the clock's range waits for the end alone.
  const auto give_up = deadline_after(run_limit);
  if (!give_up)
    shared->ended.wait(guard, [&] { return shared->done; });
  if (!shared->done &&
      !shared->ended.wait_until(guard, *give_up, [&] { return shared->done; })) {
    abandon(*shared, guard, *thread);
    return StartedEnd::Abandoned;
  }
  return finish(*shared, guard, *thread) == ThreadEnd::Failed ? StartedEnd::Failed
                                                               : StartedEnd::Finished;
}

} // namespace folvex_js
