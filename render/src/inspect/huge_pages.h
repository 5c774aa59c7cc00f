#pragma once
// Large blocks that are filled at once right after allocation.
#include <cstddef>

namespace folvex_render::detail {

// Asks the system to back the whole 2 MiB pages inside a block with huge pages, so that filling
// it takes a few page faults instead of one per 4 KiB. A hint: blocks under 4 MiB, or systems
// without huge pages, are left as they are.
void prefer_huge_pages(const void *data, std::size_t bytes);

// Has the system back a fresh block with memory on up to `threads` threads at once before it is
// filled, so that the clearing of its pages is shared out instead of following the fill. The
// contents are left as they are. A hint: small blocks, or systems without it, are left alone.
void fault_in(const void *data, std::size_t bytes, unsigned threads);

} // namespace folvex_render::detail
