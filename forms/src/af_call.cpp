// Recognising one call of a native function: the delimited name, its argument list (strings with
// escapes, numbers, flags, nested array literals) and the conversions of its arguments.
#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "folvex/forms/af.h"
#include "number_read.h"
#include "text_classes.h"

namespace folvex_forms::af {

namespace {

// Finds a call by its function name in a script and turns the argument text into Arg values
// without running anything. The call function locates the name and hands the text after the
// bracket to Parser::list, which reads strings, numbers, flags and nested arrays and gives none at
// the first thing it can't read. Arg's conversions then let callers ask for a number or a text
// whatever the literal was. In the other direction, js_str and shortest_text write values back as
// script literals.
bool call_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Gathers the run that may form a number such as -1.5e3; whether the run really is one is left to
// read_decimal.
bool number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The code point that ends just before byte pos (pos > 0).
char32_t char_before(std::string_view s, std::size_t pos) {
  std::size_t start = pos - 1;
  // Step back over at most three continuation bytes to the sequence's first byte.
  for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80; ++k)
    --start;
  const auto d = folvex_cos::utf8::decode_at(s, start);
  // The decoded sequence must end exactly at pos. For "é", bytes C3 A9, the loop steps back to C3
  // and the length of 2 matches; a stray continuation byte fails the test and is returned as a
  // plain byte value.
  if (d.well_formed && start + d.length == pos)
    return d.c;
  return static_cast<unsigned char>(s[pos - 1]);
}

} // namespace

// Fixed notation keeps exponents out of the text: 0.1 stays 0.1 and 1e21 becomes a 1 with 21
// zeros. The buffer holds the longest shortest-form double in this notation, which needs fewer
// than 400 characters.
std::string shortest_text(double number) {
  char buffer[512];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (result.ec != std::errc())
    return fmt::format("{}", number);
  return std::string(buffer, result.ptr);
}

std::optional<double> Arg::num() const {
  switch (kind) {
  case Kind::Num:
    return number;
  case Kind::Bool:
    return flag ? 1.0 : 0.0;
  case Kind::Str:
    return detail::read_decimal(text::trim(text));
  case Kind::List:
    return std::nullopt;
  }
  return std::nullopt;
}

// Flags and nested lists give none, so callers collecting names pass over them.
std::optional<std::string> Arg::string() const {
  if (kind == Kind::Str)
    return text;
  if (kind == Kind::Num)
    return shortest_text(number);
  return std::nullopt;
}

// Reads the first four characters and ignores the rest. For 20AC the value goes 2, 32, 522, 8364,
// which is U+20AC.
std::optional<std::uint16_t> hex4(std::string_view four) {
  if (four.size() < 4)
    return std::nullopt;
  std::uint16_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = four[i];
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

// Expects pos just after the opening bracket and, on success, leaves it just past the closing one,
// which lets callers check what follows the call. After a failure pos has no useful meaning.
std::optional<std::vector<Arg>> Parser::list(char close) {
  std::vector<Arg> out;
  const auto skip = [this] {
    while (pos < text.size() && call_space(text[pos]))
      ++pos;
  };
  // One string literal after its opening quote; pos ends past the closing quote.
  const auto literal = [this](char quote) -> std::optional<std::string> {
    std::string bytes;
    // A \u escape at pos (just after the backslash's "u"): its code unit.
    const auto unit_at = [this](std::size_t at) -> std::optional<std::uint16_t> {
      if (at + 4 > text.size())
        return std::nullopt;
      return hex4(text.substr(at, 4));
    };
    while (pos < text.size()) {
      const char c = text[pos];
      if (c == quote) {
        ++pos;
        // Bytes are copied one at a time, so malformed UTF-8 can only be repaired once the whole
        // literal is known.
        return folvex_cos::utf8::lossy(bytes);
      }
      if (c != '\\') {
        bytes.push_back(c);
        ++pos;
        continue;
      }
      if (pos + 1 >= text.size())
        return std::nullopt;
      const char e = text[pos + 1];
      pos += 2;
      if (e == 'n')
        bytes.push_back('\n');
      else if (e == 'r')
        bytes.push_back('\r');
      else if (e == 't')
        bytes.push_back('\t');
      else if (e == 'u') {
        const auto unit = unit_at(pos);
        if (!unit)
          return std::nullopt;
        pos += 4;
        char32_t cp = *unit;
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
          std::optional<std::uint16_t> low;
          if (pos + 1 < text.size() && text[pos] == '\\' && text[pos + 1] == 'u')
            low = unit_at(pos + 2);
          if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
            cp = 0x10000 + ((char32_t{*unit} - 0xD800) << 10) + (char32_t{*low} - 0xDC00);
            pos += 6;
          } else {
            cp = folvex_cos::utf8::replacement;
          }
        } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
          cp = folvex_cos::utf8::replacement;
        }
        folvex_cos::utf8::append(bytes, cp);
      } else {
        // Any other escaped character stands for itself, which covers quotes and the backslash.
        bytes.push_back(e);
      }
    }
    return std::nullopt; // the text ended inside the literal
  };
  const auto nested = [this](char inner_close) -> std::optional<std::vector<Arg>> {
    // The nested parser works on the same text from the current place with a raised depth, and its
    // end position is copied back so the outer list goes on after the inner bracket.
    if (depth + 1 > max_list_depth)
      return std::nullopt;
    Parser inner{text, pos, depth + 1};
    auto items = inner.list(inner_close);
    pos = inner.pos;
    return items;
  };

  skip();
  if (pos < text.size() && text[pos] == close) {
    ++pos;
    return out;
  }
  while (true) {
    skip();
    if (pos >= text.size())
      return std::nullopt;
    const char c = text[pos];
    if (c == '"' || c == '\'') {
      ++pos;
      auto s = literal(c);
      if (!s)
        return std::nullopt;
      out.push_back(Arg::str_of(std::move(*s)));
    } else if (c == '[') {
      ++pos;
      auto items = nested(']');
      if (!items)
        return std::nullopt;
      out.push_back(Arg::list_of(std::move(*items)));
    } else if (text.substr(pos).starts_with("new Array")) {
      pos += 9;
      skip();
      if (pos >= text.size() || text[pos] != '(')
        return std::nullopt;
      ++pos;
      auto items = nested(')');
      if (!items)
        return std::nullopt;
      out.push_back(Arg::list_of(std::move(*items)));
    } else if (text.substr(pos).starts_with("true")) {
      // A word that merely starts with true gets no further: the next character must be a comma or
      // the closing bracket, so "truex" fails below.
      pos += 4;
      out.push_back(Arg::bool_of(true));
    } else if (text.substr(pos).starts_with("false")) {
      pos += 5;
      out.push_back(Arg::bool_of(false));
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && number_char(text[pos]))
        ++pos;
      const auto value = detail::read_decimal(text.substr(start, pos - start));
      if (!value)
        return std::nullopt;
      out.push_back(Arg::num_of(*value));
    }
    skip();
    if (pos >= text.size())
      return std::nullopt;
    if (text[pos] == ',') {
      ++pos;
      skip();
      // A comma before the closing bracket is accepted and adds no empty argument.
      if (pos < text.size() && text[pos] == close) {
        ++pos;
        return out;
      }
      continue;
    }
    if (text[pos] == close) {
      ++pos;
      return out;
    }
    return std::nullopt;
  }
}

std::optional<std::vector<Arg>> call(std::string_view script, std::string_view function) {
  const std::string needle = fmt::format("{}(", function);
  const std::size_t at = script.find(needle);
  if (at == std::string_view::npos)
    return std::nullopt;
  // A letter, digit or underscore before the name means it is the tail of a longer one, as in
  // MyAFNumber_Format(. A dot or a space is allowed.
  if (at > 0) {
    const char32_t before = char_before(script, at);
    if (before == '_' || text::is_letter_or_digit(before))
      return std::nullopt;
  }
  Parser parser{script, at + needle.size(), 0};
  return parser.list(')');
}

// Writes a quoted literal in printable ASCII, so the result does not depend on the encoding the
// script is stored in.
std::string js_str(std::string_view s) {
  std::string out = "\"";
  folvex_cos::utf8::for_each(s, [&out](char32_t c, std::size_t, std::size_t) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c > 0x7E) {
      if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        out += fmt::format("\\u{:04X}\\u{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
      } else {
        out += fmt::format("\\u{:04X}", static_cast<std::uint32_t>(c));
      }
    } else {
      out.push_back(static_cast<char>(c));
    }
  });
  out.push_back('"');
  return out;
}

} // namespace folvex_forms::af
