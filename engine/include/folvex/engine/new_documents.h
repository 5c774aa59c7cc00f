#pragma once
// What the operations that make new files from open documents take and give.
#include <array>
#include <cstddef>
#include <cstdint>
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

// A page at which a bookmark split begins a part (0-based) and the bookmark's title.
struct BookmarkSplit {
  std::size_t page = 0;
  std::string title;
  bool operator==(const BookmarkSplit &) const = default;
};

// Where two documents look different: a page (0-based) and a rectangle in the second
// document's page space (left, bottom, right, top).
struct VisualDifference {
  std::size_t page = 0;
  std::array<double, 4> rect{};
  bool operator==(const VisualDifference &) const = default;
};

// A file converted into PDF bytes and what it was: 0 a PDF (its bytes unchanged), 1 a picture,
// 2 a text file.
struct ConvertedFile {
  std::uint8_t kind = 0;
  folvex_cos::bytes::SharedBuffer bytes;
};

// One part of a combination: its display name, its file and an optional page-range text.
struct CombinePart {
  std::string name;
  folvex_cos::bytes::SharedBuffer bytes;
  std::string range;
};

} // namespace folvex_engine
