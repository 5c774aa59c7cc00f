// Fuzz entry point for the content-stream parser: parses the input, writes the operators back
// and parses that text again. The second parse must find the same operators, since the writer
// is the one that makes the content of edited pages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "folvex/content/content_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const folvex_content::Parsed first = folvex_content::parse(std::span(data, size));
  const folvex_content::Buffer written = folvex_content::serialize_ops(first.ops);
  const folvex_content::Parsed second = folvex_content::parse(written);
  if (second.ops.size() != first.ops.size()) std::abort();
  for (std::size_t i = 0; i < first.ops.size(); ++i) {
    if (second.ops[i].operator_ != first.ops[i].operator_) std::abort();
  }
  return 0;
}
