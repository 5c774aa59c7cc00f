// Drives the lexer and the indirect-object reader over arbitrary bytes: every top-level object of
// the input in turn, then one indirect object at offset 0 read with and without a file buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "folvex/cos/parser.h"

namespace {

using folvex_cos::parser::Lexer;

std::optional<std::int64_t> answer_seven(void*, std::uint32_t num, std::uint16_t) {
  if (num % 2 == 0) return std::nullopt;
  return 7;
}

void read_all_objects(std::span<const std::uint8_t> bytes) {
  Lexer lx(bytes);
  while (!lx.at_end()) {
    const std::size_t before = lx.pos;
    (void)lx.object_depth(0);
    if (lx.pos > bytes.size()) __builtin_trap();
    if (lx.pos == before) ++lx.pos;  // keep going past a byte that starts nothing
  }
}

void check_stream_view(const folvex_cos::object::Object& obj, std::size_t size) {
  if (const auto* s = obj.as_stream()) {
    if (s->data.start > s->data.end || s->data.end > s->data.buffer->size()) __builtin_trap();
    if (s->data.size() > size) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  read_all_objects(bytes);

  if (auto plain = folvex_cos::parser::parse_indirect_in(bytes, nullptr, 0, nullptr, answer_seven)) {
    check_stream_view(plain->object, size);
  }
  const auto file = std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end());
  if (auto viewed = folvex_cos::parser::parse_indirect_in(*file, &file, 0, nullptr,
                                                          folvex_cos::parser::no_lengths)) {
    check_stream_view(viewed->object, size);
  }
  return 0;
}
