#pragma once
// Where the XML library's tree lives while a view is read: in a few large blocks that ask for
// large pages, rather than in thousands of heap pages each faulted in on its own and, once
// freed, handed back to the system for the caller's next structure to fault in again.
#include <cstddef>
#include <memory>
#include <vector>

namespace folvex_platform::xml::detail {

class TreePages {
public:
  // The library's allocations on this thread come from these blocks while the object lives.
  TreePages();
  TreePages(const TreePages &) = delete;
  TreePages &operator=(const TreePages &) = delete;
  ~TreePages();

  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size = 0;
  };

  void *allocate(std::size_t size);
  bool holds(const void *p) const;

private:
  std::vector<Block> blocks_;
  std::size_t used_ = 0; // in the last block
  TreePages *outer_ = nullptr;
};

// Points the library's allocation at TreePages (when one is current on the calling thread) and
// at the heap otherwise. Called before every read; only the first call changes anything.
void route_library_memory();

} // namespace folvex_platform::xml::detail
