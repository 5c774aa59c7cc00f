/*
 * Gives checked access to the variant behind a parsed value and keeps dictionaries as a list of
 * entries in insertion order. The as_ readers return nothing on a kind mismatch instead of
 * throwing. The typed Dict readers combine them with get, so an absent key and a value of the
 * wrong kind look the same to the caller. References are not followed here; loading the target is
 * up to the caller. The remaining code makes printable text from raw bytes and references.
 */
#include "folvex/cos/object.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"

namespace folvex_cos::object {

// Accepts reals without a fraction: 12.0 gives 12, while 12.5, NaN and infinity give nothing.
std::optional<std::int64_t> Object::as_int() const {
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (const auto* d = std::get_if<double>(&v_)) {
    if (!std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
    // 2^63 is exact as a double; anything at or above it saturates, as does anything below -2^63.
    constexpr double two63 = 9223372036854775808.0;
    // The limits go first because casting an out-of-range double to an integer is undefined.
    if (*d >= two63) return std::numeric_limits<std::int64_t>::max();
    if (*d <= -two63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(*d);
  }
  return std::nullopt;
}

std::optional<double> Object::as_f64() const {
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v_)) return *d;
  return std::nullopt;
}

std::optional<ObjRef> Object::as_ref() const {
  if (const auto* r = std::get_if<ObjRef>(&v_)) return *r;
  return std::nullopt;
}

// The view points into this object and must not outlive it or a change to it.
std::optional<std::string_view> Object::as_name() const {
  if (const auto* n = std::get_if<Name>(&v_)) return std::string_view(n->bytes);
  return std::nullopt;
}

std::optional<bool> Object::as_bool() const {
  if (const auto* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}

const Dict* Object::dict_or_stream_dict() const {
  if (const auto* d = std::get_if<Dict>(&v_)) return d;
  if (const auto* s = std::get_if<Stream>(&v_)) return &s->dict;
  return nullptr;
}

// Every alternative compares structurally: doubles by IEEE rules, different kinds never equal.
bool operator==(const Object& a, const Object& b) { return a.v_ == b.v_; }

Dict::Dict(const Dict&) = default;
Dict::Dict(Dict&&) noexcept = default;
Dict& Dict::operator=(const Dict&) = default;
Dict& Dict::operator=(Dict&&) noexcept = default;
Dict::~Dict() = default;

// Replacing keeps the entry's position; a new key goes to the end. Keys added this way stay
// unique.
void Dict::set(std::string_view key, Object value) {
  if (Object* existing = get_mut(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.push_back(DictEntry{std::string(key), std::move(value)});
}

// Linear search, first match wins. The pointer is valid only until entries are added or removed.
const Object* Dict::get(std::string_view key) const {
  for (const auto& e : entries_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

Object* Dict::get_mut(std::string_view key) {
  for (auto& e : entries_) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

std::optional<std::int64_t> Dict::int_value(std::string_view key) const {
  const Object* v = get(key);
  return v ? v->as_int() : std::nullopt;
}

std::optional<std::string_view> Dict::name(std::string_view key) const {
  const Object* v = get(key);
  return v ? v->as_name() : std::nullopt;
}

std::optional<ObjRef> Dict::reference(std::string_view key) const {
  const Object* v = get(key);
  return v ? v->as_ref() : std::nullopt;
}

std::optional<Object> Dict::remove(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->key == key) {
      // The value is moved out first, since erase destroys the entry; the entries behind it keep
      // their order.
      Object value = std::move(it->value);
      entries_.erase(it);
      return value;
    }
  }
  return std::nullopt;
}

bool Dict::contains(std::string_view key) const { return get(key) != nullptr; }

// Order counts: the same pairs in another order are unequal.
bool operator==(const Dict& a, const Dict& b) { return a.entries_ == b.entries_; }

std::string quoted(std::string_view bytes) {
  const std::string text = utf8::lossy(bytes);
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace folvex_cos::object

fmt::format_context::iterator
fmt::formatter<folvex_cos::object::ObjRef>::format(const folvex_cos::object::ObjRef &r,
                                                   fmt::format_context &ctx) const {
  // Number 12, generation 0 prints as "12 0 R".
  return fmt::format_to(ctx.out(), "{} {} R", r.num, r.gen);
}
