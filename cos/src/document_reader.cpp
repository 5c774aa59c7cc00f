// The bounded object reader: a document copy with private caches that it keeps small.
#include <limits>

#include "document_cache.h"

namespace folvex_cos::document {

using object::Object;

namespace {

constexpr std::size_t max_reader_entries = 127;      // more cached entries are dropped
constexpr std::uint64_t max_reader_bytes = 8388608;  // 8 MiB of cached data is dropped
constexpr std::uint64_t table_entry_cost = 16;       // bytes counted per object stream entry
constexpr int max_owned_depth = 5;                   // deeper members are not counted

// Holds at the maximum instead of wrapping; a wrapped sum would look small and let a cache stay
// over its limit.
std::uint64_t capped_sum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// Estimates the memory an object holds by adding string capacities and stream data. Names, numbers
// and the containers themselves count as 0.
std::uint64_t owned_at(const Object& object, const bytes::SharedBuffer& file, int depth) {
  // Depth 0 is the object itself, so levels 0 to 4 are counted. This also bounds the recursion.
  if (depth >= max_owned_depth) return 0;
  std::uint64_t total = 0;
  switch (object.kind()) {
    case Object::Kind::String:
      return object.as_string()->bytes.capacity();
    case Object::Kind::Array:
      for (const Object& member : *object.as_array()) {
        total = capped_sum(total, owned_at(member, file, depth + 1));
      }
      return total;
    case Object::Kind::Dictionary:
      for (const auto& entry : object.as_dict()->iter()) {
        total = capped_sum(total, owned_at(entry.value, file, depth + 1));
      }
      return total;
    case Object::Kind::Stream: {
      const object::Stream& stream = *object.as_stream();
      // Data that lies in the file's own buffer costs nothing extra, as that buffer is in memory
      // anyway.
      if (stream.data.buffer != file) total = stream.data.size();
      for (const auto& entry : stream.dict.iter()) {
        total = capped_sum(total, owned_at(entry.value, file, depth + 1));
      }
      return total;
    }
    default:
      return 0;
  }
}

}  // namespace

std::uint64_t owned_bytes(const Object& object, const bytes::SharedBuffer& file) {
  return owned_at(object, file, 0);
}

ObjectReader Document::object_reader() const {
  Document copy = *this;
  // The copy needs caches of its own: with the document's caches, trimming would empty them for
  // the document as well.
  copy.object_cache = new_reader_object_cache();
  copy.objstm_cache = new_objstm_cache();
  return ObjectReader(std::move(copy));
}

OriginalObjects Document::scan_original_objects_subset(std::vector<std::uint32_t> numbers) const {
  ObjectReader reader = object_reader();
  // Clears the edits of the reader's copy only, so numbers resolve to what the file holds while
  // the document keeps its changes.
  reader.doc_.edits.clear();
  return OriginalObjects(std::move(reader), std::move(numbers));
}

std::expected<SharedObject, CosError> ObjectReader::try_get(std::uint32_t num) {
  auto result = doc_.try_get(num);
  // Trimming after the load is harmless to the result, which holds its own share of the object
  // even if the cache is emptied here.
  trim(num);
  return result;
}

std::expected<std::shared_ptr<const ObjStm>, CosError> ObjectReader::object_stream(
    std::uint32_t num) {
  auto result = doc_.objstm(num);
  trim_keeping(num);
  return result;
}

SharedObject ObjectReader::get(std::uint32_t num) {
  auto result = try_get(num);
  // A failed load is answered with a fresh Null, so the error is lost here; use try_get to see it.
  return result ? *result : std::make_shared<const Object>();
}

// Finds the object stream that holds num, so that trimming spares it and a neighbour can be read
// without decoding it again. An edited number does not come from a stream.
void ObjectReader::trim(std::uint32_t num) {
  std::optional<std::uint32_t> holder;
  if (!doc_.edits.contains(num)) {
    const XrefEntry* entry = doc_.xref->find(num);
    if (entry && entry->kind == XrefEntry::Kind::Compressed) holder = entry->stream;
  }
  trim_keeping(holder);
}

void ObjectReader::trim_keeping(std::optional<std::uint32_t> holder) {
  doc_.objstm_cache->streams.with([&](auto& streams) {
    // The count left by the last pass stands for "nothing new", which saves adding everything up
    // on each read.
    if (streams.size() == remembered_streams_) return;
    std::uint64_t total = 0;
    for (const auto& [number, stream] : streams) {
      // A stream that declares 1000 objects counts 16,000 bytes here, plus its decoded data.
      total = capped_sum(total, table_entry_cost * stream->declared);
      total = capped_sum(total, stream->data ? stream->data->capacity() : 0);
    }
    if (streams.size() > max_reader_entries || total > max_reader_bytes) {
      // The holder survives even when it alone is over the byte limit. Without a holder every
      // stream goes.
      std::erase_if(streams, [&](const auto& item) { return !holder || item.first != *holder; });
    }
    remembered_streams_ = streams.size();
  });

  // The cache keeps the sum of owned_bytes over its objects as they are inserted.
  doc_.object_cache->objects.with([&](ObjectTable& table) {
    if (table.map.size() > max_reader_entries || table.owned_total > max_reader_bytes) {
      // The map and its total must be reset together, or the next check would measure objects
      // already dropped.
      table.map.clear();
      table.owned_total = 0;
    }
  });
}

// A failed load travels inside the item and the walk goes on; nullopt means only that the numbers
// have run out.
std::optional<OriginalObject> OriginalObjects::next() {
  if (next_ >= numbers_.size()) return std::nullopt;
  const std::uint32_t num = numbers_[next_++];
  const std::uint16_t gen = reader_.document().generation(num);
  return OriginalObject{num, gen, reader_.try_get(num)};
}

}  // namespace folvex_cos::document
