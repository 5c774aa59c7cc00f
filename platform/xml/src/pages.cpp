// The library takes one pair of allocation functions for the whole process (this adapter is its
// only user): they send each request to the thread's current TreePages, or to the heap.
#include "pages.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <mutex>
#include <new>

#include "folvex/platform/memory.h"

namespace folvex_platform::xml::detail {

namespace {

// Large enough that the library's 32 KiB pages fill whole large pages; a tree's last block
// stays mostly untouched, and untouched pages cost nothing.
constexpr std::size_t block_bytes = 8u << 20;
constexpr std::size_t alignment = alignof(std::max_align_t);

thread_local TreePages *current = nullptr;

void *allocate_for_library(std::size_t size) {
  if (current) {
    try {
      return current->allocate(size);
    } catch (const std::bad_alloc &) {
      return nullptr; // the library reports its own "out of memory"
    }
  }
  return std::malloc(size);
}

void deallocate_for_library(void *p) {
  // Blocks are given back whole when their TreePages ends.
  if (current && current->holds(p))
    return;
  std::free(p);
}

} // namespace

TreePages::TreePages() : outer_(current) { current = this; }

TreePages::~TreePages() { current = outer_; }

void *TreePages::allocate(std::size_t size) {
  size = (size + alignment - 1) & ~(alignment - 1);
  if (blocks_.empty() || blocks_.back().size - used_ < size) {
    Block block;
    block.size = std::max(size, block_bytes);
    block.data = std::make_unique_for_overwrite<std::byte[]>(block.size);
    memory::prefer_large_pages(block.data.get(), block.size);
    blocks_.push_back(std::move(block));
    used_ = 0;
  }
  void *out = blocks_.back().data.get() + used_;
  used_ += size;
  return out;
}

bool TreePages::holds(const void *p) const {
  const auto *b = static_cast<const std::byte *>(p);
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
    if (b >= it->data.get() && b < it->data.get() + it->size)
      return true;
  return false;
}

void route_library_memory() {
  static std::once_flag once;
  std::call_once(once, [] {
    pugi::set_memory_management_functions(allocate_for_library, deallocate_for_library);
  });
}

} // namespace folvex_platform::xml::detail
