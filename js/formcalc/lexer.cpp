// FormCalc's lexer: characters to tokens with the line each ends on; brackets swallow line
// breaks, strings double their quotes, and numbers are read with correct rounding.
#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "folvex/js/formcalc/convert.h"
#include "folvex/js/formcalc/syntax.h"
#include "folvex/platform/icu_chars.h"
#include "formcalc_lex.h"
#include "utf8.h"

namespace folvex_js::formcalc {
namespace {

// Turns script text into the token list the parser walks, in one pass over decoded characters
// rather than bytes. lex() picks a branch by the current character, consumes the run that belongs
// to it and appends a token stamped with the running line count; the first bad character, number
// or string ends the pass with a message. The bracket depth it carries decides whether a line
// break becomes a token. quoted() and describe() turn characters and tokens back into readable
// text for messages, and is_limit() sorts messages by their exact wording.
constexpr std::string_view two_char_ops[] = {"<=", ">=", "==", "<>", ".."};
constexpr std::string_view one_char_ops[] = {"(", ")", "[", "]", ".", ",", "=", "<",
                                             ">", "+", "-", "*", "/", "&", "|"};

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool starts_name(char32_t c) {
  return c == '_' || c == '$' || folvex_platform::icu::is_alphabetic(c);
}
bool continues_name(char32_t c) {
  return c == '_' || c == '$' || folvex_platform::icu::is_alphanumeric(c);
}

// Characters written as \u{..} in quoted literals: controls, format characters and the
// separators other than the plain space.
bool unprintable(char32_t c) {
  // Surrogates and values above 0x10FFFF are listed because they are not characters that UTF-8 can
  // carry, so they are shown by number instead.
  return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE000 && c <= 0xF8FF) || c > 0x10FFFF ||
         (c >= 0xD800 && c <= 0xDFFF);
}

std::string utf8_of(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars)
    utf8_append(out, c);
  return out;
}

} // namespace

std::string quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char32_t c : utf8_decode(text)) {
    switch (c) {
    case '\\': out += "\\\\"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\n': out += "\\n"; break;
    case 0: out += "\\0"; break;
    default:
      // Only the quote in use is escaped: between single quotes a double quote passes through
      // unchanged, and the other way round.
      if (c == static_cast<char32_t>(quote))
        out += fmt::format("\\{}", quote);
      else if (unprintable(c))
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
      else
        utf8_append(out, c);
    }
  }
  out += quote;
  return out;
}

std::string describe(const Token &t) {
  switch (t.kind) {
  case Tok::Num: {
    // Fixed notation spells out all the zeros: the largest double takes 309 digits and the
    // smallest about 326 characters, so 400 is enough and the result needs no error check.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, t.num, std::chars_format::fixed);
    return fmt::format("number {}", std::string_view(buf, r.ptr - buf));
  }
  case Tok::Str:
    return "string " + quoted(t.text, '"');
  case Tok::Name:
    return t.text;
  case Tok::Op:
    return quoted(t.op, '"');
  case Tok::Newline:
    return "end of line";
  case Tok::End:
    break;
  }
  return "end of script";
}

std::expected<std::vector<Token>, std::string> lex(std::string_view text) {
  const std::u32string chars = utf8_decode(text);
  const std::size_t n = chars.size();
  std::vector<Token> out;
  std::uint64_t line = 1;
  int depth = 0;
  // The reference points into out and dies with the next emit, so callers fill in the payload at
  // once. line is captured by reference: a string that spans lines gets the line of its closing
  // quote.
  const auto emit = [&out, &line](Tok kind) -> Token & {
    out.push_back(Token{kind, 0, {}, {}, line});
    return out.back();
  };
  for (std::size_t i = 0; i < n;) {
    const char32_t c = chars[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '\n') {
      ++line;
      if (depth == 0)
        emit(Tok::Newline);
      ++i;
    } else if (c == ';' || (c == '/' && i + 1 < n && chars[i + 1] == '/')) {
      // Stops on the line break without consuming it, so a line ending in a comment still yields
      // its Newline token.
      while (i < n && chars[i] != '\n')
        ++i;
    } else if (c == '"') {
      std::string s;
      ++i;
      while (true) {
        if (i >= n)
          return std::unexpected(fmt::format("line {}: unterminated string", line));
        if (chars[i] == '"') {
          // A doubled quote stands for one quote and the string goes on: "a""b" gives a"b. A
          // single one closes it.
          if (i + 1 < n && chars[i + 1] == '"') {
            s += '"';
            i += 2;
          } else {
            ++i;
            break;
          }
        } else {
          if (chars[i] == '\n')
            ++line;
          utf8_append(s, chars[i]);
          ++i;
        }
        // The limit is in UTF-8 bytes, not characters, and is tested after each append, so an
        // oversized string stops the scan early.
        if (s.size() > max_string_bytes)
          return std::unexpected(fmt::format("line {}: a string is too long", line));
      }
      emit(Tok::Str).text = std::move(s);
    } else if (is_ascii_digit(c) || (c == '.' && i + 1 < n && is_ascii_digit(chars[i + 1]))) {
      std::size_t j = i;
      // A point followed by another point is left alone, so 1..x reads as the number 1, the
      // operator .. and the name x.
      while (j < n && (is_ascii_digit(chars[j]) ||
                       (chars[j] == '.' && !(j + 1 < n && chars[j + 1] == '.'))))
        ++j;
      // The exponent is taken only if a digit follows the e and its optional sign; otherwise j
      // stays put, and 2em is the number 2 and then the name em.
      if (j < n && (chars[j] == 'e' || chars[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (chars[k] == '+' || chars[k] == '-'))
          ++k;
        if (k < n && is_ascii_digit(chars[k])) {
          while (k < n && is_ascii_digit(chars[k]))
            ++k;
          j = k;
        }
      }
      const std::string scanned = utf8_of(std::u32string_view(chars).substr(i, j - i));
      const std::string_view mantissa = std::string_view(scanned).substr(0, scanned.find_first_of("eE"));
      // The loop above accepts any number of single points, so 1.2.3 arrives here whole and is
      // refused; decimal_to_double requires at most one.
      if (std::count(mantissa.begin(), mantissa.end(), '.') > 1)
        return std::unexpected(fmt::format("line {}: bad number {}", line, scanned));
      emit(Tok::Num).num = decimal_to_double(scanned);
      i = j;
    } else if (starts_name(c)) {
      std::size_t j = i + 1;
      while (j < n && continues_name(chars[j]))
        ++j;
      emit(Tok::Name).text = utf8_of(std::u32string_view(chars).substr(i, j - i));
      i = j;
    } else if (c == '!') {
      // Emitted as a Name, not an Op, which is why the parser looks for it with is_word.
      emit(Tok::Name).text = "!";
      ++i;
    } else {
      std::string_view op;
      // Both characters must be ASCII before they are narrowed to char; otherwise U+203D would be
      // cut to 0x3D and pass for an equals sign. Pairs are tried before single characters, so <=
      // is not split into < and =.
      if (i + 1 < n && c < 0x80 && chars[i + 1] < 0x80) {
        const char pair[2] = {static_cast<char>(c), static_cast<char>(chars[i + 1])};
        for (std::string_view o : two_char_ops)
          if (o == std::string_view(pair, 2))
            op = o;
      }
      if (op.empty() && c < 0x80)
        for (std::string_view o : one_char_ops)
          if (o[0] == static_cast<char>(c))
            op = o;
      if (op.empty())
        return std::unexpected(fmt::format("line {}: unexpected character {}", line,
                                           quoted(utf8_of(std::u32string_view(&c, 1)), '\'')));
      // Either closing bracket lowers the count, and matching them up is left to the parser. The
      // count never drops below zero, so a stray ) does not disturb the line breaks after it.
      if (op == "(" || op == "[")
        ++depth;
      else if ((op == ")" || op == "]") && depth > 0)
        --depth;
      emit(Tok::Op).op = op;
      i += op.size();
    }
  }
  // Added whatever the depth is, so the last statement is followed by a Newline even when the text
  // lacks one or a bracket is still open.
  emit(Tok::Newline);
  emit(Tok::End);
  return out;
}

bool is_limit(std::string_view message) {
  static constexpr std::string_view limits[] = {
      "a list is too long", "a string is too long", "the script ran too long",
      "the script is nested too deeply", "functions are nested too deeply",
      "the script looped too many times", steps_text};
  for (std::string_view l : limits)
    if (l == message)
      return true;
  return false;
}

} // namespace folvex_js::formcalc
