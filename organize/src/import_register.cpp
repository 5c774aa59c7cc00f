// Registering imported form fields and optional-content groups in the target's catalog.
#include <algorithm>

#include "folvex/organize/import.h"

namespace folvex_organize::import {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The catalog reference, when it names a dictionary or stream.
std::expected<ObjRef, OrganizeError> catalog_of(const Document &document) {
  // Root has to be a reference here: a catalog written directly in the trailer is refused, because
  // callers need an object number to update.
  const Object *root = document.trailer.get("Root");
  const auto reference = root ? root->as_ref() : std::nullopt;
  const SharedObject catalog = reference ? document.get(reference->num) : nullptr;
  if (!catalog || !catalog->dict_or_stream_dict())
    return std::unexpected(OrganizeError::no_page_tree());
  return *reference;
}

// A dictionary entry of the catalog: the object a reference names (stored back there), or a
// copy of a direct dictionary, or a new one.
struct CatalogEntry {
  // Set when the entry was a reference, which tells the caller to write the changed dictionary
  // back under that number and leave the catalog alone.
  std::optional<ObjRef> reference;
  Dict dict;
};

// Returns a copy, so changes take effect only once the caller stores them. A reference that leads
// to no dictionary is still returned, with an empty dictionary, and the later store then fills
// that object number.
CatalogEntry slot_of(const Document &document, const Dict &catalog, std::string_view key) {
  const Object *entry = catalog.get(key);
  if (const auto reference = entry ? entry->as_ref() : std::nullopt) {
    const SharedObject stored = document.get(reference->num);
    const Dict *dict = stored ? stored->dict_or_stream_dict() : nullptr;
    return {reference, dict ? *dict : Dict{}};
  }
  if (const Dict *dict = entry ? entry->as_dict() : nullptr)
    return {std::nullopt, *dict};
  return {};
}

// Stores a dictionary back under its reference, keeping a stream's data.
void store_dict(Document &document, ObjRef reference, Dict dict) {
  const SharedObject stored = document.get(reference.num);
  if (stored && stored->as_stream()) {
    folvex_cos::object::Stream stream = *stored->as_stream();
    stream.dict = std::move(dict);
    document.set(reference.num, reference.gen, Object(std::move(stream)));
    return;
  }
  document.set(reference.num, reference.gen, Object(std::move(dict)));
}

// Gives a copy of the array, direct or referenced, and an empty array for a missing entry or
// another type. Callers put the changed copy back themselves.
Array array_of(const Document &document, const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  const SharedObject resolved = entry ? document.resolve(*entry) : nullptr;
  return resolved && resolved->as_array() ? *resolved->as_array() : Array{};
}

Dict copied_dict_of(const Document &document, const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  const SharedObject resolved = entry ? document.resolve(*entry) : nullptr;
  const Dict *found = resolved ? resolved->dict_or_stream_dict() : nullptr;
  return found ? *found : Dict{};
}

// Compares references, not contents; a direct element has no reference and so does not match.
bool holds(const Array &array, ObjRef reference) {
  return std::any_of(array.begin(), array.end(),
                     [&](const Object &element) { return element.as_ref() == reference; });
}

std::expected<void, OrganizeError> set_catalog_entry(Document &document, ObjRef catalog,
                                                     std::string_view key, Object value) {
  auto changed = document.update_dict(catalog, [&](Dict &dict) { dict.set(key, std::move(value)); });
  if (!changed)
    return std::unexpected(OrganizeError::from_cos(changed.error()));
  return {};
}

} // namespace

// Adds the fields to the form's Fields list. Without fields it returns before touching anything,
// so the target does not gain an empty form dictionary.
std::expected<void, OrganizeError> register_fields(Document &target,
                                                   std::span<const ObjRef> fields) {
  if (fields.empty())
    return {};
  const auto catalog = catalog_of(target);
  if (!catalog)
    return std::unexpected(catalog.error());
  // The pointer is kept in a variable so that the catalog stays alive while slot_of reads it. It
  // needs no check, as catalog_of has just found a dictionary there.
  const SharedObject catalog_object = target.get(catalog->num);
  CatalogEntry form = slot_of(target, *catalog_object->dict_or_stream_dict(), "AcroForm");
  Array list = array_of(target, form.dict, "Fields");
  for (const ObjRef field : fields) {
    // The list grows inside the loop, so a field given twice is added once, just like one that was
    // already listed.
    if (!holds(list, field))
      list.push_back(Object(field));
  }
  form.dict.set("Fields", Object(std::move(list)));
  if (form.reference) {
    store_dict(target, *form.reference, std::move(form.dict));
    return {};
  }
  // A form that was missing or written directly in the catalog becomes an object of its own, and
  // the catalog entry then refers to it.
  const ObjRef added = target.add(Object(std::move(form.dict)));
  return set_catalog_entry(target, *catalog, "AcroForm", Object(added));
}

// Lists copied layers in the target and carries over whether the source had them switched off.
// Each pair holds the source reference first and the target reference second.
std::expected<void, OrganizeError> register_layers(Document &target, const Document &source,
                                                   std::span<const LayerPair> layers) {
  if (layers.empty())
    return {};
  // Stays empty when the source has no catalog or no OFF list; new layers then all go to the ON
  // list.
  Array source_off;
  if (const auto source_catalog = source.root()) {
    const SharedObject catalog = source.get(source_catalog->num);
    if (const Dict *dict = catalog ? catalog->dict_or_stream_dict() : nullptr) {
      const Dict properties = copied_dict_of(source, *dict, "OCProperties");
      const Dict config = copied_dict_of(source, properties, "D");
      source_off = array_of(source, config, "OFF");
    }
  }
  const auto catalog = catalog_of(target);
  if (!catalog)
    return std::unexpected(catalog.error());
  const SharedObject catalog_object = target.get(catalog->num);
  CatalogEntry properties = slot_of(target, *catalog_object->dict_or_stream_dict(), "OCProperties");
  Array groups = array_of(target, properties.dict, "OCGs");
  Dict config = copied_dict_of(target, properties.dict, "D");
  Array on = array_of(target, config, "ON");
  Array off = array_of(target, config, "OFF");
  Array order = array_of(target, config, "Order");
  for (const auto &[from, to] : layers) {
    // A group the target already lists is left as it is, so a second import does not change its on
    // or off state or list it twice.
    if (holds(groups, to))
      continue;
    groups.push_back(Object(to));
    order.push_back(Object(to));
    (holds(source_off, from) ? off : on).push_back(Object(to));
  }
  properties.dict.set("OCGs", Object(std::move(groups)));
  config.set("ON", Object(std::move(on)));
  config.set("OFF", Object(std::move(off)));
  config.set("Order", Object(std::move(order)));
  // The configuration is written back as a direct dictionary, even if D was a reference before;
  // the object it referred to is not changed.
  properties.dict.set("D", Object(std::move(config)));
  if (properties.reference) {
    store_dict(target, *properties.reference, std::move(properties.dict));
    return {};
  }
  return set_catalog_entry(target, *catalog, "OCProperties", Object(std::move(properties.dict)));
}

} // namespace folvex_organize::import
