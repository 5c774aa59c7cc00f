#pragma once
// Render workers are detached: a pool being dropped must not wait for a page still drawing. At
// process exit, though, a worker still running would use the interpreter while the process tears
// down around it (and what it still holds would look lost to a leak checker). So every worker is
// counted while it lives, and the first one registers a step at exit that halts every live
// worker and gives them a bounded time to end.
#include <chrono>
#include <functional>

namespace folvex_render::raster::worker_exit {

// How long the process waits at exit for workers to end; a worker stuck in a page that long is
// left behind.
constexpr std::chrono::milliseconds exit_wait{3000};

// Counts the calling worker as live until its thread has ended, thread-local objects made after
// this call included. `halt` asks it to end soon (cancel its page, stop taking work, wake it);
// it may be called from any thread, once the worker's own state may be gone. `ended` runs on
// the worker's thread as the last of its thread-local objects goes, after everything the
// worker held (a document freed as the thread ends is freed before it).
void count_this_thread(std::function<void()> halt, std::function<void()> ended = {});

// What happens at exit: every live worker is halted, and the call returns once all have ended
// or exit_wait has passed.
void stop_all_and_wait();

// The number of counted threads still alive.
int live();

}  // namespace folvex_render::raster::worker_exit
