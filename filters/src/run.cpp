// Running a filter chain, strictly or tolerantly.
#include "folvex/filters/filters.h"
#include "output.h"

namespace folvex_filters {
namespace {

// Runs a chain of filters in order, each step reading the output of the one before. run first caps
// the limit and refuses a chain with any filter that is not decoded here, then passes each step to
// decode_step. The limit holds for every step's output, not just the last. A tolerant run goes on
// with the partial bytes of a corrupt step; other failures end it in either mode.
StepResult decode_step(const Filter& filter, const Params& params,
                       std::span<const std::uint8_t> input, std::uint64_t limit) {
  switch (filter.kind) {
    case Filter::Kind::Flate:
      return flate::decode(input, params, limit);
    case Filter::Kind::Lzw:
      return lzw::decode(input, params, limit);
    case Filter::Kind::AsciiHex:
      return ascii_hex::decode(input, limit);
    case Filter::Kind::Ascii85:
      return ascii85::decode(input, limit);
    case Filter::Kind::RunLength:
      return run_length::decode(input, limit);
    default:
      break;
  }
  // run() refuses these before decoding anything.
  return std::unexpected(Failure{Buffer{}, FilterError::unsupported(filter.display_name())});
}

}  // namespace

std::expected<Buffer, FilterError> run(const Chain& chain, std::span<const std::uint8_t> input,
                                       std::uint64_t limit, bool strict) {
  limit = detail::effective_limit(limit);
  for (const auto& [filter, params] : chain) {
    if (!filter.decoded_here()) {
      return std::unexpected(FilterError::unsupported(filter.display_name()));
    }
  }
  if (chain.empty()) {
    // Nothing to decode: the bytes themselves are the output, under the same limit.
    if (input.size() > limit) return std::unexpected(FilterError::too_large(limit));
    return Buffer(input.begin(), input.end());
  }
  Buffer data;
  bool first = true;
  for (const auto& [filter, params] : chain) {
    // Later steps read straight from data, so it must not change until decode_step has returned.
    const std::span<const std::uint8_t> step_input = first ? input : std::span(data);
    first = false;
    StepResult step = decode_step(filter, params, step_input, limit);
    if (step) {
      data = std::move(*step);
      continue;
    }
    if (strict || step.error().error.kind != FilterError::Kind::Corrupt) {
      return std::unexpected(std::move(step.error().error));
    }
    // The error is dropped here, so a tolerant run can succeed with shortened or even empty
    // output.
    data = std::move(step.error().partial);
  }
  return data;
}

}  // namespace folvex_filters
