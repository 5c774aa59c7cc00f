// Local edits, the new empty document, and the queries over object numbers.
#include <algorithm>
#include <limits>

#include "document_cache.h"

namespace folvex_cos::document {

using object::Object;

// Edits count whatever their kind, so a number deleted locally still reads as taken.
bool number_in_use(const Document& doc, std::uint32_t num) {
  if (num == 0 || doc.edits.contains(num)) return true;
  const XrefEntry* entry = doc.xref->find(num);
  return entry && entry->kind != XrefEntry::Kind::Free;
}

std::uint32_t unused_number_after(const Document& doc, std::uint32_t num) {
  constexpr std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  // The counter is 64 bits wide so that it can pass last. A 32-bit one would wrap to 0 and the
  // loop could never end on its condition.
  for (std::uint64_t n = std::uint64_t{num} + 1; n <= last; ++n) {
    if (!number_in_use(doc, static_cast<std::uint32_t>(n))) return static_cast<std::uint32_t>(n);
  }
  for (std::uint32_t n = 1; n < num; ++n) {
    if (!number_in_use(doc, n)) return n;
  }
  return num;
}

object::ObjRef Document::add(Object value) {
  const std::uint32_t num = next_number;
  edits.insert_or_assign(num,
                         Slot::present(0, std::make_shared<const Object>(adopt(std::move(value)))));
  next_number = unused_number_after(*this, num);
  return {num, 0};
}

void Document::set(std::uint32_t num, std::uint16_t gen, Object object) {
  edits.insert_or_assign(
      num, Slot::present(gen, std::make_shared<const Object>(adopt(std::move(object)))));
  // Keeps next_number off the number just written; otherwise the next add would replace this
  // object. With next_number at 10, setting 12 moves the search on to 13 and later.
  if (num >= next_number) next_number = unused_number_after(*this, num);
}

std::expected<void, CosError> Document::update_dict(
    object::ObjRef reference, const std::function<void(object::Dict&)>& change) {
  // The change is made on a copy and stored through set, so holders of the loaded object see no
  // difference, and a callback that throws leaves the document as it was.
  Object copy = *get(reference.num);
  object::Dict* dict = copy.as_dict_mut();
  if (!dict) {
    if (object::Stream* stream = copy.as_stream_mut()) dict = &stream->dict;
  }
  // Neither a dictionary nor a stream: the callback is not run.
  if (!dict) return std::unexpected(CosError::not_dictionary(reference.num, reference.gen));
  change(*dict);
  set(reference.num, reference.gen, std::move(copy));
  return {};
}

// Copies out stream data that is a part of some foreign buffer, so that a small piece does not
// keep the whole buffer alive. Data in the document's own buffer stays shared.
Object Document::adopt(Object object) const {
  object::Stream* stream = object.as_stream_mut();
  if (!stream || !stream->data.buffer || stream->data.buffer == bytes) return object;
  const auto view = stream->data.view();
  // The data already spans the whole buffer, so a copy would save nothing.
  if (view.size() >= stream->data.buffer->size()) return object;
  stream->data = bytes::Bytes::from(view);
  return object;
}

// The page tree is added first because the catalog needs its reference; it becomes object 1.
Document Document::new_empty() {
  Document doc;
  doc.version = "1.7";
  doc.next_number = 1;
  object::Dict pages;
  pages.set("Type", Object::name("Pages"));
  pages.set("Kids", Object(object::Array{}));
  pages.set("Count", Object(0));
  const object::ObjRef pages_ref = doc.add(Object(std::move(pages)));
  object::Dict catalog;
  catalog.set("Type", Object::name("Catalog"));
  catalog.set("Pages", Object(pages_ref));
  const object::ObjRef root = doc.add(Object(std::move(catalog)));
  doc.trailer.set("Root", Object(root));
  return doc;
}

// Merges the edits with the index in one pass, which relies on both running in ascending order; an
// edit overrides the index entry of the same number. With index 1, 2 (free), 4 and edits 2
// present, 4 deleted, 6 present, the result is 1, 2, 6.
std::vector<std::uint32_t> Document::object_numbers() const {
  std::vector<std::uint32_t> numbers;
  auto slot = edits.begin();
  for (const auto& [num, entry] : *xref) {
    for (; slot != edits.end() && slot->first < num; ++slot) {
      if (slot->second.kind == Slot::Kind::Present) numbers.push_back(slot->first);
    }
    if (slot != edits.end() && slot->first == num) {
      if (slot->second.kind == Slot::Kind::Present) numbers.push_back(num);
      ++slot;
    } else if (entry.kind != XrefEntry::Kind::Free) {
      numbers.push_back(num);
    }
  }
  for (; slot != edits.end(); ++slot) {
    if (slot->second.kind == Slot::Kind::Present) numbers.push_back(slot->first);
  }
  return numbers;
}

// Deleted numbers are listed too, unlike in object_numbers.
std::vector<std::uint32_t> Document::modified_objects() const {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(edits.size());
  for (const auto& [num, slot] : edits) numbers.push_back(num);
  return numbers;
}

// A local edit wins over the index, even a deletion; a number known to neither has generation 0.
std::uint16_t Document::generation(std::uint32_t num) const {
  if (auto slot = edits.find(num); slot != edits.end()) return slot->second.gen;
  if (const XrefEntry* entry = xref->find(num)) return entry->generation();
  return 0;
}

std::optional<object::ObjRef> Document::root() const { return trailer.reference("Root"); }

// Builds a longer copy and swaps the pointer, so whoever holds the old list keeps it unchanged.
void Document::note_repair(std::string text) {
  auto grown = std::make_shared<std::vector<std::string>>(*notes);
  grown->push_back(std::move(text));
  notes = std::move(grown);
}

}  // namespace folvex_cos::document
