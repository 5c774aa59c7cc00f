#pragma once
// Work of the summary spread over a few short-lived threads, in contiguous chunks taken in turn.
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace folvex_render::detail {

// The threads the summary may use: the processors online, 1 to 8.
unsigned summary_threads();

// A pass over fewer pages than this runs on one thread: threads would cost more than they save.
constexpr std::size_t parallel_pages = 1024;

// Names the calling thread for the system's tools.
void name_summary_thread();

// Runs work(chunk, begin, end) over [0, count) cut into `chunks` contiguous ranges, on up to
// `threads` threads, the caller's among them. Every chunk runs exactly once; the first exception
// a chunk throws is rethrown here once every thread has ended (the remaining chunks are skipped).
template <class Work>
void for_chunks(std::size_t count, std::size_t chunks, unsigned threads, Work &&work) {
  if (count == 0)
    return;
  if (chunks == 0)
    chunks = 1;
  if (chunks > count)
    chunks = count;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto run = [&] {
    try {
      for (;;) {
        if (stop.load(std::memory_order_relaxed))
          return;
        const std::size_t chunk = next.fetch_add(1);
        if (chunk >= chunks)
          return;
        work(chunk, count * chunk / chunks, count * (chunk + 1) / chunks);
      }
    } catch (...) {
      std::lock_guard guard(failure_lock);
      if (!failure)
        failure = std::current_exception();
      stop.store(true);
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min<std::size_t>(threads == 0 ? 1 : threads, chunks);
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back([&run] {
        name_summary_thread();
        run();
      });
    } catch (const std::system_error &) {
      break; // no more threads: the ones running take the remaining chunks
    }
  }
  run();
  for (std::thread &t : helpers)
    t.join();
  if (failure)
    std::rethrow_exception(failure);
}

// Destroys `value` on a short-lived thread of its own, so that freeing a large structure does not
// hold up the caller; on the calling thread when no thread can be had.
template <class T>
void release_later(T value) {
  try {
    std::thread([held = std::move(value)]() mutable {
      try {
        name_summary_thread();
        [[maybe_unused]] auto dropped = std::move(held);
      } catch (...) {
        // nothing to report: the memory is gone either way
      }
    }).detach();
  } catch (const std::system_error &) {
    // the lambda, and with it the value, has already been destroyed here
  }
}

} // namespace folvex_render::detail
