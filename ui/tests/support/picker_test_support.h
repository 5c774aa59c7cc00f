#pragma once
// A file-dialog backend that tests answer by hand, and running the shell's per-frame step for
// finished dialogs until a dialog's answer has been taken.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "folvex/platform/file_dialog.h"
#include "folvex/ui/app.h"

namespace folvex_ui_tests {

namespace fd = folvex_platform::file_dialog;

// Each dialog waits on its worker thread until the test answers it.
class HandDialogs final : public fd::Backend {
 public:
  fd::Answer show(const fd::Dialog& dialog) override {
    std::unique_lock lock(mutex_);
    asked_.push_back(dialog);
    changed_.notify_all();
    changed_.wait(lock, [&] { return !answers_.empty(); });
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    if (throw_next_) {
      throw_next_ = false;
      throw std::runtime_error("the dialog broke");
    }
    return answer;
  }
  void answer(fd::Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
    changed_.notify_all();
  }
  void answer_paths(std::vector<std::filesystem::path> paths) { answer(fd::Answer(std::move(paths))); }
  void cancel() { answer(fd::Answer(std::vector<std::filesystem::path>{})); }
  // The next answered dialog throws on its worker thread instead of answering.
  void throw_next() {
    std::lock_guard lock(mutex_);
    throw_next_ = true;
  }
  // Waits until n dialogs were asked (at most 5 s).
  bool wait_asked(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return asked_.size() >= n; });
  }
  std::vector<fd::Dialog> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<fd::Dialog> asked_;
  std::deque<fd::Answer> answers_;
  bool throw_next_ = false;
};

inline std::shared_ptr<HandDialogs> hand_dialogs(folvex_ui::FolvexApp& app) {
  auto dialogs = std::make_shared<HandDialogs>();
  app.pickers.set_backend(dialogs);
  return dialogs;
}

// Runs the per-frame step for finished dialogs until no dialog is open (at most 5 s).
inline bool settle(folvex_ui::FolvexApp& app) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    folvex_ui::pickers::run_finished(app);
    if (!app.pickers.busy()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Runs the per-frame step for finished dialogs until the answer has led to the n-th dialog
// (at most 5 s): for a flow whose first dialog's answer opens the next one.
inline bool settle_into_dialog(folvex_ui::FolvexApp& app, HandDialogs& dialogs, std::size_t n) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    folvex_ui::pickers::run_finished(app);
    if (dialogs.asked().size() >= n) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace folvex_ui_tests
