// Numbers, masks and the display, keystroke and range rules of the native value formats.
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "folvex/forms/af_values.h"
#include "number_read.h"
#include "text_classes.h"

namespace folvex_forms::af {

namespace {

namespace utf8 = folvex_cos::utf8;

constexpr double max_plain_integer = 1e15; // whole numbers below this are written as integers

struct Grouping {
  std::string_view group;
  char mark;
};
Grouping grouping(std::uint8_t style) {
  switch (style) {
  case 1:
    return {"", '.'};
  case 2:
    return {".", ','};
  case 3:
    return {"", ','};
  case 4:
    return {"'", '.'};
  default:
    return {",", '.'};
  }
}

bool fits_placeholder(char32_t placeholder, char32_t c) {
  if (placeholder == '9')
    return text::is_ascii_digit(c);
  if (placeholder == 'A')
    return text::is_letter(c);
  return text::is_letter_or_digit(c); // "O" and "X"
}

bool is_placeholder(char32_t c) { return c == '9' || c == 'A' || c == 'O' || c == 'X'; }

std::string format_error(std::string_view field) {
  return fmt::format("The value entered does not match the format of the field [ {} ]", field);
}

} // namespace

std::optional<double> make_number(std::string_view input) {
  std::string cleaned;
  utf8::for_each(text::trim(input), [&cleaned](char32_t c, std::size_t, std::size_t) {
    if (text::is_space(c) || c == '$' || c == '%' || c == '\'' || c == 0xA3 || c == 0xA5 ||
        c == 0x20AC)
      return;
    utf8::append(cleaned, c);
  });
  if (cleaned.empty())
    return std::nullopt;
  const bool negative = cleaned.front() == '(' && cleaned.back() == ')';
  std::string_view s = cleaned;
  while (!s.empty() && s.front() == '(')
    s.remove_prefix(1);
  while (!s.empty() && s.back() == ')')
    s.remove_suffix(1);
  std::string number(s);
  const std::size_t comma = number.rfind(','), point = number.rfind('.');
  const auto drop = [&number](char c) { std::erase(number, c); };
  const auto commas_to_points = [&number] {
    for (char &c : number)
      if (c == ',')
        c = '.';
  };
  if (comma != std::string::npos && point != std::string::npos) {
    if (comma > point) {
      drop('.');
      commas_to_points();
    } else {
      drop(',');
    }
  } else if (comma != std::string::npos) {
    if (number.size() - comma - 1 == 3)
      drop(',');
    else
      commas_to_points();
  }
  const auto value = detail::read_decimal(number);
  if (!value)
    return std::nullopt;
  return negative ? -*value : *value;
}

std::string number_text(std::uint8_t decimals, std::uint8_t sep_style, double x) {
  const double scale = std::pow(10.0, decimals);
  double magnitude = std::fabs(x);
  const double scaled = std::round(magnitude * scale);
  if (std::isfinite(scaled) && scale > 0)
    magnitude = scaled / scale;
  // 309 integer digits and 255 decimals at the most.
  char buffer[640];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::fixed, static_cast<int>(decimals));
  const std::string written =
      result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
  const std::size_t point = written.find('.');
  const std::string_view whole = std::string_view(written).substr(0, point);
  const std::string_view fraction =
      point == std::string::npos ? std::string_view() : std::string_view(written).substr(point + 1);
  const Grouping g = grouping(sep_style);
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0)
      out += g.group;
    out.push_back(whole[i]);
  }
  if (!fraction.empty()) {
    out.push_back(g.mark);
    out += fraction;
  }
  return out;
}

std::string plain_number_text(double x) {
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < max_plain_integer)
    return fmt::format("{}", static_cast<std::int64_t>(x));
  return shortest_text(x);
}

std::string_view special_mask(std::uint8_t index) {
  constexpr std::array<std::string_view, 4> masks = {"99999", "99999-9999", "(999) 999-9999",
                                                     "999-99-9999"};
  return masks[std::min<std::uint8_t>(index, 3)];
}

std::optional<std::string> apply_mask(std::string_view mask, std::string_view value) {
  const std::u32string v = utf8::decode(value);
  std::size_t at = 0;
  std::string out;
  for (char32_t m : utf8::decode(mask)) {
    if (!is_placeholder(m)) {
      utf8::append(out, m);
      continue;
    }
    while (at < v.size() && !text::is_letter_or_digit(v[at]))
      ++at;
    if (at >= v.size() || !fits_placeholder(m, v[at]))
      return std::nullopt;
    utf8::append(out, v[at]);
    ++at;
  }
  for (; at < v.size(); ++at)
    if (text::is_letter_or_digit(v[at]))
      return std::nullopt;
  return out;
}

std::string format_value(const Format &format, std::string_view value) {
  if (value.empty())
    return {};
  const std::string as_is(value);
  return std::visit(
      [&](const auto &f) -> std::string {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, Format::None>) {
          return as_is;
        } else if constexpr (std::is_same_v<T, Format::Number>) {
          const auto x = make_number(value);
          if (!x)
            return as_is;
          std::string t = number_text(f.decimals, f.sep_style, *x);
          if (!f.currency.empty())
            t = f.currency_prepend ? fmt::format("{}{}", f.currency, t)
                                   : fmt::format("{}{}", t, f.currency);
          if (*x < 0)
            t = (f.neg_style == 2 || f.neg_style == 3) ? fmt::format("({})", t)
                                                       : fmt::format("-{}", t);
          return t;
        } else if constexpr (std::is_same_v<T, Format::Percent>) {
          const auto x = make_number(value);
          if (!x)
            return as_is;
          const std::string t = number_text(f.decimals, f.sep_style, *x * 100);
          return fmt::format("{}{}%", *x < 0 ? "-" : "", t);
        } else if constexpr (std::is_same_v<T, Format::Date> || std::is_same_v<T, Format::Time>) {
          if (const auto date = parse_date(value, f.format))
            return format_date(*date, f.format);
          return as_is;
        } else if constexpr (std::is_same_v<T, Format::Special>) {
          return apply_mask(special_mask(f.index), value).value_or(as_is);
        } else {
          return apply_mask(f.mask, value).value_or(as_is);
        }
      },
      format.value);
}

std::expected<std::string, std::string> keystroke(const Format &format, std::string_view field,
                                                  std::string_view value) {
  const std::string_view trimmed = text::trim(value);
  if (trimmed.empty())
    return std::string();
  return std::visit(
      [&](const auto &f) -> std::expected<std::string, std::string> {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, Format::None>) {
          return std::string(value);
        } else if constexpr (std::is_same_v<T, Format::Number> ||
                             std::is_same_v<T, Format::Percent>) {
          if (const auto x = make_number(value))
            return plain_number_text(*x);
          return std::unexpected(format_error(field));
        } else if constexpr (std::is_same_v<T, Format::Date> || std::is_same_v<T, Format::Time>) {
          if (parse_date(value, f.format))
            return std::string(trimmed);
          return std::unexpected(fmt::format("Invalid date/time: please ensure that the date/time "
                                             "exists. Field [ {} ] should match format {}",
                                             field, f.format));
        } else if constexpr (std::is_same_v<T, Format::Special>) {
          const std::string_view mask = special_mask(f.index);
          const auto masked = apply_mask(mask, value);
          if (!masked)
            return std::unexpected(format_error(field));
          const std::u32string got = utf8::decode(*masked), want = utf8::decode(mask);
          bool same = got.size() == want.size();
          for (std::size_t i = 0; same && i < got.size(); ++i) {
            const char32_t m = want[i], c = got[i];
            if (m == '9')
              same = text::is_ascii_digit(c);
            else if (m == 'A')
              same = text::is_letter(c);
            else if (m == 'O')
              same = text::is_letter_or_digit(c);
            else if (m != 'X')
              same = c == m;
          }
          if (!same)
            return std::unexpected(format_error(field));
          return std::string(trimmed);
        } else {
          if (apply_mask(f.mask, value))
            return std::string(trimmed);
          return std::unexpected(format_error(field));
        }
      },
      format.value);
}

bool typing_fits(const Format &format, std::string_view value) {
  std::optional<char> mark;
  if (const auto *number = std::get_if<Format::Number>(&format.value))
    mark = grouping(number->sep_style).mark;
  else if (const auto *percent = std::get_if<Format::Percent>(&format.value))
    mark = grouping(percent->sep_style).mark;
  if (!mark)
    return true;
  const std::string_view t = text::trim(value);
  std::size_t i = t.starts_with('-') || t.starts_with('+') ? 1 : 0;
  bool marked = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9')
      continue;
    if (t[i] != *mark || std::exchange(marked, true))
      return false;
  }
  return true;
}

std::optional<std::string> validate(const Validate &validate, std::string_view value) {
  const auto *range = std::get_if<Validate::Range>(&validate.value);
  if (!range || text::trim(value).empty())
    return std::nullopt;
  const auto x = make_number(value);
  if (!x)
    return std::nullopt;
  if (range->min && range->max) {
    if (*x < *range->min || *x > *range->max)
      return fmt::format(
          "Invalid value: must be greater than or equal to {} and less than or equal to {}.",
          plain_number_text(*range->min), plain_number_text(*range->max));
  } else if (range->min) {
    if (*x < *range->min)
      return fmt::format("Invalid value: must be greater than or equal to {}.",
                         plain_number_text(*range->min));
  } else if (range->max) {
    if (*x > *range->max)
      return fmt::format("Invalid value: must be less than or equal to {}.",
                         plain_number_text(*range->max));
  }
  return std::nullopt;
}

} // namespace folvex_forms::af
