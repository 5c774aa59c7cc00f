// The matchers of telephone numbers, payment card numbers, social security numbers and e-mail
// addresses.
#include <algorithm>
#include <array>
#include <utility>

#include "folvex/redact/patterns.h"
#include "pattern_chars.h"

namespace folvex_redact::patterns {

namespace {

using chars::at;
using chars::digit;

constexpr std::size_t max_phone_chars = 28; // longer runs are tables of figures, not numbers
constexpr std::size_t max_card_chars = 23;  // 19 digits with a separator in every group

// Scripts written without spaces between words: an address can't be told from the text around it.
constexpr std::array<std::pair<char32_t, char32_t>, 10> unspaced_scripts = {{
    {0x0E00, 0x0EFF},
    {0x1000, 0x109F},
    {0x1100, 0x11FF},
    {0x1780, 0x17FF},
    {0x2E80, 0x9FFF},
    {0xA960, 0xA97F},
    {0xAC00, 0xD7FF},
    {0xF900, 0xFAFF},
    {0xFF00, 0xFFEF},
    {0x20000, 0x3FFFF},
}};

// What an address may hold before the "@" besides the characters address_char accepts.
bool local_extra(char32_t c) {
  return c == U'%' || c == U'+' || c == U'-' || c == U'.' || c == U'_';
}

// Doubles every second digit from the right, taking 9 off a result above 9 (7 gives 14, then 5).
// For 1 8 the sum is 8 + 2 = 10, which passes. An empty list would pass as well, so credit_card
// checks the count first.
bool luhn(const std::vector<int> &digits) {
  int sum = 0;
  bool twice = false;
  for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
    int v = *d;
    if (twice) {
      v *= 2;
      if (v > 9)
        v -= 9;
    }
    sum += v;
    twice = !twice;
  }
  return sum % 10 == 0;
}

} // namespace

bool address_char(char32_t c) {
  if (chars::ascii_letter(c) || digit(c))
    return true;
  if (!chars::alphanumeric(c))
    return false;
  // ASCII has been settled above, so the ranges are searched only for other letters and digits:
  // "é" is accepted, a Thai letter is not.
  return std::none_of(unspaced_scripts.begin(), unspaced_scripts.end(),
                      [&](const auto &r) { return c >= r.first && c <= r.second; });
}

std::optional<std::size_t> email(Text text, std::size_t at_pos) {
  if (at_pos >= text.size() || !address_char(text[at_pos]))
    return std::nullopt;
  // A match has to start at the head of its run; otherwise find, moving on one character at a time
  // after a failure, could report the tail of a longer run as an address.
  if (chars::before_is(text, at_pos, [](char32_t c) { return address_char(c) || local_extra(c); }))
    return std::nullopt;
  std::size_t i = at_pos;
  while (i < text.size() && (address_char(text[i]) || local_extra(text[i])))
    ++i;
  if (at(text, i) != U'@')
    return std::nullopt;
  const std::size_t domain = ++i;
  std::optional<std::size_t> last_dot;
  while (i < text.size()) {
    const char32_t c = text[i];
    if (c == U'.' && address_char(at(text, i + 1))) {
      last_dot = i;
    } else if (!address_char(c) && c != U'-') {
      break;
    }
    ++i;
  }
  if (!last_dot || *last_dot < domain)
    return std::nullopt;
  const std::size_t top = *last_dot + 1;
  if (i - top < 2 || !std::all_of(text.begin() + top, text.begin() + i, chars::letter))
    return std::nullopt;
  return i - at_pos;
}

std::optional<std::size_t> phone(Text text, std::size_t at_pos) {
  const char32_t first = at(text, at_pos);
  const bool plus = first == U'+';
  // Past the end, at gives U+0000, which is no digit, so neither lookup needs a bounds check of
  // its own.
  if (!digit(first) && !((first == U'(' || plus) && digit(at(text, at_pos + 1))))
    return std::nullopt;
  if (chars::before_is(text, at_pos,
                       [](char32_t c) { return chars::alphanumeric(c) || c == U'+'; }))
    return std::nullopt;
  // The plus is left out of the digit scan and the length cap, but the returned length, counted
  // from at_pos, includes it.
  const std::size_t start = plus ? at_pos + 1 : at_pos;
  std::size_t end = start; // just past the last digit
  std::size_t digits = 0;
  bool other = false;
  for (std::size_t i = start; i < text.size() && i - start < max_phone_chars; ++i) {
    const char32_t c = text[i];
    if (digit(c)) {
      ++digits;
      end = i + 1;
      continue;
    }
    const char32_t next = at(text, i + 1);
    // A space, hyphen or dot continues the number only before a digit or "(". Since end moves on
    // digits alone, a closing parenthesis or other trailing character is not part of the match.
    const bool separator = (c == U' ' || c == U'-' || c == U'.') && (digit(next) || next == U'(');
    if (c != U'(' && c != U')' && !separator)
      break;
  }
  // Some separator or parenthesis must stand among the digits: "555-123-4567" can match, the plain
  // run "5551234567" can't.
  for (std::size_t i = start; i < end; ++i)
    other = other || !digit(text[i]);
  // A digit can follow end only when the length cap stopped the scan inside a longer run, which is
  // refused whole rather than cut.
  if (!other || digit(at(text, end)))
    return std::nullopt;
  bool accepted = false;
  if (plus) {
    accepted = digits >= 8 && digits <= 15;
  } else if (digits == 10 || digits == 11) {
    accepted = true;
  } else {
    // Other digit counts need a first group that starts with 0 and has at least two digits. "(030)
    // 123456" has nine digits and passes; "01.02.2024" has eight and also starts with 0, but the
    // date matcher claims it.
    const std::size_t lead = start + (text[start] == U'(' ? 1 : 0);
    const bool trunk = text[lead] == U'0' && chars::digit_run(text, lead) >= 2;
    accepted = trunk && digits >= 7 && digits <= 15 && !date(text, at_pos);
  }
  if (!accepted)
    return std::nullopt;
  return end - at_pos;
}

std::optional<std::size_t> credit_card(Text text, std::size_t at_pos) {
  if (!digit(at(text, at_pos)) || chars::before_is(text, at_pos, digit))
    return std::nullopt;
  std::vector<int> digits;
  std::size_t end = at_pos;
  for (std::size_t i = at_pos; i < text.size() && i - at_pos < max_card_chars; ++i) {
    const char32_t c = text[i];
    if (digit(c)) {
      digits.push_back(static_cast<int>(c - U'0'));
      // Moves only on a digit, so the match ends on one; separators between digits count towards
      // its length, making 16 digits in groups of four 19 characters long.
      end = i + 1;
    } else if (!((c == U' ' || c == U'-') && digit(at(text, i + 1)))) {
      break;
    }
  }
  if (digits.size() < 13 || digits.size() > 19 || digit(at(text, end)) || !luhn(digits))
    return std::nullopt;
  return end - at_pos;
}

std::optional<std::size_t> ssn(Text text, std::size_t at_pos) {
  constexpr std::size_t length = 11;
  // The length test must come before the substr below, which could otherwise return fewer than the
  // 11 characters the loop indexes.
  if (chars::before_is(text, at_pos, digit) || at_pos + length > text.size())
    return std::nullopt;
  const Text s = text.substr(at_pos, length);
  const auto separator = [](char32_t c) { return c == U'-' || c == U' '; };
  for (std::size_t i = 0; i < length; ++i) {
    // The layout is three, two and four digits with separators at 3 and 6. Each separator is
    // tested by itself, so a hyphen and a space may be mixed.
    const bool ok = (i == 3 || i == 6) ? separator(s[i]) : digit(s[i]);
    if (!ok)
      return std::nullopt;
  }
  if (digit(at(text, at_pos + length)))
    return std::nullopt;
  const Text area = s.substr(0, 3);
  if (area == U"000" || area == U"666" || area[0] == U'9')
    return std::nullopt;
  return length;
}

} // namespace folvex_redact::patterns
