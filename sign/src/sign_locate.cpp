// Finding the two placeholders of a signature again in the bytes the writer produced.
#include <algorithm>
#include <cstring>
#include <functional>

#include <fmt/format.h>

#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf {
namespace {

SignError locate_fail(std::string_view text) { return SignError::signing(std::string(text)); }

} // namespace

std::expected<Placeholders, SignError> locate(std::span<const std::uint8_t> bytes,
                                              std::size_t size) {
  const std::string_view pattern = byte_range_placeholder;
  const std::string_view all(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  // Skipping by the pattern's length: a file is mostly digits, where a search by first byte
  // stops at almost every position.
  const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
  const auto hit = std::search(all.begin(), all.end(), searcher);
  if (hit == all.end() || std::search(hit + 1, all.end(), searcher) != all.end())
    return std::unexpected(locate_fail("ByteRange placeholder not found"));
  const auto first = static_cast<std::size_t>(hit - all.begin());
  // The nearest "obj" that ends at or before the placeholder opens the signature object.
  const std::size_t open = first >= 3 ? all.rfind("obj", first - 3) : std::string_view::npos;
  if (open == std::string_view::npos)
    return std::unexpected(locate_fail("signature object not found"));
  const std::size_t close = all.find("endobj", first);
  if (close == std::string_view::npos)
    return std::unexpected(locate_fail("unterminated signature object"));
  const std::string_view object = all.substr(open, close - open);
  std::size_t at = 0;
  while ((at = object.find('<', at)) != std::string_view::npos) {
    const std::size_t end = at + 1 + 2 * size;
    if (end < object.size() && object[end] == '>' &&
        std::all_of(object.begin() + static_cast<std::ptrdiff_t>(at + 1),
                    object.begin() + static_cast<std::ptrdiff_t>(end),
                    [](char c) { return c == '0'; }))
      return Placeholders{first, open + at, open + end + 1};
    ++at;
  }
  return std::unexpected(locate_fail("Contents placeholder not found"));
}

std::optional<std::string> byte_range_text(std::size_t contents_start, std::size_t contents_end,
                                           std::size_t length) {
  std::string range =
      fmt::format("0 {} {} {}", contents_start, contents_end, length - contents_end);
  if (range.size() > byte_range_placeholder.size())
    return std::nullopt;
  range.resize(byte_range_placeholder.size(), ' ');
  return range;
}

} // namespace folvex_sign::pdf
