#pragma once
// One PDF in the object layer: opening a file (cross-reference sections, repair), loading objects
// on demand through two caches shared by a document and all its clones, object streams, local
// edits, and the bounded reader the writers use.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_crypt {
struct SecurityHandler;
struct EncryptOptions;
}  // namespace folvex_crypt

namespace folvex_cos::document {

using SharedObject = std::shared_ptr<const object::Object>;

constexpr std::uint64_t max_stream_limit = 1073741824;  // 1 GiB: every decode is capped there
constexpr std::size_t max_nested_loads = 32;            // deeper chains of loads are cycles
constexpr std::size_t max_sections = 10000;             // longer chains of sections are loops

// Where an object of the file is.
struct XrefEntry {
  enum class Kind : std::uint8_t { Free, InFile, Compressed };
  Kind kind = Kind::Free;
  std::uint16_t gen = 0;     // Free, InFile
  std::uint64_t offset = 0;  // InFile: the position the file states for the object's header
  std::uint32_t stream = 0;  // Compressed: the object stream's number
  std::uint32_t index = 0;   // Compressed: the position in that stream's table

  static XrefEntry free(std::uint16_t gen) { return {Kind::Free, gen}; }
  static XrefEntry in_file(std::uint16_t gen, std::uint64_t offset) {
    return {Kind::InFile, gen, offset};
  }
  static XrefEntry compressed(std::uint32_t stream, std::uint32_t index) {
    return {Kind::Compressed, 0, 0, stream, index};
  }
  // A compressed entry's generation reads as 0.
  std::uint16_t generation() const { return kind == Kind::Compressed ? 0 : gen; }
  friend bool operator==(const XrefEntry&, const XrefEntry&) = default;
};

// One cross-reference section's entries while it is read.
using XrefMap = std::map<std::uint32_t, XrefEntry>;

// The document's cross-reference index: object number to entry, ascending, immutable once built.
class XrefIndex {
 public:
  using Item = std::pair<std::uint32_t, XrefEntry>;
  XrefIndex() = default;
  explicit XrefIndex(const XrefMap& entries);
  // Items sorted by number with no number twice.
  static XrefIndex from_sorted(std::vector<Item> items);

  const XrefEntry* find(std::uint32_t num) const;
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  std::vector<Item>::const_iterator begin() const { return items_.begin(); }
  std::vector<Item>::const_iterator end() const { return items_.end(); }
  // The highest object number, 0 when empty.
  std::uint32_t highest() const { return items_.empty() ? 0 : items_.back().first; }

 private:
  std::vector<Item> items_;
};

// A cross-reference section as read: its offset as the file states it.
struct XrefSection {
  std::uint64_t offset = 0;
  bool is_stream = false;
  friend bool operator==(const XrefSection&, const XrefSection&) = default;
};

// One local edit: a replacement object, or the number deleted.
struct Slot {
  enum class Kind : std::uint8_t { Present, Free };
  Kind kind = Kind::Present;
  std::uint16_t gen = 0;
  SharedObject object;  // Present

  static Slot present(std::uint16_t gen, SharedObject object) {
    return {Kind::Present, gen, std::move(object)};
  }
  static Slot free(std::uint16_t gen) { return {Kind::Free, gen, nullptr}; }
};

// A decoded object stream: its table (object number, offset into data) and its data.
struct ObjStm {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> entries;
  std::shared_ptr<const bytes::Buffer> data;
  std::uint32_t declared = 0;  // the table size /N asked for, after clamping
};

// What read_section answers: the section's trailer and whether it was a stream.
struct SectionRead {
  object::Dict trailer;
  bool is_stream = false;
};

// How often a family of documents has worked on its file; for tests and diagnostics.
struct LoadStats {
  std::uint64_t object_parses = 0;   // objects put into the shared object cache
  std::uint64_t objstm_decodes = 0;  // object streams put into the shared stream cache
  std::uint64_t header_scans = 0;    // whole-file scans for object headers
};

// The shared caches and the header index; defined with the loader.
struct ObjectCache;
struct ObjStmCache;
struct HeaderIndex;
struct ObjectNotes;
std::shared_ptr<ObjectCache> new_object_cache();
std::shared_ptr<ObjStmCache> new_objstm_cache();
std::shared_ptr<HeaderIndex> new_header_index();
std::shared_ptr<ObjectNotes> new_object_notes();

class ObjectReader;
class OriginalObjects;

class Document {
 public:
  // A document with no file and no objects; new_empty() starts a new file.
  Document() = default;

  // --- Opening -----------------------------------------------------------------------------
  // The only way a file becomes a document. Keeps the buffer (never copies it); stream_limit is
  // the smaller of limit and 1 GiB, and below 1 GiB the document is read-only.
  static std::expected<Document, CosError> open_with_stream_limit(
      bytes::SharedBuffer bytes, std::optional<std::string> password, std::uint64_t limit);
  // Reads the cross-reference section (table or stream) at offset into entries.
  static std::expected<SectionRead, CosError> read_section(std::span<const std::uint8_t> bytes,
                                                           std::uint64_t limit,
                                                           std::uint64_t offset, XrefMap& entries);
  // Byte positions where the file's revisions end, strictly increasing; empty after a rebuild.
  std::vector<std::uint64_t> revision_ends() const;
  // Checks the trailer's /Encrypt entry. An entry that names no dictionary is dropped with a
  // repair note; otherwise the password is tried on it and, on success, the security handler is
  // installed (objects then load decrypted) and the caches are renewed.
  std::expected<void, CosError> authenticate(const object::Object& encrypt_entry,
                                             const std::optional<std::string>& password);

  // --- Loading -----------------------------------------------------------------------------
  // Local edits, then the shared cache, then the file. The generation plays no part.
  std::expected<SharedObject, CosError> try_get(std::uint32_t num) const;
  // try_get with every error turned into a new Null.
  SharedObject get(std::uint32_t num) const;
  // A Reference becomes get of its number; anything else comes back as a shared copy.
  SharedObject resolve(const object::Object& object) const;
  // The decoded object stream num, through the shared stream cache.
  std::expected<std::shared_ptr<const ObjStm>, CosError> objstm(std::uint32_t num) const;
  // A copy with two new, private caches, kept small, for reading every object of a file.
  ObjectReader object_reader() const;
  // The given numbers as the file has them (local edits dropped), in the given order.
  OriginalObjects scan_original_objects_subset(std::vector<std::uint32_t> numbers) const;

  // --- Changes and queries -----------------------------------------------------------------
  // Stores value (adopted) under next_number with generation 0.
  object::ObjRef add(object::Object value);
  // Stores object (adopted) under num; next_number moves past num.
  void set(std::uint32_t num, std::uint16_t gen, object::Object object);
  // Changes the dictionary (or stream dictionary) of an object and stores it with set.
  std::expected<void, CosError> update_dict(object::ObjRef reference,
                                            const std::function<void(object::Dict&)>& change);
  // A stream viewing part of another document's file gets a buffer of its own.
  object::Object adopt(object::Object object) const;
  // Shares the file, index, caches and security; copies the edits and the small fields.
  Document clone() const { return *this; }
  // A new file: an empty page tree (1 0 R) and a catalog (2 0 R).
  static Document new_empty();
  std::vector<std::uint32_t> object_numbers() const;
  std::vector<std::uint32_t> modified_objects() const;
  std::uint16_t generation(std::uint32_t num) const;
  std::optional<object::ObjRef> root() const;
  // Appends a note; copies made earlier keep their list.
  void note_repair(std::string text);
  // What reading single objects repaired so far (a dictionary left open before "endobj", a value
  // where a key belongs), one note per object in number order. Objects are read on demand, after
  // the opening's notes were taken, so these are kept apart; shared by the family.
  std::vector<std::string> object_notes() const;

  // --- Security for saving -------------------------------------------------------------------
  // Saves from now on with a new handler and a new /Encrypt dictionary (the file is still read
  // with the handler it was opened with). Fails only when the system's random source fails.
  std::expected<void, CosError> set_encryption(const folvex_crypt::EncryptOptions& options);
  // Saves from now on without encryption.
  void remove_encryption();

  // For tests and diagnostics: what this family of documents has parsed and scanned.
  LoadStats load_stats() const;
  // How many times object num has been parsed into the shared cache (0 when not cached).
  std::uint32_t parse_count(std::uint32_t num) const;

  // --- Fields --------------------------------------------------------------------------------
  bytes::SharedBuffer bytes = std::make_shared<const bytes::Buffer>();
  std::uint64_t header_offset = 0;  // position of "%PDF-" (0 when absent)
  std::string version;
  object::Dict trailer;
  std::shared_ptr<const XrefIndex> xref = std::make_shared<const XrefIndex>();
  std::shared_ptr<const std::vector<XrefSection>> sections =
      std::make_shared<const std::vector<XrefSection>>();
  std::shared_ptr<const std::vector<std::string>> notes =
      std::make_shared<const std::vector<std::string>>();
  std::shared_ptr<ObjectCache> object_cache = new_object_cache();
  std::shared_ptr<ObjStmCache> objstm_cache = new_objstm_cache();
  std::uint64_t stream_limit = max_stream_limit;
  std::map<std::uint32_t, Slot> edits;
  std::shared_ptr<const folvex_crypt::SecurityHandler> security;
  std::optional<std::uint32_t> encrypt_object;
  // Objects reached from that file's /Encrypt dictionary (the dictionary included): the handler
  // reads them as they are, so they are never decrypted.
  std::shared_ptr<const std::vector<std::uint32_t>> plain_objects;
  std::shared_ptr<const folvex_crypt::SecurityHandler> new_security;
  std::optional<std::uint32_t> new_encrypt_object;
  bool security_changed = false;
  bool full_rewrite = false;
  std::uint32_t next_number = 1;

 private:
  friend class ObjectReader;
  // The loading chain of an in-file object: at its offset, at offset + header_offset, then the
  // last header in the file that carries the number.
  std::expected<object::Object, CosError> load(std::uint32_t num, std::uint64_t offset) const;
  std::expected<object::Object, CosError> load_compressed(std::uint32_t num,
                                                          const XrefEntry& entry) const;

  // Every object header of the file, found in one scan and shared by the family.
  std::shared_ptr<HeaderIndex> header_index_ = new_header_index();
  std::shared_ptr<ObjectNotes> object_notes_ = new_object_notes();
};

// A document copy with private caches that stay small (at most 127 entries and about 8 MiB each),
// so that reading every object of a large file does not keep them all in memory.
class ObjectReader {
 public:
  std::expected<SharedObject, CosError> try_get(std::uint32_t num);
  SharedObject get(std::uint32_t num);
  // The decoded object stream num, kept while the private caches stay small.
  std::expected<std::shared_ptr<const ObjStm>, CosError> object_stream(std::uint32_t num);
  const Document& document() const { return doc_; }

 private:
  friend class Document;
  explicit ObjectReader(Document doc) : doc_(std::move(doc)) {}
  void trim(std::uint32_t num);
  void trim_keeping(std::optional<std::uint32_t> holder);

  Document doc_;
  std::size_t remembered_streams_ = 0;
};

// One object as the file has it.
struct OriginalObject {
  std::uint32_t num = 0;
  std::uint16_t gen = 0;
  std::expected<SharedObject, CosError> object;
};

// Steps over chosen object numbers through an object reader without local edits.
class OriginalObjects {
 public:
  // The next number's object, or none after the last.
  std::optional<OriginalObject> next();

 private:
  friend class Document;
  OriginalObjects(ObjectReader reader, std::vector<std::uint32_t> numbers)
      : reader_(std::move(reader)), numbers_(std::move(numbers)) {}

  ObjectReader reader_;
  std::vector<std::uint32_t> numbers_;
  std::size_t next_ = 0;
};

// The bytes an object holds apart from the file buffer (string storage, stream data of its own).
std::uint64_t owned_bytes(const object::Object& object, const bytes::SharedBuffer& file);

}  // namespace folvex_cos::document
