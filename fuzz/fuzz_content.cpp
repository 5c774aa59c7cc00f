// Fuzz entry point for the content-stream parser: parses the input, writes the operators back
// and parses that text again. The second parse must find the same operators, since the writer
// is the one that makes the content of edited pages. An operator named R is the exception: after
// two integers the object reader takes "n g R" as a reference (a real generation such as 547.0
// kept it apart in the input, but the writer gives the shortest form, 547), and content has no
// such operator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "folvex/content/content_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const folvex_content::Parsed first = folvex_content::parse(std::span(data, size));
  for (const folvex_content::Op& op : first.ops) {
    if (op.operator_ == "R") return 0;
  }
  const folvex_content::Buffer written = folvex_content::serialize_ops(first.ops);
  const folvex_content::Parsed second = folvex_content::parse(written);
  if (second.ops.size() != first.ops.size()) std::abort();
  for (std::size_t i = 0; i < first.ops.size(); ++i) {
    if (second.ops[i].operator_ != first.ops[i].operator_) std::abort();
  }
  return 0;
}
