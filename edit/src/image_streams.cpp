// Byte-range edits of one content stream for the image changes.
#include "image_streams.h"

#include <cmath>
#include <string_view>

namespace folvex_edit::images::detail {

// Parses a content stream, rebuilds it with edited operators, and supplies small matrix and
// dictionary helpers. Operator ranges refer to the joined bytes in pieces, so edited_stream needs
// both from the same parse.
ParsedStream parse_stream(const folvex_cos::bytes::Buffer& bytes) {
  ParsedStream out;
  const folvex_cos::bytes::Buffer one[] = {bytes};
  out.pieces = folvex_content::Pieces::join(one);
  out.ops = folvex_content::parse(out.pieces.bytes).ops;
  return out;
}

folvex_cos::bytes::Buffer edited_stream(const ParsedStream& parsed,
                                        const std::map<std::size_t, text::OpEdit>& edits) {
  auto pieces = text::splice(parsed.pieces, parsed.ops, edits);
  if (pieces.empty()) return {};
  // The parse joined a single buffer, so the first piece is the whole stream.
  return std::move(pieces.front());
}

Op cm_op(const Matrix& m, bool whole_numbers) {
  std::vector<folvex_cos::object::Object> operands;
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
    operands.push_back(whole_numbers ? text::number(v) : folvex_cos::object::Object(v));
  return Op::make("cm", std::move(operands));
}

bool finite_within(const Matrix& m, double limit) {
  // NaN compares false with the limit, so finiteness needs its own test.
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
  return true;
}

folvex_cos::object::Dict dict_entry(const folvex_cos::document::Document& document,
                                    const folvex_cos::object::Dict& dict, std::string_view key) {
  if (const auto* value = dict.get(key)) {
    const auto resolved = document.resolve(*value);
    // The found dictionary belongs to the resolved object, so a copy is returned.
    if (const auto* found = resolved->dict_or_stream_dict()) return *found;
  }
  return {};
}

std::uint32_t pixels(const folvex_cos::object::Dict& image, std::string_view key) {
  const auto value = image.int_value(key);
  if (!value || *value < 0) return 0;
  // Capping comes before the cast, which would otherwise turn 5000000000 into 705032704.
  if (*value > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace folvex_edit::images::detail
