#pragma once
// The priority of a batch run's thread over files: below the window's, so that a run over large
// files or many scans gives the processor up to the frames (and to the GL driver's threads the
// frames wait for).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace folvex_ui {

// What a batch run adds to the niceness of the thread that starts it; the threads the run starts
// (its writer's helpers, its renderers) inherit it.
constexpr int batch_run_niceness = 10;

// Lowers the calling thread's priority by batch_run_niceness (per thread on Linux). A refusal
// leaves the run at the window's priority, which works.
inline void lower_batch_thread_priority() {
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, self);
  if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(nice + batch_run_niceness, 19));
}

}  // namespace folvex_ui
