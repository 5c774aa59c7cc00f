#pragma once
// A ZIP archive built in memory: entries stored or raw-Deflated, one fixed time stamp, UTF-8
// names; no directories, ZIP64, encryption, data descriptors or comments.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace folvex_export::zip {

constexpr int deflate_level = 6;
constexpr std::uint64_t max_field = 0xFFFFFFFFu; // sizes and offsets are 32-bit fields
constexpr std::uint64_t max_entries = 0xFFFFu;   // the entry count is a 16-bit field

// CRC-32 as ZIP carries it (reflected 0xEDB88320, all-ones start, final complement).
std::uint32_t crc32(std::span<const std::uint8_t> data);

class Zip {
public:
  // Appends the entry's local header and data and its central record.
  void add(std::string_view name, std::span<const std::uint8_t> data, bool deflate);
  // Entry area, central directory and end record; the builder is left empty.
  std::vector<std::uint8_t> finish();
  // False once an entry, offset or count has passed what the 32- and 16-bit fields can hold:
  // the archive would be unreadable.
  bool fits() const { return fits_; }

private:
  std::vector<std::uint8_t> entries_;
  std::vector<std::uint8_t> central_;
  std::uint64_t count_ = 0;
  bool fits_ = true;
};

} // namespace folvex_export::zip
