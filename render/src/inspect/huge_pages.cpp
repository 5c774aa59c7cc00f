#include "inspect/huge_pages.h"

#include <cstdint>
#include <utility>

#include <sys/mman.h>

#include "inspect/summary_threads.h"

namespace folvex_render::detail {

namespace {

constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;

// The whole 2 MiB pages inside a block of at least two of them, as [from, to); empty otherwise.
std::pair<std::uintptr_t, std::uintptr_t> whole_huge_pages(const void *data, std::size_t bytes) {
  if (bytes < 2 * huge)
    return {0, 0};
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + huge - 1) & ~(huge - 1);
  const std::uintptr_t to = (start + bytes) & ~(huge - 1);
  return to > from ? std::pair{from, to} : std::pair<std::uintptr_t, std::uintptr_t>{0, 0};
}

} // namespace

void prefer_huge_pages(const void *data, std::size_t bytes) {
  const auto [from, to] = whole_huge_pages(data, bytes);
  if (to > from)
    madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // failure: plain pages
}

void fault_in(const void *data, std::size_t bytes, unsigned threads) {
  const auto [from, to] = whole_huge_pages(data, bytes);
  if (to <= from || threads < 2)
    return;
  // Whole huge pages to each thread.
  const std::size_t slices = (to - from) / huge;
  for_chunks(slices, slices, threads, [from](std::size_t, std::size_t begin, std::size_t end) {
    // Writable pages, as a write would fault them in; failure leaves them to the fill.
    madvise(reinterpret_cast<void *>(from + begin * huge), (end - begin) * huge,
            MADV_POPULATE_WRITE);
  });
}

} // namespace folvex_render::detail
