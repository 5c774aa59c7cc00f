// LZWDecode with fixed tables; each string is written backwards straight into the output.
#include <fmt/format.h>

#include <array>

#include "folvex/filters/filters.h"
#include "output.h"

namespace folvex_filters::lzw {
namespace {

constexpr std::string_view lzw_filter = "LZWDecode";
constexpr unsigned table_size = 4096;  // 12-bit codes at most
constexpr unsigned clear_code = 256;
constexpr unsigned end_code = 257;
constexpr unsigned first_free = 258;

// The string table as four parallel arrays: a string is its prefix code plus one last byte.
struct Table {
  std::array<std::uint16_t, table_size> prefix;
  std::array<std::uint8_t, table_size> last;
  std::array<std::uint8_t, table_size> first;
  std::array<std::uint16_t, table_size> length;

  Table() {
    for (unsigned c = 0; c < 256; ++c) {
      prefix[c] = 0;
      last[c] = first[c] = static_cast<std::uint8_t>(c);
      length[c] = 1;
    }
  }
};

// Codes are read most significant bit first across byte boundaries.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> input) : input_(input) {}

  // False when fewer than `width` bits are left.
  bool read(unsigned width, unsigned& code) {
    while (count_ < width) {
      if (pos_ == input_.size()) return false;
      bits_ = (bits_ << 8) | input_[pos_++];
      count_ += 8;
    }
    count_ -= width;
    code = (bits_ >> count_) & ((1u << width) - 1);
    return true;
  }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t pos_ = 0;
  std::uint32_t bits_ = 0;  // at most 12 + 7 meaningful bits
  unsigned count_ = 0;
};

unsigned width_for(unsigned next, unsigned early) {
  const unsigned n = next + early;
  if (n < 512) return 9;
  if (n < 1024) return 10;
  if (n < 2048) return 11;
  return 12;
}

StepResult decode_codes(std::span<const std::uint8_t> input, const Params& params,
                        std::uint64_t limit) {
  const unsigned early = params.early_change != 0 ? 1 : 0;
  // The table is 24 KiB: kept off the stack of whatever thread decodes.
  auto table = std::make_unique<Table>();
  Buffer out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 2ull * input.size())));
  BitReader reader(input);
  unsigned next = first_free;
  unsigned width = 9;
  int previous = -1;  // no previous code
  unsigned code = 0;
  while (reader.read(width, code)) {
    if (code == clear_code) {
      next = first_free;
      width = 9;
      previous = -1;
      continue;
    }
    if (code == end_code) break;
    if (previous < 0) {
      if (code > 255) {
        return detail::corrupt(std::move(out), lzw_filter,
                               fmt::format("code {} before any table entry", code));
      }
    } else {
      if (code > next) {
        return detail::corrupt(std::move(out), lzw_filter,
                               fmt::format("code {} not in table (next {})", code, next));
      }
      if (next < table_size) {
        const auto prev = static_cast<unsigned>(previous);
        // When code == next the new entry is the very string the code stands for.
        table->prefix[next] = static_cast<std::uint16_t>(prev);
        table->last[next] = code == next ? table->first[prev] : table->first[code];
        table->first[next] = table->first[prev];
        table->length[next] = static_cast<std::uint16_t>(table->length[prev] + 1);
        ++next;
      }
    }
    const std::size_t length = table->length[code];
    if (!detail::fits(out, length, limit)) return detail::too_large(limit);
    detail::reserve_for(out, length, limit);
    const std::size_t start = out.size();
    out.resize(start + length);
    unsigned c = code;
    for (std::size_t i = start + length; i > start; --i) {
      out[i - 1] = table->last[c];
      c = table->prefix[c];
    }
    previous = static_cast<int>(code);
    width = width_for(next, early);
  }
  return out;
}

}  // namespace

StepResult decode(std::span<const std::uint8_t> input, const Params& params, std::uint64_t limit) {
  return with_predictor(decode_codes(input, params, detail::effective_limit(limit)), params, lzw_filter);
}

}  // namespace folvex_filters::lzw
