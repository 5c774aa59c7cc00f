// Loading objects on demand: local edits, the shared cache, then the file (in-file objects through
// the three-step loading chain, compressed ones through their object stream).
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "document_cache.h"
#include "folvex/cos/parser.h"
#include "folvex/cos/security.h"
#include "byte_text.h"

namespace folvex_cos::document {

using object::Object;

// Remembers indirect /Length lookups on this thread by object number alone, without the document,
// so entries must not outlive the outermost load; the LoadGuard destructor empties the map then.
thread_local std::unordered_map<std::uint32_t, std::optional<std::int64_t>> LENGTHS;

namespace {

thread_local std::vector<std::uint32_t> loading;  // numbers this thread is loading, innermost last

using folvex_cos::detail::is_digit;

using folvex_cos::detail::clamp_offset;

// The value of an indirect /Length, found once per outermost load.
std::optional<std::int64_t> length_of(void* context, std::uint32_t num, std::uint16_t) {
  // A stored nullopt is a hit too: a length that could not be read is not tried again during the
  // same outermost load.
  if (auto it = LENGTHS.find(num); it != LENGTHS.end()) return it->second;
  const auto* doc = static_cast<const Document*>(context);
  std::optional<std::int64_t> value;
  // Goes through try_get and so through its cycle check. If stream 5 has /Length 5 0 R, number 5
  // is already in loading, the call is refused and the length becomes nullopt instead of recursing
  // without end.
  if (auto loaded = doc->try_get(num)) value = (*loaded)->as_int();
  LENGTHS[num] = value;
  return value;
}

// An optional plus and digits: what the header reader could take for a generation.
bool looks_unsigned(std::string_view token) {
  // "12" and "+12" pass; "", "+" and "-1" do not.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
    return is_digit(static_cast<std::uint8_t>(c));
  });
}

// An object read from the file, decrypted for the number and generation of its header unless
// the document has no handler or the object belongs to the encryption dictionary.
std::expected<Object, CosError> decrypted(const Document& doc, parser::IndirectObject found) {
  if (!doc.security || found.num == doc.encrypt_object) return std::move(found.object);
  // plain_objects has to be in ascending order for this search; the objects it lists are returned
  // as they were read.
  if (doc.plain_objects &&
      std::binary_search(doc.plain_objects->begin(), doc.plain_objects->end(), found.num)) {
    return std::move(found.object);
  }
  return security::walk(found.object, *doc.security, found.num, found.gen, true);
}

// Notes what the reading of one object repaired, once per object number.
void note_object_repairs(ObjectNotes& notes, const parser::IndirectObject& parsed) {
  if (parsed.dicts_ended_at_endobj == 0 && parsed.stray_values_dropped == 0) return;
  // With both repairs the text becomes, for example, "object 7: a dictionary left open ends at
  // endobj; 2 values where a dictionary key belongs dropped".
  std::string text = fmt::format("object {}:", parsed.num);
  if (parsed.dicts_ended_at_endobj != 0) text += " a dictionary left open ends at endobj";
  if (parsed.stray_values_dropped != 0) {
    text += parsed.dicts_ended_at_endobj != 0 ? ";" : "";
    text += fmt::format(" {} where a dictionary key belongs dropped",
                        parsed.stray_values_dropped == 1
                            ? std::string("a value")
                            : fmt::format("{} values", parsed.stray_values_dropped));
  }
  // try_emplace keeps the first note when an object is parsed again, for instance after
  // clear_objects. The result of with is ignored, so a note that cannot be stored does not fail
  // the load.
  notes.by_number.with([&](std::map<std::uint32_t, std::string>& by_number) {
    by_number.try_emplace(parsed.num, std::move(text));
  });
}

}  // namespace

std::shared_ptr<ObjectCache> new_object_cache() { return std::make_shared<ObjectCache>(false); }
std::shared_ptr<ObjectCache> new_reader_object_cache() {
  return std::make_shared<ObjectCache>(true);
}
std::shared_ptr<ObjStmCache> new_objstm_cache() { return std::make_shared<ObjStmCache>(); }
std::shared_ptr<HeaderIndex> new_header_index() { return std::make_shared<HeaderIndex>(); }
std::shared_ptr<ObjectNotes> new_object_notes() { return std::make_shared<ObjectNotes>(); }

SharedObject shared_null() {
  static const SharedObject null = std::make_shared<const Object>();
  return null;
}

// The map and its byte total must be reset together, since try_get subtracts an entry's old share
// from that total. Per-object parse counts go with the entries, while the cache-wide parses
// counter keeps running. Objects already handed out live on through their shared pointers.
bool clear_objects(ObjectCache& cache) {
  return cache.objects.with([](ObjectTable& table) {
    table.map.clear();
    table.owned_total = 0;
  });
}

bool clear_streams(ObjStmCache& cache) {
  return cache.streams.with([](auto& map) { map.clear(); });
}

// Pushes without checking, so ask refused(num) first. Guards must end in reverse order of
// creation, because the destructor pops the last number whichever it is.
LoadGuard::LoadGuard(std::uint32_t num) { loading.push_back(num); }

LoadGuard::~LoadGuard() {
  loading.pop_back();
  if (loading.empty()) LENGTHS.clear();
}

// Both tests look only at the current thread's stack, so two threads may load the same object at
// once without either being refused.
bool LoadGuard::refused(std::uint32_t num) {
  return loading.size() >= max_nested_loads ||
         std::find(loading.begin(), loading.end(), num) != loading.end();
}

// Returns the run of headers for one number, ordered by ascending offset. With (3,10), (7,50),
// (7,900), (9,70), number 7 gives the two middle pairs and number 8 an empty span. The span points
// into headers, so build_header_index must have run before.
std::span<const std::pair<std::uint32_t, std::uint64_t>> HeaderIndex::candidates(
    std::uint32_t num) const {
  auto first = std::lower_bound(headers.begin(), headers.end(), num,
                                [](const auto& item, std::uint32_t n) { return item.first < n; });
  auto last = std::upper_bound(first, headers.end(), num,
                               [](std::uint32_t n, const auto& item) { return n < item.first; });
  return {first, last};
}

// A header candidate is the number in plain decimal at the start of the file or after white
// space, followed by one space, a second number and "obj". Only the shape is checked here; the
// loader parses the candidates of one number, last first, when it needs them.
void build_header_index(HeaderIndex& index, std::span<const std::uint8_t> file) {
  // Concurrent callers wait here until the one scan is done, and later calls return at once,
  // whatever file they pass; an index therefore belongs to a single file. The list is built in a
  // local and moved in at the end.
  std::call_once(index.built, [&] {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> found;
    const std::size_t n = file.size();
    for (std::size_t p = 0; p < n; ++p) {
      if (!is_digit(file[p]) || (p != 0 && !parser::is_white(file[p - 1]))) continue;
      const std::size_t start = p;
      std::size_t q = p;
      std::uint64_t value = 0;
      bool fits = true;
      for (; q < n && is_digit(file[q]); ++q) {
        // Accumulation stops at the first value above 32 bits, so the 64-bit value cannot wrap
        // however long the run is; the loop still goes on to find the end of the digits.
        if (fits) value = value * 10 + (file[q] - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) fits = false;
      }
      // "0" and "10" are plain, "00" and "07" are not.
      const bool plain = file[start] != '0' || q - start == 1;
      const std::size_t run_end = q;
      p = run_end - 1;  // the bytes inside the run follow digits, so none of them can start one
      if (!fits || !plain || run_end >= n || file[run_end] != ' ') continue;
      parser::Lexer lex(file, run_end);
      lex.skip_space();
      if (!looks_unsigned(lex.token())) continue;
      if (!lex.eat_keyword("obj")) continue;
      found.emplace_back(static_cast<std::uint32_t>(value), start);
    }
    // Orders by number, then by offset. The binary searches in candidates need the first, and load
    // relies on the second to meet the last header first.
    std::sort(found.begin(), found.end());
    index.headers = std::move(found);
    index.scans.fetch_add(1, std::memory_order_relaxed);
  });
}

// Edits are looked up first so that a local change hides both the cache and the file. A number
// with no usable cross-reference entry gives a null object, not an error, and that null is cached
// like any other result. Errors are not cached, so a failed number is tried afresh on the next
// call.
std::expected<SharedObject, CosError> Document::try_get(std::uint32_t num) const {
  if (auto slot = edits.find(num); slot != edits.end()) {
    if (slot->second.kind == Slot::Kind::Present && slot->second.object) return slot->second.object;
    return std::make_shared<const Object>();
  }

  SharedObject hit;
  // The table is not held while the object loads, because loading can come back here for a /Length
  // or an object stream. Two threads may thus parse the same object; the later one replaces the
  // entry and both results stay usable.
  if (!object_cache->objects.with([&](ObjectTable& table) {
        if (auto it = table.map.find(num); it != table.map.end()) hit = it->second.object;
      })) {
    return std::unexpected(CosError::poisoned());
  }
  if (hit) return hit;

  // Must come before the guard, which pushes num itself and would make this test refuse every
  // load.
  if (LoadGuard::refused(num)) {
    return std::unexpected(
        CosError::syntax(fmt::format("reference cycle while loading object {}", num), 0));
  }
  LoadGuard guard(num);

  std::expected<Object, CosError> loaded = Object();
  if (const XrefEntry* entry = xref->find(num)) {
    if (entry->kind == XrefEntry::Kind::Compressed) {
      loaded = load_compressed(num, *entry);
    } else if (entry->kind == XrefEntry::Kind::InFile) {
      loaded = load(num, entry->offset);
    }
  }
  if (!loaded) return std::unexpected(loaded.error());

  auto shared = std::make_shared<const Object>(std::move(*loaded));
  const std::uint64_t owned = object_cache->track_owned ? owned_bytes(*shared, bytes) : 0;
  if (!object_cache->objects.with([&](ObjectTable& table) {
        auto& cached = table.map[num];
        // Takes out the entry's old share before adding the new one, so a replaced object is not
        // counted twice: 500 in total with 120 replaced by 150 gives 530. A sum that overflows
        // stays at the maximum.
        table.owned_total -= cached.owned;
        if (__builtin_add_overflow(table.owned_total, owned, &table.owned_total)) {
          table.owned_total = std::numeric_limits<std::uint64_t>::max();
        }
        cached.object = shared;
        cached.owned = owned;
        ++cached.parses;
      })) {
    return std::unexpected(CosError::poisoned());
  }
  object_cache->parses.fetch_add(1, std::memory_order_relaxed);
  return shared;
}

// Turns every error, be it a cycle, a missing object or a poisoned cache, into null; use try_get
// where the difference matters.
SharedObject Document::get(std::uint32_t num) const {
  auto loaded = try_get(num);
  return loaded ? *loaded : std::make_shared<const Object>();
}

// Follows one reference and ignores its generation. If the loaded object is itself a reference, it
// is returned as such. A direct object is copied.
SharedObject Document::resolve(const Object& object) const {
  if (auto ref = object.as_ref()) return get(ref->num);
  return std::make_shared<const Object>(object);
}

// Tries the offset as given, then counted from the header, then the scanned headers, and accepts a
// parse only if its header carries num. With 20 bytes before "%PDF-" and offset 1000, it tries
// 1000, then 1020, then the scan.
std::expected<Object, CosError> Document::load(std::uint32_t num, std::uint64_t offset) const {
  const std::span<const std::uint8_t> file(*bytes);
  // The parser takes its context as a plain void pointer; length_of casts it back to const
  // Document, so nothing is modified through it.
  void* self = const_cast<void*>(static_cast<const void*>(this));
  auto at = [&](std::uint64_t position) -> std::optional<parser::IndirectObject> {
    auto parsed = parser::parse_indirect_in(file, &bytes, clamp_offset(position, file.size()), self,
                                            length_of);
    if (parsed && parsed->num == num) {
      note_object_repairs(*object_notes_, *parsed);
      return std::move(*parsed);
    }
    return std::nullopt;
  };

  if (auto found = at(offset)) return decrypted(*this, std::move(*found));
  if (header_offset != 0) {
    std::uint64_t shifted = 0;
    // Saturates so that an overflowing sum cannot wrap round to a small offset that looks valid.
    if (__builtin_add_overflow(offset, header_offset, &shifted)) {
      shifted = std::numeric_limits<std::uint64_t>::max();
    }
    if (auto found = at(shifted)) return decrypted(*this, std::move(*found));
  }

  // The last header in the file that carries the number and parses.
  build_header_index(*header_index_, file);
  const auto candidates = header_index_->candidates(num);
  // Runs backwards because an incremental update appends newer versions of an object later in the
  // file. length_of cannot be used with the null context passed here, as it dereferences the
  // document.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    auto parsed = parser::parse_indirect_in(file, &bytes, clamp_offset(it->second, file.size()),
                                            nullptr, parser::no_lengths);
    if (parsed && parsed->num == num) {
      note_object_repairs(*object_notes_, *parsed);
      return decrypted(*this, std::move(*parsed));
    }
  }
  return std::unexpected(CosError::missing(num));
}

std::expected<Object, CosError> Document::load_compressed(std::uint32_t num,
                                                          const XrefEntry& entry) const {
  auto stream = objstm(entry.stream);
  if (!stream) return std::unexpected(stream.error());
  const auto& entries = (*stream)->entries;
  const std::pair<std::uint32_t, std::uint64_t>* found = nullptr;
  // The index is only a hint, used when that slot really carries num; otherwise the first entry
  // with the number is taken.
  if (entry.index < entries.size() && entries[entry.index].first == num) {
    found = &entries[entry.index];
  } else {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [num](const auto& item) { return item.first == num; });
    if (it != entries.end()) found = &*it;
  }
  if (!found) return std::unexpected(CosError::missing(num));
  const std::span<const std::uint8_t> data(*(*stream)->data);
  parser::Lexer lex(data, clamp_offset(found->second, data.size()));
  // No decryption here: the container stream already went through it when it was loaded from the
  // file. The offset counts from the start of the decoded data, as objstm has added /First.
  return lex.object_depth(0);
}

// Notes come out in ascending object number, the order of the map.
std::vector<std::string> Document::object_notes() const {
  std::vector<std::string> out;
  object_notes_->by_number.with([&](const std::map<std::uint32_t, std::string>& notes) {
    out.reserve(notes.size());
    for (const auto& [num, text] : notes) out.push_back(text);
  });
  return out;
}

// Three separate relaxed reads, so under concurrent loading the figures need not belong to the
// same moment.
LoadStats Document::load_stats() const {
  return {object_cache->parses.load(std::memory_order_relaxed),
          objstm_cache->decodes.load(std::memory_order_relaxed),
          header_index_->scans.load(std::memory_order_relaxed)};
}

// Zero when the object was never cached, or not since clear_objects.
std::uint32_t Document::parse_count(std::uint32_t num) const {
  std::uint32_t count = 0;
  object_cache->objects.with([&](ObjectTable& table) {
    if (auto it = table.map.find(num); it != table.map.end()) count = it->second.parses;
  });
  return count;
}

}  // namespace folvex_cos::document
