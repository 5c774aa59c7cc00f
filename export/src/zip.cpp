// The in-memory ZIP writer of the DOCX package.
#include "folvex/export/zip.h"

#include <optional>

#include "folvex/platform/deflate.h"

namespace folvex_export::zip {
namespace {

// Builds a ZIP archive in memory in two growing buffers: one takes each entry's local header and
// body, the other its central directory record. Each add extends both; finish joins them, appends
// the end record and empties the buffers. A size or count too large for its field clears fits_,
// but the bytes are still written, cut to the field's width.
constexpr std::uint16_t version = 20; // 2.0: Deflate, no ZIP64
constexpr std::uint16_t utf8_names = 0x0800;
constexpr std::uint16_t dos_date = 0x0021; // 1 January 1980, so equal input gives equal bytes
constexpr std::uint16_t method_stored = 0;
constexpr std::uint16_t method_deflate = 8;

// Low byte first, with higher bits cut off: put32 of 0x04034B50 gives the bytes 50 4B 03 04.
void put16(std::vector<std::uint8_t> &out, std::uint64_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t> &out, std::uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}
void put_name(std::vector<std::uint8_t> &out, std::string_view name) {
  out.insert(out.end(), name.begin(), name.end());
}

} // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data) {
  return folvex_platform::deflate::crc32(data);
}

void Zip::add(std::string_view name, std::span<const std::uint8_t> data, bool deflate) {
  std::optional<std::vector<std::uint8_t>> packed;
  if (deflate)
    packed = folvex_platform::deflate::compress_raw(data, deflate_level);
  // Without a compressor the entry is stored: still a valid archive.
  const std::span<const std::uint8_t> body = packed ? std::span<const std::uint8_t>(*packed) : data;
  const std::uint16_t method = packed ? method_deflate : method_stored;
  // Taken over the unpacked bytes, even when the body is deflated.
  const std::uint32_t crc = crc32(data);
  // Read before the local header is appended, so it is where that header starts: 0 for the first
  // entry.
  const std::uint64_t offset = entries_.size();
  ++count_;
  if (data.size() > max_field || body.size() > max_field || offset > max_field ||
      name.size() > 0xFFFF || count_ > max_entries)
    fits_ = false;

  // The fields both headers hold in the same order; the name itself follows later, after the
  // central record's extra fields.
  const auto common = [&](std::vector<std::uint8_t> &out) {
    put16(out, version);
    put16(out, utf8_names);
    put16(out, method);
    put16(out, 0); // time
    put16(out, dos_date);
    put32(out, crc);
    put32(out, body.size());
    put32(out, data.size());
    put16(out, name.size());
    put16(out, 0); // extra field
  };
  put32(entries_, 0x04034B50);
  common(entries_);
  put_name(entries_, name);
  entries_.insert(entries_.end(), body.begin(), body.end());

  put32(central_, 0x02014B50);
  put16(central_, version); // made by
  common(central_);
  put16(central_, 0); // comment
  put16(central_, 0); // disk
  put16(central_, 0); // internal attributes
  put32(central_, 0); // external attributes
  put32(central_, offset);
  put_name(central_, name);
}

std::vector<std::uint8_t> Zip::finish() {
  // Measured before the move below takes the bytes out of entries_.
  if (entries_.size() > max_field || central_.size() > max_field)
    fits_ = false;
  std::vector<std::uint8_t> out = std::move(entries_);
  const std::uint64_t directory_at = out.size();
  out.insert(out.end(), central_.begin(), central_.end());
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk, then in the whole archive: equal, as there is one disk.
  put16(out, count_);
  put16(out, count_);
  put32(out, central_.size());
  put32(out, directory_at);
  put16(out, 0);
  entries_.clear();
  central_.clear();
  count_ = 0;
  return out;
}

} // namespace folvex_export::zip
