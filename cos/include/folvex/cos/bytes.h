#pragma once
// A read-only view into a shared, reference-counted byte buffer. File bytes and stream data are
// held this way so that copying a stream or a document never copies the bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace folvex_cos::bytes {

using Buffer = std::vector<std::uint8_t>;
using SharedBuffer = std::shared_ptr<const Buffer>;

// Bytes that live outside any Buffer (a mapped file's), with whatever keeps them where they are.
struct Outside {
  std::shared_ptr<const void> keeper;
  std::span<const std::uint8_t> bytes;
};

struct Bytes {
  SharedBuffer buffer;
  std::size_t start = 0;
  std::size_t end = 0;
  // Viewed when there is no buffer: the range counts within these bytes.
  std::shared_ptr<const Outside> outside = nullptr;

  // A new buffer holding exactly these bytes, viewed whole.
  static Bytes from(Buffer data);
  static Bytes from(std::span<const std::uint8_t> data);
  // These bytes, viewed whole where they are (not copied), alive while the keeper is held.
  static Bytes kept_by(std::shared_ptr<const void> keeper, std::span<const std::uint8_t> bytes);

  // What keeps the viewed bytes alive: the buffer, else the outside bytes' keeper.
  std::shared_ptr<const void> keeper() const;

  // The viewed bytes; empty when the range is inverted or passes the buffer's end.
  std::span<const std::uint8_t> view() const;
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }

  // Same buffer and range answers at once; otherwise the viewed bytes are compared.
  friend bool operator==(const Bytes& a, const Bytes& b);
};

}  // namespace folvex_cos::bytes
