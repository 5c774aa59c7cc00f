#pragma once
// PDF object values: the ten kinds of PDF value, dictionaries that keep insertion order, streams
// whose data is shared and never copied, and PDF text strings.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "folvex/cos/bytes.h"
#include "folvex/cos/error.h"
#include "folvex/filters/filters.h"

namespace folvex_cos::object {

class Object;

// An indirect reference, displayed as "{num} {gen} R".
struct ObjRef {
  std::uint32_t num = 0;
  std::uint16_t gen = 0;
  friend bool operator==(const ObjRef&, const ObjRef&) = default;
  friend auto operator<=>(const ObjRef&, const ObjRef&) = default;
};

// String bytes (after unescaping) and the form they were read in; the writer picks its own form.
struct PdfString {
  std::string bytes;
  bool hex = false;

  // A string for a PDF text field: the bytes themselves when printable ASCII (plus TAB, LF, CR),
  // else FE FF and UTF-16BE. Takes UTF-8.
  static PdfString text(std::string_view utf8);
  // The Unicode text (UTF-8) of a PDF text string: UTF-16BE, UTF-8 or PDFDocEncoding.
  std::string to_text() const;
  // to_text of these bytes, without making a string of them first.
  static std::string text_of(std::string_view bytes);

  friend bool operator==(const PdfString&, const PdfString&) = default;
};

// A name's bytes without the leading slash; any byte values.
struct Name {
  std::string bytes;
  friend bool operator==(const Name&, const Name&) = default;
};

struct Null {
  friend bool operator==(const Null&, const Null&) = default;
};

struct DictEntry;

// Name keys to objects in insertion order. Lookups find the first entry with the key; the
// setters keep keys unique.
class Dict {
 public:
  Dict() = default;
  Dict(const Dict&);
  Dict(Dict&&) noexcept;
  Dict& operator=(const Dict&);
  Dict& operator=(Dict&&) noexcept;
  ~Dict();

  // Replaces the value where the key stands, else appends the entry.
  void set(std::string_view key, Object value);
  const Object* get(std::string_view key) const;
  Object* get_mut(std::string_view key);
  // as_int of the value; none when absent or not numeric. ("int" itself is a keyword.)
  std::optional<std::int64_t> int_value(std::string_view key) const;
  std::optional<std::string_view> name(std::string_view key) const;
  std::optional<ObjRef> reference(std::string_view key) const;
  // Removes the first entry with the key; the others keep their order.
  std::optional<Object> remove(std::string_view key);
  bool contains(std::string_view key) const;

  const std::vector<DictEntry>& iter() const { return entries_; }
  std::vector<DictEntry>& entries() { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  friend bool operator==(const Dict& a, const Dict& b);

 private:
  std::vector<DictEntry> entries_;
};

// A stream: its dictionary and its raw data exactly as stored (still filtered and, in an
// encrypted file, still encrypted until the loader decrypts it).
struct Stream {
  Dict dict;
  bytes::Bytes data;

  // A stream over a new buffer holding exactly these raw bytes; the dictionary is used as given.
  static Stream from_raw(Dict dict, std::span<const std::uint8_t> raw);
  static Stream from_raw(Dict dict, bytes::Buffer raw);
  // A new FlateDecode stream of the data: /Filter set to FlateDecode, /DecodeParms removed,
  // /Length untouched.
  static Stream flate(Dict dict, std::span<const std::uint8_t> data);

  // The filter chain from /Filter and /DecodeParms (references are not followed; Crypt dropped).
  folvex_filters::Chain filters() const;

  // Every limit is lowered to folvex_filters::max_output first.
  std::expected<bytes::Buffer, CosError> raw_within(std::uint64_t limit) const;
  std::expected<bytes::Buffer, CosError> decoded_within(std::uint64_t limit) const;  // tolerant
  std::expected<bytes::Buffer, CosError> decoded_strict() const;
  // decoded_strict under a smaller limit, for callers that share one budget between streams.
  std::expected<bytes::Buffer, CosError> decoded_strict_within(std::uint64_t limit) const;
  std::expected<bytes::Buffer, CosError> decoded_first_filter_strict(std::uint64_t limit) const;

  friend bool operator==(const Stream&, const Stream&) = default;
};

using Array = std::vector<Object>;

// One PDF value. Copying copies strings, names, arrays and dictionaries; stream data is shared.
class Object {
 public:
  enum class Kind { Null, Bool, Integer, Real, String, Name, Array, Dictionary, Stream, Reference };
  using Value = std::variant<Null, bool, std::int64_t, double, PdfString, Name, Array, Dict, Stream,
                             ObjRef>;

  Object() = default;
  Object(Null) {}
  Object(bool b) : v_(b) {}
  Object(std::int64_t i) : v_(i) {}
  Object(int i) : v_(std::int64_t{i}) {}
  Object(double d) : v_(d) {}
  Object(PdfString s) : v_(std::move(s)) {}
  Object(Name n) : v_(std::move(n)) {}
  Object(Array a) : v_(std::move(a)) {}
  Object(Dict d) : v_(std::move(d)) {}
  Object(Stream s) : v_(std::move(s)) {}
  Object(ObjRef r) : v_(r) {}
  Object(const char*) = delete;  // would silently become a Bool

  static Object name(std::string_view bytes) { return Object(Name{std::string(bytes)}); }
  static Object string(std::string_view bytes, bool hex = false) {
    return Object(PdfString{std::string(bytes), hex});
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }

  // An Integer, or a finite Real with no fraction (saturated to the 64-bit range).
  std::optional<std::int64_t> as_int() const;
  // An Integer converted, or a Real unchanged.
  std::optional<double> as_f64() const;
  std::optional<ObjRef> as_ref() const;
  std::optional<std::string_view> as_name() const;
  std::optional<bool> as_bool() const;

  const PdfString* as_string() const { return std::get_if<PdfString>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  Array* as_array_mut() { return std::get_if<Array>(&v_); }
  const Dict* as_dict() const { return std::get_if<Dict>(&v_); }
  Dict* as_dict_mut() { return std::get_if<Dict>(&v_); }
  const Stream* as_stream() const { return std::get_if<Stream>(&v_); }
  Stream* as_stream_mut() { return std::get_if<Stream>(&v_); }
  // The dictionary of a Dictionary, or the stream dictionary of a Stream.
  const Dict* dict_or_stream_dict() const;

  const Value& value() const { return v_; }
  Value& value() { return v_; }

  // Structural equality: Integer never equals Real, dictionaries compare in order, NaN differs.
  friend bool operator==(const Object& a, const Object& b);

 private:
  Value v_;
};

struct DictEntry {
  std::string key;
  Object value;
  friend bool operator==(const DictEntry&, const DictEntry&) = default;
};

// Quoted form used inside messages: between double quotes, with backslash escapes.
std::string quoted(std::string_view bytes);

}  // namespace folvex_cos::object

template <>
struct fmt::formatter<folvex_cos::object::ObjRef> : fmt::formatter<std::string_view> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_cos::object::ObjRef &r,
                                       fmt::format_context &ctx) const;
};

template <>
struct std::hash<folvex_cos::object::ObjRef> {
  std::size_t operator()(const folvex_cos::object::ObjRef& r) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{r.num} << 16) | r.gen);
  }
};
