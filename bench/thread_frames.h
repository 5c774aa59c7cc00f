#pragma once
// What one frame of the calling thread cost and what happened to the thread during it: wall
// time, the thread's own processor time, and getrusage(RUSAGE_THREAD)'s deltas. A frame the
// scheduler preempted (an involuntary switch and no voluntary one) measures the host, not the
// program; a frame that blocked (a voluntary switch, e.g. on a lock another thread holds) or
// faulted fresh pages in measures the program.
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace folvex_bench {

struct ThreadFrame {
  double wall_ms = 0;
  double cpu_ms = 0;
  long blocked = 0;    // voluntary context switches: the thread waited
  long preempted = 0;  // involuntary context switches: the scheduler ran something else
  long faults = 0;     // minor page faults
  long allocations = 0;  // heap allocations (frame_allocations)
  // Whether the frame is the program's to answer for: only a preemption without a wait is not.
  bool counts() const { return blocked > 0 || preempted == 0; }
};

// Allocations so far on this thread: a program that includes this header defines it, counting
// them or answering 0.
long frame_allocations();

// Brackets one frame: start() just before the work, stop() just after it.
class ThreadFrameProbe {
 public:
  void start() {
    allocations_ = frame_allocations();
    ::getrusage(RUSAGE_THREAD, &usage_);
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_);
    ::clock_gettime(CLOCK_MONOTONIC, &wall_);
  }
  ThreadFrame stop() const {
    timespec wall{}, cpu{};
    ::clock_gettime(CLOCK_MONOTONIC, &wall);
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {ms_between(wall_, wall), ms_between(cpu_, cpu), usage.ru_nvcsw - usage_.ru_nvcsw,
            usage.ru_nivcsw - usage_.ru_nivcsw, usage.ru_minflt - usage_.ru_minflt,
            frame_allocations() - allocations_};
  }

 private:
  static double ms_between(const timespec& a, const timespec& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 +
           static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6;
  }
  rusage usage_{};
  long allocations_ = 0;
  timespec cpu_{}, wall_{};
};

// The value below which the fraction `at` of the values lie.
inline double frame_quantile(std::vector<double> v, double at) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(at * v.size()))];
}

// A run of frames summed up: all of them, and the ones the program answers for.
struct FrameSummary {
  std::size_t frames = 0, counted = 0, preempted = 0, blocked = 0, faulted = 0;
  double median_ms = 0, p99_ms = 0, raw_max_ms = 0, counted_max_ms = 0, cpu_max_ms = 0;
};

inline FrameSummary summarize_frames(const std::vector<ThreadFrame>& frames) {
  FrameSummary s;
  std::vector<double> counted;
  s.frames = frames.size();
  for (const ThreadFrame& f : frames) {
    s.raw_max_ms = std::max(s.raw_max_ms, f.wall_ms);
    s.cpu_max_ms = std::max(s.cpu_max_ms, f.cpu_ms);
    if (f.blocked > 0) ++s.blocked;
    if (f.faults > 0) ++s.faulted;
    if (!f.counts()) {
      ++s.preempted;
      continue;
    }
    counted.push_back(f.wall_ms);
    s.counted_max_ms = std::max(s.counted_max_ms, f.wall_ms);
  }
  s.counted = counted.size();
  s.median_ms = frame_quantile(counted, 0.5);
  s.p99_ms = frame_quantile(counted, 0.99);
  return s;
}

// The processors this process may run on, lowest first.
inline std::vector<int> allowed_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> out;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return out;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) out.push_back(c);
  return out;
}

// Pins the calling thread to one processor; threads it starts afterwards inherit the pin.
inline bool pin_this_thread(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

// Every frame as one line of comma-separated values, for looking at the slow ones one by one.
inline void write_frames_csv(const std::string& path, const std::vector<ThreadFrame>& frames,
                             const char* phase, bool header) {
  std::FILE* out = std::fopen(path.c_str(), header ? "w" : "a");
  if (!out) return;
  if (header) std::fputs("phase,frame,wall_ms,cpu_ms,blocked,preempted,faults,allocations\n", out);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ThreadFrame& f = frames[i];
    std::fprintf(out, "%s,%zu,%.4f,%.4f,%ld,%ld,%ld,%ld\n", phase, i, f.wall_ms, f.cpu_ms,
                 f.blocked, f.preempted, f.faults, f.allocations);
  }
  std::fclose(out);
}

}  // namespace folvex_bench
