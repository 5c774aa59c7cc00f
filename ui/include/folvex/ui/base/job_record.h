#pragma once
// A background job's shared record: one value behind one lock that remembers whether a holder
// left it by an exception. A poisoned record is never trusted again: every later `with` finds
// nothing, so the worker drops its result and the poll gives the job up.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace folvex_ui {

template <typename T>
class JobRecord {
 public:
  JobRecord() = default;
  explicit JobRecord(T value) : value_(std::move(value)) {}
  JobRecord(const JobRecord&) = delete;
  JobRecord& operator=(const JobRecord&) = delete;

  // Runs `f` on the value under the lock and gives what it returned (true for a void `f`);
  // nothing when the record is poisoned. An exception out of `f` poisons it and goes on.
  template <typename F>
  auto with(F&& f) {
    using R = std::invoke_result_t<F&, T&>;
    using Out = std::conditional_t<std::is_void_v<R>, bool, R>;
    std::lock_guard guard(lock_);
    if (poisoned_) return std::optional<Out>();
    // Whoever waits looks again once this holder is done, whatever it did.
    struct Notify {
      std::condition_variable& changed;
      ~Notify() { changed.notify_all(); }
    } notify{changed_};
    try {
      if constexpr (std::is_void_v<R>) {
        f(value_);
        return std::optional<Out>(true);
      } else {
        return std::optional<Out>(f(value_));
      }
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  // Tests and benches: blocks until `ready` holds for the value or the record is poisoned.
  template <typename P>
  void wait(P ready) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return poisoned_ || ready(std::as_const(value_)); });
  }

  bool poisoned() const {
    std::lock_guard guard(lock_);
    return poisoned_;
  }
  // Tests: the record as a holder that failed would leave it.
  void poison_for_testing() {
    std::lock_guard guard(lock_);
    poisoned_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  T value_{};
  bool poisoned_ = false;
};

}  // namespace folvex_ui
