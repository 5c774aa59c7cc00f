// The compact writer walks the tree with its own stack, so a deep tree cannot exhaust the call
// stack.
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/json.h"

namespace folvex_platform::json {

namespace {

void write_double(double d, std::string& out) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  out += text;
  // A double that holds an integer stays a float when read back.
  if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) n = 2, cp = b & 0x1F;
  else if ((b & 0xF0) == 0xE0) n = 3, cp = b & 0x0F;
  else if ((b & 0xF8) == 0xF0) n = 4, cp = b & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool plain_ascii(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
}

// Bytes that are not UTF-8 become U+FFFD, so the output is always valid JSON text.
void write_string(std::string_view s, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    // Printable ASCII that needs no escape goes over in one piece: long texts such as encoded
    // images are nearly all of it.
    std::size_t plain = i;
    while (plain < s.size() && plain_ascii(s[plain])) ++plain;
    if (plain > i) {
      out.append(s, i, plain - i);
      i = plain;
      continue;
    }
    const char c = s[i];
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\b': out += "\\b"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
      ++i;
      continue;
    }
    const std::size_t n = utf8_length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  out += '"';
}

void write_scalar(const Value& v, std::string& out) {
  switch (v.type()) {
    case Value::Type::Null: out += "null"; break;
    case Value::Type::Boolean: out += *v.boolean() ? "true" : "false"; break;
    case Value::Type::Integer: out += fmt::format("{}", *v.integer()); break;
    case Value::Type::Unsigned: out += fmt::format("{}", *v.unsigned_integer()); break;
    case Value::Type::Float: write_double(*v.floating(), out); break;
    case Value::Type::String: write_string(*v.string(), out); break;
    case Value::Type::Array:
    case Value::Type::Object: break;
  }
}

// One container being written: where its next child is.
struct Frame {
  const Value* value;
  std::size_t index = 0;
  Object::const_iterator member;
};

}  // namespace

std::string write(const Value& value) {
  std::string out;
  std::vector<Frame> stack;
  auto enter = [&](const Value& v) {
    if (const auto* a = v.array()) {
      out += '[';
      stack.push_back(Frame{&v, 0, {}});
      (void)a;
    } else if (const auto* o = v.object()) {
      out += '{';
      stack.push_back(Frame{&v, 0, o->begin()});
    } else {
      write_scalar(v, out);
    }
  };
  enter(value);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (const auto* a = f.value->array()) {
      if (f.index == a->size()) {
        out += ']';
        stack.pop_back();
        continue;
      }
      if (f.index++ > 0) out += ',';
      enter((*a)[f.index - 1]);
    } else {
      const auto* o = f.value->object();
      if (f.member == o->end()) {
        out += '}';
        stack.pop_back();
        continue;
      }
      if (f.index++ > 0) out += ',';
      const auto& [key, child] = *f.member++;
      write_string(key, out);
      out += ':';
      enter(child);
    }
  }
  return out;
}

}  // namespace folvex_platform::json
