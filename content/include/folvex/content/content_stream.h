#pragma once
// Page content streams at the level of operators. The parser never fails: it gives every
// operator with its operands and the byte range it came from, and counts what it passed over, so
// that editors can rewrite only the ranges they change and keep every other byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/object.h"

namespace folvex_content {

using folvex_cos::bytes::Buffer;
using folvex_cos::object::Object;

// Byte positions in the parsed text: start included, end excluded.
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

// The dictionary and data of an inline image (BI ... ID data EI).
struct InlineImage {
  folvex_cos::object::Dict dict;
  Buffer data;
  friend bool operator==(const InlineImage&, const InlineImage&) = default;
};

// One content operator.
struct Op {
  std::string operator_;               // "cm", "Tj", "BI" ... ("operator" is a keyword)
  std::vector<Object> operands;        // in source order
  std::optional<InlineImage> inline_;  // only for "BI" ("inline" is a keyword)
  // From the first operand (or the operator) to just after the operator; for an inline image
  // to just after "EI".
  Range range;

  // An operator with these operands, no inline image and the range (0, 0).
  static Op make(std::string_view op, std::vector<Object> operands);

  // The last N operands as doubles, when there are at least N and those are all numbers.
  template <std::size_t N>
  static std::optional<std::array<double, N>> nums(std::span<const Object> operands);
};

struct Parsed {
  std::vector<Op> ops;
  // Passed-over input: one per skipped byte, the rest of the text after an unterminated literal
  // string, and one per operand left without an operator at the end.
  std::size_t skipped = 0;
};

// Every operator of the content; never fails.
Parsed parse(std::span<const std::uint8_t> bytes);

// The operators parse lists, handed to `take` one at a time in the same order, for a reader that
// keeps none of them: no list is built, and the operator is valid only during the call. `take`
// answers false to stop there. Answers what parse counts as skipped, up to where it stopped.
std::size_t parse_each(std::span<const std::uint8_t> bytes,
                       const std::function<bool(const Op&)>& take);

// An operator name of one to four bytes packed into a number (0 for any other length), so that
// a walker switches on operators instead of comparing names one after another. Names have no
// NUL byte (it is white space), so no two share a number.
constexpr std::uint32_t op_code(std::string_view name) {
  if (name.empty() || name.size() > 4) return 0;
  std::uint32_t code = 0;
  for (const char c : name) code = code << 8 | static_cast<std::uint8_t>(c);
  return code;
}

struct InlineImageRead {
  InlineImage image;
  std::size_t next = 0;  // just after "EI", or the end of the bytes
};

// Reads an inline image's dictionary and data starting at position, just after "BI".
InlineImageRead inline_image(std::span<const std::uint8_t> bytes, std::size_t position);

// Content syntax for one operator: operands each followed by a space, the operator, a line feed;
// an inline image as "BI", its entries, " ID ", the data, "\nEI\n".
void write_op(const Op& op, Buffer& out);
Buffer serialize_ops(std::span<const Op> ops);

template <std::size_t N>
std::optional<std::array<double, N>> Op::nums(std::span<const Object> operands) {
  if (operands.size() < N) return std::nullopt;
  std::array<double, N> values{};
  std::span<const Object> last = operands.last(N);
  for (std::size_t i = 0; i < N; ++i) {
    // Read in place rather than through as_f64: walkers call this for every "cm" of a page.
    const Object::Value& value = last[i].value();
    if (const auto* integer = std::get_if<std::int64_t>(&value))
      values[i] = static_cast<double>(*integer);
    else if (const auto* real = std::get_if<double>(&value))
      values[i] = *real;
    else
      return std::nullopt;
  }
  return values;
}

}  // namespace folvex_content
