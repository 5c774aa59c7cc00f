// Writing edited operators back into the page's content streams and the new "Contents".
#include "folvex/edit/rewrite.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Object;

bool writer_is_space(std::uint8_t b) {
  return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

}  // namespace

// Edits are keyed by operator index in `ops`. A Replace with no operators deletes the original,
// since its range is replaced by nothing.
std::vector<folvex_cos::bytes::Buffer> splice(const folvex_content::Pieces& pieces,
                                              const std::vector<Op>& ops,
                                              const std::map<std::size_t, OpEdit>& edits) {
  std::vector<folvex_content::Edit> changes;
  for (const auto& [index, edit] : edits) {
    if (index >= ops.size() || edit.kind == OpEdit::Kind::Keep) continue;
    const folvex_content::Range range = ops[index].range;
    folvex_content::Edit change;
    // Other kinds get an empty range at the operator's start, so the operator stays and the new
    // ones go before it.
    change.range = edit.kind == OpEdit::Kind::Replace
                       ? range
                       : folvex_content::Range{range.start, range.start};
    if (!edit.ops.empty()) {
      // Without a separator the new token could fuse with the one before it: "ET" followed by "BT"
      // would read as "ETBT".
      if (range.start > 0 && !writer_is_space(pieces.bytes[range.start - 1]))
        change.replacement.push_back('\n');
      for (const Op& op : edit.ops) folvex_content::write_op(op, change.replacement);
    }
    changes.push_back(std::move(change));
  }
  return pieces.splice(changes);
}

std::expected<Object, EditError> rewritten_contents(
    folvex_cos::document::Document& document, const std::vector<ContentElement>& elements,
    const std::vector<folvex_cos::bytes::Buffer>& new_bytes) {
  // Every stream to be replaced must decode whole first: its bytes were read tolerantly, and a
  // stream damaged part-way would lose what follows the damage.
  std::vector<std::optional<folvex_cos::object::Dict>> dicts(elements.size());
  for (std::size_t i = 0; i < elements.size() && i < new_bytes.size(); ++i) {
    // An unchanged stream leaves its `dicts` entry empty, which the second loop takes as the sign
    // to keep the original element.
    if (new_bytes[i] == elements[i].bytes) continue;
    const auto resolved = document.resolve(elements[i].element);
    folvex_cos::object::Dict dict;
    if (const auto* stream = resolved->as_stream()) {
      if (!stream->decoded_strict())
        return std::unexpected(
            EditError::message_of("this page's content is damaged and can't be rewritten"));
      dict = stream->dict;
      // The old length counted the old encoded bytes and no longer fits the new data.
      dict.remove("Length");
    }
    dicts[i] = std::move(dict);
  }
  folvex_cos::object::Array out;
  // Streams are added only after every check has passed, so a refusal above leaves the document
  // without stray objects.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!dicts[i]) {
      out.push_back(elements[i].element);
      continue;
    }
    auto stream = folvex_cos::object::Stream::flate(std::move(*dicts[i]), new_bytes[i]);
    // The new stream gets its own object, so anything else that refers to the old one still finds
    // it unchanged.
    out.push_back(Object(document.add(Object(std::move(stream)))));
  }
  // A single element is returned bare; none at all gives an empty array.
  if (out.size() == 1) return std::move(out.front());
  return Object(std::move(out));
}

}  // namespace folvex_edit::text
