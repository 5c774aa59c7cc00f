#pragma once
// The tolerant lexer and object parser. It never reads outside its buffer, bounds its
// recursion, and reports failures as CosError::Syntax with the byte position where it stopped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/cos/bytes.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_cos::parser {

constexpr int max_nesting = 128;  // deeper objects are hostile or broken: "nesting too deep"

namespace detail {
// Every byte's class, looked up once per byte by the lexer's loops.
enum : std::uint8_t { white_class = 1, delimiter_class = 2 };
constexpr std::array<std::uint8_t, 256> byte_classes = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned char c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) classes[c] = white_class;
  for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) {
    classes[c] = delimiter_class;
  }
  return classes;
}();
}  // namespace detail

// NUL TAB LF FF CR space
inline bool is_white(std::uint8_t c) { return detail::byte_classes[c] == detail::white_class; }
// ( ) < > [ ] { } / %
inline bool is_delimiter(std::uint8_t c) {
  return detail::byte_classes[c] == detail::delimiter_class;
}
inline bool is_regular(std::uint8_t c) { return detail::byte_classes[c] == 0; }

struct IndirectObject {
  std::uint32_t num = 0;
  std::uint16_t gen = 0;
  object::Object object;
  // Repairs the reading made (see Lexer).
  std::uint32_t dicts_ended_at_endobj = 0;
  std::uint32_t stray_values_dropped = 0;
};

// Answers the value of an indirect /Length (context, number, generation), or none.
using LengthResolver = std::optional<std::int64_t> (*)(void* context, std::uint32_t num,
                                                       std::uint16_t gen);
// A resolver that never answers.
std::optional<std::int64_t> no_lengths(void*, std::uint32_t, std::uint16_t);

// A cursor over bytes it does not own. pos never passes the end.
class Lexer {
 public:
  explicit Lexer(std::span<const std::uint8_t> data, std::size_t pos = 0);

  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  // Repairs made so far: dictionaries left open that ended at "endobj", and values standing
  // where a dictionary key belongs that were dropped.
  std::uint32_t dicts_ended_at_endobj = 0;
  std::uint32_t stray_values_dropped = 0;

  bool at_end() const { return pos >= data.size(); }
  // Skips white space and comments.
  void skip_space();
  // The regular token starting at pos (possibly empty); does not skip space first.
  std::string_view token();
  // Skips space (kept even on failure); then consumes the keyword when it stands at pos followed
  // by the end, white space or a delimiter.
  bool eat_keyword(std::string_view keyword);
  // Whether the keyword, as a whole token, stands at the current position (nothing consumed).
  bool at_keyword(std::string_view keyword) const;
  // One object at pos; depth 0 is a top-level object.
  std::expected<object::Object, CosError> object_depth(int depth);
  std::expected<object::Object, CosError> object() { return object_depth(0); }
  // After "<<": the entries up to and including ">>".
  std::expected<object::Dict, CosError> dict_body(int depth);
  // After "/": the name's bytes with #xx escapes resolved.
  std::string name_body();
};

// Reads "num gen obj <object> [stream ... endstream]" at offset in data. When file is given and
// data views (part of) *file, stream data becomes a view into *file; otherwise stream data is
// copied into a buffer of its own.
std::expected<IndirectObject, CosError> parse_indirect_in(std::span<const std::uint8_t> data,
                                                          const bytes::SharedBuffer* file,
                                                          std::size_t offset, void* context,
                                                          LengthResolver lengths);

}  // namespace folvex_cos::parser
