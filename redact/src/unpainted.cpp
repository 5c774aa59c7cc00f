// Pruning the XObject names a rewrite stopped painting.
#include "unpainted.h"

#include <set>
#include <string>

#include "folvex/content/content_stream.h"

namespace folvex_redact::unpainted {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// The names that the content's "Do" operators paint.
std::set<std::string> painted(std::span<const folvex_cos::bytes::Buffer> streams) {
  std::set<std::string> out;
  for (const auto &data : streams) {
    for (const auto &op : folvex_content::parse(data).ops) {
      if (op.operator_ == "Do" && !op.operands.empty()) {
        if (const auto name = op.operands[0].as_name())
          out.emplace(*name);
      }
    }
  }
  return out;
}

} // namespace

void drop(folvex_cos::document::Document &document, Dict &resources,
          std::span<const folvex_cos::bytes::Buffer> before,
          std::span<const folvex_cos::bytes::Buffer> after) {
  // The entry may be a reference, so it is resolved before reading. If it is missing or turns out
  // not to be a dictionary, the resources stay as they are.
  const Object *value = resources.get("XObject");
  if (value == nullptr)
    return;
  const auto followed = document.resolve(*value);
  const Dict *xobjects = followed->dict_or_stream_dict();
  if (xobjects == nullptr)
    return;
  const std::set<std::string> then = painted(before), now = painted(after);
  Dict kept;
  bool dropped = false;
  for (const auto &entry : xobjects->iter()) {
    // A name the old content did not paint stays, even if nothing uses it. With A and B painted
    // before, and B and C after, A goes while B, C and an unpainted D stay.
    if (then.contains(entry.key) && !now.contains(entry.key)) {
      dropped = true;
    } else {
      kept.set(entry.key, entry.value);
    }
  }
  // The filtered copy goes into the caller's dictionary; the resolved one is left alone, as other
  // resources may refer to it.
  if (dropped)
    resources.set("XObject", Object(std::move(kept)));
}

} // namespace folvex_redact::unpainted
