#pragma once
// The pieces of the docking form's typed reader that do not depend on the panel type: the
// reader's messages, numbers, enumeration tags and structures given as objects or arrays.
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/platform/json.h"

namespace quarn_ui::docking::json_form {

namespace json = folvex_platform::json;

// The reader's message: what was found where and what was expected instead.
struct ReadError {
  std::string text;
  const std::string& message() const { return text; }
  bool operator==(const ReadError&) const = default;
};

template <class T>
using Read = std::expected<T, ReadError>;

// How a found value is named in messages: `string "x"`, `integer 5`, `map`, `sequence`, `null`.
std::string describe(const json::Value& v);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

std::unexpected<ReadError> missing_field(std::string_view field);
std::unexpected<ReadError> unknown_variant(std::string_view found,
                                           std::span<const std::string_view> names);
std::unexpected<ReadError> invalid_type(std::string_view found, std::string_view expected);
std::unexpected<ReadError> invalid_value(std::string_view found, std::string_view expected);
std::unexpected<ReadError> invalid_length(std::size_t length, std::string_view expected);

Read<float> read_f32(const json::Value& v);  // any number, narrowed (out of range: infinite)
Read<std::size_t> read_usize(const json::Value& v);
Read<bool> read_bool(const json::Value& v);
Read<std::string_view> read_string(const json::Value& v);

// An externally tagged enumeration value: its variant and the value it carries (none for a bare
// string or a null value).
struct Tag {
  std::size_t index = 0;
  const json::Value* payload = nullptr;
};
Read<Tag> read_tag(const json::Value& v, std::span<const std::string_view> names);
// The tag must carry nothing.
Read<std::size_t> read_unit(const json::Value& v, std::span<const std::string_view> names);
// The value of a variant with one value, or the fields object of a variant with named fields.
Read<const json::Value*> newtype_value(const Tag& tag);
Read<const json::Object*> struct_variant_fields(const Tag& tag);

// One field of a structure: how to read its value, and whether it may be left out.
struct Field {
  std::string_view name;
  bool optional = false;
  std::function<Read<void>(const json::Value&)> read;
};
// Fields of an object: present ones in key order, then the first missing required one.
Read<void> read_fields(const json::Object& object, std::span<const Field> fields);
// A structure given as an object, or as an array of its field values in declaration order.
// With short_ok, an array may stop early (the rest keep their defaults).
Read<void> read_struct(const json::Value& v, std::string_view name, std::span<const Field> fields,
                       bool short_ok = false);
// An array of exactly `count` elements; expected names the shape for messages.
Read<const json::Array*> read_exact_array(const json::Value& v, std::size_t count,
                                          std::string_view expected);

template <class T, class F>
Read<std::vector<T>> read_seq(const json::Value& v, F&& element) {
  const auto* a = v.array();
  if (!a) return invalid_type(describe(v), "a sequence");
  std::vector<T> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    auto r = element(e);
    if (!r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace quarn_ui::docking::json_form
