#include "huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

#include "summary_threads.h"

namespace folvex_render::detail {

void prefer_huge_pages(const void *data, std::size_t bytes) {
  constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
  if (bytes < 2 * huge)
    return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + huge - 1) & ~(huge - 1);
  const std::uintptr_t to = (start + bytes) & ~(huge - 1);
  if (to > from)
    madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // failure: plain pages
}

void fault_in(const void *data, std::size_t bytes, unsigned threads) {
  constexpr std::uintptr_t slice = std::uintptr_t{2} << 20; // whole huge pages to each thread
  if (bytes < 2 * slice || threads < 2)
    return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + slice - 1) & ~(slice - 1);
  const std::uintptr_t to = (start + bytes) & ~(slice - 1);
  if (to <= from)
    return;
  const std::size_t slices = (to - from) / slice;
  for_chunks(slices, slices, threads, [from](std::size_t, std::size_t begin, std::size_t end) {
    // Writable pages, as a write would fault them in; failure leaves them to the fill.
    madvise(reinterpret_cast<void *>(from + begin * slice), (end - begin) * slice,
            MADV_POPULATE_WRITE);
  });
}

} // namespace folvex_render::detail
