// The heap's arena of small blocks. Under AddressSanitizer the blocks not handed out are
// poisoned, so that the engine's reads of freed memory are still caught.
#include "heap_arena.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define FOLVEX_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define FOLVEX_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define FOLVEX_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define FOLVEX_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace folvex_platform::duktape {

Arena::~Arena() {
  for (char *chunk : chunks_) {
    // Blocks not handed out are still poisoned here, and the chunk goes back to the general
    // allocator whole.
    FOLVEX_ARENA_UNPOISON(chunk, chunk_bytes);
    std::free(chunk);
  }
}

void *Arena::take(std::size_t size) {
  // Zero counts as one byte, so the class is at least 1 and a block has room for the list's
  // pointer; 17 bytes give class 2, a 32-byte block.
  const std::size_t k = size_class(size == 0 ? 1 : size);
  const std::size_t bytes = k * granule;
  if (void *block = free_[k]) {
    FOLVEX_ARENA_UNPOISON(block, bytes);
    // A free block's first bytes hold the next one's address, readable only once unpoisoned.
    std::memcpy(&free_[k], block, sizeof(void *));
    return block;
  }
  if (static_cast<std::size_t>(end_ - cursor_) < bytes) {
    if ((chunks_.size() + 1) * chunk_bytes > max_chunk_bytes)
      return nullptr;
    // Room is made first, so that push_back cannot throw and lose the new chunk.
    chunks_.reserve(chunks_.size() + 1);
    auto *chunk = static_cast<char *>(std::aligned_alloc(granule, chunk_bytes));
    if (!chunk)
      return nullptr;
    chunks_.push_back(chunk);
    FOLVEX_ARENA_POISON(chunk, chunk_bytes);
    cursor_ = chunk;
    end_ = chunk + chunk_bytes;
  }
  void *block = cursor_;
  cursor_ += bytes;
  FOLVEX_ARENA_UNPOISON(block, bytes);
  return block;
}

void Arena::give(void *block, std::size_t size) {
  const std::size_t k = size_class(size == 0 ? 1 : size);
  // The link is written before poisoning, which would make this write an error.
  std::memcpy(block, &free_[k], sizeof(void *));
  free_[k] = block;
  FOLVEX_ARENA_POISON(block, k * granule);
}

}  // namespace folvex_platform::duktape
