// The structure's value model, its errors, and conversion from the object layer's values.
#include "folvex/render/inspect/structure.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace folvex_render::structure {

// Without a default case, compilers can warn when a new kind is not handled; the final return
// covers values outside the enumerators.
std::string_view kind_name(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::Null:
      return "Null";
    case ObjectKind::Boolean:
      return "Boolean";
    case ObjectKind::Integer:
      return "Integer";
    case ObjectKind::Real:
      return "Real";
    case ObjectKind::Name:
      return "Name";
    case ObjectKind::String:
      return "String";
    case ObjectKind::Array:
      return "Array";
    case ObjectKind::Dictionary:
      return "Dictionary";
    case ObjectKind::Stream:
      return "Stream";
    case ObjectKind::Reference:
      return "Reference";
  }
  return "Null";
}

// The kind decides which fields count: id for NotFound and ReferenceCycle, expected and found for
// WrongType, text for MissingKey and Model.
std::string StructureError::message() const {
  switch (kind) {
    case Kind::NotFound:
      return fmt::format("object ID {} {} not found", id.number, id.generation);
    case Kind::ReferenceLimit:
      return "dereferencing object reached limit, may indicate a reference cycle";
    case Kind::NestingLimit:
      return "object graph traversal reached the nesting-depth limit, may indicate a reference "
             "cycle";
    case Kind::WrongType:
      return fmt::format("object has wrong type; expected type {} but found type {}",
                         kind_name(expected), kind_name(found));
    case Kind::ReferenceCycle:
      return fmt::format("reference cycle with object ID {} {}", id.number, id.generation);
    case Kind::MissingKey:
      return fmt::format("missing key /{}", text);
    case Kind::Model:
      return text;
  }
  return text;
}

// --- Dictionary -------------------------------------------------------------------------

Dictionary::Dictionary() = default;
Dictionary::Dictionary(const Dictionary&) = default;
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary&) = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;

// Scans in stored order and compares exact bytes. The pointer leads into the entry list, so a
// later set() that adds a key may leave it dangling.
const Object* Dictionary::find(std::string_view key) const {
  for (const DictionaryEntry& e : entries_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

std::expected<const Object*, StructureError> Dictionary::get(std::string_view key) const {
  if (const Object* o = find(key)) return o;
  return std::unexpected(StructureError::missing_key(key));
}

// References are not followed: a "Type" stored as a Reference gives WrongType. The returned view
// borrows the name's bytes from this dictionary.
std::expected<std::string_view, StructureError> Dictionary::type_name() const {
  auto value = get("Type");
  if (!value) return std::unexpected(value.error());
  if (auto name = (*value)->as_name()) return *name;
  return std::unexpected(StructureError::wrong_type(ObjectKind::Name, (*value)->kind()));
}

// Replacing in place keeps each key unique and at its first position; find() relies on that when
// it stops at the first match.
void Dictionary::set(std::string_view key, Object value) {
  for (DictionaryEntry& e : entries_) {
    if (e.key == key) {
      e.value = std::move(value);
      return;
    }
  }
  entries_.push_back(DictionaryEntry{std::string(key), std::move(value)});
}

void Dictionary::reserve(std::size_t n) { entries_.reserve(n); }

// Entries are compared in stored order, so equal keys and values added in another order compare
// unequal.
bool operator==(const Dictionary& a, const Dictionary& b) { return a.entries_ == b.entries_; }

// --- Object -----------------------------------------------------------------------------

std::optional<bool> Object::as_bool() const {
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}
// Matches stored integers only: a real 3.0 gives nothing here, and callers that accept both use
// as_number().
std::optional<std::int64_t> Object::as_integer() const {
  if (const std::int64_t* i = std::get_if<std::int64_t>(&v_)) return *i;
  return std::nullopt;
}
std::optional<float> Object::as_real() const {
  if (const float* f = std::get_if<float>(&v_)) return *f;
  return std::nullopt;
}
// A float widens exactly, but an integer beyond 2^53 may be rounded to the nearest double.
std::optional<double> Object::as_number() const {
  if (const std::int64_t* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (const float* f = std::get_if<float>(&v_)) return *f;
  return std::nullopt;
}
// The view borrows from this object and must not outlive it or a change to its value.
std::optional<std::string_view> Object::as_name() const {
  if (const Name* n = std::get_if<Name>(&v_)) return std::string_view(n->bytes);
  return std::nullopt;
}
std::optional<ObjectId> Object::as_reference() const {
  if (const ObjectId* r = std::get_if<ObjectId>(&v_)) return *r;
  return std::nullopt;
}
// Lets callers treat a stream as its dictionary; as_dictionary() is the choice where a stream must
// not count.
const Dictionary* Object::dict_or_stream_dict() const {
  if (const Dictionary* d = std::get_if<Dictionary>(&v_)) return d;
  if (const Stream* s = std::get_if<Stream>(&v_)) return &s->dict;
  return nullptr;
}

// --- Conversion -------------------------------------------------------------------------

namespace cos = folvex_cos::object;

namespace {

// The nearest 32-bit float; values past the float range round to the largest float or infinity
// as IEEE rounding does (a plain cast would be undefined there).
float narrow(double d) {
  constexpr double max = std::numeric_limits<float>::max();
  constexpr double half_ulp = 0x1p103;  // half the spacing of floats at the top of the range
  // Infinity and NaN skip this branch because the cast below is defined for them.
  if (std::isfinite(d) && std::fabs(d) > max) {
    // A value less than half a step above the largest float rounds down to it. At exactly half a
    // step the tie goes to infinity, hence the strict comparison: max + 2^102 gives max, max +
    // 2^103 gives infinity.
    float big = std::fabs(d) < max + half_ulp ? std::numeric_limits<float>::max()
                                              : std::numeric_limits<float>::infinity();
    return d < 0 ? -big : big;
  }
  return static_cast<float>(d);
}

}  // namespace

// Copies a value into the model recursively, and the first failure discards the whole result. An
// array adds one level and a dictionary two, since convert_dict counts its own: from depth 0,
// array items are converted at depth 1 and dictionary values at depth 2.
std::expected<Object, StructureError> convert(const cos::Object& object, std::uint32_t depth) {
  if (depth > max_conversion_depth) return std::unexpected(StructureError::nesting_limit());
  struct Visit {
    std::uint32_t depth;
    std::expected<Object, StructureError> operator()(const cos::Null&) const { return Object(); }
    std::expected<Object, StructureError> operator()(bool b) const { return Object(b); }
    std::expected<Object, StructureError> operator()(std::int64_t i) const { return Object(i); }
    std::expected<Object, StructureError> operator()(double d) const { return Object(narrow(d)); }
    std::expected<Object, StructureError> operator()(const cos::PdfString& s) const {
      // The hex flag is kept so that to_cos can rebuild the string in the same form.
      return Object(String{s.bytes, s.hex});
    }
    std::expected<Object, StructureError> operator()(const cos::Name& n) const {
      return Object(Name{n.bytes});
    }
    std::expected<Object, StructureError> operator()(const cos::Array& a) const {
      Array out;
      out.reserve(a.size());
      for (const cos::Object& item : a) {
        auto converted = convert(item, depth + 1);
        if (!converted) return std::unexpected(converted.error());
        out.push_back(std::move(*converted));
      }
      return Object(std::move(out));
    }
    std::expected<Object, StructureError> operator()(const cos::Dict& d) const {
      auto converted = convert_dict(d, depth + 1);
      if (!converted) return std::unexpected(converted.error());
      return Object(std::move(*converted));
    }
    std::expected<Object, StructureError> operator()(const cos::Stream& s) const {
      auto dict = convert_dict(s.dict, depth + 1);
      if (!dict) return std::unexpected(dict.error());
      std::span<const std::uint8_t> raw = s.data.view();  // empty when the range is broken
      // Copies the bytes still encoded, so the model does not borrow from the source stream;
      // filters run only in decoded().
      return Object(Stream{std::move(*dict), std::vector<std::uint8_t>(raw.begin(), raw.end())});
    }
    std::expected<Object, StructureError> operator()(const cos::ObjRef& r) const {
      // References are copied as ids, not followed, so cycles between objects cannot make the
      // conversion recurse.
      return Object(ObjectId{r.num, r.gen});
    }
  };
  return std::visit(Visit{depth}, object.value());
}

// Also the direct entry point for a trailer, which starts at depth 0. If a key came up twice,
// set() would keep the last value at the first position.
std::expected<Dictionary, StructureError> convert_dict(const cos::Dict& dict, std::uint32_t depth) {
  if (depth > max_conversion_depth) return std::unexpected(StructureError::nesting_limit());
  Dictionary out;
  out.reserve(dict.size());
  for (const cos::DictEntry& e : dict.iter()) {
    auto value = convert(e.value, depth + 1);
    if (!value) return std::unexpected(value.error());
    out.set(e.key, std::move(*value));
  }
  return out;
}

namespace {

// The model value back as an object layer value, for decoding through the object layer's
// filters. Stream values inside a dictionary do not occur in parsed files and become Null.
cos::Object to_cos(const Object& object);

// Calls to_cos and is called by it, which is why that function is declared ahead.
cos::Dict to_cos_dict(const Dictionary& dict) {
  cos::Dict out;
  for (const DictionaryEntry& e : dict.entries()) out.set(e.key, to_cos(e.value));
  return out;
}

cos::Object to_cos(const Object& object) {
  struct Visit {
    cos::Object operator()(const Null&) const { return cos::Object(); }
    cos::Object operator()(bool b) const { return cos::Object(b); }
    cos::Object operator()(std::int64_t i) const { return cos::Object(i); }
    // Widening does not bring back digits lost in narrow(): a source value of 0.1 returns as about
    // 0.10000000149.
    cos::Object operator()(float f) const { return cos::Object(static_cast<double>(f)); }
    cos::Object operator()(const Name& n) const { return cos::Object::name(n.bytes); }
    cos::Object operator()(const String& s) const { return cos::Object::string(s.bytes, s.hex); }
    cos::Object operator()(const Array& a) const {
      cos::Array out;
      out.reserve(a.size());
      for (const Object& item : a) out.push_back(to_cos(item));
      return cos::Object(std::move(out));
    }
    cos::Object operator()(const Dictionary& d) const { return cos::Object(to_cos_dict(d)); }
    cos::Object operator()(const Stream&) const { return cos::Object(); }
    cos::Object operator()(const ObjectId& r) const {
      // Stays a reference; nothing is looked up here.
      return cos::Object(cos::ObjRef{r.number, r.generation});
    }
  };
  return std::visit(Visit{}, object.value());
}

}  // namespace

std::expected<std::vector<std::uint8_t>, StructureError> decoded(const Stream& stream,
                                                                 std::uint64_t limit) {
  // With no "Filter" the stored bytes already are the content, so a copy is returned and the
  // object layer is not involved.
  if (!stream.dict.contains("Filter")) return stream.data;
  // Values are at most max_conversion_depth deep, so turning them back is bounded too.
  cos::Stream s = cos::Stream::from_raw(to_cos_dict(stream.dict), stream.data);
  auto data = s.decoded_within(limit);
  // Only the decoder's message survives, wrapped as a Model error, so callers cannot tell decoding
  // failures apart by kind.
  if (!data) return std::unexpected(StructureError::model(data.error().message()));
  return std::move(*data);
}

}  // namespace folvex_render::structure

fmt::format_context::iterator fmt::formatter<folvex_render::structure::StructureError>::format(
    const folvex_render::structure::StructureError &e, fmt::format_context &ctx) const {
  // Delegates to the string formatter, so string options such as width and alignment apply to the
  // whole message.
  return fmt::formatter<std::string>::format(e.message(), ctx);
}
