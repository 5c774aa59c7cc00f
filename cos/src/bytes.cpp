#include "folvex/cos/bytes.h"

#include <algorithm>

namespace folvex_cos::bytes {

Bytes Bytes::from(Buffer data) {
  const std::size_t n = data.size();
  return Bytes{std::make_shared<const Buffer>(std::move(data)), 0, n};
}

Bytes Bytes::from(std::span<const std::uint8_t> data) {
  return from(Buffer(data.begin(), data.end()));
}

std::span<const std::uint8_t> Bytes::view() const {
  if (!buffer || end < start || end > buffer->size()) return {};
  return std::span<const std::uint8_t>(*buffer).subspan(start, end - start);
}

bool operator==(const Bytes& a, const Bytes& b) {
  if (a.buffer == b.buffer && a.start == b.start && a.end == b.end) return true;
  const auto va = a.view();
  const auto vb = b.view();
  return std::ranges::equal(va, vb);
}

}  // namespace folvex_cos::bytes
