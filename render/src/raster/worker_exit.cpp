#include "raster/worker_exit.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace folvex_render::raster::worker_exit {

namespace {

struct Worker {
  std::uint64_t id;
  std::function<void()> halt;
};

// Never destroyed: threads may end after static destruction began.
struct Count {
  std::mutex lock;
  std::condition_variable ended;
  int live = 0;
  std::uint64_t next_id = 0;
  std::vector<Worker> workers;  // the live ones
};

Count& count() {
  static Count* c = new Count;
  return *c;
}

// Destroyed last among the thread's thread-local objects, as it is made first.
struct Counted {
  std::uint64_t id;
  std::function<void()> ended;
  Counted(std::function<void()> halt, std::function<void()> on_end) : ended(std::move(on_end)) {
    Count& c = count();
    std::lock_guard guard(c.lock);
    id = c.next_id++;
    ++c.live;
    c.workers.push_back(Worker{id, std::move(halt)});
  }
  ~Counted() {
    try {
      if (ended) ended();
    } catch (...) {
      // it only reports the end
    }
    Count& c = count();
    {
      std::lock_guard guard(c.lock);
      --c.live;
      std::erase_if(c.workers, [&](const Worker& w) { return w.id == id; });
    }
    c.ended.notify_all();
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

}  // namespace

void stop_all_and_wait() {
  Count& c = count();
  std::vector<Worker> workers;
  {
    std::lock_guard guard(c.lock);
    workers = c.workers;
  }
  for (Worker& w : workers) {
    try {
      if (w.halt) w.halt();
    } catch (...) {
      // a worker that cannot be halted is waited for like any other
    }
  }
  std::unique_lock guard(c.lock);
  c.ended.wait_for(guard, exit_wait, [&] { return c.live == 0; });
}

void count_this_thread(std::function<void()> halt, std::function<void()> ended) {
  static const bool registered = [] { return std::atexit(stop_all_and_wait) == 0; }();
  (void)registered;
  thread_local Counted counted(std::move(halt), std::move(ended));
  (void)counted;
}

int live() {
  std::lock_guard guard(count().lock);
  return count().live;
}

}  // namespace folvex_render::raster::worker_exit
