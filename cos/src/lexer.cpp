/*
 * Reads PDF objects from a span of bytes by recursive descent, moving one cursor, pos.
 * object_depth picks the kind of object from its first byte; arrays and dictionaries call it again
 * for their members, one level deeper, until max_nesting stops them. Errors carry a byte offset.
 * Some damage in dictionaries is read past instead of refused, and counters record it. The helpers
 * at the top convert digits and numbers without touching the cursor.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/parser.h"
#include "folvex/cos/utf8.h"
#include "byte_text.h"

namespace folvex_cos::parser {
namespace {

using object::Object;

using folvex_cos::detail::is_digit;

// The items of one array or dictionary while it is read: the first few stay on the stack, so
// the finished list is allocated once, at its final size, instead of growing step by step.
template <class T>
class Gathered {
 public:
  // Items spill only once the local array is full, so the local items followed by the spilled ones
  // are in the order they were pushed. find and take depend on that.
  void push(T item) {
    if (count_ < room) {
      local_[count_++] = std::move(item);
    } else {
      spill_.push_back(std::move(item));
    }
  }
  // The first item for which pred holds, or null.
  template <class Pred>
  T* find(Pred pred) {
    // The pointer returned is good only until the next push, which may move the spilled items.
    for (std::size_t i = 0; i < count_; ++i) {
      if (pred(local_[i])) return &local_[i];
    }
    for (T& item : spill_) {
      if (pred(item)) return &item;
    }
    return nullptr;
  }
  // Moves the items out without resetting the count, so the object must not be used again
  // afterwards.
  std::vector<T> take() {
    std::vector<T> out;
    out.reserve(count_ + spill_.size());
    for (std::size_t i = 0; i < count_; ++i) out.push_back(std::move(local_[i]));
    for (T& item : spill_) out.push_back(std::move(item));
    return out;
  }

 private:
  static constexpr std::size_t room = 8;
  std::array<T, room> local_{};
  std::size_t count_ = 0;
  std::vector<T> spill_;
};

int hex_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The word must be given in lower case, since only s is folded. The start must not lie beyond the
// end of s, or the unsigned subtraction would wrap and the loop would read out of range.
bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    char c = s[at + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return true;
}

// Length of the longest leading part of s that is a floating-point literal: an optional sign,
// then inf, infinity or nan in any case, or digits with an optional point and fraction (at least
// one digit in all) and an optional exponent. 0 when no leading part is one.
std::size_t float_prefix(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Must be tried before "inf", which would match too and report a length of 3 instead of 8.
  if (starts_with_nocase(s, i, "infinity")) return i + 8;
  if (starts_with_nocase(s, i, "inf") || starts_with_nocase(s, i, "nan")) return i + 3;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(static_cast<std::uint8_t>(s[i]))) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(static_cast<std::uint8_t>(s[i]))) {
      ++i;
      ++digits;
    }
  }
  // Refuses a lone sign or point, while ".5" and "5." both have a digit and pass.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t exp_start = j;
    while (j < s.size() && is_digit(static_cast<std::uint8_t>(s[j]))) ++j;
    // The exponent is taken only if it has digits: for "1.5e+x" the result stays 3, the length of
    // "1.5".
    if (j > exp_start) i = j;
  }
  return i;
}

// Converts a whole literal accepted by float_prefix. Values beyond the double range become
// infinity and values below it zero, with their sign.
double float_value(std::string_view lit) {
  bool negative = false;
  // from_chars accepts no leading '+', so the sign is removed here and put back at the end.
  if (!lit.empty() && (lit[0] == '+' || lit[0] == '-')) {
    negative = lit[0] == '-';
    lit.remove_prefix(1);
  }
  double value = 0.0;
  const auto res = std::from_chars(lit.data(), lit.data() + lit.size(), value);
  // from_chars reports the same error for too large and too small and leaves value unchanged, so
  // the text has to tell which it was.
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the double range either way: the decimal position of the first significant digit
    // plus the exponent tells overflow (infinity) from underflow (zero).
    const std::size_t e = lit.find_first_of("eE");
    const std::string_view mantissa = lit.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    long long magnitude = 0;
    if (first != std::string_view::npos) {
      // Counts places from the decimal point to the first nonzero digit. "0.001e400" has point 1
      // and first 4, giving -2; with the exponent that is 398, so infinity. "1e-400" gives 1 - 400
      // = -399, so zero.
      magnitude = first < point ? static_cast<long long>(point - first)
                                : -static_cast<long long>(first - point - 1);
    }
    long long exponent = 0;
    if (e != std::string_view::npos) {
      std::string_view ex = lit.substr(e + 1);
      const bool neg_exp = !ex.empty() && ex[0] == '-';
      if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.remove_prefix(1);
      for (const char c : ex) {
        // Digits past this size are ignored, which keeps a very long exponent from overflowing;
        // the value stays below 10^13 and its sign still decides the outcome.
        if (exponent < 1'000'000'000'000LL) exponent = exponent * 10 + (c - '0');
      }
      if (neg_exp) exponent = -exponent;
    }
    value = first != std::string_view::npos && magnitude + exponent > 0
                ? std::numeric_limits<double>::infinity()
                : 0.0;
  }
  return negative ? -value : value;
}

// Parses a whole token as a floating-point literal.
std::optional<double> parse_float(std::string_view s) {
  // The literal must cover the whole token: "1.5x" has a valid prefix of 3 but a length of 4, so
  // it is refused.
  if (s.empty() || float_prefix(s) != s.size()) return std::nullopt;
  return float_value(s);
}

// Only digits, at least one, without overflow.
std::optional<std::uint64_t> parse_digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (!is_digit(static_cast<std::uint8_t>(c))) return std::nullopt;
    // The largest value accepted is 18446744073709551615; one more overflows the addition and
    // gives nullopt instead of a wrapped number.
    if (__builtin_mul_overflow(v, 10, &v) ||
        __builtin_add_overflow(v, static_cast<std::uint64_t>(c - '0'), &v)) {
      return std::nullopt;
    }
  }
  return v;
}

using folvex_cos::detail::all_digits;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace


std::optional<std::int64_t> no_lengths(void*, std::uint32_t, std::uint16_t) {
  return std::nullopt;
}

// A start beyond the end is held at the end, because later code computes data.size() - pos without
// a sign.
Lexer::Lexer(std::span<const std::uint8_t> bytes, std::size_t at)
    : data(bytes), pos(std::min(at, bytes.size())) {}

// A comment counts as space, up to but not including its line end, which the next round skips as
// white space.
void Lexer::skip_space() {
  while (pos < data.size()) {
    const std::uint8_t c = data[pos];
    if (is_white(c)) {
      ++pos;
    } else if (c == '%') {
      while (pos < data.size() && data[pos] != '\r' && data[pos] != '\n') ++pos;
    } else {
      break;
    }
  }
}

// Returns a view into the data, not a copy. It is empty, and the cursor stays put, when a
// delimiter or white space comes first, so callers must see to their own progress.
std::string_view Lexer::token() {
  const std::size_t start = pos;
  while (pos < data.size() && is_regular(data[pos])) ++pos;
  return as_text(data.subspan(start, pos - start));
}

// Leaves the cursor alone. The keyword must end there too: "endobj" does not match in "endobjx".
bool Lexer::at_keyword(std::string_view keyword) const {
  const std::size_t n = keyword.size();
  if (pos > data.size() || data.size() - pos < n) return false;
  if (as_text(data.subspan(pos, n)) != keyword) return false;
  return pos + n >= data.size() || !is_regular(data[pos + n]);
}

// The space skipped stays skipped even when the answer is false, so a caller that wants its old
// position must restore it.
bool Lexer::eat_keyword(std::string_view keyword) {
  skip_space();
  const std::size_t n = keyword.size();
  if (data.size() - pos < n) return false;
  if (as_text(data.subspan(pos, n)) != keyword) return false;
  if (pos + n < data.size() && is_regular(data[pos + n])) return false;
  pos += n;
  return true;
}

std::string Lexer::name_body() {
  std::string out;
  while (pos < data.size() && is_regular(data[pos])) {
    const std::uint8_t c = data[pos];
    // "#41" becomes 4 * 16 + 1 = 65, 'A'. A '#' without two hex digits after it, as in "#4G", is
    // kept as an ordinary character.
    if (c == '#' && pos + 2 < data.size() && hex_value(data[pos + 1]) >= 0 &&
        hex_value(data[pos + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(data[pos + 1]) * 16 + hex_value(data[pos + 2])));
      pos += 3;
    } else {
      out.push_back(static_cast<char>(c));
      ++pos;
    }
  }
  return out;
}

std::expected<object::Dict, CosError> Lexer::dict_body(int depth) {
  // As Dict::set would: a repeated key replaces the value where the key first stands.
  Gathered<object::DictEntry> entries;
  const auto set = [&entries](std::string key, Object value) {
    if (object::DictEntry* existing =
            entries.find([&key](const object::DictEntry& e) { return e.key == key; })) {
      existing->value = std::move(value);
    } else {
      entries.push(object::DictEntry{std::move(key), std::move(value)});
    }
  };
  const auto finished = [&entries] {
    object::Dict dict;
    // The entries are stored directly, without going through Dict::set; this is sound because the
    // lambda above has already merged repeated keys.
    dict.entries() = entries.take();
    return dict;
  };
  for (;;) {
    skip_space();
    if (at_end()) return std::unexpected(CosError::syntax("unterminated dictionary", data.size()));
    const std::uint8_t c = data[pos];
    if (c == '>' && pos + 1 < data.size() && data[pos + 1] == '>') {
      pos += 2;
      return finished();
    }
    // A dictionary left open at the end of its object ends there: reading on would swallow the
    // objects that follow and lose this one.
    if (c == 'e' && at_keyword("endobj")) {
      // The keyword is not consumed, so the caller still finds "endobj" at the cursor.
      ++dicts_ended_at_endobj;
      return finished();
    }
    if (c == '/') {
      ++pos;
      std::string key = name_body();
      skip_space();
      // A key with no value before the end gets Null, as in "<</A>>". The ">>" is left for the
      // next round, which closes the dictionary.
      if (pos + 1 < data.size() && data[pos] == '>' && data[pos + 1] == '>') {
        set(std::move(key), Object());
        continue;
      }
      if (pos < data.size() && data[pos] == 'e' && at_keyword("endobj")) {
        set(std::move(key), Object());
        ++dicts_ended_at_endobj;
        return finished();
      }
      auto value = object_depth(depth + 1);
      // An unreadable value after a key fails the whole dictionary, whereas a stray value in place
      // of a key is only dropped.
      if (!value) return std::unexpected(std::move(value.error()));
      set(std::move(key), std::move(*value));
      continue;
    }
    // A stray value where a key belongs is dropped.
    const std::size_t start = pos;
    (void)object_depth(depth + 1);
    // A call that refuses before reading anything, as at the depth limit, leaves the cursor where
    // it was; without this step the loop would never end.
    if (pos == start) ++pos;
    ++stray_values_dropped;
  }
}

std::expected<Object, CosError> Lexer::object_depth(int depth) {
  // Checked before anything is read, so hostile or broken nesting ends in an error instead of
  // exhausting the call stack. A depth equal to max_nesting is still allowed.
  if (depth > max_nesting) return std::unexpected(CosError::syntax("nesting too deep", pos));
  skip_space();
  if (at_end()) return std::unexpected(CosError::syntax("unexpected end of data", data.size()));
  const std::uint8_t first = data[pos];

  if (first == '(') {
    ++pos;
    std::string out;
    // Balanced parentheses need no escape: "(a(b)c)" yields a(b)c, and only the one that brings
    // the count to 0 ends the string.
    int nest = 1;
    for (;;) {
      if (at_end()) return std::unexpected(CosError::syntax("unterminated string", data.size()));
      const std::uint8_t c = data[pos++];
      if (c == '(') {
        ++nest;
        out.push_back('(');
      } else if (c == ')') {
        if (--nest == 0) break;
        out.push_back(')');
      } else if (c == '\r') {
        // A bare CR and a CR LF pair both become a single LF in the value.
        if (pos < data.size() && data[pos] == '\n') ++pos;
        out.push_back('\n');
      } else if (c == '\\') {
        if (at_end()) return std::unexpected(CosError::syntax("unterminated string", data.size()));
        const std::uint8_t e = data[pos++];
        switch (e) {
          case 'n':
            out.push_back('\n');
            break;
          case 'r':
            out.push_back('\r');
            break;
          case 't':
            out.push_back('\t');
            break;
          case 'b':
            out.push_back('\b');
            break;
          case 'f':
            out.push_back('\f');
            break;
          case '\r':
            // A backslash before a line end continues the string on the next line and adds
            // nothing; CR LF counts as one line end.
            if (pos < data.size() && data[pos] == '\n') ++pos;
            break;
          case '\n':
            break;
          default:
            if (e >= '0' && e <= '7') {
              // One to three octal digits: "\101" is 65, 'A'. Three digits can reach 511, so only
              // the low eight bits are kept and "\777" gives 255.
              unsigned value = e - '0';
              for (int k = 0; k < 2 && pos < data.size() && data[pos] >= '0' && data[pos] <= '7';
                   ++k) {
                value = value * 8 + (data[pos++] - '0');
              }
              out.push_back(static_cast<char>(value & 0xFF));
            } else {
              out.push_back(static_cast<char>(e));  // also ( ) and the backslash itself
            }
        }
      } else {
        out.push_back(static_cast<char>(c));
      }
    }
    return Object(object::PdfString{std::move(out), false});
  }

  if (first == '+' || first == '-' || first == '.' || is_digit(first)) {
    const std::size_t start = pos;
    const std::string_view tok = token();
    if (!utf8::valid(tok)) return std::unexpected(CosError::syntax("bad number", pos));
    std::string_view rest = tok;
    while (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    // With a point in the token the longest valid start is enough: "12.5abc" reads as 12.5,
    // "--5.0" as -5.0 and a lone "." as 0. Tokens without a point are held to stricter rules
    // below, so "12abc" is an error.
    if (tok.find('.') != std::string_view::npos) {
      std::string text(rest);
      if (const auto dd = text.find("--"); dd != std::string::npos) text.erase(dd, 1);
      const std::size_t n = float_prefix(text);
      return Object(n == 0 ? 0.0 : float_value(std::string_view(text).substr(0, n)));
    }
    std::optional<std::int64_t> integer;
    if (!rest.empty() && rest.front() == '-') {
      if (const auto mag = parse_digits(rest.substr(1))) {
        // The negative range reaches one further than the positive. The magnitude 2^63 does not
        // fit in int64_t, so it cannot be cast and negated like the rest.
        constexpr std::uint64_t min_mag = std::uint64_t{1} << 63;
        if (*mag <= min_mag) integer = *mag == min_mag ? std::numeric_limits<std::int64_t>::min()
                                                       : -static_cast<std::int64_t>(*mag);
      }
    } else if (const auto mag = parse_digits(rest)) {
      if (*mag <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        integer = static_cast<std::int64_t>(*mag);
      }
    }
    // Whole numbers outside the 64-bit range become reals, so 9223372036854775808 is read as a
    // double; so is "1e5", which has an exponent but no point.
    if (!integer) {
      if (const auto real = parse_float(tok)) return Object(*real);
      return std::unexpected(
          CosError::syntax(fmt::format("bad number {}", object::quoted(tok)), start));
    }
    if (*integer >= 0) {
      // "num gen R" — give the lookahead back unless all of it is there.
      const std::size_t mark = pos;
      skip_space();
      if (!at_end() && is_digit(data[pos])) {
        const std::string_view gen_tok = token();
        // In "[1 2 3]" the 2 passes as a generation but no R follows, so the cursor returns to
        // just after the 1. A number above 4294967295 is not taken as a reference either.
        if (all_digits(gen_tok) && eat_keyword("R") &&
            *integer <= static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
          // An oversized generation does not spoil the reference: 70000 is held at 65535, and one
          // that does not fit in 32 bits leaves 0.
          std::uint32_t gen32 = 0;
          if (const auto g = parse_digits(gen_tok);
              g && *g <= std::numeric_limits<std::uint32_t>::max()) {
            gen32 = static_cast<std::uint32_t>(*g);
          }
          return Object(object::ObjRef{static_cast<std::uint32_t>(*integer),
                                       static_cast<std::uint16_t>(std::min<std::uint32_t>(gen32, 65535))});
        }
      }
      pos = mark;
    }
    return Object(*integer);
  }

  if (first == '/') {
    ++pos;
    return Object(object::Name{name_body()});
  }

  if (first == '<') {
    // Must be tested before the hex string, which starts with the same byte.
    if (pos + 1 < data.size() && data[pos + 1] == '<') {
      pos += 2;
      // Passes its own depth on unchanged, since dict_body adds one for each member.
      auto dict = dict_body(depth);
      if (!dict) return std::unexpected(std::move(dict.error()));
      return Object(std::move(*dict));
    }
    ++pos;
    std::string out;
    // Holds the first digit of a pair until the second arrives; -1 means none is waiting, because
    // 0 is a valid digit.
    int high = -1;
    for (;;) {
      if (at_end()) {
        return std::unexpected(CosError::syntax("unterminated hex string", data.size()));
      }
      const std::uint8_t c = data[pos++];
      if (is_white(c)) continue;
      if (c == '>') break;
      const int v = hex_value(c);
      if (v < 0) return std::unexpected(CosError::syntax("invalid hex digit", pos));
      if (high < 0) {
        high = v;
      } else {
        out.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
    }
    // An odd last digit is completed with 0: "<414>" gives the bytes 0x41 and 0x40.
    if (high >= 0) out.push_back(static_cast<char>(high * 16));
    return Object(object::PdfString{std::move(out), true});
  }

  if (first == '[') {
    ++pos;
    Gathered<Object> items;
    for (;;) {
      skip_space();
      if (at_end()) return std::unexpected(CosError::syntax("unterminated array", data.size()));
      if (data[pos] == ']') {
        ++pos;
        return Object(items.take());
      }
      const std::size_t start = pos;
      auto item = object_depth(depth + 1);
      if (item) {
        items.push(std::move(*item));
      } else if (pos == start) {
        ++pos;  // a byte that cannot start anything
      } else {
        // An element that fails after input was consumed fails the whole array.
        return std::unexpected(std::move(item.error()));
      }
    }
  }

  const std::size_t start = pos;
  const std::string_view tok = token();
  if (tok == "true") return Object(true);
  if (tok == "false") return Object(false);
  if (tok == "null") return Object();
  // The keyword has been consumed by now, so a caller that carries on, as dict_body does with
  // stray values, continues after it.
  if (!tok.empty()) {
    return std::unexpected(
        CosError::syntax(fmt::format("unexpected keyword {}", object::quoted(tok)), start));
  }
  // Steps over the byte before reporting it, so that a stray ')' where a key belongs costs
  // dict_body one byte and reading goes on.
  ++pos;
  return std::unexpected(CosError::syntax(fmt::format("unexpected byte 0x{:02x}", first), start));
}

}  // namespace folvex_cos::parser
