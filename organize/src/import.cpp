// Copying chosen pages of a source into a target with their annotations, then mapping the links
// of the copied annotations onto the copied pages.
#include "folvex/organize/import.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "folvex/organize/dedupe.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize::import {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Entries not taken over from the source page. "Parent" leads up into the source's page tree, so
// copy_page writes a new one that points at the target's root.
constexpr std::array<std::string_view, 5> dropped_page_keys = {"Parent", "B", "Thumb", "PieceInfo",
                                                               "StructParents"};
// Attributes a PDF page may take from its ancestors in the tree. The copy hangs under another
// root, so it has to carry them itself.
constexpr std::array<std::string_view, 4> inherited_keys = {"Resources", "MediaBox", "CropBox",
                                                         "Rotate"};

// One import's working state: the shared Copier and what the annotation fix-up needs.
struct Import {
  // Both documents are held by reference and must outlive the import.
  Document &target;
  const Document &source;
  // One copier spans all pages, so its object map tells whether a source object, such as a form
  // field, already has a copy.
  Copier shared;
  // From a copied annotation to the target page it sits on. copy_annotations fills it and
  // fix_annotations reads it to write "P".
  std::unordered_map<ObjRef, ObjRef> annotation_page;
};

bool is_widget(const Dict &dict) { return dict.name("Subtype") == "Widget"; }

// Adds a reference to the widget to the copied parent field's "Kids".
std::expected<void, OrganizeError> append_kid(Document &target, ObjRef field, ObjRef widget) {
  // The stored object is shared and read-only, so the change is made on a copy that is then set
  // under the same number.
  const SharedObject stored = target.get(field.num);
  Object copy = stored ? *stored : Object();
  Dict *dict = copy.as_dict_mut() ? copy.as_dict_mut()
                                  : (copy.as_stream_mut() ? &copy.as_stream_mut()->dict : nullptr);
  // This also catches a field number with no object in the target, since the copy is then a null
  // object.
  if (!dict)
    return std::unexpected(OrganizeError::from_cos(CosError::not_dictionary(field.num, field.gen)));
  const Object *kids_entry = dict->get("Kids");
  // When "Kids" is a reference, only the array object is replaced and the field dictionary stays
  // as it is. A missing or malformed array starts as an empty one.
  if (const auto kids_ref = kids_entry ? kids_entry->as_ref() : std::nullopt) {
    const SharedObject kids = target.get(kids_ref->num);
    Array list = kids && kids->as_array() ? *kids->as_array() : Array{};
    list.push_back(Object(widget));
    target.set(kids_ref->num, kids_ref->gen, Object(std::move(list)));
    return {};
  }
  Array list = kids_entry && kids_entry->as_array() ? *kids_entry->as_array() : Array{};
  list.push_back(Object(widget));
  dict->set("Kids", Object(std::move(list)));
  target.set(field.num, field.gen, std::move(copy));
  return {};
}

// A value of the source copied as an indirect object of the target: a reference through
// copy_ref, a dictionary written in place as a new object; anything else is dropped.
std::optional<ObjRef> copy_as_object(Copier &copier, Document &target, const Object &element) {
  if (const auto reference = element.as_ref())
    return copier.copy_ref(target, *reference);
  if (element.as_dict()) {
    // The number is reserved before copying because copy_value is told which target object the
    // value will belong to.
    const ObjRef placeholder = target.add(Object());
    target.set(placeholder.num, placeholder.gen, copier.copy_value(target, element, placeholder));
    return placeholder;
  }
  return std::nullopt;
}

// The page's new "Annots" array; a repeated page copies its own annotations with private.
std::expected<Array, OrganizeError> copy_annotations(Import &work, const Object &annots,
                                                     ObjRef page, Copier *private_copier) {
  Array out;
  const SharedObject resolved = work.source.resolve(annots);
  const Array *elements = resolved ? resolved->as_array() : nullptr;
  // An "Annots" value that is not an array gives the copied page an empty array, not an error.
  if (!elements)
    return out;
  for (const Object &element : *elements) {
    const SharedObject annotation = work.source.resolve(element);
    const Dict *dict = annotation ? annotation->dict_or_stream_dict() : nullptr;
    std::optional<ObjRef> copy;
    const Object *parent = dict ? dict->get("Parent") : nullptr;
    const auto parent_ref = parent ? parent->as_ref() : std::nullopt;
    // Stays at end() when the widget has no parent reference or the shared copier has not copied
    // that field yet.
    const auto parent_copy =
        parent_ref ? work.shared.object_map.find(*parent_ref) : work.shared.object_map.end();
    // Take a page imported twice with one field. The first pass copies the field through the
    // shared copier; the second finds it in the map and adds a further widget to it. The private
    // copier starts with an empty object map and does not know that copy, so the field would end
    // up split in two.
    if (dict && is_widget(*dict) && private_copier && parent_copy != work.shared.object_map.end()) {
      // Another widget of a field already copied: the field gains a widget on this page.
      const ObjRef widget = work.target.add(Object());
      // The value is copied under the new number instead of going through copy_ref, since this
      // page needs a widget object of its own.
      work.target.set(widget.num, widget.gen, work.shared.copy_value(work.target, *annotation, widget));
      if (auto added = append_kid(work.target, parent_copy->second, widget); !added)
        return std::unexpected(added.error());
      copy = widget;
    } else if (dict && is_widget(*dict) && !parent) {
      // A widget without a parent stands as the field itself, so the shared copier is used even on
      // a repeated page to avoid a second, unrelated field.
      copy = copy_as_object(work.shared, work.target, element);
    } else {
      // The first placement of a page has no private copier and uses the shared one.
      copy = copy_as_object(private_copier ? *private_copier : work.shared, work.target, element);
    }
    // Elements that are neither references nor dictionaries are left out of the new array.
    if (!copy)
      continue;
    work.annotation_page[*copy] = page;
    out.push_back(Object(*copy));
  }
  return out;
}

// Fills the page object whose number the caller has already reserved. Links of its annotations are
// not final until fix_annotations has run.
std::expected<void, OrganizeError> copy_page(Import &work, const PageEntry &entry, ObjRef page,
                                             ObjRef root, bool repeated) {
  std::optional<Copier> private_copier;
  if (repeated) {
    // The private copier knows the page numbers but not the objects copied so far, so annotations
    // of the repeated page become new objects while their links can still be mapped to imported
    // pages.
    private_copier.emplace(work.source);
    private_copier->page_map = work.shared.page_map;
    private_copier->defer_links = true;
  }
  const SharedObject stored = work.source.get(entry.reference.num);
  const Dict *own = stored ? stored->dict_or_stream_dict() : nullptr;
  const Dict empty;
  // A source page without a readable dictionary still becomes a page, made of the inherited
  // attributes, "Type" and "Parent".
  const Dict &source_page = own ? *own : empty;

  Dict copy;
  for (const auto &item : source_page.iter()) {
    if (std::find(dropped_page_keys.begin(), dropped_page_keys.end(), item.key) !=
        dropped_page_keys.end())
      continue;
    if (item.key == "Annots") {
      auto annots = copy_annotations(work, item.value, page,
                                     private_copier ? &*private_copier : nullptr);
      if (!annots)
        return std::unexpected(annots.error());
      copy.set("Annots", Object(std::move(*annots)));
      continue;
    }
    // Everything but the annotations goes through the shared copier, even for a repeated page, so
    // both placements can use the same contents and resources.
    copy.set(item.key, work.shared.copy_value(work.target, item.value, std::nullopt));
  }
  for (const std::string_view key : inherited_keys) {
    // The page's own value wins: with "Rotate" 90 on the page and 0 on an ancestor, the copy keeps
    // 90.
    if (copy.contains(key))
      continue;
    if (const Object *value = entry.inherited.get(key))
      copy.set(key, work.shared.copy_value(work.target, *value, std::nullopt));
  }
  // Set after the loops so that it replaces whatever "Type" the source page had.
  copy.set("Type", Object::name("Page"));
  copy.set("Parent", Object(root));
  work.target.set(page.num, page.gen, Object(std::move(copy)));

  // The private copier ends with this call, and the later steps read the shared lists only.
  // Without this merge the repeated page's annotations would keep unmapped links, and its fields
  // and layers would not be registered. Its object map is not merged, so the first copy stays the
  // mapped one.
  if (private_copier) {
    auto &shared = work.shared;
    shared.annotations.insert(shared.annotations.end(), private_copier->annotations.begin(),
                              private_copier->annotations.end());
    shared.fields.insert(shared.fields.end(), private_copier->fields.begin(),
                         private_copier->fields.end());
    shared.layers.insert(shared.layers.end(), private_copier->layers.begin(),
                         private_copier->layers.end());
    shared.link_values.merge(private_copier->link_values);
  }
  return {};
}

// The go-to action that replaces a source action: "S" and the mapped "D" only.
Object go_to(Array destination) {
  Dict action;
  action.set("S", Object::name("GoTo"));
  action.set("D", Object(std::move(destination)));
  return Object(std::move(action));
}

// Points every copied annotation at its page and its links at the copied pages. Actions other
// than go-to are copied by one Copier for the whole import, which sees the imported pages.
void fix_annotations(Import &work) {
  // Must run after the last page is copied, when the shared lists are complete.
  Copier actions(work.source);
  // Starting from the shared maps lets an action refer to objects that were already copied instead
  // of bringing in second copies.
  actions.object_map = work.shared.object_map;
  actions.page_map = work.shared.page_map;
  for (const ObjRef annotation : work.shared.annotations) {
    const SharedObject stored = work.target.get(annotation.num);
    if (!stored || !stored->dict_or_stream_dict())
      continue;
    Object copy = *stored;
    // The check above has made sure the object is a dictionary or a stream, so the second branch
    // has a stream to work on.
    Dict &dict = copy.as_dict_mut() ? *copy.as_dict_mut() : copy.as_stream_mut()->dict;
    if (const auto page = work.annotation_page.find(annotation); page != work.annotation_page.end())
      dict.set("P", Object(page->second));
    const auto links = work.shared.link_values.find(annotation);
    if (links != work.shared.link_values.end()) {
      if (const auto &destination = links->second.destination) {
        // A destination that cannot be mapped is removed, while the annotation itself stays on its
        // page.
        if (auto mapped = work.shared.map_dest_depth(*destination, 0))
          dict.set("Dest", Object(std::move(*mapped)));
        else
          dict.remove("Dest");
      }
      if (const auto &action = links->second.action) {
        const SharedObject resolved = work.source.resolve(*action);
        const Dict *action_dict = resolved ? resolved->dict_or_stream_dict() : nullptr;
        std::optional<Object> replacement;
        if (action_dict && action_dict->name("S") == "GoTo") {
          const Object *d = action_dict->get("D");
          // Without a "D", or with one that cannot be mapped, there is no replacement and "A" is
          // removed below.
          if (auto mapped = d ? work.shared.map_dest_depth(*d, 0) : std::nullopt)
            replacement = go_to(std::move(*mapped));
        } else {
          // Any other action, and a value that is no action at all, is copied like any value.
          Object copied = actions.copy_value(work.target, *action, std::nullopt);
          if (!copied.is_null())
            replacement = std::move(copied);
        }
        if (replacement)
          dict.set("A", std::move(*replacement));
        else
          dict.remove("A");
      }
    }
    work.target.set(annotation.num, annotation.gen, std::move(copy));
  }
}

} // namespace

// Indices are checked before the target is touched, but a failure after that point returns with
// the target partly changed. The order matters: reserve page numbers, copy the pages, fix the
// annotations, register fields and layers, then rebuild the tree.
std::expected<ImportResult, OrganizeError>
import_pages_mapped(Document &target, const Document &source, std::span<const std::size_t> indices,
                    std::size_t position) {
  const auto source_pages = walk(source);
  if (!source_pages)
    return std::unexpected(source_pages.error());
  for (const std::size_t index : indices) {
    if (index >= source_pages->size())
      return std::unexpected(OrganizeError::no_such_page(index));
  }
  // Walked before anything is added, so this list holds just the pages the target had, which the
  // final order is built around.
  auto target_pages = walk(target);
  if (!target_pages)
    return std::unexpected(target_pages.error());
  const auto root = pages_root(target);
  if (!root)
    return std::unexpected(root.error());

  Import work{target, source, Copier(source), {}};
  work.shared.defer_links = true;
  // Every page gets its number first, so that links between imported pages can be mapped.
  for (const std::size_t index : indices) {
    const ObjRef page = (*source_pages)[index].reference;
    // For indices 2, 0, 2 this reserves two numbers, one for each distinct page. The second
    // placement of page 2 gets its number in the loop below.
    if (!work.shared.page_map.contains(page))
      work.shared.page_map.emplace(page, target.add(Object()));
  }

  std::unordered_set<ObjRef> copied;
  ImportResult result;
  result.pages.reserve(indices.size());
  for (const std::size_t index : indices) {
    const PageEntry &entry = (*source_pages)[index];
    // The map keeps naming the first copy, so links to a page that was placed twice lead to its
    // first placement.
    const bool repeated = copied.contains(entry.reference);
    const ObjRef page = repeated ? target.add(Object()) : work.shared.page_map.at(entry.reference);
    if (auto done = copy_page(work, entry, page, *root, repeated); !done)
      return std::unexpected(done.error());
    copied.insert(entry.reference);
    result.pages.push_back(page);
  }

  fix_annotations(work);
  if (auto registered = register_fields(target, work.shared.fields); !registered)
    return std::unexpected(registered.error());
  if (auto registered = register_layers(target, source, work.shared.layers); !registered)
    return std::unexpected(registered.error());

  // A position past the end appends: with 3 pages and position 10 the new pages go in at 3.
  const std::size_t at = std::min(position, target_pages->size());
  PageList order;
  order.reserve(target_pages->size() + result.pages.size());
  order.insert(order.end(), target_pages->begin(),
               target_pages->begin() + static_cast<std::ptrdiff_t>(at));
  for (const ObjRef page : result.pages)
    order.push_back(PageEntry{page, Dict{}});
  order.insert(order.end(), target_pages->begin() + static_cast<std::ptrdiff_t>(at),
               target_pages->end());
  // Until this call the copied pages are objects of the target that its page tree does not list.
  if (auto rebuilt = rebuild(target, order); !rebuilt)
    return std::unexpected(rebuilt.error());

  // The maps are moved out last, since the steps above still use them.
  result.page_map = std::move(work.shared.page_map);
  result.object_map = std::move(work.shared.object_map);
  return result;
}

// Does the mapped import, then merges duplicate resources among the objects it brought in, and
// returns the new pages in the order of the indices.
std::expected<std::vector<ObjRef>, OrganizeError>
import_pages(Document &target, const Document &source, std::span<const std::size_t> indices,
             std::size_t position) {
  const auto before = target.object_numbers();
  // Has to be read before the import. It relies on the numbers being in ascending order, so that
  // the last is the highest.
  const std::uint32_t highest = before.empty() ? 0 : before.back();
  auto imported = import_pages_mapped(target, source, indices, position);
  if (!imported)
    return std::unexpected(imported.error());
  std::vector<ObjRef> added;
  for (const std::uint32_t num : target.object_numbers()) {
    // With 40 as the highest number before, objects from 41 up count as added, and only those are
    // handed to the dedupe step.
    if (num > highest)
      added.push_back({num, target.generation(num)});
  }
  dedupe::dedupe_resources(target, added, true);
  // The explicit move is needed because a member of a local is not moved from on return by itself.
  return std::move(imported->pages);
}

} // namespace folvex_organize::import
