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

namespace detail {

Placer::Placer(folvex_cos::document::Document &doc) : doc_(doc) {}

// Reads a page's list on first use and keeps it until flush; null means that the page object has
// no dictionary. The pointer stays good while other pages are added, as a map does not move its
// elements. Since flush writes the whole list back, a change made to the page's /Annots by other
// means in between would be lost.
Placer::PageList *Placer::list_of(ObjRef page) {
  if (auto found = pages_.find(page.num); found != pages_.end())
    return &found->second;
  const auto page_object = doc_.get(page.num);
  const Dict *dict = dict_of(*page_object);
  if (!dict)
    return nullptr;
  PageList list;
  list.ref = page;
  if (const Object *annots = dict->get("Annots")) {
    const auto resolved = doc_.resolve(*annots);
    if (const auto *array = resolved->as_array())
      list.elements = *array;
  }
  // The names and pop-ups already listed, so that each placement finds its replacements at once.
  for (const Object &element : list.elements) {
    // Comments written directly in the array have no reference. They stay in the list but cannot
    // be replaced by name.
    const auto ref = element.as_ref();
    if (!ref)
      continue;
    const auto object = doc_.get(ref->num);
    const Dict *annot = dict_of(*object);
    if (!annot)
      continue;
    // Several comments may share a name, so each name keeps a list, and a placement replaces all
    // of them.
    if (auto name = string_nm(*annot))
      list.named[std::move(*name)].push_back(*ref);
    if (annot->name("Subtype") == std::optional<std::string_view>("Popup"))
      if (const Object *parent = annot->get("Parent"))
        if (const auto parent_ref = parent->as_ref())
          list.popups[*parent_ref].push_back(*ref);
  }
  return &pages_.emplace(page.num, std::move(list)).first->second;
}

// The new comment goes to the end of the list, and the replaced ones are only marked until flush.
// Say object 5 has the name and 6 is its pop-up: placing object 9 under that name makes the list
// 5, 6, 9 with 5 and 6 marked, and flush stores just 9.
std::expected<ObjRef, folvex_cos::CosError> Placer::place(ObjRef page, Dict annotation) {
  const std::optional<std::string> name = string_nm(annotation);
  PageList *list = list_of(page);
  if (list && name) {
    if (auto found = list->named.find(*name); found != list->named.end()) {
      for (const ObjRef replaced : found->second) {
        list->removed.insert(replaced);
        if (auto popups = list->popups.find(replaced); popups != list->popups.end())
          list->removed.insert(popups->second.begin(), popups->second.end());
      }
      found->second.clear();
    }
  }
  const ObjRef added = doc_.add(Object(std::move(annotation)));
  // A comment whose appearance cannot be built is still placed: viewers draw their own.
  (void)folvex_annot::set_appearance(doc_, added);
  if (!list)
    return std::unexpected(folvex_cos::CosError::not_dictionary(page.num, page.gen));
  list->elements.push_back(Object(added));
  // The new comment is entered under its name too, so a later one with the same name in the same
  // import replaces it.
  if (name)
    list->named[*name].push_back(added);
  return added;
}

std::expected<void, folvex_cos::CosError> Placer::add_popup(ObjRef page, ObjRef parent,
                                                            ObjRef popup) {
  PageList *list = list_of(page);
  if (!list)
    return std::unexpected(folvex_cos::CosError::not_dictionary(page.num, page.gen));
  list->elements.push_back(Object(popup));
  // Noted under its parent so that the pop-up goes away with the parent if that is replaced before
  // flush.
  list->popups[parent].push_back(popup);
  return {};
}

std::expected<void, folvex_cos::CosError> Placer::flush() {
  for (auto &[num, list] : pages_) {
    Array kept;
    kept.reserve(list.elements.size());
    for (Object &element : list.elements) {
      const auto ref = element.as_ref();
      if (ref && list.removed.contains(*ref))
        continue;
      kept.push_back(std::move(element));
    }
    if (auto stored = doc_.update_dict(list.ref, [&](Dict &d) { d.set("Annots", Object(std::move(kept))); });
        !stored)
      return stored;
  }
  // With the lists dropped, the next placement reads the pages afresh from the document.
  pages_.clear();
  return {};
}

} // namespace detail

// The flush is what puts the comment on its page: until then the new object exists in the
// document, but no /Annots array names it.
std::expected<ObjRef, folvex_cos::CosError>
place(folvex_cos::document::Document &doc, ObjRef page, Dict annotation) {
  detail::Placer placer(doc);
  auto placed = placer.place(page, std::move(annotation));
  if (!placed)
    return placed;
  if (auto stored = placer.flush(); !stored)
    return std::unexpected(stored.error());
  return placed;
}

// Copies a value with its references replaced by what they point to, so that the result no longer
// depends on the source file. An empty optional means the budget ran out and the whole copy is
// given up. A null object stands for a part left out, either a stream or a value nested too deep.
std::optional<Object> deep(const folvex_cos::document::Document &source, const Object &object,
                           std::size_t depth, std::size_t &budget) {
  if (budget == 0)
    return std::nullopt;
  // Each visit costs one, containers and references included. An array of three integers needs 4;
  // with 3, the array and two elements use it up and the third element fails.
  --budget;
  if (depth > max_deep_depth || object.as_stream())
    return Object();
  // Following a reference adds to the depth, so references that form a circle come to an end. The
  // object fetched here lives until the recursive call has returned.
  if (const auto ref = object.as_ref())
    return deep(source, *source.get(ref->num), depth + 1, budget);
  if (const auto *array = object.as_array()) {
    Array out;
    // The reserved room is held to the remaining budget, since no more elements than that can be
    // copied.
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
      // The test runs for dictionaries at every level, so an action inside a nested dictionary is
      // dropped as well.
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
