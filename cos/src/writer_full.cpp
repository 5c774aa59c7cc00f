// The whole-file writer: what the trailer reaches is numbered breadth first, then read again and
// written, directly or packed into object streams. Any object that reads differently the second
// time stops the write before a byte is returned. In a large file the reading, serialising and
// compressing run on helper threads, each with a reader of its own, while the caller takes their
// results in order; the bytes are those a single thread would write.
#include <algorithm>
#include <deque>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "byte_text.h"
#include "folvex/cos/serialize.h"
#include "folvex/cos/writer.h"
#include "serialize_mapped.h"
#include "writer_numbering.h"
#include "writer_objstm.h"
#include "writer_page_tree.h"
#include "writer_rows.h"
#include "writer_security.h"
#include "writer_tasks.h"
#include "writer_walk.h"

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
// Documents with fewer objects are written on the caller's thread alone: threads would cost more
// than they save.
constexpr std::size_t parallel_objects = 4096;
constexpr std::size_t max_write_helpers = 7; // threads beside the caller; more gain little
constexpr std::size_t write_chunk = 128;     // objects re-read and serialised by one task
constexpr std::size_t chunk_bytes = 524288;  // a task stops after this many serialised bytes
// Stream data above this size goes from the file into the output once, not through a task's bytes.
constexpr std::size_t held_stream_bytes = 65536;

// Numbers below this many slots per object of the document are kept in slots; a sparse file's
// high numbers go to the map.
constexpr std::uint64_t dense_slots_per_object = 4;
constexpr std::uint64_t dense_slots_always = 65536;

using folvex_cos::detail::append;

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
    if (!found)
      return Object();
    return Object(ObjRef{*found, 0});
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

// The numbers that get a slot of their own in the numbering: up to the highest in use, unless
// that is far beyond the number of objects.
std::uint32_t dense_bound(const Document &work) {
  std::uint64_t highest = std::max<std::uint64_t>(work.xref->highest(), work.next_number);
  if (!work.edits.empty())
    highest = std::max<std::uint64_t>(highest, work.edits.rbegin()->first);
  const std::uint64_t objects = work.xref->size() + work.edits.size();
  const std::uint64_t cap = objects * dense_slots_per_object + dense_slots_always;
  return static_cast<std::uint32_t>(
      std::min({highest + 1, cap, std::uint64_t{std::numeric_limits<std::uint32_t>::max()}}));
}

// How many helper threads a write uses. Encryption stays on the caller's thread: its keys and
// random vectors are drawn object by object.
std::size_t write_helpers(const Document &work, const OutputSecurity &security) {
  if (security.encrypted() || work.security)
    return 0;
  if (work.xref->size() + work.edits.size() < parallel_objects)
    return 0;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::min<std::size_t>(cores > 1 ? cores - 1 : 0, max_write_helpers);
}

// References as the new numbers give them; those not written become null.
class NewNumbers final : public RefMapper {
public:
  explicit NewNumbers(const Numbering &numbers) : numbers_(numbers) {}
  std::optional<ObjRef> map(const ObjRef &ref) const override {
    const auto found = numbers_.find(ref);
    if (!found)
      return std::nullopt;
    return ObjRef{*found, 0};
  }

private:
  const Numbering &numbers_;
};

// The file as it is written: what the writer makes goes into buffer(); a large stream's data
// becomes a piece of its own, viewed where the document holds it, once the bytes before it are
// sealed into a piece. Offsets count every piece before.
class PieceOut {
public:
  bytes::Buffer &buffer() { return buffer_; }
  std::uint64_t offset() const { return sealed_ + buffer_.size(); }
  void place(std::span<const std::uint8_t> data, std::shared_ptr<const void> keep) {
    seal();
    file_.pieces.push_back(data);
    file_.kept.push_back(std::move(keep));
    sealed_ += data.size();
  }
  FilePieces finish() && {
    seal();
    return std::move(file_);
  }

private:
  void seal() {
    if (buffer_.empty())
      return;
    sealed_ += buffer_.size();
    file_.made.push_back(std::move(buffer_));
    file_.pieces.push_back(file_.made.back());  // moving a vector keeps its bytes where they are
    buffer_ = bytes::Buffer();
  }

  bytes::Buffer buffer_;
  std::uint64_t sealed_ = 0;
  FilePieces file_;
};

// The shared state of the writing stage, read by every task.
struct WriteContext {
  const Numbering &numbers;
  const NewNumbers &new_numbers;
  const std::vector<Numbered> &order;
  const std::unordered_set<ObjRef> &closure;
  const OutputSecurity &security;
};

// A directly written object as re-read. An encrypted output needs the renumbered copy to encrypt;
// otherwise the object is serialised through the new numbers, with no copy made.
struct DirectObject {
  SharedObject source;
  std::optional<Object> sealed; // renumbered and, unless it belongs to the encryption, encrypted

  // A stream with much data, best serialised straight into the output.
  bool large() const {
    const object::Stream *stream = sealed ? sealed->as_stream() : source->as_stream();
    return stream && stream->data.view().size() > held_stream_bytes;
  }
  void write(std::uint32_t k, const WriteContext &context, bytes::Buffer &out) const {
    if (sealed) {
      write_indirect(k, 0, *sealed, out);
    } else {
      write_indirect_mapped(k, 0, *source, context.new_numbers, out);
    }
  }
  // The same bytes as write, the (large) stream's data placed as a piece of its own.
  void place(std::uint32_t k, const WriteContext &context, PieceOut &out) const {
    const object::Stream &stream = sealed ? *sealed->as_stream() : *source->as_stream();
    const auto data = write_indirect_stream_head(k, 0, stream,
                                                 sealed ? nullptr : &context.new_numbers,
                                                 out.buffer());
    out.place(data, stream.data.keeper());
    append(out.buffer(), indirect_stream_tail);
  }
};

std::expected<DirectObject, CosError> prepare_direct(ObjectReader &reader,
                                                     const WriteContext &context, std::uint32_t k) {
  const Numbered &entry = context.order[k - 1];
  auto object = reread(reader, entry);
  if (!object)
    return std::unexpected(std::move(object.error()));
  if (!context.security.encrypted())
    return DirectObject{std::move(*object), std::nullopt};
  Object written = renumber(**object, context.numbers);
  object->reset();
  // The encryption dictionary and what it refers to are read before any key is known.
  if (!context.closure.contains(entry.ref)) {
    if (auto sealed = encrypt_for(context.security, entry.ref.num, k, 0, written); !sealed) {
      return std::unexpected(std::move(sealed.error()));
    }
  }
  return DirectObject{nullptr, std::move(written)};
}

// An object bound for an object stream, re-read and serialised through the new numbers (the
// stream is encrypted as a whole, never the objects in it).
std::expected<void, CosError> prepare_packed(ObjectReader &reader, const WriteContext &context,
                                             std::uint32_t k, bytes::Buffer &out) {
  auto object = reread(reader, context.order[k - 1]);
  if (!object)
    return std::unexpected(std::move(object.error()));
  serialize_mapped(**object, context.new_numbers, out);
  return {};
}

// What a task made of a run of objects: their bytes one after another (direct objects with their
// "obj" framing), except that a stream with much data comes as its object, to be serialised
// straight into the output. It may stop early, after many bytes or at an object that could not
// be read.
struct WrittenRun {
  struct Item {
    std::size_t end = 0; // where the object's bytes end
    std::optional<DirectObject> held;
  };
  bytes::Buffer bytes;
  std::vector<Item> items;
  std::optional<CosError> error; // of the object after the last item
};

// One object of a run: its bytes appended to out, or a large stream handed back to be written.
using WriteStep = std::expected<std::optional<DirectObject>, CosError> (*)(ObjectReader &,
                                                                           const WriteContext &,
                                                                           std::uint32_t,
                                                                           bytes::Buffer &);

std::expected<std::optional<DirectObject>, CosError> direct_step(ObjectReader &reader,
                                                                 const WriteContext &context,
                                                                 std::uint32_t k,
                                                                 bytes::Buffer &out) {
  auto object = prepare_direct(reader, context, k);
  if (!object)
    return std::unexpected(std::move(object.error()));
  if (object->large())
    return std::move(*object);
  object->write(k, context, out);
  return std::nullopt;
}

std::expected<std::optional<DirectObject>, CosError> packed_step(ObjectReader &reader,
                                                                 const WriteContext &context,
                                                                 std::uint32_t k,
                                                                 bytes::Buffer &out) {
  if (auto done = prepare_packed(reader, context, k, out); !done)
    return std::unexpected(std::move(done.error()));
  return std::nullopt;
}

WrittenRun write_run(ObjectReader &reader, const WriteContext &context,
                     std::span<const std::uint32_t> run, WriteStep step) {
  WrittenRun written;
  written.items.reserve(run.size());
  for (const std::uint32_t k : run) {
    if (written.bytes.size() >= chunk_bytes)
      break;
    auto held = step(reader, context, k, written.bytes);
    if (!held) {
      written.error = std::move(held.error());
      break;
    }
    written.items.push_back({written.bytes.size(), std::move(*held)});
  }
  return written;
}

// Runs of a list of object numbers go to the tasks in order, and come back in order.
class RunFeeder {
public:
  RunFeeder(WriteTasks &tasks, std::vector<ObjectReader> &readers, const WriteContext &context,
            std::span<const std::uint32_t> numbers, WriteStep step)
      : tasks_(tasks), readers_(readers), context_(context), numbers_(numbers), step_(step),
        queue_(tasks) {}

  bool done() const { return taken_ >= numbers_.size(); }

  // The next run: its numbers and what the task made of them.
  std::pair<std::span<const std::uint32_t>, WrittenRun> next() {
    const std::size_t limit = tasks_.helpers() == 0 ? 1 : tasks_.workers() * tasks_per_worker;
    while (posted_ < numbers_.size() && queue_.size() < limit) {
      const auto run = numbers_.subspan(posted_, std::min(write_chunk, numbers_.size() - posted_));
      queue_.post([this, run](std::size_t worker) {
        return write_run(readers_[worker], context_, run, step_);
      });
      posted_ += run.size();
    }
    const auto run = numbers_.subspan(taken_, std::min(write_chunk, numbers_.size() - taken_));
    taken_ += run.size();
    return {run, queue_.take()};
  }

private:
  WriteTasks &tasks_;
  std::vector<ObjectReader> &readers_;
  const WriteContext &context_;
  std::span<const std::uint32_t> numbers_;
  WriteStep step_;
  WriteTasks::Queue<WrittenRun> queue_;
  std::size_t posted_ = 0;
  std::size_t taken_ = 0;
};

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

std::uint64_t FilePieces::size() const {
  std::uint64_t total = 0;
  for (const auto &piece : pieces)
    total += piece.size();
  return total;
}

bytes::Buffer FilePieces::joined() && {
  if (pieces.size() == 1 && made.size() == 1)
    return std::move(made.front());
  bytes::Buffer out;
  out.reserve(size());
  for (const auto &piece : pieces)
    out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

std::expected<bytes::Buffer, CosError> write_full(const Document &document,
                                                  const WriteOptions &options) {
  auto file = write_full_pieces(document, options);
  if (!file)
    return std::unexpected(std::move(file.error()));
  return std::move(*file).joined();
}

std::expected<FilePieces, CosError> write_full_pieces(const Document &document,
                                                      const WriteOptions &options) {
  if (document.stream_limit < document::max_stream_limit) {
    return std::unexpected(CosError::read_only());
  }
  auto security = whole_file_security(document);
  if (!security)
    return std::unexpected(std::move(security.error()));

  Document work = document.clone();
  WriteTasks tasks(write_helpers(work, *security));
  lift_direct_info(work);
  mend_page_tree(work, tasks);
  stamp_mod_date(work, options);
  // Each worker reads through a reader of its own, made after the mending; the last one is the
  // caller's.
  std::vector<ObjectReader> readers;
  readers.reserve(tasks.workers());
  for (std::size_t i = 0; i < tasks.workers(); ++i)
    readers.push_back(work.object_reader());
  ObjectReader &reader = readers.back();
  const Dict trailer = reader.document().trailer;

  // Walk: number everything reachable, breadth first.
  Numbering numbers(dense_bound(work));
  std::vector<Numbered> order;
  if (auto walked = walk(readers, tasks, trailer, numbers, order); !walked)
    return std::unexpected(std::move(walked.error()));

  // A file without a catalog is no PDF; refuse rather than report it saved.
  const auto root = trailer.reference("Root");
  if (!root || !numbers.contains(*root)) {
    return std::unexpected(
        CosError::syntax("the document catalog could not be read; nothing was written", 0));
  }

  PieceOut file;
  bytes::Buffer &out = file.buffer();
  out.reserve(work.bytes->size() + work.bytes->size() / 8 + 4096);
  append(out, fmt::format("%PDF-{}\n", header_version(work.version, options.object_streams)));
  append(out, binary_comment);

  const std::unordered_set<ObjRef> closure = encryption_refs(reader, trailer);
  // An encrypted output writes its catalog directly.
  const bool catalog_direct = security->encrypted();
  const NewNumbers new_numbers(numbers);
  const WriteContext context{numbers, new_numbers, order, closure, *security};

  // Direct objects first, then the ones packed into object streams.
  std::vector<std::uint32_t> direct;
  std::vector<std::uint32_t> packed;
  for (std::uint32_t k = 1; k <= order.size(); ++k) {
    const Numbered &entry = order[k - 1];
    const bool pack = options.object_streams && !entry.is_stream && !closure.contains(entry.ref) &&
                      !(catalog_direct && entry.ref == *root);
    (pack ? packed : direct).push_back(k);
  }

  // Rows by object number: row 0, the objects, then the object streams.
  std::vector<Row> rows(order.size() + 1);
  rows.reserve(order.size() + 2 + packed.size() / max_objstm_objects + 1);
  rows[0] = Row::free(65535);
  RunFeeder direct_runs(tasks, readers, context, direct, direct_step);
  while (!direct_runs.done()) {
    auto [run, written] = direct_runs.next();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < written.items.size(); ++i) {
      WrittenRun::Item &item = written.items[i];
      rows[run[i]] = Row::in_use(0, file.offset());
      if (item.held) {
        item.held->place(run[i], context, file);
      } else {
        out.insert(out.end(), written.bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                   written.bytes.begin() + static_cast<std::ptrdiff_t>(item.end));
      }
      begin = item.end;
    }
    if (written.error)
      return std::unexpected(std::move(*written.error));
    // A run that stopped after many bytes is finished here, straight into the output.
    for (std::size_t i = written.items.size(); i < run.size(); ++i) {
      rows[run[i]] = Row::in_use(0, file.offset());
      auto held = direct_step(reader, context, run[i], out);
      if (!held)
        return std::unexpected(std::move(held.error()));
      if (*held)
        (*held)->place(run[i], context, file);
    }
  }

  // Object streams, numbered after every direct object; from here on every byte is made here.
  const std::uint64_t base = file.offset() - out.size();
  ObjectStreamWriter streams(tasks, static_cast<std::uint32_t>(order.size() + 1), rows, *security,
                             base, out);
  RunFeeder packed_runs(tasks, readers, context, packed, packed_step);
  bytes::Buffer scratch;
  while (!packed_runs.done()) {
    auto [run, written] = packed_runs.next();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < written.items.size(); ++i) {
      const std::size_t end = written.items[i].end;
      const std::span<const std::uint8_t> bytes(written.bytes.data() + begin, end - begin);
      if (auto added = streams.add(run[i], bytes); !added)
        return std::unexpected(std::move(added.error()));
      begin = end;
    }
    if (written.error)
      return std::unexpected(std::move(*written.error));
    for (std::size_t i = written.items.size(); i < run.size(); ++i) {
      scratch.clear();
      if (auto done = packed_step(reader, context, run[i], scratch); !done)
        return std::unexpected(std::move(done.error()));
      if (auto added = streams.add(run[i], scratch); !added)
        return std::unexpected(std::move(added.error()));
    }
  }
  if (auto finished = streams.finish(); !finished)
    return std::unexpected(std::move(finished.error()));
  const std::uint32_t next_free = streams.next_free();

  // Trailer: the new references, /ID as found, nothing else of the old one.
  Dict fresh;
  auto carry_ref = [&](std::string_view key) {
    const auto ref = trailer.reference(key);
    if (!ref)
      return;
    if (const auto found_number = numbers.find(*ref))
      fresh.set(key, Object(ObjRef{*found_number, 0}));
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
    write_xref_stream(out, base, fresh, std::move(rows));
  } else {
    fresh.set("Size", Object(static_cast<std::int64_t>(next_free)));
    const std::uint64_t table_offset = base + out.size();
    write_xref_table(out, DenseRows{std::span<const Row>(rows).subspan(1), 1}, true);
    append(out, "trailer\n");
    write_dict(fresh, out);
    append(out, fmt::format("\nstartxref\n{}\n%%EOF\n", table_offset));
  }
  return std::move(file).finish();
}

} // namespace folvex_cos::writer
