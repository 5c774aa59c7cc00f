#include "folvex/quarn-ui/docking/json_reader.h"

#include <cfloat>
#include <cmath>

#include <fmt/format.h>

namespace quarn_ui::docking::json_form {

std::string describe(const json::Value& v) {
  using T = json::Value::Type;
  switch (v.type()) {
    case T::Null: return "null";
    case T::Boolean: return fmt::format("boolean {}", *v.boolean());
    case T::Integer: return fmt::format("integer {}", *v.integer());
    case T::Unsigned: return fmt::format("integer {}", *v.unsigned_integer());
    case T::Float: return fmt::format("floating point {}", *v.floating());
    case T::String: return fmt::format("string {}", json::write(v));
    case T::Array: return "sequence";
    case T::Object: return "map";
  }
  return "value";
}

std::string expected_names(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

std::unexpected<ReadError> missing_field(std::string_view field) {
  return std::unexpected(ReadError{fmt::format("missing field `{}`", field)});
}
std::unexpected<ReadError> unknown_variant(std::string_view found,
                                           std::span<const std::string_view> names) {
  return std::unexpected(
      ReadError{fmt::format("unknown variant `{}`, expected {}", found, expected_names(names))});
}
std::unexpected<ReadError> invalid_type(std::string_view found, std::string_view expected) {
  return std::unexpected(ReadError{fmt::format("invalid type: {}, expected {}", found, expected)});
}
std::unexpected<ReadError> invalid_value(std::string_view found, std::string_view expected) {
  return std::unexpected(ReadError{fmt::format("invalid value: {}, expected {}", found, expected)});
}
std::unexpected<ReadError> invalid_length(std::size_t length, std::string_view expected) {
  return std::unexpected(ReadError{fmt::format("invalid length {}, expected {}", length, expected)});
}

Read<float> read_f32(const json::Value& v) {
  if (!v.is_number()) return invalid_type(describe(v), "f32");
  const double d = v.number();
  // Narrowing a double beyond the float range is undefined; such a value becomes infinite and
  // is then refused by validation.
  if (std::fabs(d) > static_cast<double>(FLT_MAX)) return d > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(d);
}

Read<std::size_t> read_usize(const json::Value& v) {
  if (const auto* u = v.unsigned_integer()) return static_cast<std::size_t>(*u);
  if (const auto* i = v.integer()) {
    if (*i < 0) return invalid_value(describe(v), "usize");
    return static_cast<std::size_t>(*i);
  }
  return invalid_type(describe(v), "usize");
}

Read<bool> read_bool(const json::Value& v) {
  if (const auto* b = v.boolean()) return *b;
  return invalid_type(describe(v), "a boolean");
}

Read<std::string_view> read_string(const json::Value& v) {
  if (const auto* s = v.string()) return std::string_view(*s);
  return invalid_type(describe(v), "a string");
}

Read<Tag> read_tag(const json::Value& v, std::span<const std::string_view> names) {
  std::string_view name;
  const json::Value* payload = nullptr;
  if (const auto* s = v.string()) {
    name = *s;
  } else if (const auto* o = v.object()) {
    if (o->size() != 1) return invalid_value("map", "map with a single key");
    name = o->begin()->first;
    if (!o->begin()->second.is_null()) payload = &o->begin()->second;
  } else {
    return invalid_type(describe(v), "string or map");
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return Tag{i, payload};
  }
  return unknown_variant(name, names);
}

Read<std::size_t> read_unit(const json::Value& v, std::span<const std::string_view> names) {
  auto tag = read_tag(v, names);
  if (!tag) return std::unexpected(std::move(tag.error()));
  if (tag->payload) return invalid_type(describe(*tag->payload), "unit variant");
  return tag->index;
}

Read<const json::Value*> newtype_value(const Tag& tag) {
  if (!tag.payload) return invalid_type("unit variant", "newtype variant");
  return tag.payload;
}

Read<const json::Object*> struct_variant_fields(const Tag& tag) {
  if (!tag.payload) return invalid_type("unit variant", "struct variant");
  if (const auto* o = tag.payload->object()) return o;
  return invalid_type(describe(*tag.payload), "struct variant");
}

Read<void> read_fields(const json::Object& object, std::span<const Field> fields) {
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, value] : object) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != key) continue;
      if (auto r = fields[i].read(value); !r) return r;
      seen[i] = true;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && !fields[i].optional) return missing_field(fields[i].name);
  }
  return {};
}

Read<void> read_struct(const json::Value& v, std::string_view name, std::span<const Field> fields,
                       bool short_ok) {
  if (const auto* o = v.object()) return read_fields(*o, fields);
  const auto* a = v.array();
  if (!a) return invalid_type(describe(v), fmt::format("struct {}", name));
  if (a->size() > fields.size()) return invalid_length(a->size(), "fewer elements in array");
  if (a->size() < fields.size() && !short_ok) {
    return invalid_length(a->size(),
                          fmt::format("struct {} with {} elements", name, fields.size()));
  }
  for (std::size_t i = 0; i < a->size(); ++i) {
    if (auto r = fields[i].read((*a)[i]); !r) return r;
  }
  return {};
}

Read<const json::Array*> read_exact_array(const json::Value& v, std::size_t count,
                                          std::string_view expected) {
  const auto* a = v.array();
  if (!a) return invalid_type(describe(v), expected);
  if (a->size() != count) return invalid_length(a->size(), expected);
  return a;
}

}  // namespace quarn_ui::docking::json_form
