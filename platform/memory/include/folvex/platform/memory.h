#pragma once
// Advice to the operating system about memory the program owns.
#include <cstddef>

namespace folvex_platform::memory {

// Asks for large pages under the whole 2 MiB blocks of the range, so that filling a large buffer
// takes few page faults. Only advice: nothing changes when the system declines.
void prefer_large_pages(void* data, std::size_t size);

}  // namespace folvex_platform::memory
