// RunLengthDecode.
#include "folvex/filters/filters.h"
#include "output.h"

namespace folvex_filters::run_length {
namespace {

constexpr std::string_view run_length_filter = "RunLengthDecode";
constexpr std::uint8_t end_of_data = 128;

// The length of the output, read from the run headers alone: a truncated literal run counts
// the bytes that are there, a repeat run without its byte counts nothing.
std::uint64_t decoded_size(std::span<const std::uint8_t> input) {
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (i < input.size()) {
    const std::uint8_t length = input[i++];
    if (length == end_of_data) break;
    if (length < end_of_data) {
      const std::size_t there = std::min(std::size_t{length} + 1, input.size() - i);
      total += there;
      i += there;
      continue;
    }
    if (i == input.size()) break;
    total += 257 - std::size_t{length};
    ++i;
  }
  return total;
}

}  // namespace

StepResult decode(std::span<const std::uint8_t> input, std::uint64_t limit) {
  limit = detail::effective_limit(limit);
  // Output past the limit is refused before any of it is written, and the buffer is sized once.
  const std::uint64_t size = decoded_size(input);
  if (size > limit) return detail::too_large(limit);
  Buffer out;
  out.reserve(static_cast<std::size_t>(size));
  std::size_t i = 0;
  while (i < input.size()) {
    const std::uint8_t length = input[i++];
    if (length == end_of_data) break;
    if (length < end_of_data) {
      const std::size_t wanted = std::size_t{length} + 1;
      const std::size_t there = std::min(wanted, input.size() - i);
      out.insert(out.end(), input.begin() + i, input.begin() + i + there);
      i += there;
      if (there < wanted) return detail::corrupt(std::move(out), run_length_filter, "truncated literal run");
      continue;
    }
    if (i == input.size()) return detail::corrupt(std::move(out), run_length_filter, "truncated repeat run");
    const std::size_t count = 257 - std::size_t{length};
    out.insert(out.end(), count, input[i++]);
  }
  return out;
}

}  // namespace folvex_filters::run_length
