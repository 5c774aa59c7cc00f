#pragma once
// Stream filters: decoding a PDF filter chain under a byte limit, and Flate compression.
// Pure functions over their inputs; safe on any thread.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex_filters {

using Buffer = std::vector<std::uint8_t>;

// Every decode is capped here, whatever larger limit a caller passes.
constexpr std::uint64_t max_output = 1073741824;  // 1 GiB: larger output is a decompression bomb

struct Filter {
  enum class Kind { Flate, Lzw, AsciiHex, Ascii85, RunLength, Dct, Jpx, Jbig2, CcittFax, Crypt, Other };
  Kind kind = Kind::Other;
  std::string other;  // the name an Other filter carries (non-UTF-8 bytes replaced by U+FFFD)

  // Full names and abbreviations, exact and case-sensitive; a leading "/" is ignored.
  static Filter from_name(std::string_view name);
  // The full name ("FlateDecode"), or the carried name for Other.
  std::string display_name() const;
  // Flate, LZW, ASCIIHex, ASCII85 and RunLength are decoded here; image filters never are.
  bool decoded_here() const;
  friend bool operator==(const Filter&, const Filter&) = default;
};

// Decode parameters of one filter; the predictor checks their ranges when it runs.
struct Params {
  std::int64_t predictor = 1;
  std::int64_t colors = 1;
  std::int64_t bits_per_component = 8;
  std::int64_t columns = 1;
  std::int64_t early_change = 1;
  friend bool operator==(const Params&, const Params&) = default;
};

using Chain = std::vector<std::pair<Filter, Params>>;

struct FilterError {
  enum class Kind { Corrupt, TooLarge, UnsupportedFilter };
  Kind kind = Kind::Corrupt;
  std::string filter;       // display name of the filter (Corrupt, UnsupportedFilter)
  std::string detail;       // Corrupt: the message
  std::uint64_t limit = 0;  // TooLarge

  static FilterError corrupt(std::string filter, std::string detail);
  static FilterError too_large(std::uint64_t limit);
  static FilterError unsupported(std::string filter);

  // "{filter}: corrupt data: {detail}", "decoded output exceeds the limit of {} bytes",
  // "unsupported filter: {}"
  std::string message() const;
  friend bool operator==(const FilterError&, const FilterError&) = default;
};

// A failed step: what it produced before failing (empty for TooLarge) and why.
struct Failure {
  Buffer partial;
  FilterError error;
};

using StepResult = std::expected<Buffer, Failure>;

// Runs the chain in order. Strict: the first failure is the result. Tolerant: a Corrupt step
// passes its partial output on; TooLarge and unsupported filters still fail.
std::expected<Buffer, FilterError> run(const Chain& chain, std::span<const std::uint8_t> input,
                                       std::uint64_t limit, bool strict);

// Applies the predictor to a step's result; on a failed step, to its partial output, keeping the
// step's error.
StepResult with_predictor(StepResult step, const Params& params, std::string_view filter_name);

namespace flate {
// Raw deflate (no zlib header) with at most limit bytes of output.
StepResult inflate_raw(std::span<const std::uint8_t> input, std::uint64_t limit);
// FlateDecode: zlib header handling, raw deflate fallback, then the predictor.
StepResult decode(std::span<const std::uint8_t> input, const Params& params, std::uint64_t limit);
// A zlib stream at level 6. Cannot fail.
Buffer encode(std::span<const std::uint8_t> data);
}  // namespace flate

namespace lzw {
StepResult decode(std::span<const std::uint8_t> input, const Params& params, std::uint64_t limit);
}
namespace ascii_hex {
StepResult decode(std::span<const std::uint8_t> input, std::uint64_t limit);
}
namespace ascii85 {
StepResult decode(std::span<const std::uint8_t> input, std::uint64_t limit);
}
namespace run_length {
StepResult decode(std::span<const std::uint8_t> input, std::uint64_t limit);
}

namespace predictor {
// TIFF (2) and PNG (10-15) predictors; 1 returns the bytes unchanged.
StepResult decode(Buffer bytes, const Params& params, std::string_view filter_name);
}

}  // namespace folvex_filters
