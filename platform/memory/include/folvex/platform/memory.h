#pragma once
// Advice to the operating system about memory the program owns.
#include <cstddef>

namespace folvex_platform::memory {

// Asks for large pages under the whole 2 MiB blocks of the range, so that filling a large buffer
// takes few page faults. Only advice: nothing changes when the system declines.
void prefer_large_pages(void* data, std::size_t size);

// Keeps the allocator to a few arenas for every thread after the first call: each arena holds
// on to the blocks its threads freed, so threads that each get their own keep page-sized buffers
// resident many times over. Call before the threads that allocate most start.
void share_allocator_arenas();

}  // namespace folvex_platform::memory
