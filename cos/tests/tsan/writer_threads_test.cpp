// Whole-file writes of a large document, which read, serialise and compress on helper threads,
// while other threads load the same document's objects through clones: every write gives the
// bytes of a write made alone, and the readers see the objects the file holds.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "../writer_large_support.h"

namespace folvex_cos_writer_tests {
namespace {

constexpr unsigned reader_threads = 3;
constexpr int writes = 2;

TEST(WriterThreadsTest, WritesBesideReadersGiveTheBytesOfAWriteAlone) {
  const Document doc = large_document();
  const std::vector<std::uint32_t> numbers = doc.object_numbers();
  std::vector<std::string> alone;
  for (const bool streams : {false, true})
    alone.push_back(written(writer::write_full(doc, options(streams))));

  std::atomic<bool> done{false};
  std::vector<int> nulls(reader_threads, 0);
  std::latch start(reader_threads + 1);
  std::vector<std::thread> readers;
  for (unsigned t = 0; t < reader_threads; ++t) {
    readers.emplace_back([&, t] {
      try {
        const Document clone = doc.clone();
        start.arrive_and_wait();
        // At least one pass, whoever finishes first.
        do {
          for (const std::uint32_t num : numbers) {
            if (clone.get(num)->is_null())
              ++nulls[t];
          }
        } while (!done.load());
      } catch (...) {
        ++nulls[t]; // counted as a failure
      }
    });
  }
  start.arrive_and_wait();
  for (int i = 0; i < writes; ++i) {
    for (const bool streams : {false, true}) {
      SCOPED_TRACE(streams);
      EXPECT_EQ(written(writer::write_full(doc, options(streams))), alone[streams ? 1 : 0]);
    }
  }
  done = true;
  for (auto &thread : readers)
    thread.join();
  EXPECT_EQ(nulls, std::vector<int>(reader_threads, 0));
}

} // namespace
} // namespace folvex_cos_writer_tests
