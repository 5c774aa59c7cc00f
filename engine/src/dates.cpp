#include "folvex/engine/dates.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "folvex/cos/object.h"
#include "folvex/cos/utf8.h"
#include "folvex/cos/writer.h"

#include "folvex/fonts/text.h"

namespace folvex_engine::dates {
namespace {

constexpr std::array<int, 12> sakamoto_offsets = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};

namespace utf8 = folvex_cos::utf8;

std::string repeated(char32_t c, std::uint64_t count) {
  std::string out;
  for (std::uint64_t i = 0; i < count; ++i)
    utf8::append(out, c);
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

// 0 is Sunday; only for years 1 to 9999, months 1 to 12 and days 1 to 31.
std::optional<std::size_t> weekday(const Day &day) {
  if (day.year < 1 || day.year > 9999 || day.month < 1 || day.month > 12 || day.day < 1 ||
      day.day > 31)
    return std::nullopt;
  const std::int64_t y = day.month < 3 ? day.year - 1 : day.year;
  std::int64_t w = (y + y / 4 - y / 100 + y / 400 + sakamoto_offsets[day.month - 1] + day.day) % 7;
  if (w < 0)
    w += 7;
  return static_cast<std::size_t>(w);
}

const DateLanguage &english() { return DATE_LANGUAGES[0]; }

// Year, month and day read back from "D:YYYYMMDDHHmmSSZ" (the year may be signed or longer).
std::optional<Day> day_of_pdf_date(std::string_view text) {
  constexpr std::size_t tail = 11; // MMDDHHmmSSZ
  if (!text.starts_with("D:") || text.size() < 2 + 4 + tail)
    return std::nullopt;
  std::string_view year = text.substr(2, text.size() - 2 - tail);
  const bool negative = year.starts_with('-');
  if (negative)
    year.remove_prefix(1);
  auto digits = [](std::string_view s) -> std::optional<std::int64_t> {
    if (s.empty() || s.size() > 18)
      return std::nullopt;
    std::int64_t value = 0;
    for (const char c : s) {
      if (c < '0' || c > '9')
        return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const auto y = digits(year);
  const auto m = digits(text.substr(text.size() - tail, 2));
  const auto d = digits(text.substr(text.size() - tail + 2, 2));
  if (!y || year.size() < 4 || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31)
    return std::nullopt;
  return Day{negative ? -*y : *y, static_cast<std::uint32_t>(*m), static_cast<std::uint32_t>(*d)};
}

} // namespace

std::vector<Run> runs(std::string_view text) {
  const std::u32string chars = utf8::decode(text);
  std::vector<Run> out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'\\') {
      const char32_t escaped = i + 1 < chars.size() ? chars[++i] : U'\\';
      out.push_back({1, escaped, true});
      continue;
    }
    if (!out.empty() && !out.back().escaped && out.back().ch == c)
      ++out.back().count;
    else
      out.push_back({1, c, false});
  }
  return out;
}

std::expected<std::string, std::string> check_date_format(std::string_view text) {
  const std::string_view trimmed = utf8::trim_white_space(text);
  if (trimmed.empty())
    return std::unexpected(std::string("the date format is empty"));
  const std::u32string chars = utf8::decode(trimmed);
  if (chars.size() > max_format_chars)
    return std::unexpected(
        fmt::format("the date format is longer than {} characters", max_format_chars));

  std::u32string unescaped;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == U'\\')
      ++i; // the backslash and the character it escapes
    else
      unescaped.push_back(chars[i]);
  }
  for (const char32_t c : unescaped) {
    if (c == U'H' || c == U'M' || c == U'h' || c == U's' || c == U't')
      return std::unexpected(
          fmt::format("`{}` is a time letter (H h M s t); put \\ before it to show it as is",
                      static_cast<char>(c)));
  }
  if (unescaped.find_first_of(U"dmy") == std::u32string::npos)
    return std::unexpected(std::string("the date format shows no year (y), month (m) or day (d)"));

  for (const Run &run : runs(trimmed)) {
    if (run.escaped)
      continue;
    const char *use = nullptr;
    if (run.ch == U'd' && (run.count < 1 || run.count > 4))
      use = "d, dd, ddd or dddd";
    else if (run.ch == U'm' && (run.count < 1 || run.count > 4))
      use = "m, mm, mmm or mmmm";
    else if (run.ch == U'y' && run.count != 2 && run.count != 4)
      use = "yy or yyyy";
    if (use)
      return std::unexpected(
          fmt::format("`{}` is not a date code; use {}", repeated(run.ch, run.count), use));
  }
  return std::string(trimmed);
}

std::string format_day(std::string_view format, const Day &day, const DateLanguage &language) {
  const std::vector<Run> parts = runs(format);
  const bool day_number_shown = std::any_of(parts.begin(), parts.end(), [](const Run &run) {
    return !run.escaped && run.ch == U'd' && (run.count == 1 || run.count == 2);
  });
  const auto &month_names =
      language.months_genitive && day_number_shown ? *language.months_genitive : language.months;
  const bool month_known = day.month >= 1 && day.month <= 12;
  const auto week = weekday(day);

  std::string out;
  for (const Run &run : parts) {
    if (run.escaped) {
      utf8::append(out, run.ch);
      continue;
    }
    switch (run.ch) {
    case U'd':
      if (run.count == 2)
        out += fmt::format("{:02}", day.day);
      else if (run.count >= 3 && week)
        out += run.count == 3 ? language.weekdays_short[*week] : language.weekdays[*week];
      else
        out += fmt::format("{}", day.day);
      break;
    case U'm':
      if (run.count == 2)
        out += fmt::format("{:02}", day.month);
      else if (run.count >= 3 && month_known)
        out += run.count == 3 ? language.months_short[day.month - 1] : month_names[day.month - 1];
      else
        out += fmt::format("{}", day.month);
      break;
    case U'y':
      if (run.count >= 4) {
        out += fmt::format("{:04}", std::clamp<std::int64_t>(day.year, 0, 9999));
      } else {
        std::int64_t short_year = day.year % 100;
        if (short_year < 0)
          short_year += 100;
        out += fmt::format("{:02}", short_year);
      }
      break;
    default:
      out += repeated(run.ch, run.count);
    }
  }
  return out;
}

const DateLanguage *date_language(std::string_view code) {
  const std::string_view wanted = utf8::trim_white_space(code);
  for (const DateLanguage &language : DATE_LANGUAGES) {
    if (ascii_iequal(language.code, wanted))
      return &language;
  }
  return nullptr;
}

std::string unwritable(std::string_view text) {
  std::u32string found;
  for (const char32_t c : utf8::decode(text)) {
    if (c == U'?' || found.find(c) != std::u32string::npos)
      continue;
    std::string one;
    utf8::append(one, c);
    if (folvex_fonts::win_ansi(one) == "?")
      found.push_back(c);
  }
  std::string out;
  for (const char32_t c : found)
    utf8::append(out, c);
  return out;
}

std::expected<void, std::string> set_date_format(DateSettings &settings, std::string_view text) {
  auto checked = check_date_format(text);
  if (!checked)
    return std::unexpected(std::move(checked.error()));
  if (*checked == default_format)
    settings.date_format.reset();
  else
    settings.date_format = std::move(*checked);
  return {};
}

std::expected<void, std::string> set_date_language(DateSettings &settings,
                                                   std::optional<std::string_view> code) {
  if (!code) {
    settings.date_language.reset();
    return {};
  }
  if (const DateLanguage *language = date_language(*code)) {
    settings.date_language = std::string(language->code);
    return {};
  }
  std::string codes;
  for (const DateLanguage &language : DATE_LANGUAGES) {
    if (!codes.empty())
      codes += ", ";
    codes += language.code;
  }
  return std::unexpected(fmt::format("unknown date language {} (use one of {})",
                                     folvex_cos::object::quoted(*code), codes));
}

Day today_from(std::int64_t clock_secs, std::int64_t utc_offset) {
  std::int64_t local = 0;
  if (clock_secs < 0 || __builtin_add_overflow(clock_secs, utc_offset, &local))
    return Day{};
  return day_of_pdf_date(folvex_cos::writer::pdf_date(local)).value_or(Day{});
}

std::expected<std::string, std::string> today_text(const DateSettings &settings, const Day &today,
                                                   std::optional<std::string_view> format,
                                                   std::optional<std::string_view> language) {
  std::string chosen_format;
  if (format) {
    auto checked = check_date_format(*format);
    if (!checked)
      return std::unexpected(std::move(checked.error()));
    chosen_format = std::move(*checked);
  } else {
    chosen_format = settings.date_format.value_or(std::string(default_format));
  }
  const DateLanguage *names = &english();
  if (language || settings.date_language) {
    const std::string_view code = language ? *language : std::string_view(*settings.date_language);
    if (const DateLanguage *found = date_language(code))
      names = found;
  }
  return format_day(chosen_format, today, *names);
}

std::expected<std::string, std::string>
today_text_for_pdf(const DateSettings &settings, const Day &today,
                   std::optional<std::string_view> format,
                   std::optional<std::string_view> language) {
  auto text = today_text(settings, today, format, language);
  if (!text)
    return text;
  const std::string missing = unwritable(*text);
  if (!missing.empty())
    return std::unexpected(
        fmt::format("\"{}\" can't be written into the PDF yet: Fill & Sign text is Western "
                    "European only ({}); pick a numeric format such as dd.mm.yyyy",
                    *text, missing));
  return text;
}

std::string signing_date_from(std::int64_t clock_secs, std::int64_t utc_offset) {
  const std::int64_t clock = std::max<std::int64_t>(clock_secs, 0);
  std::int64_t local = 0;
  // An offset that overflows is none a time zone has; the time is then given as UTC.
  const bool usable = !__builtin_add_overflow(clock, utc_offset, &local);
  std::string text = folvex_cos::writer::pdf_date(usable ? local : clock);
  while (text.ends_with('Z'))
    text.pop_back();
  if (utc_offset == 0 || !usable)
    return text + "Z";
  const std::uint64_t magnitude = utc_offset < 0 ? 0 - static_cast<std::uint64_t>(utc_offset)
                                                 : static_cast<std::uint64_t>(utc_offset);
  return fmt::format("{}{}{:02}'{:02}'", text, utc_offset < 0 ? '-' : '+', magnitude / 3600,
                     magnitude % 3600 / 60);
}

std::uint64_t now_secs_from(std::int64_t clock_secs) {
  return clock_secs < 0 ? 0 : static_cast<std::uint64_t>(clock_secs);
}

namespace {

// No second is held while it is the lowest value.
constexpr std::int64_t clock_runs = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> held_clock{clock_runs};

} // namespace

void hold_clock_for_testing(std::optional<std::int64_t> secs) {
  held_clock.store(secs && *secs != clock_runs ? *secs : clock_runs);
}

std::int64_t clock_secs() {
  if (const std::int64_t held = held_clock.load(); held != clock_runs)
    return held;
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return now.time_since_epoch().count();
}

} // namespace folvex_engine::dates
