// Marked content whose glyphs or pictures were removed: its alternate texts (/ActualText, /Alt,
// /E) would still give the covered words to any reader, so they go with the content.
#include <array>

#include "walk.h"

namespace folvex_redact::interp::detail {
namespace {

constexpr std::array<std::string_view, 3> alternates{"ActualText", "Alt", "E"};

bool strip_alternates(Dict &properties) {
  bool any = false;
  for (const std::string_view key : alternates)
    any = properties.remove(key).has_value() || any;
  return any;
}

// The "BDC" without its alternates; a named property list becomes an inline copy without them.
void strip_section(Walk &walk, const OpenSection &section) {
  Op &bdc = walk.out[section.stream][section.index];
  if (bdc.operands.size() < 2)
    return;
  Object &properties = bdc.operands[1];
  if (Dict *inline_list = properties.as_dict_mut()) {
    if (strip_alternates(*inline_list))
      walk.changed[section.stream] = true;
    return;
  }
  const auto name = properties.as_name();
  const Object *entry = name ? walk.properties.get(*name) : nullptr;
  if (!entry)
    return;
  const auto resolved = walk.doc.resolve(*entry);
  const Dict *named = resolved->as_dict();
  if (!named)
    return;
  Dict copy = *named;
  if (!strip_alternates(copy))
    return;
  properties = Object(std::move(copy));
  walk.changed[section.stream] = true;
}

} // namespace

void Walk::lost_content() {
  for (OpenSection &s : sections)
    s.lost = true;
}

void open_section(Walk &walk, const Op &op) {
  walk.sections.push_back(
      {walk.current, walk.out[walk.current].size() - 1, op.operator_ == "BDC", false});
}

void close_section(Walk &walk) {
  if (walk.sections.empty())
    return;
  const OpenSection section = walk.sections.back();
  walk.sections.pop_back();
  if (section.is_bdc && section.lost)
    strip_section(walk, section);
}

void close_open_sections(Walk &walk) {
  while (!walk.sections.empty())
    close_section(walk);
}

} // namespace folvex_redact::interp::detail
