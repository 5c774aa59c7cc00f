// The whole-file writer: what the trailer reaches is numbered breadth first, then read again and
// written, directly or packed into object streams. Any object that reads differently the second
// time stops the write before a byte is returned.
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "folvex/cos/writer.h"
#include "writer_page_tree.h"
#include "writer_security.h"
#include "byte_text.h"

namespace folvex_cos::writer {

using document::Document;
using document::ObjectReader;
using document::SharedObject;
using object::Array;
using object::Dict;
using object::Object;
using object::ObjRef;

namespace {

constexpr std::string_view binary_comment = "%\xE2\xE3\xCF\xD3\n"; // marks the file as binary
constexpr std::string_view objstm_version = "1.5"; // object streams need at least this
constexpr std::size_t version_chars = 3;
constexpr std::size_t small_dict = 16; // larger dictionaries find repeated keys through a map

using Numbering = std::unordered_map<ObjRef, std::uint32_t>;

struct Numbered {
  ObjRef ref;
  bool is_stream = false;
};

using folvex_cos::detail::append;

CosError too_many_objects() { return CosError::syntax("too many objects to save", 0); }

CosError read_differently(std::uint32_t num) {
  return CosError::syntax(
      fmt::format("object {} read differently while saving; nothing was written", num), 0);
}

// The header's version: the first three characters of the version read, raised to 1.5 when
// object streams are written.
std::string header_version(const std::string &version, bool object_streams) {
  std::size_t end = 0;
  std::size_t chars = 0;
  while (end < version.size()) {
    const auto lead = static_cast<unsigned char>(version[end]);
    if ((lead & 0xC0) != 0x80) {
      if (chars == version_chars)
        break;
      ++chars;
    }
    ++end;
  }
  std::string cut = version.substr(0, end);
  if (object_streams && std::string_view(cut) < objstm_version)
    cut = objstm_version;
  return cut;
}

Object renumber(const Object &object, const Numbering &numbers);

Dict renumber_dict(const Dict &dict, const Numbering &numbers) {
  Dict out;
  if (dict.size() <= small_dict) {
    for (const auto &entry : dict.iter())
      out.set(entry.key, renumber(entry.value, numbers));
    return out;
  }
  // A repeated key keeps its first place and takes its last value, as Dict::set would give.
  std::unordered_map<std::string_view, std::size_t> where;
  auto &entries = out.entries();
  entries.reserve(dict.size());
  for (const auto &entry : dict.iter()) {
    Object value = renumber(entry.value, numbers);
    auto [it, fresh] = where.emplace(entry.key, entries.size());
    if (fresh) {
      entries.push_back(object::DictEntry{entry.key, std::move(value)});
    } else {
      entries[it->second].value = std::move(value);
    }
  }
  return out;
}

// A copy whose references point at the new numbers; a reference to an object that is not written
// becomes null. Stream data is shared, never re-encoded.
Object renumber(const Object &object, const Numbering &numbers) {
  switch (object.kind()) {
  case Object::Kind::Reference: {
    const auto found = numbers.find(*object.as_ref());
    if (found == numbers.end())
      return Object();
    return Object(ObjRef{found->second, 0});
  }
  case Object::Kind::Array: {
    Array items;
    items.reserve(object.as_array()->size());
    for (const Object &item : *object.as_array())
      items.push_back(renumber(item, numbers));
    return Object(std::move(items));
  }
  case Object::Kind::Dictionary:
    return Object(renumber_dict(*object.as_dict(), numbers));
  case Object::Kind::Stream: {
    const object::Stream &stream = *object.as_stream();
    return Object(object::Stream{renumber_dict(stream.dict, numbers), stream.data});
  }
  default:
    return object;
  }
}

// The second reading of an object numbered in the walk; it must still be there and still be the
// same kind (stream or not).
std::expected<SharedObject, CosError> reread(ObjectReader &reader, const Numbered &entry) {
  auto object = reader.try_get(entry.ref.num);
  if (!object)
    return std::unexpected(std::move(object.error()));
  const SharedObject &value = *object;
  if (value->is_null() || (value->kind() == Object::Kind::Stream) != entry.is_stream) {
    return std::unexpected(read_differently(entry.ref.num));
  }
  return value;
}

// The object stream being filled.
struct ObjectStreamBatch {
  std::string header;
  bytes::Buffer data;
  std::uint32_t count = 0;

  bool empty() const { return count == 0; }

  // Writes the batch as object next_free and starts an empty one.
  std::expected<void, CosError> flush(std::uint32_t &next_free, Rows &rows,
                                      const OutputSecurity &security, bytes::Buffer &out) {
    if (empty())
      return {};
    if (next_free == std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(too_many_objects());
    }
    bytes::Buffer content;
    content.reserve(header.size() + data.size());
    content.insert(content.end(), header.begin(), header.end());
    content.insert(content.end(), data.begin(), data.end());
    Dict dict;
    dict.set("Type", Object::name("ObjStm"));
    dict.set("N", Object(static_cast<std::int64_t>(count)));
    dict.set("First", Object(static_cast<std::int64_t>(header.size())));
    Object stream(object::Stream::flate(std::move(dict), content));
    if (auto sealed = encrypt_for(security, std::nullopt, next_free, 0, stream); !sealed) {
      return std::unexpected(std::move(sealed.error()));
    }
    rows.insert_or_assign(next_free, Row::in_use(0, out.size()));
    write_indirect(next_free, 0, stream, out);
    ++next_free;
    header.clear();
    data.clear();
    count = 0;
    return {};
  }
};

// References reachable from the trailer's /Encrypt: the encryption dictionary and what it uses
// stay out of object streams.
std::unordered_set<ObjRef> encryption_refs(ObjectReader &reader, const Dict &trailer) {
  std::unordered_set<ObjRef> closure;
  const auto start = trailer.reference("Encrypt");
  if (!start)
    return closure;
  std::vector<ObjRef> stack{*start};
  std::vector<ObjRef> found;
  while (!stack.empty()) {
    const ObjRef ref = stack.back();
    stack.pop_back();
    if (!closure.insert(ref).second)
      continue;
    found.clear();
    collect_refs(*reader.get(ref.num), found);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      if (!closure.contains(*it))
        stack.push_back(*it);
    }
  }
  return closure;
}

// The whole-file writer only follows references from the trailer, so a direct information
// dictionary would be lost; it becomes an object of its own.
void lift_direct_info(Document &work) {
  const Object *info = work.trailer.get("Info");
  if (!info || info->kind() != Object::Kind::Dictionary)
    return;
  Object lifted = *info;
  const ObjRef ref = work.add(std::move(lifted));
  work.trailer.set("Info", Object(ref));
}

} // namespace

std::expected<bytes::Buffer, CosError> write_full(const Document &document,
                                                  const WriteOptions &options) {
  if (document.stream_limit < document::max_stream_limit) {
    return std::unexpected(CosError::read_only());
  }
  auto security = whole_file_security(document);
  if (!security)
    return std::unexpected(std::move(security.error()));

  Document work = document.clone();
  lift_direct_info(work);
  mend_page_tree(work);
  stamp_mod_date(work, options);
  ObjectReader reader = work.object_reader();
  const Dict trailer = reader.document().trailer;

  // Walk: number everything reachable, breadth first.
  Numbering numbers;
  numbers.reserve(work.xref->size() + work.edits.size() + 1);
  std::unordered_set<ObjRef> nulls; // read as null once; they read the same every time
  std::vector<Numbered> order;
  std::deque<ObjRef> queue;
  for (const std::string_view key : {"Root", "Info", "Encrypt"}) {
    if (const auto ref = trailer.reference(key))
      queue.push_back(*ref);
  }
  std::vector<ObjRef> found;
  while (!queue.empty()) {
    const ObjRef ref = queue.front();
    queue.pop_front();
    if (numbers.contains(ref) || nulls.contains(ref))
      continue;
    const SharedObject object = reader.get(ref.num);
    if (object->is_null()) {
      nulls.insert(ref);
      continue;
    }
    if (order.size() >= max_saved_objects)
      return std::unexpected(too_many_objects());
    numbers.emplace(ref, static_cast<std::uint32_t>(order.size() + 1));
    order.push_back({ref, object->kind() == Object::Kind::Stream});
    found.clear();
    collect_refs(*object, found);
    for (const ObjRef &next : found) {
      if (!numbers.contains(next))
        queue.push_back(next);
    }
  }
  nulls.clear();

  // A file without a catalog is no PDF; refuse rather than report it saved.
  const auto root = trailer.reference("Root");
  if (!root || !numbers.contains(*root)) {
    return std::unexpected(
        CosError::syntax("the document catalog could not be read; nothing was written", 0));
  }

  bytes::Buffer out;
  out.reserve(work.bytes->size() + work.bytes->size() / 8 + 4096);
  append(out, fmt::format("%PDF-{}\n", header_version(work.version, options.object_streams)));
  append(out, binary_comment);

  const std::unordered_set<ObjRef> closure = encryption_refs(reader, trailer);
  // An encrypted output writes its catalog directly.
  const bool catalog_direct = security->encrypted();

  // Direct objects.
  Rows rows;
  std::vector<std::uint32_t> packed;
  for (std::uint32_t k = 1; k <= order.size(); ++k) {
    const Numbered &entry = order[k - 1];
    if (options.object_streams && !entry.is_stream && !closure.contains(entry.ref) &&
        !(catalog_direct && entry.ref == *root)) {
      packed.push_back(k);
      continue;
    }
    auto object = reread(reader, entry);
    if (!object)
      return std::unexpected(std::move(object.error()));
    Object written = renumber(**object, numbers);
    object->reset();
    // The encryption dictionary and what it refers to are read before any key is known.
    if (!closure.contains(entry.ref)) {
      if (auto sealed = encrypt_for(*security, entry.ref.num, k, 0, written); !sealed) {
        return std::unexpected(std::move(sealed.error()));
      }
    }
    rows.emplace_hint(rows.end(), k, Row::in_use(0, out.size()));
    write_indirect(k, 0, written, out);
  }

  // Object streams, numbered after every direct object.
  auto next_free = static_cast<std::uint32_t>(order.size() + 1);
  ObjectStreamBatch batch;
  bytes::Buffer scratch;
  for (const std::uint32_t k : packed) {
    const Numbered &entry = order[k - 1];
    auto object = reread(reader, entry);
    if (!object)
      return std::unexpected(std::move(object.error()));
    scratch.clear();
    serialize(renumber(**object, numbers), scratch);
    object->reset();
    if (!batch.empty() && batch.data.size() + scratch.size() >= max_objstm_data) {
      if (auto flushed = batch.flush(next_free, rows, *security, out); !flushed) {
        return std::unexpected(std::move(flushed.error()));
      }
    }
    batch.header += fmt::format("{} {} ", k, batch.data.size());
    batch.data.insert(batch.data.end(), scratch.begin(), scratch.end());
    batch.data.push_back('\n');
    rows.insert_or_assign(k, Row::compressed(next_free, batch.count));
    ++batch.count;
    if (batch.count >= max_objstm_objects || batch.data.size() >= max_objstm_data) {
      if (auto flushed = batch.flush(next_free, rows, *security, out); !flushed) {
        return std::unexpected(std::move(flushed.error()));
      }
    }
  }
  if (auto flushed = batch.flush(next_free, rows, *security, out); !flushed) {
    return std::unexpected(std::move(flushed.error()));
  }

  // Trailer: the new references, /ID as found, nothing else of the old one.
  Dict fresh;
  auto carry_ref = [&](std::string_view key) {
    const auto ref = trailer.reference(key);
    if (!ref)
      return;
    const auto found_number = numbers.find(*ref);
    if (found_number != numbers.end())
      fresh.set(key, Object(ObjRef{found_number->second, 0}));
  };
  carry_ref("Root");
  carry_ref("Info");
  if (const Object *encrypt = trailer.get("Encrypt")) {
    if (encrypt->kind() == Object::Kind::Dictionary) {
      fresh.set("Encrypt", *encrypt);
    } else {
      carry_ref("Encrypt");
    }
  }
  if (const Object *id = trailer.get("ID"))
    fresh.set("ID", *id);
  if (!security->encrypted())
    ensure_id(fresh, options.id_seed, *work.bytes);

  if (options.object_streams) {
    write_xref_stream(out, 0, fresh, std::move(rows), next_free);
  } else {
    fresh.set("Size", Object(static_cast<std::int64_t>(next_free)));
    const std::uint64_t table_offset = out.size();
    write_xref_table(out, rows, true);
    append(out, "trailer\n");
    write_dict(fresh, out);
    append(out, fmt::format("\nstartxref\n{}\n%%EOF\n", table_offset));
  }
  return out;
}

} // namespace folvex_cos::writer
