/*
 * Joins several streams into one run of bytes and later deals the edited bytes back out, one
 * buffer per stream. The recorded ends, each just past the line feed added to a stream, tie an
 * offset in the joined bytes to its stream.
 */
#include "folvex/content/pieces.h"

#include <algorithm>

namespace folvex_content {

Pieces Pieces::join(std::span<const Buffer> streams) {
  Pieces pieces;
  std::size_t total = 0;
  for (const Buffer& s : streams) total += s.size() + 1;
  pieces.bytes.reserve(total);
  pieces.ends.reserve(streams.size());
  for (const Buffer& s : streams) {
    pieces.bytes.insert(pieces.bytes.end(), s.begin(), s.end());
    pieces.bytes.push_back('\n');
    pieces.ends.push_back(pieces.bytes.size());
  }
  return pieces;
}

std::vector<Buffer> Pieces::splice(std::span<const Edit> edits) const {
  std::vector<Buffer> out(ends.size());
  const std::size_t length = bytes.size();

  // Copies [from, to) into the pieces they belong to, leaving out each piece's line feed.
  auto copy = [&](std::size_t from, std::size_t to) {
    std::size_t piece_start = 0;
    for (std::size_t i = 0; i < ends.size() && from < to; ++i) {
      // ends are public fields: a zero or out-of-order end must not reach outside the bytes.
      std::size_t content_end = std::min(ends[i] == 0 ? 0 : ends[i] - 1, length);
      std::size_t lo = std::max(from, piece_start);
      std::size_t hi = std::min(to, content_end);
      if (lo < hi) {
        out[i].insert(out[i].end(), bytes.begin() + static_cast<std::ptrdiff_t>(lo),
                      bytes.begin() + static_cast<std::ptrdiff_t>(hi));
      }
      piece_start = std::max(piece_start, ends[i]);
    }
  };

  std::size_t cursor = 0;
  for (const Edit& edit : edits) {
    // Nothing before the cursor is touched again: after an edit of [1, 4), one of [2, 5) starts at
    // 4 and removes just byte 4.
    std::size_t start = std::clamp(edit.range.start, cursor, length);
    copy(cursor, start);
    if (!out.empty()) {
      // The owner is the first piece ending beyond the start. With ends {2, 4}, offset 1, the
      // first line feed, belongs to piece 0 and offset 2 to piece 1.
      auto owner =
          std::find_if(ends.begin(), ends.end(), [start](std::size_t e) { return e > start; });
      std::size_t index =
          owner == ends.end() ? ends.size() - 1 : static_cast<std::size_t>(owner - ends.begin());
      out[index].insert(out[index].end(), edit.replacement.begin(), edit.replacement.end());
    }
    cursor = std::clamp(edit.range.end, start, length);
  }
  copy(cursor, length);
  return out;
}

}  // namespace folvex_content
