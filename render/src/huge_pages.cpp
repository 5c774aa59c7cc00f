#include "huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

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

} // namespace folvex_render::detail
