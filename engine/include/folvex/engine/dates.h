#pragma once
// Dates as users see them: the date-format language (checked with messages that say what is
// wrong), seventeen date languages with their month and weekday names, today's date and text,
// and the signing time in PDF date form. Texts are UTF-8; failures are the user's message.
//
// The session keeps the date settings; its methods are thin calls of the functions here, which
// take the stored settings and, where the clock matters, the clock's reading and the local UTC
// offset as arguments.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_engine::dates {

constexpr std::size_t max_format_chars = 64;            // longer formats are refused as mistakes
constexpr std::string_view default_format = "m/d/yyyy"; // stored as no setting at all

struct Day {
  std::int64_t year = 1970;
  std::uint32_t month = 1; // 1 to 12
  std::uint32_t day = 1;   // 1 to 31
  friend bool operator==(const Day &, const Day &) = default;
};

// One run of a format text: a character repeated count times, or one escaped character.
struct Run {
  std::uint64_t count = 0;
  char32_t ch = 0;
  bool escaped = false; // count 1, never merged with a neighbour
  friend bool operator==(const Run &, const Run &) = default;
};

// One date language: month names from January, weekday names from Sunday; the genitive month
// names, where the language has them, follow a day number.
struct DateLanguage {
  std::string_view code;
  std::string_view native_name;
  std::array<std::string_view, 12> months;
  std::array<std::string_view, 12> months_short;
  std::array<std::string_view, 7> weekdays;
  std::array<std::string_view, 7> weekdays_short;
  std::optional<std::array<std::string_view, 12>> months_genitive;
};

// The seventeen date languages; the first, English, is the default.
extern const std::array<DateLanguage, 17> DATE_LANGUAGES;

// The date settings of the session: absent means "m/d/yyyy" and English.
struct DateSettings {
  std::optional<std::string> date_format;
  std::optional<std::string> date_language;
  friend bool operator==(const DateSettings &, const DateSettings &) = default;
};

// --- The format language and the names ------------------------------------------------------
// The trimmed format, or what is wrong with it.
std::expected<std::string, std::string> check_date_format(std::string_view text);
// The runs of a format text; a backslash escapes the next character (at the end, itself).
std::vector<Run> runs(std::string_view text);
// The day written in the format with the language's names.
std::string format_day(std::string_view format, const Day &day, const DateLanguage &language);
// The language whose code equals the trimmed code, ignoring ASCII case.
const DateLanguage *date_language(std::string_view code);
// The characters of the text that WinAnsi text cannot hold, each once, in order of appearance.
std::string unwritable(std::string_view text);

// --- What the session's methods do ----------------------------------------------------------
// Session::set_date_format: checks and stores the format (the default as no setting).
std::expected<void, std::string> set_date_format(DateSettings &settings, std::string_view text);
// Session::set_date_language: stores the table's spelling of the code, or clears the setting.
std::expected<void, std::string> set_date_language(DateSettings &settings,
                                                   std::optional<std::string_view> code);
// Session::today: the local day at a clock reading (seconds since 1970) and UTC offset (seconds
// east of UTC); 1 January 1970 for a clock before 1970.
Day today_from(std::int64_t clock_secs, std::int64_t utc_offset);
// Session::today_text: the day in the override format and language, else the settings'.
std::expected<std::string, std::string> today_text(const DateSettings &settings, const Day &today,
                                                   std::optional<std::string_view> format,
                                                   std::optional<std::string_view> language);
// Session::today_text_for_pdf: today_text, refused when WinAnsi text cannot hold it.
std::expected<std::string, std::string>
today_text_for_pdf(const DateSettings &settings, const Day &today,
                   std::optional<std::string_view> format,
                   std::optional<std::string_view> language);
// Session::signing_date: the local time as "D:YYYYMMDDHHmmSS" with "Z" or "+HH'mm'"/"-HH'mm'".
std::string signing_date_from(std::int64_t clock_secs, std::int64_t utc_offset);
// Session::now_secs: the clock reading, 0 before 1970.
std::uint64_t now_secs_from(std::int64_t clock_secs);
// The real-time clock in whole seconds since 1970 (negative before it).
std::int64_t clock_secs();
// Tests that compare two dated writes hold the clock at one second; none lets it run again.
void hold_clock_for_testing(std::optional<std::int64_t> secs);

} // namespace folvex_engine::dates
