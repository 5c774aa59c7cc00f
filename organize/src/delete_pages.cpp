// Deleting pages: the new page tree, the form widgets of the deleted pages and the fields they
// leave empty, what pointed at the pages, and freeing the page objects.
#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

#include "folvex/organize/delete.h"

namespace folvex_organize {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::document::Slot;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

const Dict *page_dict_of(const SharedObject &object) {
  return object ? object->dict_or_stream_dict() : nullptr;
}

// The array without any reference to the item, or none when it holds no such reference.
std::optional<Array> without(const Array &array, ObjRef item) {
  Array rest;
  rest.reserve(array.size());
  for (const Object &element : array)
    if (element.as_ref() != std::optional(item))
      rest.push_back(element);
  if (rest.size() == array.size())
    return std::nullopt;
  return rest;
}

std::expected<void, OrganizeError> store_change(Document &document, ObjRef reference,
                                                const std::function<void(Dict &)> &change) {
  if (auto done = document.update_dict(reference, change); !done)
    return std::unexpected(OrganizeError::from_cos(done.error()));
  return {};
}

// Takes the item out of the form's "Fields" (the form dictionary in the catalog, or referenced).
std::expected<void, OrganizeError> unhook_from_form(Document &document, ObjRef item) {
  const auto catalog = document.root();
  if (!catalog)
    return {};
  const SharedObject catalog_object = document.get(catalog->num);
  const Dict *catalog_dict = page_dict_of(catalog_object);
  const Object *form_entry = catalog_dict ? catalog_dict->get("AcroForm") : nullptr;
  if (!form_entry)
    return {};
  SharedObject form_object;
  const Dict *form = form_entry->as_dict();
  const auto form_ref = form_entry->as_ref();
  if (form_ref) {
    form_object = document.get(form_ref->num);
    form = page_dict_of(form_object);
  }
  const Object *fields_entry = form ? form->get("Fields") : nullptr;
  const SharedObject fields = fields_entry ? document.resolve(*fields_entry) : nullptr;
  const Array *array = fields ? fields->as_array() : nullptr;
  auto rest = array ? without(*array, item) : std::nullopt;
  if (!rest)
    return {};
  if (form_ref)
    return store_change(document, *form_ref,
                        [&](Dict &d) { d.set("Fields", Object(std::move(*rest))); });
  Dict changed_form = *form;
  changed_form.set("Fields", Object(std::move(*rest)));
  return store_change(document, *catalog,
                      [&](Dict &d) { d.set("AcroForm", Object(std::move(changed_form))); });
}

// drop_widgets: unhooks each widget from its parent's "Kids" (or from the form's "Fields"), and
// a parent left without kids the same way, upward. The widgets themselves stay.
std::expected<void, OrganizeError> drop_widgets(Document &document,
                                                std::span<const ObjRef> deleted) {
  std::vector<ObjRef> work;
  for (const ObjRef page : deleted) {
    const SharedObject object = document.get(page.num);
    const Dict *dict = page_dict_of(object);
    const Object *annots_entry = dict ? dict->get("Annots") : nullptr;
    const SharedObject annots = annots_entry ? document.resolve(*annots_entry) : nullptr;
    const Array *array = annots ? annots->as_array() : nullptr;
    if (!array)
      continue;
    for (const Object &annot : *array) {
      const auto reference = annot.as_ref();
      if (!reference)
        continue;
      const SharedObject annot_object = document.get(reference->num);
      const Dict *annot_dict = page_dict_of(annot_object);
      if (annot_dict && annot_dict->name("Subtype") == "Widget")
        work.push_back(*reference);
    }
  }
  // Each step either shortens a "Kids" or "Fields" array or does nothing, and only an array
  // made empty pushes a further entry, so the work ends.
  while (!work.empty()) {
    const ObjRef item = work.back();
    work.pop_back();
    const SharedObject object = document.get(item.num);
    const Dict *dict = object ? object->as_dict() : nullptr;
    const auto parent = dict ? dict->reference("Parent") : std::nullopt;
    if (!parent) {
      if (auto done = unhook_from_form(document, item); !done)
        return done;
      continue;
    }
    const SharedObject parent_object = document.get(parent->num);
    const Dict *parent_dict = page_dict_of(parent_object);
    const Object *kids_entry = parent_dict ? parent_dict->get("Kids") : nullptr;
    const SharedObject kids = kids_entry ? document.resolve(*kids_entry) : nullptr;
    const Array *array = kids ? kids->as_array() : nullptr;
    auto rest = array ? without(*array, item) : std::nullopt;
    if (!rest)
      continue;
    const bool emptied = rest->empty();
    if (auto done = store_change(document, *parent,
                                 [&](Dict &d) { d.set("Kids", Object(std::move(*rest))); });
        !done)
      return done;
    if (emptied)
      work.push_back(*parent);
  }
  return {};
}

} // namespace

std::expected<void, OrganizeError> delete_pages(Document &document,
                                                std::span<const std::size_t> indices) {
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());
  for (const std::size_t index : indices)
    if (index >= pages->size())
      return std::unexpected(OrganizeError::no_such_page(index));
  std::vector<bool> named(pages->size(), false);
  for (const std::size_t index : indices)
    named[index] = true;
  PageList kept;
  for (std::size_t i = 0; i < pages->size(); ++i)
    if (!named[i])
      kept.push_back((*pages)[i]);
  if (kept.empty())
    return std::unexpected(OrganizeError::last_page());

  // A page object listed at a kept place too (a tree that shares it) is not deleted.
  std::unordered_set<ObjRef> staying;
  for (const PageEntry &page : kept)
    staying.insert(page.reference);
  std::vector<ObjRef> deleted;
  std::unordered_set<ObjRef> seen;
  for (const PageEntry &page : *pages)
    if (!staying.contains(page.reference) && seen.insert(page.reference).second)
      deleted.push_back(page.reference);

  if (auto rebuilt = rebuild(document, kept); !rebuilt)
    return rebuilt;
  if (!deleted.empty())
    if (auto dropped = drop_widgets(document, deleted); !dropped)
      return dropped;
  // The kept list as the rebuilt tree has it (a page placed twice was copied by the rebuild).
  const auto now = walk(document);
  if (!now)
    return std::unexpected(now.error());
  if (auto dropped = drop_destinations_to(document, deleted, *now); !dropped)
    return dropped;
  for (const ObjRef page : deleted) {
    const std::uint16_t gen =
        page.gen == std::numeric_limits<std::uint16_t>::max() ? page.gen : page.gen + 1;
    document.edits[page.num] = Slot::free(gen);
  }
  return {};
}

} // namespace folvex_organize
