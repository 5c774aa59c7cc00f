#pragma once
// One heap's small blocks, carved from chunks that all go at once when the heap does: the engine
// makes and frees thousands of small blocks while it builds its built-in objects and runs a
// script, and the general allocator's bookkeeping for each was a fifth of a short run. Freed
// blocks wait on a list of their size for the next of that size. The chunks are bounded, so that
// churning through many sizes cannot hold much more than the heap's cap; past the bound, and for
// large blocks, the general allocator serves.
#include <array>
#include <cstddef>
#include <vector>

namespace folvex_platform::duktape {

class Arena {
 public:
  static constexpr std::size_t granule = 16;        // sizes are rounded up to this
  static constexpr std::size_t max_small = 1024;    // larger blocks come from malloc
  static constexpr std::size_t chunk_bytes = 64 * 1024;
  static constexpr std::size_t max_chunk_bytes = std::size_t{32} << 20;

  Arena() = default;
  Arena(const Arena &) = delete;
  Arena &operator=(const Arena &) = delete;
  ~Arena();

  // A block of at least `size` bytes (at most max_small), aligned to `granule`; null when the
  // chunks are at their bound and none of that size is free.
  void *take(std::size_t size);
  // Gives back a block `take` returned for that size.
  void give(void *block, std::size_t size);
  // Whether blocks taken for the two sizes are the same size.
  static bool same_block(std::size_t a, std::size_t b) {
    return size_class(a == 0 ? 1 : a) == size_class(b == 0 ? 1 : b);
  }

 private:
  static std::size_t size_class(std::size_t size) { return (size + granule - 1) / granule; }

  std::array<void *, max_small / granule + 1> free_{};
  std::vector<char *> chunks_;
  char *cursor_ = nullptr;
  char *end_ = nullptr;
};

}  // namespace folvex_platform::duktape
