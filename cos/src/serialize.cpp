#include "folvex/cos/serialize.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>
#include "byte_text.h"
#include "serialize_mapped.h"

namespace folvex_cos::writer {
namespace {

using object::Object;

// Dictionaries up to this size look for a repeated key by comparing keys pairwise.
constexpr std::size_t pairwise_keys = 16;

// Whole reals below this magnitude are written through a 64-bit integer.
constexpr double integral_real_limit = 1e15;

using folvex_cos::detail::append;

void append_int(bytes::Buffer& out, std::int64_t value) {
  std::array<char, 24> text{};
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
  append(out, std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

void append_uint(bytes::Buffer& out, std::uint64_t value) {
  std::array<char, 24> text{};
  auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
  append(out, std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

void append_real(bytes::Buffer& out, double value) {
  if (!std::isfinite(value)) {
    out.push_back('0');
    return;
  }
  if (std::trunc(value) == value && std::fabs(value) < integral_real_limit) {
    // -0.0 becomes 0 here as well.
    append_int(out, static_cast<std::int64_t>(value));
    return;
  }
  // The shortest significant digits that round-trip come from the scientific form ("d.ddde±x");
  // they are then placed in positional notation. (Fixed notation would give the fewest
  // characters instead, which for large values means every exact digit.)
  std::array<char, 32> sci{};
  auto [sci_end, ec] =
      std::to_chars(sci.data(), sci.data() + sci.size(), value, std::chars_format::scientific);
  if (ec != std::errc()) {
    out.push_back('0');  // cannot happen: 32 bytes hold any shortest scientific double
    return;
  }
  std::string_view text(sci.data(), static_cast<std::size_t>(sci_end - sci.data()));
  std::size_t e_at = text.find('e');
  std::string_view mantissa = text.substr(0, e_at);
  int exponent = 0;
  std::from_chars(text.data() + e_at + 1 + (text[e_at + 1] == '+' ? 1 : 0),
                  text.data() + text.size(), exponent);
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The point stands after this many digits (it may lie before the first or after the last).
  long point = 1L + exponent;
  long count = static_cast<long>(digits.size());
  if (point >= count) {
    append(out, digits);
    out.insert(out.end(), static_cast<std::size_t>(point - count), '0');
  } else if (point <= 0) {
    append(out, "0.");
    out.insert(out.end(), static_cast<std::size_t>(-point), '0');
    append(out, digits);
  } else {
    append(out, std::string_view(digits).substr(0, static_cast<std::size_t>(point)));
    out.push_back('.');
    append(out, std::string_view(digits).substr(static_cast<std::size_t>(point)));
  }
}

constexpr char upper_hex[] = "0123456789ABCDEF";

void append_hex_byte(bytes::Buffer& out, std::uint8_t byte) {
  out.push_back(static_cast<std::uint8_t>(upper_hex[byte >> 4]));
  out.push_back(static_cast<std::uint8_t>(upper_hex[byte & 0x0F]));
}

bool printable(std::uint8_t byte) {
  return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\n' || byte == '\r';
}

void append_string(bytes::Buffer& out, const object::PdfString& string) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(string.bytes.data());
  std::span<const std::uint8_t> bytes(data, string.bytes.size());
  std::size_t unprintable = 0;
  for (std::uint8_t byte : bytes) unprintable += printable(byte) ? 0 : 1;
  // Division-free form of "more than a quarter unprintable"; 4u cannot overflow for a string
  // that fits in memory.
  bool hex = string.hex || 4 * unprintable > std::max<std::size_t>(bytes.size(), 1);
  if (hex) {
    out.push_back('<');
    for (std::uint8_t byte : bytes) append_hex_byte(out, byte);
    out.push_back('>');
    return;
  }
  out.push_back('(');
  for (std::uint8_t byte : bytes) {
    switch (byte) {
      case '\n':
        append(out, "\\n");
        break;
      case '\r':
        append(out, "\\r");
        break;
      case '\t':
        append(out, "\\t");
        break;
      case '\b':
        append(out, "\\b");
        break;
      case '\f':
        append(out, "\\f");
        break;
      case '(':
      case ')':
      case '\\':
        out.push_back('\\');
        out.push_back(byte);
        break;
      default:
        if (byte >= 0x20 && byte <= 0x7E) {
          out.push_back(byte);
        } else {
          out.push_back('\\');
          out.push_back(static_cast<std::uint8_t>('0' + ((byte >> 6) & 7)));
          out.push_back(static_cast<std::uint8_t>('0' + ((byte >> 3) & 7)));
          out.push_back(static_cast<std::uint8_t>('0' + (byte & 7)));
        }
    }
  }
  out.push_back(')');
}

bool name_byte_needs_escape(std::uint8_t byte) {
  if (byte < 0x21 || byte > 0x7E) return true;
  switch (byte) {
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// Whether a key stands twice (dictionaries built entry by entry can hold that).
bool has_repeated_key(const object::Dict& dict) {
  const auto& entries = dict.iter();
  if (entries.size() <= pairwise_keys) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (entries[i].key == entries[j].key) return true;
      }
    }
    return false;
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(entries.size());
  for (const auto& entry : entries) {
    if (!seen.insert(entry.key).second) return true;
  }
  return false;
}

// The entries Dict::set would have made of these, entry by entry: each key at its first place
// with its last value (positions of key and of value).
std::vector<std::pair<std::size_t, std::size_t>> set_order(const object::Dict& dict) {
  std::vector<std::pair<std::size_t, std::size_t>> order;
  std::unordered_map<std::string_view, std::size_t> where;
  const auto& entries = dict.iter();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto [it, fresh] = where.emplace(entries[i].key, order.size());
    if (fresh) {
      order.emplace_back(i, i);
    } else {
      order[it->second].second = i;
    }
  }
  return order;
}

void serialize_any(const Object& object, const RefMapper* mapper, bytes::Buffer& out);

// The dictionary's entries; with a mapper, as the renumbered copy would hold them. A stream's
// length, when given, is written in place of the first "Length" value, or appended.
void write_dict_any(const object::Dict& dict, const RefMapper* mapper,
                    std::optional<std::int64_t> length, bytes::Buffer& out) {
  append(out, "<<");
  bool length_written = false;
  auto entry_out = [&](const object::DictEntry& key, const Object& value) {
    write_name(key.key, out);
    out.push_back(' ');
    if (length && !length_written && key.key == "Length") {
      append_int(out, *length);
      length_written = true;
    } else {
      serialize_any(value, mapper, out);
    }
  };
  const auto& entries = dict.iter();
  if (mapper && has_repeated_key(dict)) {
    for (const auto& [key, value] : set_order(dict)) entry_out(entries[key], entries[value].value);
  } else {
    for (const auto& entry : entries) entry_out(entry, entry.value);
  }
  if (length && !length_written) {
    write_name("Length", out);
    out.push_back(' ');
    append_int(out, *length);
  }
  append(out, ">>");
}

// The dictionary and "stream" line; the data, for the caller to place.
std::span<const std::uint8_t> append_stream_head(bytes::Buffer& out, const object::Stream& stream,
                                                 const RefMapper* mapper) {
  // An inverted or overlong range views as empty, so it is written with Length 0 and no data.
  std::span<const std::uint8_t> data = stream.data.view();
  write_dict_any(stream.dict, mapper, static_cast<std::int64_t>(data.size()), out);
  append(out, "\nstream\n");
  return data;
}

void append_stream(bytes::Buffer& out, const object::Stream& stream, const RefMapper* mapper) {
  const std::span<const std::uint8_t> data = append_stream_head(out, stream, mapper);
  out.insert(out.end(), data.begin(), data.end());
  append(out, "\nendstream");
}

void serialize_any(const Object& object, const RefMapper* mapper, bytes::Buffer& out) {
  std::visit(
      [&out, mapper](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, object::Null>) {
          append(out, "null");
        } else if constexpr (std::is_same_v<T, bool>) {
          append(out, value ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          append_int(out, value);
        } else if constexpr (std::is_same_v<T, double>) {
          append_real(out, value);
        } else if constexpr (std::is_same_v<T, object::PdfString>) {
          append_string(out, value);
        } else if constexpr (std::is_same_v<T, object::Name>) {
          write_name(value.bytes, out);
        } else if constexpr (std::is_same_v<T, object::Array>) {
          out.push_back('[');
          bool first = true;
          for (const Object& element : value) {
            if (!first) out.push_back(' ');
            first = false;
            serialize_any(element, mapper, out);
          }
          out.push_back(']');
        } else if constexpr (std::is_same_v<T, object::Dict>) {
          write_dict_any(value, mapper, std::nullopt, out);
        } else if constexpr (std::is_same_v<T, object::Stream>) {
          append_stream(out, value, mapper);
        } else if constexpr (std::is_same_v<T, object::ObjRef>) {
          const std::optional<object::ObjRef> ref = mapper ? mapper->map(value) : value;
          if (!ref) {
            append(out, "null");
            return;
          }
          append_uint(out, ref->num);
          out.push_back(' ');
          append_uint(out, ref->gen);
          append(out, " R");
        }
      },
      object.value());
}

}  // namespace

void serialize(const Object& object, bytes::Buffer& out) { serialize_any(object, nullptr, out); }

void serialize_mapped(const Object& object, const RefMapper& mapper, bytes::Buffer& out) {
  serialize_any(object, &mapper, out);
}

void write_name(std::string_view name, bytes::Buffer& out) {
  out.push_back('/');
  for (char c : name) {
    auto byte = static_cast<std::uint8_t>(c);
    if (name_byte_needs_escape(byte)) {
      out.push_back('#');
      append_hex_byte(out, byte);
    } else {
      out.push_back(byte);
    }
  }
}

void write_dict(const object::Dict& dict, bytes::Buffer& out) {
  write_dict_any(dict, nullptr, std::nullopt, out);
}

void write_indirect(std::uint32_t num, std::uint16_t gen, const Object& object,
                    bytes::Buffer& out) {
  append_uint(out, num);
  out.push_back(' ');
  append_uint(out, gen);
  append(out, " obj\n");
  serialize(object, out);
  append(out, "\nendobj\n");
}

void write_indirect_mapped(std::uint32_t num, std::uint16_t gen, const Object& object,
                           const RefMapper& mapper, bytes::Buffer& out) {
  append_uint(out, num);
  out.push_back(' ');
  append_uint(out, gen);
  append(out, " obj\n");
  serialize_mapped(object, mapper, out);
  append(out, "\nendobj\n");
}

std::span<const std::uint8_t> write_indirect_stream_head(std::uint32_t num, std::uint16_t gen,
                                                         const object::Stream& stream,
                                                         const RefMapper* mapper,
                                                         bytes::Buffer& out) {
  append_uint(out, num);
  out.push_back(' ');
  append_uint(out, gen);
  append(out, " obj\n");
  return append_stream_head(out, stream, mapper);
}

}  // namespace folvex_cos::writer
