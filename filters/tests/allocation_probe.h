#pragma once
// Watches the sizes of heap allocations made through operator new on the calling thread, so that
// tests can show how much memory a decoder asked for (std::vector allocates through it).
#include <cstddef>

namespace folvex_filters::testing {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // The largest single allocation and the sum of all allocations since construction.
  std::size_t largest() const;
  std::size_t total() const;
};

}  // namespace folvex_filters::testing
