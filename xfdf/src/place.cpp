// Putting an imported comment on its page, and copying a comment out of the file it came from.
#include <algorithm>

#include "folvex/annot/lists.h"
#include "internal.h"

namespace folvex_xfdf {

namespace {

// The text of a /NM that is a string; names and other values never match.
std::optional<std::string> string_nm(const Dict &dict) {
  const Object *nm = dict.get("NM");
  if (!nm || !nm->as_string())
    return std::nullopt;
  return nm->as_string()->to_text();
}

// Actions run when a comment is clicked or shown; comments need none and a comment file must not
// plant them in the user's document.
bool is_action_key(std::string_view key) { return key == "A" || key == "AA" || key == "Next"; }

} // namespace

std::expected<ObjRef, folvex_cos::CosError>
place(folvex_cos::document::Document &doc, ObjRef page, Dict annotation) {
  const std::optional<std::string> name = string_nm(annotation);
  Array list;
  {
    const auto page_object = doc.get(page.num);
    if (const Dict *dict = detail::dict_of(*page_object)) {
      if (const Object *annots = dict->get("Annots")) {
        const auto resolved = doc.resolve(*annots);
        if (const auto *array = resolved->as_array())
          list = *array;
      }
    }
  }
  if (name) {
    std::vector<ObjRef> replaced;
    Array kept;
    for (Object &element : list) {
      if (const auto ref = element.as_ref()) {
        const auto object = doc.get(ref->num);
        const Dict *dict = detail::dict_of(*object);
        if (dict && string_nm(*dict) == name) {
          replaced.push_back(*ref);
          continue;
        }
      }
      kept.push_back(std::move(element));
    }
    list.clear();
    for (Object &element : kept) {
      if (const auto ref = element.as_ref(); ref && !replaced.empty()) {
        const auto object = doc.get(ref->num);
        const Dict *dict = detail::dict_of(*object);
        if (dict && dict->name("Subtype") == std::optional<std::string_view>("Popup")) {
          const Object *parent = dict->get("Parent");
          const auto parent_ref = parent ? parent->as_ref() : std::nullopt;
          if (parent_ref && std::ranges::find(replaced, *parent_ref) != replaced.end())
            continue;
        }
      }
      list.push_back(std::move(element));
    }
  }
  const ObjRef added = doc.add(Object(std::move(annotation)));
  // A comment whose appearance cannot be built is still placed: viewers draw their own.
  (void)folvex_annot::set_appearance(doc, added);
  list.push_back(Object(added));

  const auto page_object = doc.get(page.num);
  Object copy = *page_object;
  Dict *dict = copy.as_dict_mut();
  if (!dict && copy.as_stream_mut())
    dict = &copy.as_stream_mut()->dict;
  if (!dict)
    return std::unexpected(folvex_cos::CosError::not_dictionary(page.num, page.gen));
  dict->set("Annots", Object(std::move(list)));
  doc.set(page.num, page.gen, std::move(copy));
  return added;
}

std::optional<Object> deep(const folvex_cos::document::Document &source, const Object &object,
                           std::size_t depth, std::size_t &budget) {
  if (budget == 0)
    return std::nullopt;
  --budget;
  if (depth > max_deep_depth || object.as_stream())
    return Object();
  if (const auto ref = object.as_ref())
    return deep(source, *source.get(ref->num), depth + 1, budget);
  if (const auto *array = object.as_array()) {
    Array out;
    out.reserve(std::min<std::size_t>(array->size(), budget));
    for (const Object &element : *array) {
      auto copied = deep(source, element, depth + 1, budget);
      if (!copied)
        return std::nullopt;
      out.push_back(std::move(*copied));
    }
    return Object(std::move(out));
  }
  if (const auto *dict = object.as_dict()) {
    Dict out;
    for (const auto &entry : dict->iter()) {
      if (is_action_key(entry.key))
        continue;
      auto copied = deep(source, entry.value, depth + 1, budget);
      if (!copied)
        return std::nullopt;
      out.set(entry.key, std::move(*copied));
    }
    return Object(std::move(out));
  }
  return object;
}

} // namespace folvex_xfdf
