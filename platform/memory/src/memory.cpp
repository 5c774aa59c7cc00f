#include "folvex/platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace folvex_platform::memory {

namespace {
constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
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

}  // namespace folvex_platform::memory
