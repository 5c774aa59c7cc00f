// A page's annotation list, addressing an annotation, the Locked flag and the modification stamp.
#include <cmath>

#include "address.h"
#include "editing.h"
#include "folvex/annot/basics.h"
#include "folvex/annot/lists.h"

namespace folvex_annot {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// Gives a copy of the list, so changes reach the page only through set_annots. A page without
// Annots, or with a value that is not an array, counts as having no annotations.
std::vector<Object> annots(const Document &doc, ObjRef page) {
  const auto object = doc.get(page.num);
  const Dict *dict = object->dict_or_stream_dict();
  const Object *entry = dict ? dict->get("Annots") : nullptr;
  if (!entry)
    return {};
  const auto value = doc.resolve(*entry);
  if (const Array *items = value->as_array())
    return *items;
  return {};
}

// The document is not changed by edits to the copy; the caller has to store it. Because other
// kinds of object are refused here, dict_of can be called on the result.
std::expected<Object, AnnotError> editable_copy(const Document &doc, ObjRef ref) {
  Object copy = *doc.get(ref.num);
  if (!copy.as_dict() && !copy.as_stream())
    return std::unexpected(AnnotError::from_cos(CosError::not_dictionary(ref.num, ref.gen)));
  return copy;
}

// The object must be a dictionary or a stream, as editable_copy ensures. For another kind the
// stream pointer would be null and is not tested.
Dict &dict_of(Object &object) {
  if (Dict *dict = object.as_dict_mut())
    return *dict;
  return object.as_stream_mut()->dict;
}

// Writes the list where the page keeps it. If Annots refers to an array object, that object is
// replaced and the page is left alone; otherwise the list goes directly into the page dictionary.
std::expected<void, AnnotError> set_annots(Document &doc, ObjRef page, std::vector<Object> entries) {
  auto copy = editable_copy(doc, page);
  if (!copy)
    return std::unexpected(copy.error());
  Dict &dict = dict_of(*copy);
  if (const Object *entry = dict.get("Annots"))
    if (const auto ref = entry->as_ref())
      if (doc.get(ref->num)->as_array()) {
        // An empty list is stored as an empty array here, because the page still refers to this
        // object.
        doc.set(ref->num, ref->gen, Object(Array(std::move(entries))));
        return {};
      }
  if (entries.empty())
    dict.remove("Annots");
  else
    dict.set("Annots", Object(Array(std::move(entries))));
  doc.set(page.num, page.gen, std::move(*copy));
  return {};
}

// Gives the annotation at an index as a reference, which may change the document: an inline
// dictionary is moved into a new object and the page's list is rewritten. The index stays valid,
// since the reference takes the dictionary's place.
std::expected<AnnotAddress, AnnotError> annot_ref(Document &doc, std::size_t page,
                                                  std::size_t index) {
  auto found = detail::page_entries(doc, page, index);
  if (!found)
    return std::unexpected(found.error());
  const ObjRef page_ref = found->page;
  auto &entries = found->entries;
  Object &entry = entries[index];
  if (entry.as_dict()) {
    // An inline annotation becomes an object of its own so that it can be addressed by reference.
    const ObjRef added = doc.add(std::move(entry));
    // The dictionary has been moved out, so the slot must be refilled before the list is stored.
    entry = Object(added);
    if (auto written = set_annots(doc, page_ref, std::move(entries)); !written)
      return std::unexpected(written.error());
    return AnnotAddress{page_ref, added};
  }
  if (const auto ref = entry.as_ref())
    if (doc.get(ref->num)->dict_or_stream_dict())
      return AnnotAddress{page_ref, *ref};
  return std::unexpected(AnnotError::no_comment(page, index));
}

// The lock is read through the reference, so an inline annotation has already become an object
// even when the call is then refused as locked.
std::expected<AnnotAddress, AnnotError> unlocked_ref(Document &doc, std::size_t page,
                                                     std::size_t index) {
  auto address = annot_ref(doc, page, index);
  if (address && (flags(doc, address->annot) & flag_locked) != 0)
    return std::unexpected(AnnotError::invalid(std::string(locked_text)));
  return address;
}

// Pairs the copy with its reference, so that store can later put it back in the same place. Until
// then the document is unchanged.
std::expected<detail::AnnotEdit, AnnotError> detail::edit_object(const Document &doc, ObjRef annot) {
  auto copy = editable_copy(doc, annot);
  if (!copy)
    return std::unexpected(copy.error());
  return AnnotEdit{annot, std::move(*copy)};
}

// With unlocked_only a locked annotation is refused before a copy is made; without it the flag is
// not looked at.
std::expected<detail::AnnotEdit, AnnotError> detail::edit_at(Document &doc, std::size_t page,
                                                             std::size_t index, bool unlocked_only) {
  const auto address = unlocked_only ? unlocked_ref(doc, page, index) : annot_ref(doc, page, index);
  if (!address)
    return std::unexpected(address.error());
  return edit_object(doc, address->annot);
}

std::expected<void, AnnotError> set_locked(Document &doc, std::size_t page, std::size_t index,
                                           bool locked) {
  // The lock must not be enforced here, or a locked annotation could never be unlocked.
  auto edit = detail::edit_at(doc, page, index, false);
  if (!edit)
    return std::unexpected(edit.error());
  const std::int64_t old = flags(doc, edit->annot);
  // Only the one bit changes; the other flags keep their values, and setting a bit that is already
  // set has no effect.
  edit->dict().set("F", Object(locked ? (old | flag_locked) : (old & ~flag_locked)));
  edit->store(doc);
  return {};
}

// Builds from the inside out, because each part needs the reference or dictionary of the one
// before: the stream, the EF dictionary that points to it, then the file specification, whose
// reference is returned. Linking it to an annotation or a page is left to the caller.
folvex_cos::object::ObjRef attached_file(Document &doc, std::string_view name,
                                         std::span<const std::uint8_t> data,
                                         std::optional<std::string_view> mime,
                                         const std::optional<std::string> &date) {
  Dict params;
  // The length of the data as given, before compression: 1000 bytes are recorded as 1000 however
  // small the stream gets.
  params.set("Size", Object(static_cast<std::int64_t>(data.size())));
  if (date)
    params.set("ModDate", Object::string(*date));
  Dict embedded;
  embedded.set("Type", Object::name("EmbeddedFile"));
  if (mime)
    embedded.set("Subtype", Object::name(*mime));
  embedded.set("Params", Object(std::move(params)));
  const ObjRef stream =
      doc.add(Object(folvex_cos::object::Stream::flate(std::move(embedded), data)));
  Dict ef;
  // Both keys name the same stream, so a reader that knows only one of them finds the file.
  ef.set("F", Object(stream));
  ef.set("UF", Object(stream));
  Dict spec;
  spec.set("Type", Object::name("Filespec"));
  spec.set("F", Object(folvex_cos::object::PdfString::text(name)));
  spec.set("UF", Object(folvex_cos::object::PdfString::text(name)));
  spec.set("EF", Object(std::move(ef)));
  return doc.add(Object(std::move(spec)));
}

// Without a date an older M entry stays as it is.
void touch(Dict &dict, const Meta &meta) {
  if (meta.date)
    dict.set("M", Object::string(*meta.date));
}

// Works by exclusion: a subtype that is not in the list, even an unknown one, counts as a comment.
// The comparison is case-sensitive, as PDF names are.
bool is_comment_subtype(std::string_view subtype) {
  for (const std::string_view other : {"3D", "Link", "Popup", "Movie", "Widget", "Screen",
                                       "TrapNet", "RichMedia", "Watermark", "PrinterMark"})
    if (subtype == other)
      return false;
  return true;
}

// Puts 0 in place of an element that is not a number, so the positions are kept: [1 /X 3] gives 1,
// 0, 3. links::nums would drop the middle one. Values are narrowed to float.
std::vector<float> number_list(const Document &doc, const Dict &dict, std::string_view key) {
  const Object *entry = dict.get(key);
  if (!entry)
    return {};
  const auto value = doc.resolve(*entry);
  const Array *items = value->as_array();
  if (!items)
    return {};
  std::vector<float> out;
  out.reserve(items->size());
  for (const Object &item : *items) {
    const auto resolved = doc.resolve(item);
    if (const auto *d = std::get_if<double>(&resolved->value()))
      out.push_back(static_cast<float>(*d));
    else if (const auto *i = std::get_if<std::int64_t>(&resolved->value()))
      out.push_back(static_cast<float>(*i));
    else
      out.push_back(0);
  }
  return out;
}

// Searches the page list in order and gives the first match. The page must be the first element of
// an explicit destination array; a named destination gives none.
std::optional<std::size_t> destination_page(const Document &doc, const Object &destination,
                                            const std::vector<ObjRef> &pages) {
  const auto value = doc.resolve(destination);
  const Array *items = value->as_array();
  if (!items || items->empty())
    return std::nullopt;
  const Object &first = items->front();
  if (const auto ref = first.as_ref()) {
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i] == *ref)
        return i;
    return std::nullopt;
  }
  // An integer is returned as it stands, without a comparison with pages.size().
  if (const auto *i = std::get_if<std::int64_t>(&first.value()); i && *i >= 0)
    return static_cast<std::size_t>(*i);
  return std::nullopt;
}

} // namespace folvex_annot
