// Opens arbitrary bytes as a document and loads every object of its index, through the document,
// a clone and the bounded reader, with a small decode limit so that one input stays quick.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "folvex/cos/document.h"

namespace {

constexpr std::uint64_t fuzz_stream_limit = 1 << 20;  // larger decodes only slow the fuzzer down

// Stream data read from the file stays a view inside it.
void check_view(const folvex_cos::object::Object& object,
                const folvex_cos::bytes::SharedBuffer& file) {
  const auto* stream = object.as_stream();
  if (!stream || stream->data.buffer != file) return;
  if (stream->data.start > stream->data.end || stream->data.end > file->size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using folvex_cos::document::Document;
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(data, data + size);
  auto doc = Document::open_with_stream_limit(bytes, std::nullopt, fuzz_stream_limit);
  if (!doc) return 0;
  if (doc->bytes != bytes) __builtin_trap();  // the buffer is kept, never copied

  for (const auto& [num, entry] : *doc->xref) {
    if (auto loaded = doc->try_get(num)) check_view(**loaded, bytes);
  }
  Document copy = doc->clone();
  copy.add(folvex_cos::object::Object(1));
  for (std::uint32_t num : copy.object_numbers()) (void)copy.get(num);

  auto reader = doc->object_reader();
  for (const auto& [num, entry] : *doc->xref) (void)reader.get(num);

  const auto ends = doc->revision_ends();
  for (std::size_t i = 1; i < ends.size(); ++i) {
    if (ends[i] <= ends[i - 1]) __builtin_trap();
  }
  return 0;
}
