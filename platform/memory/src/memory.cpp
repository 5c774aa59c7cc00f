#include "folvex/platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <mutex>

namespace folvex_platform::memory {

namespace {
constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
// Enough that the interface, parse, summary and render threads seldom wait for each other's
// allocations: with two, opening a 20,000-page file spent a fifth of the interface thread's time
// on the arena lock. Few enough that freed blocks are not kept resident many times over, as with
// the allocator's own limit of eight arenas for each processor.
constexpr int allocator_arenas = 8;
// Blocks from this size up (page images, page texts of dense pages, file bytes) get mappings of
// their own, given back whole when freed. Left to itself the allocator raises this bound to the
// largest block freed so far (up to 32 MiB), and such blocks then come from the arenas, whose
// free tops it keeps: a long file read once left the program some 50 MiB larger after it closed.
constexpr int mapped_block_bytes = 1 << 20;
// A free top of an arena larger than this goes back to the system at the next free. The
// allocator's own bound follows the one above (twice it), and per-thread arenas are trimmed
// only by frees, not by malloc_trim.
constexpr int kept_top_bytes = 1 << 20;
}  // namespace

void prefer_large_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t end = (start + size) & ~(large_page - 1);
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void share_allocator_arenas() {
  static std::once_flag once;
  std::call_once(once, [] {
    (void)mallopt(M_ARENA_MAX, allocator_arenas);
    (void)mallopt(M_MMAP_THRESHOLD, mapped_block_bytes);
    (void)mallopt(M_TRIM_THRESHOLD, kept_top_bytes);
  });
}

void return_free_memory() { (void)malloc_trim(0); }

}  // namespace folvex_platform::memory
