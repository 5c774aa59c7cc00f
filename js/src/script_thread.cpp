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

std::expected<ThreadEnd, std::string>
on_script_thread(std::string_view name, std::function<void()> body,
                 std::chrono::steady_clock::time_point give_up) {
  if (abandoned_running.load() >= max_abandoned_threads)
    return std::unexpected(fmt::format(
        "too many scripts that ran too long are still running ({}); try again later",
        max_abandoned_threads));
  auto shared = std::make_shared<Shared>();
  shared->name.assign(name);
  shared->body = std::move(body);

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

  std::unique_lock guard(shared->lock);
  if (!shared->ended.wait_until(guard, give_up, [&] { return shared->done; })) {
    shared->abandoned = true;
    abandoned_running.fetch_add(1);
    guard.unlock();
    pthread_detach(thread);
    return ThreadEnd::Abandoned;
  }
  const bool failed = shared->failed;
  guard.unlock();
  pthread_join(thread, nullptr);
  return failed ? ThreadEnd::Failed : ThreadEnd::Finished;
}

} // namespace folvex_js
