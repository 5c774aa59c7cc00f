#pragma once
// The deflate engines: libdeflate for whole-buffer inflate and for compression, zlib for inflate
// with incremental output (partial results of damaged data) and for split compression. The only
// place the project includes <zlib.h> and <libdeflate.h>.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace folvex_platform::deflate {

// Incremental raw-deflate decompression (no zlib header or trailer).
class RawInflater {
 public:
  enum class Status {
    Progress,     // output was produced or input consumed; call again
    StreamEnd,    // the end of the deflate data was reached
    NeedsInput,   // input is exhausted before the end of the deflate data
    Stuck,        // no further progress is possible
    DataError,    // the engine reports corrupt data
  };
  struct Step {
    Status status;
    std::size_t consumed;  // input bytes taken
    std::size_t produced;  // output bytes written
  };

  RawInflater();
  ~RawInflater();
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  // Feeds input and writes into out; input not consumed must be passed again.
  Step step(std::span<const std::uint8_t> input, std::span<std::uint8_t> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Decodes raw deflate data whole into `out` (libdeflate): the number of bytes written; none
// when the data is damaged or truncated; `too_small` set when only the room ran out.
std::optional<std::size_t> inflate_raw_into(std::span<const std::uint8_t> input,
                                            std::span<std::uint8_t> out, bool &too_small);

// Compresses into a zlib stream (header, deflate data, Adler-32) at the given level (1 … 12,
// libdeflate's scale); reserve is a hint the engine may ignore.
std::vector<std::uint8_t> compress_zlib(std::span<const std::uint8_t> data, int level,
                                        std::size_t reserve);
// Compresses into raw deflate data (no header or checksum), as ZIP entries carry it, at the given
// level (1 … 12, libdeflate's scale); none when no compressor can be made (out of memory).
std::optional<std::vector<std::uint8_t>> compress_raw(std::span<const std::uint8_t> data,
                                                      int level);
// The same with the zlib library's own compressor (level 1 … 9).
std::vector<std::uint8_t> compress_with_zlib(std::span<const std::uint8_t> data, int level,
                                             std::size_t reserve);

// The same stream made of `pieces` equal parts compressed side by side (one thread each beyond
// the caller's), each part ending on a byte boundary; empty when the engine fails.
std::vector<std::uint8_t> compress_zlib_split(std::span<const std::uint8_t> data, int level,
                                              std::size_t pieces);

// CRC-32 (ISO 3309, as PNG chunks and gzip carry it), continuing from `crc`.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

}  // namespace folvex_platform::deflate
