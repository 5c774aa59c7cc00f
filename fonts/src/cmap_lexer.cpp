/*
 * Splits the text of a CMap into tokens and reads fixed-size groups and decimal numbers from them.
 * The lexer moves one position forward through the data, and each call skips white space and
 * comments before taking a token. Malformed hex strings come back as Bad tokens, so nullopt from
 * the lexer means only that the data has ended. Words are views into the data and must not outlive
 * it, while hex strings own their decoded bytes.
 */
#include "folvex/fonts/cmap.h"

namespace folvex_fonts::pdf {
namespace {

bool is_white(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool ends_word(char c) {
  switch (c) {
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
      return is_white(c);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Tok> Lexer::next() {
  const std::size_t n = data.size();
  while (pos < n) {
    if (is_white(data[pos])) {
      ++pos;
    } else if (data[pos] == '%') {
      while (pos < n && data[pos] != '\r' && data[pos] != '\n') ++pos;
    } else {
      break;
    }
  }
  if (pos >= n) return std::nullopt;

  const std::size_t start = pos;
  const char c = data[pos];
  // A literal string becomes one word, parentheses included and escapes left undecoded. Depth
  // counting keeps nested parentheses inside it, and a backslash hides the next byte from the
  // count. Without a closing parenthesis the word runs to the end of the data.
  if (c == '(') {
    int depth = 1;
    ++pos;
    while (pos < n && depth > 0) {
      const char b = data[pos++];
      if (b == '\\') {
        if (pos < n) ++pos;
      } else if (b == '(') {
        ++depth;
      } else if (b == ')') {
        --depth;
      }
    }
    return Tok{Tok::Word{data.substr(start, pos - start)}};
  }
  if (c == '<') {
    if (pos + 1 < n && data[pos + 1] == '<') {
      pos += 2;
      return Tok{Tok::Word{data.substr(start, 2)}};
    }
    ++pos;
    std::string bytes;
    bool bad = false;
    std::size_t digits = 0;
    int high = 0;
    while (pos < n && data[pos] != '>') {
      const char b = data[pos++];
      if (is_white(b)) continue;
      const int v = hex_value(b);
      // Scanning goes on to the ">" after a wrong digit, so the next token starts behind the whole
      // string.
      if (v < 0) {
        bad = true;
        continue;
      }
      // Digits pair up high half first: <0041> gives the bytes 0x00 and 0x41.
      if (digits % 2 == 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<char>((high << 4) | v));
      }
      ++digits;
    }
    if (pos >= n) return Tok{Tok::Bad{}};  // no closing ">"
    ++pos;
    // An odd digit count is refused, not padded with a zero.
    if (bad || digits == 0 || digits % 2 != 0) return Tok{Tok::Bad{}};
    return Tok{Tok::Hex{std::move(bytes)}};
  }
  if (c == '>') {
    const std::size_t len = (pos + 1 < n && data[pos + 1] == '>') ? 2 : 1;
    pos += len;
    return Tok{Tok::Word{data.substr(start, len)}};
  }
  if (c == ')' || c == '{' || c == '}') {
    ++pos;
    return Tok{Tok::Word{data.substr(start, 1)}};
  }
  if (c == '[') {
    ++pos;
    return Tok{Tok::Open{}};
  }
  if (c == ']') {
    ++pos;
    return Tok{Tok::Close{}};
  }
  ++pos;  // the first byte always belongs to the word, so a name keeps its "/"
  while (pos < n && !ends_word(data[pos])) ++pos;
  return Tok{Tok::Word{data.substr(start, pos - start)}};
}

// The end keyword stops the group at any position and is consumed, along with tokens already
// gathered. Bad tokens are passed on, so the caller has to check each token's kind.
template <std::size_t N>
std::optional<std::array<Tok, N>> entry(Lexer& lexer, std::string_view end_keyword) {
  std::array<Tok, N> toks;
  for (std::size_t i = 0; i < N; ++i) {
    std::optional<Tok> t = lexer.next();
    if (!t || t->is_word(end_keyword)) return std::nullopt;
    toks[i] = std::move(*t);
  }
  return toks;
}

// The template's body is visible only in this source file, so another group size needs its own
// instantiation here to link.
template std::optional<std::array<Tok, 2>> entry<2>(Lexer&, std::string_view);
template std::optional<std::array<Tok, 3>> entry<3>(Lexer&, std::string_view);

std::optional<std::uint32_t> number(const Tok& tok) {
  const std::string_view* w = tok.word();
  if (!w) return std::nullopt;
  std::string_view s = *w;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;  // also rejects every non-ASCII byte
    // 4294967295 is the largest value accepted; for 4294967296 the last step, 4294967290 + 6,
    // overflows and gives none instead of wrapping to 0.
    if (__builtin_mul_overflow(value, 10u, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint32_t>(c - '0'), &value)) {
      return std::nullopt;
    }
  }
  return value;
}

}  // namespace folvex_fonts::pdf
