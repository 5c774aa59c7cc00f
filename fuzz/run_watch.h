#pragma once
// How a fuzz target that runs scripts checks that a run kept to its time: the fuzzing driver and
// the replay test ask different questions of the same run.
//  - Fuzzing (afl-fuzz, one input at a time per process): the wall clock, tight, so that a slow
//    input is found while it is still only slow.
//  - Replay (the sanitizer build's ctest entry, beside any other work of the machine): whether
//    the run's threads computed past what they were allowed, by the process's processor time,
//    which a busy machine does not stretch; a thread that is merely waiting to be scheduled
//    does not count. A wall-clock bound of many seconds still catches a thread that never ends.
#include <chrono>
#include <ctime>
#include <thread>

#include "driver_watch.h"
#include "folvex/js/script_thread.h"

namespace folvex_fuzz {

// A replay's wall-clock bound per input: far past any budget, short of ctest's own timeout.
inline constexpr std::chrono::seconds replay_wall_bound{60};

class RunWatch {
public:
  RunWatch(Watch watch, std::chrono::milliseconds allowed)
      : watch_(watch), allowed_(allowed), wall_start_(std::chrono::steady_clock::now()),
        cpu_start_(process_cpu()) {}

  // Whether the run, so far, is within what it is allowed.
  bool within() const {
    const auto wall = std::chrono::steady_clock::now() - wall_start_;
    if (watch_ == Watch::Fuzzing)
      return wall <= allowed_;
    return process_cpu() - cpu_start_ <= allowed_ && wall <= replay_wall_bound;
  }

private:
  static std::chrono::nanoseconds process_cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }

  Watch watch_;
  std::chrono::milliseconds allowed_;
  std::chrono::steady_clock::time_point wall_start_;
  std::chrono::nanoseconds cpu_start_;
};

// Waits for the script threads given up on to end; false when one runs on past the watch.
inline bool abandoned_threads_stop(const RunWatch &watch) {
  while (folvex_js::abandoned_script_threads() > 0) {
    if (!watch.within())
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace folvex_fuzz
