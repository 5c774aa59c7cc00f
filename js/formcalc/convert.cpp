// FormCalc's pure conversions between numbers, dates and texts.
#include "folvex/js/formcalc/convert.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "utf8.h"

namespace folvex_js::formcalc {
namespace {

// parse_date takes the month number as index plus one and format_date goes back the same way, so
// the order must stay January to December. The first three letters of each name also serve as its
// short form.
constexpr std::string_view month_names[] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
// Indexed by the value itself, 0 to 19.
constexpr std::string_view small_words[] = {
    "Zero",    "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
// Indexed by the tens digit. The first two entries are never read, because values below 20 take
// their word from small_words.
constexpr std::string_view tens_words[] = {"",      "",      "Twenty",  "Thirty", "Forty",
                                           "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// White space by Unicode's definition, as the trimming of texts asks.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The result is a view into s, so it lives only as long as the caller's text. A text of nothing
// but white space gives an empty view.
std::string_view unicode_trimmed(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t len = 0;
    if (!is_unicode_space(utf8_at(s, start, len)))
      break;
    start += len;
  }
  std::size_t end = s.size();
  while (end > start) {
    std::size_t back = end - 1;  // the start of the last character
    // UTF-8 continuation bytes have the top bits 10, so stepping back over them finds the lead
    // byte. For U+3000, stored as E3 80 80, back moves from the last 80 to E3.
    while (back > start && (static_cast<unsigned char>(s[back]) & 0xC0) == 0x80)
      --back;
    std::size_t len = 0;
    if (!is_unicode_space(utf8_at(s, back, len)))
      break;
    end = back;
  }
  return s.substr(start, end - start);
}

// The length of the longest leading decimal number: sign, digits with one point, exponent.
// Zero when no digit comes before the exponent.
std::size_t leading_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  // Moves only past digits, so a trailing point is left out: "7." gives 1, "7.5" gives 3 and "-.5"
  // gives 3. The sign counts towards the length.
  std::size_t end = 0;
  bool point = false, digits = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      digits = true;
      end = i + 1;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits)
    return 0;
  // An exponent belongs to the number only when at least one digit follows it: "1e+5" gives 4,
  // while "2e" gives 1 and leaves the "e" unread.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
      ++j;
    if (j < s.size() && is_digit(s[j])) {
      while (j < s.size() && is_digit(s[j]))
        ++j;
      end = j;
    }
  }
  return end;
}

// Lower-case ASCII letters, other bytes as they are.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_folded(std::string_view text, std::string_view word) {
  if (text.size() < word.size())
    return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (ascii_lower(text[i]) != ascii_lower(word[i]))
      return false;
  return true;
}

char date_letter(char c) {
  const char l = ascii_lower(c);
  return l == 'd' || l == 'm' || l == 'y' ? l : 0;
}

// The length of the run of the same date letter starting at i.
std::size_t run_length(std::string_view picture, std::size_t i) {
  // The character at i must be a date letter. For others date_letter gives 0, and the run would
  // then take in all neighbouring characters that are no date letters. Case is folded, so "Mm" is
  // one run of two.
  const char letter = date_letter(picture[i]);
  std::size_t n = 0;
  while (i + n < picture.size() && date_letter(picture[i + n]) == letter)
    ++n;
  return n;
}

// The width counts the minus sign: -5 at width 4 becomes "-005", and 5 becomes "0005".
std::string padded(std::int64_t v, int width) {
  return v < 0 ? fmt::format("-{:0{}}", -v, width - 1) : fmt::format("{:0{}}", v, width);
}

} // namespace

CivilDate civil_from_days(std::int64_t days) {
  // Shifts the count to start on a 1 March at the head of a 400-year cycle, so that a leap day
  // falls at the end of its year. Day 1 comes out as 1 January 1900: z is 693901, era 4, yoe 299,
  // doy 306 and mp 10.
  const std::int64_t z = days + 693'900;
  // Integer division rounds towards zero, so negative values are lowered first to round down. With
  // z = -1 the era is -1 and doe is 146096, which keeps doe from going negative.
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilDate d;
  d.day = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  d.year = yoe + 400 * era + (d.month <= 2 ? 1 : 0);
  return d;
}

// Walks picture and text side by side, with at as the position in the text. Runs of d, m or y in
// either case read a field, and other characters must match exactly. The picture has to yield a
// year; a month or day it leaves out becomes 1.
std::optional<CivilDate> parse_date(std::string_view raw, std::string_view picture) {
  if (picture.empty())
    return std::nullopt;
  const std::string_view text = unicode_trimmed(raw);
  std::optional<std::int64_t> year, month, day;
  std::size_t at = 0;
  for (std::size_t p = 0; p < picture.size();) {
    const char letter = date_letter(picture[p]);
    if (!letter) {
      if (at >= text.size() || text[at] != picture[p])
        return std::nullopt;
      ++at;  // pictures are ASCII where they are not date letters
      ++p;
      continue;
    }
    const std::size_t run = run_length(picture, p);
    p += run;
    if (letter == 'm' && run >= 3) {
      bool found = false;
      for (std::size_t m = 0; m < 12 && !found; ++m) {
        // The full name is tried before its short form. Otherwise "March" would be read as "Mar",
        // and the "ch" left behind would have to match the next picture character.
        if (starts_folded(text.substr(at), month_names[m])) {
          at += month_names[m].size();
          found = true;
        } else if (starts_folded(text.substr(at), month_names[m].substr(0, 3))) {
          at += 3;
          found = true;
        }
        if (found)
          month = static_cast<std::int64_t>(m + 1);
      }
      if (!found)
        return std::nullopt;
      continue;
    }
    if (at >= text.size())
      return std::nullopt;
    // This is an upper limit, and fewer digits are accepted. It also splits fields without
    // separators: "MMDDYYYY" reads "01152024" as 01, 15 and 2024.
    const std::size_t most = run <= 2 ? 2 : run;
    // Saturating: a reading too long for 64 bits is out of every accepted range.
    std::int64_t value = 0;
    std::size_t read = 0;
    while (read < most && at < text.size() && is_digit(text[at])) {
      const int digit = text[at] - '0';
      value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
      ++read;
      ++at;
    }
    if (read == 0)
      return std::nullopt;
    // Two-digit years turn at 50: 49 means 2049 and 50 means 1950. Longer runs take the year as
    // written.
    if (letter == 'd')
      day = value;
    else if (letter == 'm')
      month = value;
    else if (run <= 2)
      year = value < 50 ? 2000 + value : 1900 + value;
    else
      year = value;
  }
  if (!year)
    return std::nullopt;
  const std::int64_t m = month.value_or(1), d = day.value_or(1);
  // Checked on the 64-bit values, before the casts to 32 bits could make a huge reading look like
  // a small one.
  if (*year < -200'000 || *year > 200'000 || m < 1 || m > 12 || d < 1 || d > 31)
    return std::nullopt;
  return CivilDate{*year, static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d)};
}

std::string format_date(std::int64_t year, std::uint32_t month, std::uint32_t day,
                        std::string_view picture) {
  std::string out;
  for (std::size_t p = 0; p < picture.size();) {
    const char letter = date_letter(picture[p]);
    if (!letter) {
      out += picture[p++];
      continue;
    }
    const std::size_t run = run_length(picture, p);
    p += run;
    if (letter == 'd') {
      out += run == 1 ? fmt::format("{}", day) : fmt::format("{:02}", day);
    } else if (letter == 'm' && run <= 2) {
      out += run == 1 ? fmt::format("{}", month) : fmt::format("{:02}", month);
    } else if (letter == 'm') {
      // A month above 12 writes no name, and month 0 is written as January, which keeps the index
      // inside the table.
      if (month <= 12) {
        const std::string_view name = month_names[month == 0 ? 0 : month - 1];
        out += run == 3 ? name.substr(0, 3) : name;
      }
    } else if (run <= 2) {
      // The remainder of a negative year is negative in C++, so 100 is added before the second
      // one: year -1 gives 99.
      out += fmt::format("{:02}", ((year % 100) + 100) % 100);
    } else {
      out += padded(year, 4);
    }
  }
  return out;
}

double decimal_to_double(std::string_view text) {
  double value = 0;
  // from_chars leaves value untouched when it fails, so text without a number gives 0. It takes no
  // leading plus sign, which is why parse_num strips the sign beforehand.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc::result_out_of_range)
    return value;
  // Out of range: the decimal exponent of the first significant digit says which way.
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    // Growth stops once the exponent passes 100'000'000. That already settles the direction, and a
    // long row of digits cannot overflow.
    for (char c : digits)
      exponent = exponent > 100'000'000 ? exponent : exponent * 10 + (c - '0');
    if (negative)
      exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos)
    return 0;
  // Counts where the first significant digit stands relative to the point. "1e400" gives 1 + 400,
  // so infinity; "0.001e-400" gives -2 - 400, so zero.
  const std::int64_t place = first < point ? static_cast<std::int64_t>(point - first)
                                           : -static_cast<std::int64_t>(first - point - 1);
  return place + exponent > 0 ? HUGE_VAL : 0.0;
}

// Reads only the number at the start, so "12 apples" gives 12. Nothing comes back when no number
// leads the text or when it is too large for a double.
std::optional<double> parse_num(std::string_view raw) {
  std::string_view text = unicode_trimmed(raw);
  const std::size_t n = leading_number(text);
  if (n == 0)
    return std::nullopt;
  std::string_view number = text.substr(0, n);
  const bool negative = number.front() == '-';
  if (number.front() == '+' || number.front() == '-')
    number.remove_prefix(1);
  const double value = decimal_to_double(number);
  if (!std::isfinite(value))
    return std::nullopt;
  return negative ? -value : value;
}

bool is_numeric_text(std::string_view raw) {
  const std::string_view text = unicode_trimmed(raw);
  // The literal form: a trailing point counts here ("7."), which the leading number leaves out.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  bool point = false, digits = false;
  for (; i < text.size() && (is_digit(text[i]) || (text[i] == '.' && !point)); ++i)
    (text[i] == '.' ? point : digits) = true;
  if (!digits)
    return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // Stricter than leading_number: an "e" without digits after it makes the whole text
    // non-numeric, though parse_num would still read the part before it.
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i]))
      ++i;
    if (i == exponent_start)
      return false;
  }
  // The whole trimmed text must be used up, and the value must be finite: "1e400" has the right
  // form but does not count.
  return i == text.size() && parse_num(text).has_value();
}

std::string num_text(double value) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value > 0 ? "Infinity" : "-Infinity";
  // Below 1e15 the cast to 64 bits is exact. Negative zero also passes here and comes out as "0".
  if (value == std::trunc(value) && std::fabs(value) < 1e15)
    return fmt::format("{}", static_cast<std::int64_t>(value));
  // Twelve decimals are written and the surplus zeros cut: 0.5 becomes "0.500000000000" and then
  // "0.5". The cut stops at the point, so zeros of the whole part stay.
  std::string s = fmt::format("{:.12f}", value);
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == '.')
    s.pop_back();
  // Values that round away at twelve decimals, such as -0.0000000000001, end up as "-0" and are
  // written without the sign.
  if (s.empty() || s == "-0")
    return "0";
  return s;
}

std::string words_below_1000(std::uint32_t n) {
  std::string out;
  if (n >= 100)
    out = fmt::format("{} Hundred", small_words[n / 100 % 10]);
  // "Zero" is written only for n itself being 0: 300 gives "Three Hundred", and 345 gives "Three
  // Hundred Forty-Five".
  const std::uint32_t r = n % 100;
  std::string rest;
  if (r >= 20)
    rest = r % 10 != 0 ? fmt::format("{}-{}", tens_words[r / 10], small_words[r % 10])
                       : std::string(tens_words[r / 10]);
  else if (r != 0 || n == 0)
    rest = small_words[r];
  if (!rest.empty())
    out = out.empty() ? rest : out + " " + rest;
  return out;
}

std::string word_num(double value, bool dollars) {
  if (!std::isfinite(value) || value < 0 || value >= 1e12)
    return {};
  // Rounding to cents before the split lets them carry into the dollars: 1.999 becomes 200
  // hundredths, so "Two Dollars And 00 Cents". Without dollars the fraction is simply dropped.
  const double hundredths = std::round(value * 100);
  const auto whole = static_cast<std::uint64_t>(dollars ? std::trunc(hundredths / 100)
                                                        : std::trunc(value));
  std::string out;
  const auto add = [&out](const std::string &part) { out = out.empty() ? part : out + " " + part; };
  std::uint64_t rest = whole;
  const std::pair<std::uint64_t, std::string_view> scales[] = {
      {1'000'000'000, "Billion"}, {1'000'000, "Million"}, {1'000, "Thousand"}};
  for (const auto &[size, word] : scales)
    if (rest >= size) {
      add(fmt::format("{} {}", words_below_1000(static_cast<std::uint32_t>(rest / size % 1000)), word));
      rest %= size;
    }
  // A remainder of zero is spoken only when no scale came before it: 0 gives "Zero", 2'000'000
  // just "Two Million".
  if (rest != 0 || out.empty())
    add(words_below_1000(static_cast<std::uint32_t>(rest)));
  if (dollars) {
    const auto cents = static_cast<std::uint64_t>(std::fmod(hundredths, 100));
    out += fmt::format(" {} And {:02} {}", whole == 1 ? "Dollar" : "Dollars", cents,
                       cents == 1 ? "Cent" : "Cents");
  }
  return out;
}

} // namespace folvex_js::formcalc
