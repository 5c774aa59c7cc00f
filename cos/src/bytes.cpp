/*
 * Gives shared, read-only access to a range of bytes that live either in a shared vector or in
 * outside memory held alive by a keeper. view() turns whichever source is set into a span, and
 * equality compares what those spans hold.
 */
#include "folvex/cos/bytes.h"

#include <algorithm>

namespace folvex_cos::bytes {

Bytes Bytes::from(Buffer data) {
  // Taken before the move, which leaves data without its contents.
  const std::size_t n = data.size();
  return Bytes{std::make_shared<const Buffer>(std::move(data)), 0, n};
}

Bytes Bytes::from(std::span<const std::uint8_t> data) {
  return from(Buffer(data.begin(), data.end()));
}

Bytes Bytes::kept_by(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> bytes) {
  return Bytes{nullptr, 0, bytes.size(), std::make_shared<const Outside>(std::move(keeper), bytes)};
}

std::shared_ptr<const void> Bytes::keeper() const {
  if (buffer) return buffer;
  if (outside) return outside;
  return nullptr;
}

std::span<const std::uint8_t> Bytes::view() const {
  std::span<const std::uint8_t> whole;
  if (buffer) {
    whole = *buffer;
  } else if (outside) {
    whole = outside->bytes;
  }
  // A range that does not fit its source reads as empty.
  if (end < start || end > whole.size()) return {};
  return whole.subspan(start, end - start);
}

bool operator==(const Bytes& a, const Bytes& b) {
  if (a.buffer == b.buffer && a.outside == b.outside && a.start == b.start && a.end == b.end)
    return true;
  const auto va = a.view();
  const auto vb = b.view();
  return std::ranges::equal(va, vb);
}

}  // namespace folvex_cos::bytes
