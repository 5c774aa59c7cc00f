// Replaces the global operator new and delete of the test program with malloc-based versions
// that record allocation sizes while a probe is alive on the thread.
#include "allocation_probe.h"

#include <cstdlib>
#include <new>

namespace {

// Serves the program's operator new from malloc and notes the requested sizes while a probe is
// alive on the calling thread. The counters are per thread, so a probe must end on the thread that
// created it, and nested probes share one set of figures.
thread_local int probes = 0;
thread_local std::size_t largest_seen = 0;
thread_local std::size_t total_seen = 0;

void* allocate(std::size_t n) {
  if (probes > 0) {
    if (n > largest_seen) largest_seen = n;
    total_seen += n;
  }
  // malloc(0) may return null, which operator new would report as bad_alloc.
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
// Freeing leaves the counters alone: total is the sum requested, not the memory in use.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace folvex_filters::testing {

AllocationProbe::AllocationProbe() {
  // Only the outermost probe resets the figures; an inner one also reports what was counted before
  // it began.
  if (probes++ == 0) {
    largest_seen = 0;
    total_seen = 0;
  }
}
AllocationProbe::~AllocationProbe() { --probes; }
std::size_t AllocationProbe::largest() const { return largest_seen; }
std::size_t AllocationProbe::total() const { return total_seen; }

}  // namespace folvex_filters::testing
