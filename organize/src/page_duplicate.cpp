// Duplicating and replacing pages through the importer.
#include "folvex/organize/page_duplicate.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "folvex/organize/import.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::document::Slot;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::array<std::string_view, 8> replaced_keys = {
    "Contents", "Resources", "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox", "Rotate"};

std::expected<void, OrganizeError> check_indices(std::span<const std::size_t> indices,
                                                 std::size_t count) {
  for (const std::size_t index : indices) {
    if (index >= count)
      return std::unexpected(OrganizeError::no_such_page(index));
  }
  return {};
}

Dict *dict_of(Object &object) {
  if (Dict *dict = object.as_dict_mut())
    return dict;
  return object.as_stream_mut() ? &object.as_stream_mut()->dict : nullptr;
}

// A copy of the array without any reference to the object; none when it holds no such reference.
std::optional<Array> without(const Array &array, ObjRef reference) {
  if (std::none_of(array.begin(), array.end(),
                   [&](const Object &element) { return element.as_ref() == reference; }))
    return std::nullopt;
  Array rest;
  for (const Object &element : array) {
    if (element.as_ref() != reference)
      rest.push_back(element);
  }
  return rest;
}

// Takes the widget (or emptied field) out of its parent's "Kids", or out of the form's "Fields"
// when it has no parent; an emptied parent is unhooked in turn.
void unhook_widgets(Document &document, std::vector<ObjRef> stack) {
  std::unordered_set<ObjRef> done;
  while (!stack.empty()) {
    const ObjRef widget = stack.back();
    stack.pop_back();
    if (!done.insert(widget).second)
      continue;
    const SharedObject object = document.get(widget.num);
    const Dict *dict = object ? object->as_dict() : nullptr;
    const auto parent = dict ? dict->reference("Parent") : std::nullopt;
    if (parent) {
      const SharedObject parent_object = document.get(parent->num);
      const Dict *parent_dict = parent_object ? parent_object->dict_or_stream_dict() : nullptr;
      const Object *kids_entry = parent_dict ? parent_dict->get("Kids") : nullptr;
      const SharedObject kids = kids_entry ? document.resolve(*kids_entry) : nullptr;
      const auto rest = kids && kids->as_array() ? without(*kids->as_array(), widget) : std::nullopt;
      if (!rest)
        continue;
      const bool emptied = rest->empty();
      (void)document.update_dict(*parent, [&](Dict &d) { d.set("Kids", Object(*rest)); });
      if (emptied)
        stack.push_back(*parent);
      continue;
    }
    const auto catalog = document.root();
    const SharedObject catalog_object = catalog ? document.get(catalog->num) : nullptr;
    const Dict *catalog_dict = catalog_object ? catalog_object->dict_or_stream_dict() : nullptr;
    const Object *form_entry = catalog_dict ? catalog_dict->get("AcroForm") : nullptr;
    if (!form_entry)
      continue;
    const auto form_ref = form_entry->as_ref();
    const SharedObject form = document.resolve(*form_entry);
    const Dict *form_dict = form ? form->dict_or_stream_dict() : nullptr;
    const Object *fields_entry = form_dict ? form_dict->get("Fields") : nullptr;
    const SharedObject fields = fields_entry ? document.resolve(*fields_entry) : nullptr;
    const auto rest =
        fields && fields->as_array() ? without(*fields->as_array(), widget) : std::nullopt;
    if (!rest)
      continue;
    if (form_ref) {
      (void)document.update_dict(*form_ref, [&](Dict &d) { d.set("Fields", Object(*rest)); });
    } else if (form_entry->as_dict()) {
      Dict changed = *form_entry->as_dict();
      changed.set("Fields", Object(*rest));
      (void)document.update_dict(*catalog, [&](Dict &d) { d.set("AcroForm", Object(changed)); });
    }
  }
}

// Removes pages that an edit added for its own use: out of the tree, their widgets out of the
// form, their objects freed. Nothing else can point at them yet.
std::expected<void, OrganizeError> drop_added_pages(Document &document, const PageList &pages,
                                                    std::size_t first) {
  const PageList kept(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(first));
  if (auto rebuilt = rebuild(document, kept); !rebuilt)
    return rebuilt;
  std::vector<ObjRef> widgets;
  for (std::size_t i = first; i < pages.size(); ++i) {
    const SharedObject page = document.get(pages[i].reference.num);
    const Dict *dict = page ? page->dict_or_stream_dict() : nullptr;
    const Object *annots_entry = dict ? dict->get("Annots") : nullptr;
    const SharedObject annots = annots_entry ? document.resolve(*annots_entry) : nullptr;
    if (!annots || !annots->as_array())
      continue;
    for (const Object &element : *annots->as_array()) {
      const auto reference = element.as_ref();
      const SharedObject annotation = reference ? document.get(reference->num) : nullptr;
      const Dict *annotation_dict = annotation ? annotation->dict_or_stream_dict() : nullptr;
      if (annotation_dict && annotation_dict->name("Subtype") == "Widget")
        widgets.push_back(*reference);
    }
  }
  // Last in, first out, as the pages list them.
  std::reverse(widgets.begin(), widgets.end());
  unhook_widgets(document, std::move(widgets));
  for (std::size_t i = first; i < pages.size(); ++i) {
    const ObjRef page = pages[i].reference;
    document.edits[page.num] = Slot::free(page.gen == 65535 ? 65535 : page.gen + 1);
  }
  return {};
}

} // namespace

std::expected<void, OrganizeError> duplicate_pages(Document &document,
                                                   std::span<const std::size_t> indices) {
  const auto count = page_count(document);
  if (!count)
    return std::unexpected(count.error());
  if (indices.empty())
    return {};
  if (auto checked = check_indices(indices, *count); !checked)
    return checked;
  std::vector<std::size_t> chosen(indices.begin(), indices.end());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  const Document source = document.clone();
  auto imported = import::import_pages(document, source, chosen, chosen.back() + 1);
  if (!imported)
    return std::unexpected(imported.error());
  return {};
}

std::expected<void, OrganizeError> replace_pages(Document &document,
                                                 std::span<const std::size_t> targets,
                                                 const Document &source,
                                                 std::span<const std::size_t> source_pages) {
  const auto count = page_count(document);
  if (!count)
    return std::unexpected(count.error());
  if (auto checked = check_indices(targets, *count); !checked)
    return checked;
  if (targets.size() != source_pages.size() || targets.empty())
    return std::unexpected(OrganizeError::message_text(
        fmt::format("{} pages can't replace {}", source_pages.size(), targets.size())));
  const auto copies = import::import_pages(document, source, source_pages, *count);
  if (!copies)
    return std::unexpected(copies.error());
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());

  for (std::size_t n = 0; n < targets.size(); ++n) {
    const ObjRef copy = (*copies)[n];
    const SharedObject copy_object = document.get(copy.num);
    const Dict *copy_own = copy_object ? copy_object->dict_or_stream_dict() : nullptr;
    const auto listed = std::find_if(pages->begin(), pages->end(),
                                     [&](const PageEntry &page) { return page.reference == copy; });
    const Dict *inherited = listed != pages->end() ? &listed->inherited : nullptr;

    const ObjRef target = (*pages)[targets[n]].reference;
    const SharedObject stored = document.get(target.num);
    Object changed = stored ? *stored : Object();
    Dict *dict = dict_of(changed);
    if (!dict)
      return std::unexpected(OrganizeError::from_cos(CosError::not_dictionary(target.num, target.gen)));
    for (const std::string_view key : replaced_keys) {
      const Object *value = copy_own ? copy_own->get(key) : nullptr;
      if (!value && inherited)
        value = inherited->get(key);
      if (value)
        dict->set(key, *value);
      else
        dict->remove(key);
    }
    document.set(target.num, target.gen, std::move(changed));
  }
  return drop_added_pages(document, *pages, *count);
}

} // namespace folvex_organize
