#pragma once
// Helper threads for one whole-file write: reading, serialising and compressing run on them
// while the calling thread puts the results together in order, so the file written is the same
// whichever thread did what. Without helpers every task runs on the caller when it is posted.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace folvex_cos::writer {

constexpr std::size_t tasks_per_worker = 2; // tasks waiting or running, per worker, at most

class WriteTasks {
public:
  // Starts up to `helpers` threads ("folvex-write"); fewer when the system gives fewer.
  explicit WriteTasks(std::size_t helpers);
  // The helpers are joined; every queue of tasks is gone by then.
  ~WriteTasks();
  WriteTasks(const WriteTasks &) = delete;
  WriteTasks &operator=(const WriteTasks &) = delete;

  // The helpers started; their tasks see worker numbers 0 … helpers() - 1 and the caller's
  // own tasks helpers(), so each worker can keep state of its own.
  std::size_t helpers() const { return threads_.size(); }
  std::size_t workers() const { return threads_.size() + 1; }

  // One task's result, taken in the order the tasks were posted.
  template <class R> class Queue {
  public:
    explicit Queue(WriteTasks &tasks) : tasks_(tasks) {}
    // Waits for the tasks not taken, which may use what their poster keeps (a failed write
    // returns before it takes every result).
    ~Queue() {
      try {
        for (const auto &slot : pending_)
          tasks_.wait(slot->done);
      } catch (...) {
        // only the lock could throw; nothing is left to wait with
      }
    }
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;
    // Runs task(worker) on a helper, or at once on the caller when there is none.
    template <class F> void post(F task) {
      auto slot = std::make_shared<Slot>();
      pending_.push_back(slot);
      tasks_.run([slot, task = std::move(task), &tasks = tasks_](std::size_t worker) mutable {
        try {
          slot->value.emplace(task(worker));
        } catch (...) {
          slot->failure = std::current_exception();
        }
        tasks.finished(slot->done);
      });
    }
    std::size_t size() const { return pending_.size(); }
    bool empty() const { return pending_.empty(); }
    // Waits for the oldest task and hands over its result; an exception it threw is thrown here.
    R take() {
      std::shared_ptr<Slot> slot = std::move(pending_.front());
      pending_.pop_front();
      tasks_.wait(slot->done);
      if (slot->failure)
        std::rethrow_exception(slot->failure);
      return std::move(*slot->value);
    }

  private:
    struct Slot {
      bool done = false; // under the tasks' lock
      std::optional<R> value;
      std::exception_ptr failure;
    };
    WriteTasks &tasks_;
    std::deque<std::shared_ptr<Slot>> pending_;
  };

private:
  void run(std::function<void(std::size_t)> task);
  void finished(bool &done);
  void wait(const bool &done);
  void serve(std::size_t worker);

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  std::deque<std::function<void(std::size_t)>> queue_; // under mutex_
  bool stopping_ = false;                              // under mutex_
  std::vector<std::thread> threads_;
};

} // namespace folvex_cos::writer
