/*
 * Turns content operators back into bytes appended to the caller's buffer. Operands come before
 * their operator, which ends the line, while an operator carrying an inline image takes a path of
 * its own and its operands are ignored.
 */
#include <string_view>

#include "folvex/content/content_stream.h"
#include "folvex/cos/serialize.h"

namespace folvex_content {
namespace {

void append(Buffer& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

void write_op(const Op& op, Buffer& out) {
  if (op.inline_) {
    append(out, "BI");
    for (const auto& entry : op.inline_->dict.iter()) {
      out.push_back(' ');
      folvex_cos::writer::write_name(entry.key, out);
      out.push_back(' ');
      folvex_cos::writer::serialize(entry.value, out);
    }
    append(out, " ID ");
    out.insert(out.end(), op.inline_->data.begin(), op.inline_->data.end());
    // The reader accepts EI as the end of the data only after white space, which this line feed
    // supplies.
    append(out, "\nEI\n");
    return;
  }
  for (const Object& operand : op.operands) {
    folvex_cos::writer::serialize(operand, out);
    out.push_back(' ');
  }
  append(out, op.operator_);
  out.push_back('\n');
}

Buffer serialize_ops(std::span<const Op> ops) {
  Buffer out;
  for (const Op& op : ops) write_op(op, out);
  return out;
}

}  // namespace folvex_content
