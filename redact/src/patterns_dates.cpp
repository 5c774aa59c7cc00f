// The matcher of dates, numeric or with a month name in one of five languages, and the
// case-blind word comparison it uses.
#include <array>

#include "folvex/platform/icu_chars.h"
#include "folvex/redact/patterns.h"
#include "pattern_chars.h"

namespace folvex_redact::patterns {

namespace {

using chars::at;
using chars::digit;
using chars::digit_run;

// English, Turkish, German, French and Italian, January to December each.
// clang-format off
constexpr std::array<Text, 60> month_names = {
    U"january",  U"february", U"march",     U"april",   U"may",      U"june",
    U"july",     U"august",   U"september", U"october", U"november", U"december",
    U"ocak",     U"şubat",    U"mart",      U"nisan",   U"mayıs",    U"haziran",
    U"temmuz",   U"ağustos",  U"eylül",     U"ekim",    U"kasım",    U"aralık",
    U"januar",   U"februar",  U"märz",      U"april",   U"mai",      U"juni",
    U"juli",     U"august",   U"september", U"oktober", U"november", U"dezember",
    U"janvier",  U"février",  U"mars",      U"avril",   U"mai",      U"juin",
    U"juillet",  U"août",     U"septembre", U"octobre", U"novembre", U"décembre",
    U"gennaio",  U"febbraio", U"marzo",     U"aprile",  U"maggio",   U"giugno",
    U"luglio",   U"agosto",   U"settembre", U"ottobre", U"novembre", U"dicembre",
};

// English, then Turkish; the first that matches wins.
constexpr std::array<Text, 24> month_abbreviations = {
    U"jan", U"feb", U"mar", U"apr", U"may", U"jun", U"jul", U"aug",
    U"sep", U"oct", U"nov", U"dec", U"oca", U"şub", U"mar", U"nis",
    U"may", U"haz", U"tem", U"ağu", U"eyl", U"eki", U"kas", U"ara"};
// clang-format on

// The character as the comparison sees it: I, İ and ı as i, capitals as small letters.
char32_t folded(char32_t c) {
  if (c == U'I' || c == 0x0130 || c == 0x0131)
    return U'i';
  if (c >= U'A' && c <= U'Z')
    return c - U'A' + U'a';
  if (c >= 0xC0) {
    const std::u32string lower = folvex_platform::icu::lower_mapping(c);
    if (!lower.empty())
      return lower.front();
  }
  return c;
}

bool numeric_separator(char32_t c) { return c == U'-' || c == U'.' || c == U'/'; }

std::size_t spaces(Text text, std::size_t i) {
  while (at(text, i) == U' ')
    ++i;
  return i;
}

// A run of digits of min to max digits at i with no digit after: the position after it.
std::optional<std::size_t> digits(Text text, std::size_t i, std::size_t min, std::size_t max) {
  const std::size_t n = digit_run(text, i);
  if (n < min || n > max)
    return std::nullopt;
  return i + n;
}

// Digits, a separator, digits, the same separator, digits: the three groups' sizes given.
std::optional<std::size_t> numeric(Text text, std::size_t i, std::pair<std::size_t, std::size_t> a,
                                   std::pair<std::size_t, std::size_t> b,
                                   std::pair<std::size_t, std::size_t> c) {
  const auto first = digits(text, i, a.first, a.second);
  if (!first || !numeric_separator(at(text, *first)))
    return std::nullopt;
  const char32_t separator = text[*first];
  const auto second = digits(text, *first + 1, b.first, b.second);
  if (!second || at(text, *second) != separator)
    return std::nullopt;
  return digits(text, *second + 1, c.first, c.second);
}

// A day of 1 or 2 digits, an optional ".", at least one space, a month name, spaces, a year.
std::optional<std::size_t> day_month_year(Text text, std::size_t i) {
  auto end = digits(text, i, 1, 2);
  if (!end)
    return std::nullopt;
  std::size_t j = *end;
  if (at(text, j) == U'.')
    ++j;
  if (at(text, j) != U' ')
    return std::nullopt;
  j = spaces(text, j);
  const auto name = month(text, j);
  if (!name)
    return std::nullopt;
  return digits(text, spaces(text, j + *name), 4, 4);
}

// A month name, spaces, a day of 1 or 2 digits, an optional ",", spaces, a year.
std::optional<std::size_t> month_day_year(Text text, std::size_t i) {
  const auto name = month(text, i);
  if (!name)
    return std::nullopt;
  auto day = digits(text, spaces(text, i + *name), 1, 2);
  if (!day)
    return std::nullopt;
  std::size_t j = *day;
  if (at(text, j) == U',')
    ++j;
  return digits(text, spaces(text, j), 4, 4);
}

} // namespace

std::optional<std::size_t> word_at(Text text, std::size_t at_pos, Text word) {
  if (at_pos > text.size() || word.size() > text.size() - at_pos)
    return std::nullopt;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (folded(text[at_pos + k]) != folded(word[k]))
      return std::nullopt;
  }
  if (chars::letter(at(text, at_pos + word.size())))
    return std::nullopt;
  return word.size();
}

std::optional<std::size_t> month(Text text, std::size_t at_pos) {
  if (chars::before_is(text, at_pos, chars::alphanumeric))
    return std::nullopt;
  std::optional<std::size_t> longest;
  for (const Text name : month_names) {
    const auto n = word_at(text, at_pos, name);
    if (n && (!longest || *n > *longest))
      longest = n;
  }
  if (longest)
    return longest;
  for (const Text abbreviation : month_abbreviations) {
    if (const auto n = word_at(text, at_pos, abbreviation))
      return at(text, at_pos + *n) == U'.' ? *n + 1 : *n;
  }
  return std::nullopt;
}

std::optional<std::size_t> date(Text text, std::size_t at_pos) {
  if (at_pos >= text.size() || chars::before_is(text, at_pos, chars::alphanumeric))
    return std::nullopt;
  const std::size_t lead = digit_run(text, at_pos);
  std::optional<std::size_t> end;
  if (lead == 1 || lead == 2) {
    end = numeric(text, at_pos, {1, 2}, {1, 2}, {2, 4});
    if (!end)
      end = day_month_year(text, at_pos);
  } else if (lead == 4) {
    end = numeric(text, at_pos, {4, 4}, {1, 2}, {1, 2});
  } else if (lead == 0 || lead >= 5) {
    end = month_day_year(text, at_pos);
  }
  if (!end)
    return std::nullopt;
  return *end - at_pos;
}

} // namespace folvex_redact::patterns
