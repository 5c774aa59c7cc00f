#pragma once
// Advice to the operating system about memory the program owns.
#include <cstddef>

namespace folvex_platform::memory {

// Asks for large pages under the whole 2 MiB blocks of the range, so that filling a large buffer
// takes few page faults. Only advice: nothing changes when the system declines.
void prefer_large_pages(void* data, std::size_t size);

// Keeps the allocator to a few arenas for every thread after the first call: each arena holds
// on to the blocks its threads freed, so threads that each get their own keep page-sized buffers
// resident many times over. Large blocks get mappings of their own and the arenas' free tops go
// back to the system, so that memory freed once a document closes does not stay resident. Call
// before the threads that allocate most start.
void share_allocator_arenas();

// Hands the free pages of every allocator arena back to the system. The allocator keeps what its
// threads freed for reuse, so after a large structure is gone (a closed document) the memory
// stays resident though nothing uses it. Costs milliseconds for a large heap: for after such a
// release, not for every frame.
void return_free_memory();

}  // namespace folvex_platform::memory
