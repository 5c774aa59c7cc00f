// The summary's short-lived threads: work cut into chunks, and values freed aside.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "../src/inspect/summary_threads.h"

namespace {

using folvex_render::detail::for_chunks;
using folvex_render::detail::release_later;

TEST(SummaryThreads, EveryChunkRunsOnceAndCoversItsRange) {
  // The cases cover uneven splits (10 items in 3 chunks), more chunks than items (5 in 9), a
  // single chunk on one thread, and no items at all.
  for (const auto &[count, chunks, threads] :
       {std::tuple<std::size_t, std::size_t, unsigned>{10, 3, 4}, {1000, 64, 8}, {5, 9, 2},
        {7, 1, 1}, {0, 4, 4}}) {
    // Counters are atomic because chunks may run at the same time; an item covered by two ranges
    // then counts 2, and a skipped one stays 0.
    std::vector<std::atomic<int>> seen(count);
    for_chunks(count, chunks, threads, [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i)
        seen[i].fetch_add(1);
    });
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(seen[i].load(), 1) << count << " items, item " << i;
  }
}

TEST(SummaryThreads, AChunksExceptionReachesTheCaller) {
  // An exception that escapes a std::thread ends the process, so one thrown on a worker has to be
  // carried back to the calling thread.
  EXPECT_THROW(for_chunks(100, 10, 4,
                          [](std::size_t chunk, std::size_t, std::size_t) {
                            if (chunk == 3)
                              throw std::runtime_error("chunk 3");
                          }),
               std::runtime_error);
}

// Tells when, and on which thread, it is destroyed (a moved-from one tells nothing).
struct Watched {
  struct Report {
    std::mutex lock;
    std::condition_variable done;
    int destroyed = 0;
    std::thread::id on;
  };
  Report *report;
  explicit Watched(Report *r) : report(r) {}
  // Clearing the source's pointer leaves one reporting object however often the value is moved on
  // its way to the other thread.
  Watched(Watched &&other) noexcept : report(std::exchange(other.report, nullptr)) {}
  ~Watched() {
    if (!report)
      return;
    std::lock_guard guard(report->lock);
    ++report->destroyed;
    report->on = std::this_thread::get_id();
    report->done.notify_all();
  }
};

TEST(SummaryThreads, AValueReleasedLaterIsDestroyedOnceOnAnotherThread) {
  Watched::Report report;
  release_later(Watched(&report));
  std::unique_lock guard(report.lock);
  // The predicate also covers a destruction that came before the wait, whose notification would
  // otherwise be missed.
  ASSERT_TRUE(report.done.wait_for(guard, std::chrono::seconds(10),
                                   [&] { return report.destroyed > 0; }));
  EXPECT_EQ(report.destroyed, 1);
  EXPECT_NE(report.on, std::this_thread::get_id());
}

} // namespace
