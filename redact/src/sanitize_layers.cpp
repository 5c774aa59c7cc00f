// Removing the references that hidden optional-content groups leave behind once their content
// is gone: resource /Properties entries naming a hidden group, wherever a dictionary holds them.
#include <algorithm>
#include <unordered_set>

#include "sanitize_parts.h"

namespace folvex_redact::sanitize::parts {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr int max_depth = 32; // direct dictionaries nested in one object

bool is_hidden(const Object &value, const std::vector<ObjRef> &hidden) {
  const auto r = value.as_ref();
  return r && std::find(hidden.begin(), hidden.end(), *r) != hidden.end();
}

// Whether a direct value holds a /Properties entry anywhere (without following references).
bool mentions_properties(const Object &value, int depth) {
  if (depth > max_depth)
    return false;
  if (const Array *array = value.as_array())
    return std::any_of(array->begin(), array->end(),
                       [&](const Object &e) { return mentions_properties(e, depth + 1); });
  const Dict *dict = value.dict_or_stream_dict();
  if (!dict)
    return false;
  for (const auto &entry : dict->iter())
    if (entry.key == "Properties" || mentions_properties(entry.value, depth + 1))
      return true;
  return false;
}

// Drops the entries naming a hidden group; answers whether any went.
bool drop_entries(Dict &properties, const std::vector<ObjRef> &hidden) {
  std::vector<std::string> gone;
  for (const auto &entry : properties.iter())
    if (is_hidden(entry.value, hidden))
      gone.emplace_back(entry.key);
  for (const auto &key : gone)
    properties.remove(key);
  return !gone.empty();
}

// Filters every direct /Properties dictionary inside the value; a /Properties held by reference
// is noted for its own object.
bool filter_value(Object &value, const std::vector<ObjRef> &hidden, int depth,
                  std::unordered_set<std::uint32_t> &referenced) {
  if (depth > max_depth)
    return false;
  bool changed = false;
  if (Array *array = value.as_array_mut()) {
    for (Object &e : *array)
      changed |= filter_value(e, hidden, depth + 1, referenced);
    return changed;
  }
  Dict *dict = value.as_dict_mut();
  if (!dict)
    if (auto *stream = value.as_stream_mut())
      dict = &stream->dict;
  if (!dict)
    return false;
  std::vector<std::string> keys;
  for (const auto &entry : dict->iter())
    keys.emplace_back(entry.key);
  for (const auto &key : keys) {
    Object *entry = dict->get_mut(key);
    if (key == "Properties") {
      if (const auto r = entry->as_ref())
        referenced.insert(r->num);
      else if (Dict *properties = entry->as_dict_mut())
        changed |= drop_entries(*properties, hidden);
      continue;
    }
    changed |= filter_value(*entry, hidden, depth + 1, referenced);
  }
  return changed;
}

} // namespace

void drop_group_references(Document &document, const std::vector<ObjRef> &hidden) {
  if (hidden.empty())
    return;
  std::unordered_set<std::uint32_t> referenced;
  for (const std::uint32_t num : document.object_numbers()) {
    const auto object = document.get(num);
    if (!mentions_properties(*object, 0))
      continue;
    Object copy = *object;
    if (filter_value(copy, hidden, 0, referenced))
      document.set(num, document.generation(num), std::move(copy));
  }
  for (const std::uint32_t num : referenced) {
    Object copy = *document.get(num);
    Dict *properties = copy.as_dict_mut();
    if (properties && drop_entries(*properties, hidden))
      document.set(num, document.generation(num), std::move(copy));
  }
}

} // namespace folvex_redact::sanitize::parts
