// RunLengthDecode.
#include "folvex/filters/filters.h"
#include "output.h"

namespace folvex_filters::run_length {
namespace {

constexpr std::string_view name = "RunLengthDecode";
constexpr std::uint8_t end_of_data = 128;

}  // namespace

StepResult decode(std::span<const std::uint8_t> input, std::uint64_t limit) {
  limit = detail::effective_limit(limit);
  Buffer out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 2ull * input.size())));
  std::size_t i = 0;
  while (i < input.size()) {
    const std::uint8_t length = input[i++];
    if (length == end_of_data) break;
    if (length < end_of_data) {
      const std::size_t wanted = std::size_t{length} + 1;
      const std::size_t there = std::min(wanted, input.size() - i);
      if (!detail::fits(out, there, limit)) return detail::too_large(limit);
      detail::reserve_for(out, there, limit);
      out.insert(out.end(), input.begin() + i, input.begin() + i + there);
      i += there;
      if (there < wanted) return detail::corrupt(std::move(out), name, "truncated literal run");
      continue;
    }
    if (i == input.size()) return detail::corrupt(std::move(out), name, "truncated repeat run");
    const std::size_t count = 257 - std::size_t{length};
    if (!detail::fits(out, count, limit)) return detail::too_large(limit);
    detail::reserve_for(out, count, limit);
    out.insert(out.end(), count, input[i++]);
  }
  return out;
}

}  // namespace folvex_filters::run_length
