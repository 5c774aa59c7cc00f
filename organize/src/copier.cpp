/*
 * Copies values from a source document into a target under new object numbers, bringing along the
 * objects they refer to. References met on the way go through reserve, which hands out a target
 * number and queues the object; drain then fills the queued numbers before the outermost call
 * returns. The maps last as long as the Copier, so an object reached twice is copied once.
 * page_map has to be complete before copying starts, since page references, destinations and form
 * widgets are all judged by it. Annotations, top-level fields and layers are recorded along the
 * way. Named destinations are looked up in the source when a link is mapped.
 */
#include "folvex/organize/copier.h"

#include <string>

namespace folvex_organize::import {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// A Type entry settles the question when present. Without one, which is allowed for annotations,
// Subtype together with Rect has to do.
bool is_annotation(const Dict &dict) {
  if (const Object *type = dict.get("Type"))
    return type->as_name() == "Annot";
  return dict.contains("Subtype") && dict.contains("Rect");
}

// FT marks a field directly; T with Kids catches a grouping field that leaves its type to its
// children.
bool is_field(const Dict &dict) {
  return dict.contains("FT") || (dict.contains("T") && dict.contains("Kids"));
}

bool is_go_to(const Dict &dict) { return dict.name("S") == "GoTo"; }

constexpr std::size_t max_field_depth = 32; // field-tree levels looked through below a node

// Pages and the nodes above them are never copied as values: their "Parent" would carry the
// whole page tree of the source along.
bool is_page_tree_node(const Dict &dict) {
  const auto type = dict.name("Type");
  return type == "Page" || type == "Pages";
}

// A node of a form's field tree with kids (name-tree nodes have none of these keys).
bool is_field_node(const Dict &dict) {
  return dict.contains("Kids") && !is_page_tree_node(dict) &&
         (dict.contains("FT") || dict.contains("T") || dict.contains("Parent"));
}

// Counts the public calls in progress; the outermost one copies what they reserved.
class Outermost {
public:
  explicit Outermost(std::size_t &active) : active_(active) { ++active_; }
  ~Outermost() { --active_; }
  // A copied guard would lower the shared counter a second time, and a later nested call could
  // then take itself for the outermost.
  Outermost(const Outermost &) = delete;
  Outermost &operator=(const Outermost &) = delete;
  bool first() const { return active_ == 1; }

private:
  std::size_t &active_;
};

// An empty optional means the key was not found and the search goes on. A null Object means the
// key was found with a value that resolves to nothing, which ends the search. Every kid is
// searched in turn without relying on key order, so an unsorted tree works too.
std::optional<Object> lookup_node(const Document &document, const Object &node,
                                  std::string_view key, std::size_t depth,
                                  std::unordered_set<ObjRef> &visited) {
  if (depth > max_name_tree_depth)
    return std::nullopt;
  if (const auto reference = node.as_ref()) {
    if (!visited.insert(*reference).second)
      return std::nullopt; // searched already along another path
  }
  const SharedObject resolved = document.resolve(node);
  const Dict *dict = resolved ? resolved->dict_or_stream_dict() : nullptr;
  if (!dict)
    return std::nullopt;
  if (const Object *names_entry = dict->get("Names")) {
    const SharedObject names = document.resolve(*names_entry);
    if (const Array *array = names ? names->as_array() : nullptr) {
      for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
        const SharedObject name = document.resolve((*array)[i]);
        const auto *text = name ? name->as_string() : nullptr;
        if (text && text->bytes == key) {
          const SharedObject value = document.resolve((*array)[i + 1]);
          return value ? *value : Object();
        }
      }
    }
  }
  if (const Object *kids_entry = dict->get("Kids")) {
    const SharedObject kids = document.resolve(*kids_entry);
    if (const Array *array = kids ? kids->as_array() : nullptr) {
      for (const Object &kid : *array) {
        if (auto found = lookup_node(document, kid, key, depth + 1, visited))
          return found;
      }
    }
  }
  return std::nullopt;
}

} // namespace

// Returns the target's number for the object, or nothing when it must not be copied. Asking again
// for the same reference gives the same number.
std::optional<ObjRef> Copier::copy_ref(Document &target, ObjRef reference) {
  const Outermost call(active_);
  const auto copy = reserve(target, reference);
  if (call.first())
    drain(target);
  return copy;
}

// own is the target object the value will be stored as, if there is one; annotations and fields
// are recorded under it. A value that has to be dropped comes back as null.
Object Copier::copy_value(Document &target, const Object &value, std::optional<ObjRef> own) {
  const Outermost call(active_);
  auto copy = copy_inner(target, value, own);
  if (call.first())
    drain(target);
  return copy ? std::move(*copy) : Object();
}

Dict Copier::copy_dict(Document &target, const Dict &dict, std::optional<ObjRef> own) {
  const Outermost call(active_);
  const bool annotation = is_annotation(dict);
  Dict copy;
  for (const auto &entry : dict.iter()) {
    if (annotation) {
      // Both entries tie the annotation to the source: P to its page there, StructParent to an
      // index in the source's structure tree. Neither means anything in the target.
      if (entry.key == "P" || entry.key == "StructParent")
        continue;
      if ((entry.key == "A" || entry.key == "Dest") && defer_links && own) {
        // The value is kept as it stands in the source, still with source numbers, so it must be
        // mapped before it is written. Without own there is no key to file it under, and the entry
        // is copied at once instead.
        LinkValues &links = link_values[*own];
        (entry.key == "A" ? links.action : links.destination) = entry.value;
        copy.set(entry.key, Object()); // keeps the entry's place until it is mapped
        continue;
      }
    }
    if (entry.key == "Kids" && !page_map.empty() && is_field_node(dict)) {
      // A field copied with some of its pages keeps only the widgets on those pages.
      const SharedObject kids = source->resolve(entry.value);
      Array kept;
      if (const Array *array = kids ? kids->as_array() : nullptr)
        for (const Object &kid : *array)
          if (kid_kept(kid, 0))
            if (auto value = copy_inner(target, kid, std::nullopt))
              kept.push_back(std::move(*value));
      copy.set(entry.key, Object(std::move(kept)));
      continue;
    }
    // An entry whose value is dropped disappears from the copy, so a reference to a page left
    // behind does not linger as a null entry.
    if (auto value = copy_inner(target, entry.value, std::nullopt))
      copy.set(entry.key, std::move(*value));
  }
  // Only values stored as objects of their own are recorded. A field with a Parent is reached
  // through that parent, so just the top ones are listed.
  if (own) {
    if (annotation)
      annotations.push_back(*own);
    if (is_field(dict) && !dict.contains("Parent"))
      fields.push_back(*own);
  }
  if (call.first())
    drain(target);
  return copy;
}

// Tells whether a kid of a field belongs in the copy: a widget when a copied page lists it, a
// field node when anything below it is kept. A kid that leads to no dictionary is left out.
bool Copier::kid_kept(const Object &kid, std::size_t depth) {
  if (depth > max_field_depth)
    return false;
  const SharedObject object = source->resolve(kid);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  if (!dict)
    return false;
  if (is_annotation(*dict)) {
    // Built at the first widget and reused after that, so pages added to page_map later would go
    // unnoticed. The optional tells "not built yet" from "no annotations at all".
    if (!on_copied_pages_) {
      on_copied_pages_.emplace();
      for (const auto &[page, copy] : page_map) {
        const SharedObject page_object = source->get(page.num);
        const Dict *page_dict = page_object ? page_object->dict_or_stream_dict() : nullptr;
        const Object *annots = page_dict ? page_dict->get("Annots") : nullptr;
        const SharedObject list = annots ? source->resolve(*annots) : nullptr;
        if (const Array *array = list ? list->as_array() : nullptr)
          for (const Object &entry : *array)
            if (const auto reference = entry.as_ref())
              on_copied_pages_->insert(*reference);
      }
    }
    // Widgets are matched by object number, so one written directly into Kids cannot be matched
    // and is left out.
    const auto reference = kid.as_ref();
    return reference && on_copied_pages_->contains(*reference);
  }
  if (!is_field_node(*dict))
    return true;
  // is_field_node has just confirmed that Kids exists, which the dereference relies on.
  const SharedObject kids = source->resolve(*dict->get("Kids"));
  if (const Array *array = kids ? kids->as_array() : nullptr)
    for (const Object &grandchild : *array)
      if (kid_kept(grandchild, depth + 1))
        return true;
  return false;
}

// Finds or creates the target number without copying the contents. Copied pages are looked up
// first, as they already have their place in the target.
std::optional<ObjRef> Copier::reserve(Document &target, ObjRef reference) {
  if (const auto page = page_map.find(reference); page != page_map.end())
    return page->second;
  if (const auto known = object_map.find(reference); known != object_map.end())
    return known->second;
  if (blocked_.contains(reference))
    return std::nullopt;
  const SharedObject object = source->get(reference.num);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  // Refused objects are page-tree nodes outside page_map and go-to steps whose page was not
  // copied. Deciding before a number is handed out lets the referring entry be dropped, and
  // blocked_ saves repeating the test.
  if (dict && object->as_dict() &&
      (is_page_tree_node(*dict) ||
       (is_go_to(*dict) && !is_annotation(*dict) &&
        !map_dest_depth(dict->get("D") ? *dict->get("D") : Object(), 0)))) {
    blocked_.insert(reference);
    return std::nullopt;
  }
  const ObjRef copy = target.add(Object());
  // The pair is entered before the contents are copied, which ends cycles: when A refers to B and
  // B back to A, the second visit to A finds its number here.
  object_map.emplace(reference, copy);
  if (dict && dict->name("Type") == "OCG")
    layers.emplace_back(reference, copy);
  pending_.emplace_back(reference, copy);
  return copy;
}

// Working from a list instead of recursing keeps long chains of references off the call stack. The
// outermost call is still counted meanwhile, so the copy_dict calls made from here do not start
// another drain.
void Copier::drain(Document &target) {
  // Copying one object may reserve more; the list is worked through until it stays empty.
  for (std::size_t next = 0; next < pending_.size(); ++next) {
    // Taken by value and by index because copy_inner may append to pending_, which can move its
    // elements and would break references or iterators.
    const auto [from, to] = pending_[next];
    const SharedObject object = source->get(from.num);
    auto copy = copy_inner(target, object ? *object : Object(), to);
    target.set(to.num, to.gen, copy ? std::move(*copy) : Object());
  }
  pending_.clear();
}

// An empty result means the value must be left out. The caller decides how: a dictionary omits the
// entry, an array puts null in its place.
std::optional<Object> Copier::copy_inner(Document &target, const Object &value,
                                         std::optional<ObjRef> own) {
  switch (value.kind()) {
  case Object::Kind::Array: {
    Array copy;
    copy.reserve(value.as_array()->size());
    for (const Object &element : *value.as_array()) {
      auto element_copy = copy_inner(target, element, std::nullopt);
      // Null instead of removal, so the elements after it keep their positions.
      copy.push_back(element_copy ? std::move(*element_copy) : Object());
    }
    return Object(std::move(copy));
  }
  case Object::Kind::Dictionary: {
    const Dict &dict = *value.as_dict();
    std::optional<Array> go_to;
    if (is_go_to(dict) && !is_annotation(dict)) {
      go_to = map_dest_depth(dict.get("D") ? *dict.get("D") : Object(), 0);
      if (!go_to)
        return std::nullopt; // a step to a page that was not copied
    }
    Dict copy = copy_dict(target, dict, own);
    // Overwrites the D that copy_dict carried over. A destination given by name is thereby
    // replaced with an explicit array pointing at the copied page.
    if (go_to)
      copy.set("D", Object(std::move(*go_to)));
    return Object(std::move(copy));
  }
  case Object::Kind::Stream: {
    folvex_cos::object::Stream copy;
    // The data is taken over still encoded, which fits because the dictionary entries describing
    // the encoding are copied with it.
    copy.dict = copy_dict(target, value.as_stream()->dict, std::nullopt);
    copy.data = value.as_stream()->data;
    return Object(std::move(copy));
  }
  case Object::Kind::Reference: {
    const auto copy = reserve(target, *value.as_ref());
    if (!copy)
      return std::nullopt;
    return Object(*copy);
  }
  default:
    return value;
  }
}

// Reduces a destination to an explicit array on a copied page, passing through names, references
// and D entries. Each hop adds one to depth, so names that lead to each other end at
// max_dest_depth. Nothing is reserved in the target, which lets reserve use it as a mere test.
std::optional<Array> Copier::map_dest_depth(const Object &destination, std::size_t depth) const {
  if (depth > max_dest_depth)
    return std::nullopt;
  switch (destination.kind()) {
  case Object::Kind::String:
  case Object::Kind::Name: {
    const std::string bytes = destination.as_string() ? destination.as_string()->bytes
                                                      : std::string(*destination.as_name());
    const auto found = named_dest(*source, bytes);
    return found ? map_dest_depth(*found, depth + 1) : std::nullopt;
  }
  case Object::Kind::Reference: {
    const SharedObject resolved = source->resolve(destination);
    return resolved ? map_dest_depth(*resolved, depth + 1) : std::nullopt;
  }
  case Object::Kind::Dictionary: {
    const Object *d = destination.as_dict()->get("D");
    return d ? map_dest_depth(*d, depth + 1) : std::nullopt;
  }
  case Object::Kind::Array: {
    const Array &array = *destination.as_array();
    // Only a page given by reference can be mapped; an empty array or a page given as a number
    // yields nothing.
    const auto page = array.empty() ? std::nullopt : array.front().as_ref();
    const auto copied = page ? page_map.find(*page) : page_map.end();
    if (copied == page_map.end())
      return std::nullopt;
    Array mapped;
    mapped.reserve(array.size());
    mapped.push_back(Object(copied->second));
    // The fit and its numbers; a reference here would name an object of the source.
    for (std::size_t i = 1; i < array.size(); ++i)
      mapped.push_back(array[i].kind() == Object::Kind::Reference ? Object() : array[i]);
    return mapped;
  }
  default:
    return std::nullopt;
  }
}

// Searches the catalog's Dests dictionary first and the Dests name tree second, so a name present
// in both takes its value from the dictionary.
std::optional<Object> named_dest(const Document &document, std::string_view name) {
  const Object *root_entry = document.trailer.get("Root");
  const auto root = root_entry ? root_entry->as_ref() : std::nullopt;
  if (!root)
    return std::nullopt;
  const SharedObject catalog_object = document.get(root->num);
  const Dict *catalog = catalog_object ? catalog_object->dict_or_stream_dict() : nullptr;
  if (!catalog)
    return std::nullopt;
  if (const Object *dests_entry = catalog->get("Dests")) {
    const SharedObject dests = document.resolve(*dests_entry);
    if (const Dict *dict = dests ? dests->dict_or_stream_dict() : nullptr) {
      for (const auto &entry : dict->iter()) {
        if (entry.key == name) {
          const SharedObject value = document.resolve(entry.value);
          return value ? *value : Object();
        }
      }
    }
  }
  const Object *names_entry = catalog->get("Names");
  const SharedObject names = names_entry ? document.resolve(*names_entry) : nullptr;
  const Dict *names_dict = names ? names->dict_or_stream_dict() : nullptr;
  const Object *tree = names_dict ? names_dict->get("Dests") : nullptr;
  return tree ? name_tree_lookup(document, *tree, name, 0) : std::nullopt;
}

// Each lookup starts with a fresh visited set; nodes passed in an earlier search must not be
// skipped in this one.
std::optional<Object> name_tree_lookup(const Document &document, const Object &node,
                                       std::string_view key, std::size_t depth) {
  std::unordered_set<ObjRef> visited;
  return lookup_node(document, node, key, depth, visited);
}

} // namespace folvex_organize::import
