#include "writer_tasks.h"

#include <pthread.h>

#include <utility>

namespace folvex_cos::writer {

WriteTasks::WriteTasks(std::size_t helpers) {
  threads_.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this, i] { serve(i); });
    } catch (...) {
      break; // no more threads to be had: the ones started, or the caller alone, do the work
    }
  }
}

WriteTasks::~WriteTasks() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread &thread : threads_)
    thread.join();
}

void WriteTasks::run(std::function<void(std::size_t)> task) {
  if (threads_.empty()) {
    task(0);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  work_ready_.notify_one();
}

void WriteTasks::finished(bool &done) {
  {
    std::lock_guard lock(mutex_);
    done = true;
  }
  work_done_.notify_all();
}

void WriteTasks::wait(const bool &done) {
  std::unique_lock lock(mutex_);
  work_done_.wait(lock, [&] { return done; });
}

void WriteTasks::serve(std::size_t worker) {
  try {
    pthread_setname_np(pthread_self(), "folvex-write");
    for (;;) {
      std::function<void(std::size_t)> task;
      {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_)
          return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task(worker); // catches what its own work throws and reports it to the waiting caller
    }
  } catch (...) {
    // Only the lock itself could throw here; the caller's tasks then wait on the others.
  }
}

} // namespace folvex_cos::writer
