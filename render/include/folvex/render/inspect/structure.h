#pragma once
// Object access for inspection: one read-only interface over a document's objects, served either
// by the object layer's document (objects converted on first use) or by a document that the
// platform's PDF object model read from the file bytes itself. The values handed out are this
// small object model of our own.
#include <fmt/core.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_platform::mupdf {
class ModelDocument;
}  // namespace folvex_platform::mupdf

namespace folvex_render::structure {

// Conversion depth past which a value is refused; deeper values are hostile or cyclic.
constexpr std::uint32_t max_conversion_depth = 100;
// Reference hops at which dereferencing gives up (chains of up to 127 references resolve).
constexpr std::uint32_t max_reference_hops = 128;
// Page-tree nodes deeper than this are skipped; real trees are a handful of levels deep.
constexpr std::uint32_t max_page_tree_depth = 256;
// "Parent" chain nodes a font lookup walks before it calls the chain a cycle.
constexpr std::size_t max_parent_chain = 100;
// Page numbers are 32-bit: the walk stops before the count would pass this.
constexpr std::uint64_t max_page_count = 4294967294;
// Decompressed-stream cap for reading a file with the platform model.
constexpr std::uint64_t model_stream_cap = 268435456;

// An object id: object number and generation.
struct ObjectId {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
  friend auto operator<=>(const ObjectId&, const ObjectId&) = default;
};

enum class ObjectKind {
  Null,
  Boolean,
  Integer,
  Real,
  Name,
  String,
  Array,
  Dictionary,
  Stream,
  Reference
};

// "Null", "Boolean", "Integer", "Real", "Name", "String", "Array", "Dictionary", "Stream",
// "Reference".
std::string_view kind_name(ObjectKind kind);

// The errors of structure operations; message() is the text users may see inside a note.
struct StructureError {
  enum class Kind {
    NotFound,        // "object ID {} {} not found"
    ReferenceLimit,  // "dereferencing object reached limit, may indicate a reference cycle"
    NestingLimit,    // "object graph traversal reached the nesting-depth limit, may indicate a
                     // reference cycle"
    WrongType,       // "object has wrong type; expected type {} but found type {}"
    ReferenceCycle,  // "reference cycle with object ID {} {}"
    MissingKey,      // "missing key /{}"
    Model,           // the platform model's own text (reading the file, decoding a stream)
  };

  Kind kind = Kind::NotFound;
  ObjectId id;                             // NotFound, ReferenceCycle
  ObjectKind expected = ObjectKind::Null;  // WrongType
  ObjectKind found = ObjectKind::Null;     // WrongType
  std::string text;                        // MissingKey: the key's bytes; Model: its text

  static StructureError not_found(ObjectId id) { return {Kind::NotFound, id, {}, {}, {}}; }
  static StructureError reference_limit() { return {Kind::ReferenceLimit, {}, {}, {}, {}}; }
  static StructureError nesting_limit() { return {Kind::NestingLimit, {}, {}, {}, {}}; }
  static StructureError wrong_type(ObjectKind expected, ObjectKind found) {
    return {Kind::WrongType, {}, expected, found, {}};
  }
  static StructureError reference_cycle(ObjectId id) {
    return {Kind::ReferenceCycle, id, {}, {}, {}};
  }
  static StructureError missing_key(std::string_view key) {
    return {Kind::MissingKey, {}, {}, {}, std::string(key)};
  }
  static StructureError model(std::string text) {
    return {Kind::Model, {}, {}, {}, std::move(text)};
  }

  std::string message() const;
  friend bool operator==(const StructureError&, const StructureError&) = default;
};

// --- Values --------------------------------------------------------------------------------

class Object;
struct DictionaryEntry;

struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};

// A name's bytes, without the slash.
struct Name {
  std::string bytes;
  friend bool operator==(const Name&, const Name&) = default;
};

// String bytes and the form they were written in.
struct String {
  std::string bytes;
  bool hex = false;
  friend bool operator==(const String&, const String&) = default;
};

using Array = std::vector<Object>;

// Name keys to values in insertion order; keys are unique.
class Dictionary {
 public:
  Dictionary();
  Dictionary(const Dictionary&);
  Dictionary(Dictionary&&) noexcept;
  Dictionary& operator=(const Dictionary&);
  Dictionary& operator=(Dictionary&&) noexcept;
  ~Dictionary();

  // The value under key, or the missing-key error naming it.
  std::expected<const Object*, StructureError> get(std::string_view key) const;
  // The value under key, or null.
  const Object* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // The "Type" entry's name: missing key, or wrong type (expected Name) when it is no name.
  std::expected<std::string_view, StructureError> type_name() const;
  // Replaces the value where the key stands, else appends the entry.
  void set(std::string_view key, Object value);
  // Room for n entries in all, so that filling it allocates once.
  void reserve(std::size_t n);

  const std::vector<DictionaryEntry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  friend bool operator==(const Dictionary& a, const Dictionary& b);

 private:
  std::vector<DictionaryEntry> entries_;
};

// A stream: its dictionary and a copy of its raw, still-encoded bytes.
struct Stream {
  Dictionary dict;
  std::vector<std::uint8_t> data;
  friend bool operator==(const Stream&, const Stream&) = default;
};

// One value of the model.
class Object {
 public:
  using Value = std::variant<Null, bool, std::int64_t, float, Name, String, Array, Dictionary,
                             Stream, ObjectId>;

  Object() = default;
  Object(Null) {}
  Object(bool b) : v_(b) {}
  Object(std::int64_t i) : v_(i) {}
  Object(int i) : v_(std::int64_t{i}) {}
  Object(float f) : v_(f) {}
  Object(Name n) : v_(std::move(n)) {}
  Object(String s) : v_(std::move(s)) {}
  Object(Array a) : v_(std::move(a)) {}
  Object(Dictionary d) : v_(std::move(d)) {}
  Object(Stream s) : v_(std::move(s)) {}
  Object(ObjectId r) : v_(r) {}
  Object(const char*) = delete;  // would silently become a Boolean

  static Object name(std::string_view bytes) { return Object(Name{std::string(bytes)}); }
  static Object string(std::string_view bytes, bool hex = false) {
    return Object(String{std::string(bytes), hex});
  }

  ObjectKind kind() const { return static_cast<ObjectKind>(v_.index()); }
  bool is_null() const { return kind() == ObjectKind::Null; }

  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_integer() const;
  std::optional<float> as_real() const;
  // An Integer or a Real, as a double.
  std::optional<double> as_number() const;
  std::optional<std::string_view> as_name() const;
  std::optional<ObjectId> as_reference() const;
  const String* as_string() const { return std::get_if<String>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  const Dictionary* as_dictionary() const { return std::get_if<Dictionary>(&v_); }
  const Stream* as_stream() const { return std::get_if<Stream>(&v_); }
  // The dictionary of a Dictionary, or the stream dictionary of a Stream; null otherwise.
  const Dictionary* dict_or_stream_dict() const;

  const Value& value() const { return v_; }
  Value& value() { return v_; }

  friend bool operator==(const Object& a, const Object& b) { return a.v_ == b.v_; }

 private:
  Value v_;
};

struct DictionaryEntry {
  std::string key;
  Object value;
  friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

// The stream's data with its filters applied, at most `limit` bytes of output (capped at 1 GiB).
// A stream without "Filter" gives its stored bytes. Errors are Model errors with the decoder's
// text.
std::expected<std::vector<std::uint8_t>, StructureError> decoded(const Stream& stream,
                                                                 std::uint64_t limit);

// --- Conversion from the object layer -----------------------------------------------------

// The object layer's value in this model, or the nesting-limit error when depth passes
// max_conversion_depth somewhere inside. Stream bytes are copied raw, never decoded.
std::expected<Object, StructureError> convert(const folvex_cos::object::Object& object,
                                              std::uint32_t depth);
// A dictionary costs one level for itself and one for its values.
std::expected<Dictionary, StructureError> convert_dict(const folvex_cos::object::Dict& dict,
                                                       std::uint32_t depth);

// --- The interface ------------------------------------------------------------------------

// What dereferencing found: the id of the last reference followed (none when the object was no
// reference) and the final, non-reference object (borrowed).
struct Dereferenced {
  std::optional<ObjectId> id;
  const Object* object = nullptr;
};

using PageMap = std::map<std::uint32_t, ObjectId>;         // page number (from 1) to page id
using FontMap = std::map<std::string, const Dictionary*>;  // resource name to font dictionary

// Read-only object access. Returned pointers are never null and borrow from the structure (or,
// for a non-reference passed to dereference, from the caller); they stay valid while it lives.
// Used by one thread at a time.
class Structure {
 public:
  virtual ~Structure() = default;

  // The trailer dictionary.
  virtual const Dictionary& trailer() const = 0;
  // The object stored under id, or not found.
  virtual std::expected<const Object*, StructureError> get_object(ObjectId id) const = 0;
  // Whether the document is encrypted.
  virtual bool encrypted() const = 0;
  // Follows a reference chain (at most max_reference_hops - 1 references).
  virtual std::expected<Dereferenced, StructureError> dereference(const Object& object) const = 0;
  // The dictionary stored under id, references followed; a Stream is wrong type.
  virtual std::expected<const Dictionary*, StructureError> get_dictionary(ObjectId id) const = 0;
  // The catalog: the trailer's "Root", which must be a Reference to a dictionary.
  virtual std::expected<const Dictionary*, StructureError> catalog() const = 0;
  // Page number to page id in document order; never fails (damage gives a partial map).
  virtual PageMap get_pages() const = 0;
  // The page's font resources by name, the page's own names first.
  virtual std::expected<FontMap, StructureError> get_page_fonts(ObjectId page) const = 0;
  // The object stored under id for one reading: the kept object when there is one, otherwise
  // possibly a conversion of its own that `held` owns and nothing keeps. Objects met through
  // its references are looked up and kept as usual.
  struct Once {
    const Object* object = nullptr;
    std::shared_ptr<const Object> held;
  };
  virtual std::expected<Once, StructureError> read_once(ObjectId id) const {
    auto kept = get_object(id);
    if (!kept) return std::unexpected(kept.error());
    return Once{*kept, nullptr};
  }
  // Whether several threads may look objects up at the same time.
  virtual bool concurrent_lookups() const { return false; }
  // Loads and keeps the given objects ahead of their lookups, spread over up to `threads`
  // threads; a hint only (unknown ids are skipped).
  virtual void prefetch(std::span<const ObjectId> ids, unsigned threads) const {
    (void)ids;
    (void)threads;
  }

 protected:
  Structure() = default;
  Structure(const Structure&) = default;
  Structure(Structure&&) = default;
  Structure& operator=(const Structure&) = default;
  Structure& operator=(Structure&&) = default;
};

// Objects one structure converted (streams left out, whose data would be kept with them), each
// beside the object layer's object it came from. A structure over an edited copy of the same
// document takes over the conversion of every object that is still that same object layer object
// there: the edit left it alone, and converting it again would give the same.
struct ConvertedObjects {
  struct Entry {
    folvex_cos::document::SharedObject source;
    std::shared_ptr<const Object> object;
  };
  std::unordered_map<std::uint32_t, Entry> by_number;
};

// The objects of an object layer document, each converted on its first lookup. Lookups may come
// from several threads at once: each object is still loaded and converted only once.
class LazyStructure final : public Structure {
 public:
  // Converts the trailer at depth 0; a failure there means no structure can be built. With
  // `shared_cache` the objects load through the document's own shared cache, for a document
  // whose objects were mostly read already; else through small private ones.
  // With `earlier`, the conversions it holds are taken over where they still serve, and every
  // object read is kept, also those read once, so that `converted` can hand them on.
  static std::expected<LazyStructure, StructureError> build(
      folvex_cos::document::Document doc, bool shared_cache = false,
      std::shared_ptr<const ConvertedObjects> earlier = nullptr);

  LazyStructure(LazyStructure&&) noexcept;
  LazyStructure& operator=(LazyStructure&&) noexcept;
  LazyStructure(const LazyStructure&) = delete;
  LazyStructure& operator=(const LazyStructure&) = delete;
  ~LazyStructure() override;

  const Dictionary& trailer() const override { return trailer_; }
  std::expected<const Object*, StructureError> get_object(ObjectId id) const override;
  bool encrypted() const override;
  std::expected<Dereferenced, StructureError> dereference(const Object& object) const override;
  std::expected<const Dictionary*, StructureError> get_dictionary(ObjectId id) const override;
  std::expected<const Dictionary*, StructureError> catalog() const override;
  PageMap get_pages() const override;
  std::expected<FontMap, StructureError> get_page_fonts(ObjectId page) const override;
  bool concurrent_lookups() const override { return true; }
  std::expected<Once, StructureError> read_once(ObjectId id) const override;
  void prefetch(std::span<const ObjectId> ids, unsigned threads) const override;

  // Set once any object failed to load or convert; the structure is then incomplete.
  bool conversion_failed() const;
  // The objects converted so far, for a later structure's `earlier`; call it once no lookup runs.
  std::shared_ptr<const ConvertedObjects> converted() const;
  const folvex_cos::document::Document& document() const { return document_; }

 private:
  // Filled at the first lookup; then holds the converted object, or nothing for good. Each
  // object is allocated on its own, so its address holds for the structure's life.
  struct ObjectCell;
  // The object readers lent to lookups and whether any object failed.
  struct Loading;

  LazyStructure(folvex_cos::document::Document doc, Dictionary trailer);
  std::expected<const Object*, StructureError> lookup(ObjectId id) const;
  // The cell of an object number the file has, or null.
  ObjectCell* cell_of(std::uint32_t number) const;
  bool generation_matches(ObjectId id) const;
  void fill(ObjectCell& cell, std::uint32_t number) const;
  // Loads and converts one object, or takes over its earlier conversion; no object (and the
  // failure noted) when either fails.
  struct Loaded {
    folvex_cos::document::SharedObject source;
    std::shared_ptr<const Object> object;
  };
  Loaded load(std::uint32_t number) const;
  // The calling thread's object reader.
  folvex_cos::document::ObjectReader& reader() const;

  folvex_cos::document::Document document_;
  Dictionary trailer_;
  std::vector<std::uint32_t> numbers_;  // ascending; numbers_[i] is cells_[i]'s object
  std::unique_ptr<ObjectCell[]> cells_;
  // Loads objects through small private caches: each object is converted once and kept in its
  // cell, so the object layer's parsed copy is not needed after that.
  std::unique_ptr<Loading> loading_;
  bool shared_cache_ = false;  // loads through the document's shared cache instead
  std::shared_ptr<const ConvertedObjects> earlier_;  // set: conversions taken over, all kept
};

// A document read by the platform's PDF object model from the file bytes: the fallback when the
// object layer cannot serve cleanly. Objects are converted into this model when first asked for.
class ModelStructure final : public Structure {
 public:
  // Reads the bytes (kept, not copied) with an optional password; `stream_cap` bounds what the
  // model decompresses. Errors are Model errors with the reader's text.
  static std::expected<ModelStructure, StructureError> open(folvex_cos::bytes::SharedBuffer bytes,
                                                            std::optional<std::string> password,
                                                            std::uint64_t stream_cap);

  ModelStructure(ModelStructure&&) noexcept;
  ModelStructure& operator=(ModelStructure&&) noexcept;
  ModelStructure(const ModelStructure&) = delete;
  ModelStructure& operator=(const ModelStructure&) = delete;
  ~ModelStructure() override;

  const Dictionary& trailer() const override { return trailer_; }
  std::expected<const Object*, StructureError> get_object(ObjectId id) const override;
  bool encrypted() const override;
  std::expected<Dereferenced, StructureError> dereference(const Object& object) const override;
  std::expected<const Dictionary*, StructureError> get_dictionary(ObjectId id) const override;
  std::expected<const Dictionary*, StructureError> catalog() const override;
  PageMap get_pages() const override;
  std::expected<FontMap, StructureError> get_page_fonts(ObjectId page) const override;

 private:
  ModelStructure(std::unique_ptr<folvex_platform::mupdf::ModelDocument> doc, Dictionary trailer);

  std::unique_ptr<folvex_platform::mupdf::ModelDocument> doc_;
  Dictionary trailer_;
  // Objects as converted, by id (failed lookups are not kept).
  mutable std::map<ObjectId, std::unique_ptr<const Object>> objects_;
  // Font dictionaries handed out by get_page_fonts, kept so the pointers stay valid.
  mutable std::vector<std::unique_ptr<const Dictionary>> fonts_;
};

}  // namespace folvex_render::structure

template <>
struct fmt::formatter<folvex_render::structure::StructureError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_render::structure::StructureError &e,
                                       fmt::format_context &ctx) const;
};

template <>
struct std::hash<folvex_render::structure::ObjectId> {
  std::size_t operator()(const folvex_render::structure::ObjectId& id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.number} << 16) | id.generation);
  }
};
