// FlateDecode: zlib header handling around raw deflate, and zlib compression.
#include "folvex/filters/filters.h"
#include "folvex/platform/deflate.h"
#include "folvex/platform/memory.h"
#include "output.h"

namespace folvex_filters::flate {
namespace {

namespace deflate = folvex_platform::deflate;

constexpr std::string_view flate_filter = "FlateDecode";
// The output's first reservation: content compresses about 4:1; the reservation is address
// space only, its pages are touched step by step as output arrives.
constexpr std::uint64_t expected_ratio = 4;
constexpr std::uint64_t min_reserve = 4096;
// Output is made writable in steps of this size, so that the zeroing and the decoding of one step
// share the cache and reserved pages never written are never touched.
constexpr std::uint64_t step_bytes = 1u << 20;
// From this size on, the output asks for large pages: faulting in a fresh buffer page by page
// costs more than decoding into it.
constexpr std::size_t large_output = 8u << 20;

// Reserves `size` bytes (never shrinking) and gives large buffers large pages.
void reserve_output(Buffer& out, std::uint64_t size) {
  out.reserve(static_cast<std::size_t>(size));
  if (out.capacity() >= large_output)
    folvex_platform::memory::prefer_large_pages(out.data(), out.capacity());
}
// libdeflate's level 9: about zlib's level-9 size in less time than zlib's default level took.
constexpr int level = 9;

// Larger outputs take the incremental engine, whose buffer grows only as output arrives: a
// guess made before decoding could take several times the memory the output needs.
constexpr std::uint64_t max_whole_output = 256ull << 20;

// The whole output in one call of the fast engine, into room grown fourfold while it runs out
// (each try decodes again, so at most a third more work); none when the data is damaged,
// truncated, or larger than the limit or than max_whole_output.
std::optional<Buffer> inflate_whole(std::span<const std::uint8_t> input, std::uint64_t limit) {
  std::uint64_t size = std::min<std::uint64_t>(
      {std::max<std::uint64_t>(1, limit), max_whole_output,
       std::max<std::uint64_t>(min_reserve, expected_ratio * input.size())});
  for (;;) {
    Buffer out;
    try {
      reserve_output(out, size);
      out.resize(static_cast<std::size_t>(size));
    } catch (...) {
      return std::nullopt;  // the incremental engine grows step by step
    }
    bool too_small = false;
    if (const auto written = deflate::inflate_raw_into(input, out, too_small)) {
      out.resize(*written);
      return out;
    }
    if (!too_small || size >= limit || size >= max_whole_output)
      return std::nullopt;
    size = std::min<std::uint64_t>({limit, max_whole_output, size * expected_ratio});
  }
}

bool zlib_header(std::span<const std::uint8_t> input) {
  if (input.size() < 2) return false;
  const unsigned cmf = input[0], flg = input[1];
  return (cmf & 0x0F) == 8 && (cmf & 0x80) == 0 && ((cmf << 8) | flg) % 31 == 0;
}

}  // namespace

StepResult inflate_raw(std::span<const std::uint8_t> input, std::uint64_t limit) {
  limit = detail::effective_limit(limit);
  // Data that decodes whole within the limit takes the fast whole-buffer engine; damaged,
  // truncated or oversized data takes the incremental one, which keeps what decoded before the
  // fault and tells the faults apart.
  if (auto whole = inflate_whole(input, limit))
    return std::move(*whole);
  // One byte of room beyond the limit tells output that is too large from output that fits.
  const std::uint64_t cap = limit + 1;
  deflate::RawInflater inflater;
  Buffer out;
  reserve_output(out, std::min<std::uint64_t>(
                          cap, std::max<std::uint64_t>(min_reserve, expected_ratio * input.size())));
  std::size_t produced = 0;
  std::size_t consumed = 0;
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= cap) return detail::too_large(limit);
      if (out.size() == out.capacity()) {
        // Geometric growth; the capacity never passes the cap.
        reserve_output(out, std::min<std::uint64_t>(
                                cap, std::max<std::uint64_t>(min_reserve, 2ull * out.size())));
      }
      const std::uint64_t size =
          std::min<std::uint64_t>(out.capacity(), out.size() + step_bytes);
      out.resize(static_cast<std::size_t>(size));
    }
    const auto step = inflater.step(input.subspan(consumed), std::span(out).subspan(produced));
    consumed += step.consumed;
    produced += step.produced;
    if (produced > limit) return detail::too_large(limit);
    auto status = step.status;
    if (status == deflate::RawInflater::Status::Progress && step.consumed == 0 &&
        step.produced == 0) {
      status = deflate::RawInflater::Status::Stuck;  // never spin on an engine that stalls
    }
    switch (status) {
      case deflate::RawInflater::Status::Progress:
        continue;
      case deflate::RawInflater::Status::StreamEnd:
        out.resize(produced);
        return out;
      case deflate::RawInflater::Status::DataError:
        out.resize(produced);
        return detail::corrupt(std::move(out), flate_filter, "deflate decompression error");
      case deflate::RawInflater::Status::NeedsInput:
      case deflate::RawInflater::Status::Stuck:
        out.resize(produced);
        return detail::corrupt(std::move(out), flate_filter, "unexpected end of deflate data");
    }
  }
}

StepResult decode(std::span<const std::uint8_t> input, const Params& params, std::uint64_t limit) {
  StepResult result;
  if (zlib_header(input)) {
    if (input[1] & 0x20) {
      result = detail::corrupt({}, flate_filter, "zlib preset dictionary is not allowed in PDF");
    } else {
      result = inflate_raw(input.subspan(2), limit);
      // Some writers emit raw deflate whose first two bytes happen to read as a zlib header.
      if (!result && result.error().error.kind == FilterError::Kind::Corrupt &&
          result.error().partial.empty()) {
        StepResult whole = inflate_raw(input, limit);
        if (whole) result = std::move(whole);
      }
    }
  } else {
    result = inflate_raw(input, limit);
  }
  return with_predictor(std::move(result), params, flate_filter);
}

Buffer encode(std::span<const std::uint8_t> data) {
  return deflate::compress_zlib(data, level, data.size() / 2 + 64);
}

}  // namespace folvex_filters::flate
