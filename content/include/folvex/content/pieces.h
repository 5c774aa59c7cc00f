#pragma once
// The content streams of one page joined into one text, each followed by a line feed, so that
// edits given as byte ranges of the joined text can be split back into one byte string per
// stream.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "folvex/content/content_stream.h"

namespace folvex_content {

// A replacement for a byte range of the joined text (an empty range inserts).
struct Edit {
  Range range;
  Buffer replacement;
};

struct Pieces {
  Buffer bytes;                   // every stream followed by one line feed
  std::vector<std::size_t> ends;  // per stream, the position just after its line feed

  static Pieces join(std::span<const Buffer> streams);
  // One new byte string per stream: the unchanged bytes of each stream with the edits applied
  // in the given order. A replacement goes whole into the stream where its range starts.
  std::vector<Buffer> splice(std::span<const Edit> edits) const;
};

}  // namespace folvex_content
