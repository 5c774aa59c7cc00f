#pragma once
// A watchdog thread for work that a cancellation flag can stop (a page's text, a page render).
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace folvex_engine::detail {

// Raises a cancellation flag once the work it was armed for has run longer than the limit. One
// named thread serves the watch's whole life; the caller arms it before each piece of work and
// disarms it after.
class CancelWatch {
public:
  CancelWatch(std::chrono::nanoseconds limit, const char *thread_name)
      : limit_(limit), thread_name_(thread_name),
        thread_([this](std::stop_token stop) { watch(stop); }) {}
  ~CancelWatch() {
    {
      std::lock_guard hold(lock_);
      closed_ = true;
    }
    changed_.notify_all();
  }
  CancelWatch(const CancelWatch &) = delete;
  CancelWatch &operator=(const CancelWatch &) = delete;

  void arm(std::atomic<bool> *cancel) {
    {
      std::lock_guard hold(lock_);
      cancel_ = cancel;
      deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
  }
  void disarm() {
    std::lock_guard hold(lock_);
    cancel_ = nullptr;
  }

private:
  void watch(const std::stop_token &) noexcept {
    pthread_setname_np(pthread_self(), thread_name_);
    try {
      std::unique_lock hold(lock_);
      while (!closed_) {
        if (!cancel_) {
          changed_.wait(hold, [&] { return closed_ || cancel_ != nullptr; });
          continue;
        }
        if (std::chrono::steady_clock::now() >= deadline_) {
          cancel_->store(true);
          cancel_ = nullptr;
          continue;
        }
        changed_.wait_until(hold, deadline_);
      }
    } catch (...) {
      // Nothing to report to: the work then simply runs without a limit.
    }
  }

  std::chrono::nanoseconds limit_;
  const char *thread_name_; // at most 15 characters, a string literal
  std::mutex lock_;
  std::condition_variable changed_;
  std::atomic<bool> *cancel_ = nullptr;
  std::chrono::steady_clock::time_point deadline_{};
  bool closed_ = false;
  std::jthread thread_; // last: starts once the fields above exist, joins before they go
};

} // namespace folvex_engine::detail
