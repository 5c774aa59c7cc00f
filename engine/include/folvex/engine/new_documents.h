#pragma once
// What the operations that make new files from open documents take and give.
#include <cstddef>
#include <string>

#include "folvex/cos/bytes.h"
#include "folvex/organize/extract.h"

namespace folvex_engine {

// One file of a split: its first and last page counted from 1 and its bytes.
struct SplitPart {
  std::size_t first = 0;
  std::size_t last = 0;
  folvex_cos::bytes::SharedBuffer bytes;
};

// One part of a combination: its display name, its file and an optional page-range text.
struct CombinePart {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
  std::string range;
};

} // namespace folvex_engine
