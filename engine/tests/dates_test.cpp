// The date-format language, the seventeen date languages, today's date and the signing time.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/engine/dates.h"
#include "folvex/testing/testing.h"

namespace folvex_engine_tests {
namespace {

namespace dates = folvex_engine::dates;
using dates::Day;

const Day december_14{2026, 12, 14}; // a Monday

// A failed lookup is reported but doesn't stop the test. The first entry stands in for the missing
// one, so callers never follow a null pointer.
const dates::DateLanguage &language(std::string_view code) {
  const auto *found = dates::date_language(code);
  EXPECT_NE(found, nullptr) << code;
  return found ? *found : dates::DATE_LANGUAGES[0];
}

// A good format comes back trimmed, a bad one as the message for the user.
TEST(DateFormatTest, ChecksFormatsWithMessagesThatSayWhatIsWrong) {
  struct Case {
    std::string format;
    std::expected<std::string, std::string> expected;
  };
  // Ten characters and 54 dashes make exactly 64, the longest format allowed; one more dash is
  // refused below.
  const std::string sixty_four = "dd.mm.yyyy" + std::string(54, '-');
  std::string accents;
  for (int i = 0; i < 58; ++i)
    accents += "é";
  // Trimming covers the ideographic space U+3000 and the no-break space U+00A0 as well as ASCII
  // blanks. The accented format has 64 characters but 122 bytes, so a limit counted in bytes would
  // refuse it. A backslash protects one character only: in \at the a is escaped and the t is still
  // refused as a time letter.
  const std::vector<Case> cases = {
      {"  dd.mm.yyyy \t", "dd.mm.yyyy"},
      {"m/d/yyyy", "m/d/yyyy"},
      {"\u3000yyyy年m月d日\u00a0", "yyyy年m月d日"},
      {"", std::unexpected("the date format is empty")},
      {" \n ", std::unexpected("the date format is empty")},
      {sixty_four, sixty_four},
      {sixty_four + "-", std::unexpected("the date format is longer than 64 characters")},
      // Characters, not bytes, are counted: six ASCII and 58 two-byte characters.
      {"d m yy" + accents, "d m yy" + accents},
      {"d m yy" + accents + "é", std::unexpected("the date format is longer than 64 characters")},
      {"hh:mm",
       std::unexpected("`h` is a time letter (H h M s t); put \\ before it to show it as is")},
      {"d/m/yyyy HH",
       std::unexpected("`H` is a time letter (H h M s t); put \\ before it to show it as is")},
      {"d M",
       std::unexpected("`M` is a time letter (H h M s t); put \\ before it to show it as is")},
      {"yyyy \\at",
       std::unexpected("`t` is a time letter (H h M s t); put \\ before it to show it as is")},
      {"d \\h", "d \\h"},
      {"m/d/yyyy \\a\\t", "m/d/yyyy \\a\\t"},
      {"\\d\\m\\y", std::unexpected("the date format shows no year (y), month (m) or day (d)")},
      {"--", std::unexpected("the date format shows no year (y), month (m) or day (d)")},
      {"yyy", std::unexpected("`yyy` is not a date code; use yy or yyyy")},
      {"d/m/y", std::unexpected("`y` is not a date code; use yy or yyyy")},
      {"ddddd", std::unexpected("`ddddd` is not a date code; use d, dd, ddd or dddd")},
      {"mmmmm yyyy", std::unexpected("`mmmmm` is not a date code; use m, mm, mmm or mmmm")},
      {"yyyyy d", std::unexpected("`yyyyy` is not a date code; use yy or yyyy")},
      {"dd \\yyy", "dd \\yyy"}, // the escaped y is no run of its own: yy remains
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(dates::check_date_format(c.format), c.expected);
  }
}

TEST(DateFormatTest, SplitsFormatsIntoRuns) {
  struct Case {
    std::string format;
    std::vector<dates::Run> expected;
  };
  // Equal neighbours join into one run, whether they are codes or plain text. An escaped character
  // always stands alone: \d\dd gives three runs, not one of three. A backslash at the very end has
  // nothing to escape and stands for itself, so three backslashes give two runs, one from the pair
  // and one from the last.
  const std::vector<Case> cases = {
      {"dd.mm.yyyy",
       {{2, U'd', false}, {1, U'.', false}, {2, U'm', false}, {1, U'.', false}, {4, U'y', false}}},
      {"d\\d", {{1, U'd', false}, {1, U'd', true}}},
      {"\\d\\dd", {{1, U'd', true}, {1, U'd', true}, {1, U'd', false}}},
      {"yy\\", {{2, U'y', false}, {1, U'\\', true}}},
      {"\\\\\\", {{1, U'\\', true}, {1, U'\\', true}}},
      {"年年d", {{2, U'年', false}, {1, U'd', false}}},
      {"", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(dates::runs(c.format), c.expected);
  }
}

TEST(DateFormatTest, FormatsEachCode) {
  struct Case {
    std::string format;
    Day day;
    std::string expected;
  };
  // The two year codes treat years outside four digits differently. yyyy is held between 0000 and
  // 9999, while yy takes the year modulo 100 and never goes negative: 12345 gives 9999 and 45, and
  // -3 gives 0000 and 97. Where there is no weekday, dddd and ddd show the plain day number
  // instead.
  const std::vector<Case> cases = {
      {"m/d/yyyy", december_14, "12/14/2026"},
      {"d.m.yy", {2026, 3, 5}, "5.3.26"},
      {"dd.mm.yyyy", {2026, 3, 5}, "05.03.2026"},
      {"ddd, mmm d", {2026, 3, 5}, "Thu, Mar 5"},
      {"dddd mmmm", december_14, "Monday December"},
      {"m/d/yyyy \\a\\t", december_14, "12/14/2026 at"},
      {"yyyy-mm-dd", {7, 1, 9}, "0007-01-09"},
      {"yyyy yy", {12345, 1, 9}, "9999 45"},
      {"yyyy yy", {-3, 1, 9}, "0000 97"},
      {"dddd ddd", {0, 6, 9}, "9 9"}, // no weekday outside years 1 to 9999
      {"dddd ddd", {10000, 6, 9}, "9 9"},
      {"dddd", {1, 1, 1}, "Monday"},
      {"--d--", december_14, "--14--"},
      {"yyyy年m月d日", december_14, "2026年12月14日"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(dates::format_day(c.format, c.day, dates::DATE_LANGUAGES[0]), c.expected);
  }
}

// Sakamoto's weekday against the system's calendar for days across the whole range.
TEST(DateFormatTest, WeekdaysAgreeWithTheSystemCalendar) {
  folvex_testing::require_tool("date");
  std::vector<Day> days;
  // The list mixes century years that are leap years, such as 400 and 2000, with some that aren't,
  // such as 100, 1900 and 2100. 1582 and 1752 are there because countries changed calendars in
  // them; the Gregorian rules are expected to run straight through.
  for (std::int64_t year :
       {1, 2, 99, 100, 400, 1582, 1752, 1899, 1900, 1970, 2000, 2024, 2026, 2100, 4000, 9999}) {
    for (std::uint32_t month = 1; month <= 12; ++month) {
      // Days 1 and 28 exist in every month, so no combination is an invalid date. The leap days
      // are added separately below, one from the four-year rule and one from the 400-year rule.
      for (std::uint32_t day : {1u, 28u})
        days.push_back({year, month, day});
    }
  }
  days.push_back({2024, 2, 29});
  days.push_back({2000, 2, 29});
  folvex_testing::TempDir dir;
  std::string list;
  for (const Day &d : days)
    list += fmt::format("{:04}-{:02}-{:02}\n", d.year, d.month, d.day);
  folvex_testing::write_file(dir / "days.txt", list);
  // date -f answers every line of the file in one run and in the same order, which lets the loop
  // below pair answers with days. %w prints 0 for Sunday up to 6 for Saturday.
  const auto result = folvex_testing::run_tool({"date", "-f", (dir / "days.txt").string(), "+%w"});
  ASSERT_EQ(result.exit_code, 0);
  std::istringstream lines(result.output);
  const auto &english = dates::DATE_LANGUAGES[0];
  for (const Day &d : days) {
    int weekday = -1;
    // If date gave fewer answers than there are days, the test ends here and doesn't compare
    // against a stale number.
    ASSERT_TRUE(lines >> weekday);
    SCOPED_TRACE(fmt::format("{}-{}-{}", d.year, d.month, d.day));
    // This works only because the weekday table starts with Sunday, just as %w does.
    EXPECT_EQ(dates::format_day("dddd", d, english), english.weekdays[weekday]);
  }
}

// The order is part of the contract: entry 0 is the English that other tests take by index, and
// the refusal message for an unknown language lists the codes in this order.
TEST(DateLanguagesTest, TableHoldsTheSeventeenLanguagesInOrder) {
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"en", "English"},       {"ja", "日本語"},     {"zh-hans", "简体中文"},
      {"zh-hant", "繁體中文"}, {"cs", "Čeština"},    {"pt-br", "Português (Brasil)"},
      {"de", "Deutsch"},       {"es", "Español"},    {"fr", "Français"},
      {"ru", "Русский"},       {"bg", "Български"},  {"te", "తెలుగు"},
      {"hu", "Magyar"},        {"uk", "Українська"}, {"it", "Italiano"},
      {"ar", "العربية"},       {"pl", "Polski"}};
  ASSERT_EQ(dates::DATE_LANGUAGES.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto &entry = dates::DATE_LANGUAGES[i];
    SCOPED_TRACE(entry.code);
    EXPECT_EQ(entry.code, expected[i].first);
    EXPECT_EQ(entry.native_name, expected[i].second);
    // Only Czech, Russian, Ukrainian and Polish carry a second set of month names for use after a
    // day number. For the others the field must be empty, so that the one set serves both uses.
    const bool genitive =
        entry.code == "cs" || entry.code == "ru" || entry.code == "uk" || entry.code == "pl";
    EXPECT_EQ(entry.months_genitive.has_value(), genitive);
    // Every name is there, and no month or weekday name stands twice.
    for (const auto *names : {&entry.months, &entry.months_short}) {
      // Each name is compared with the ones after it, which covers every pair once. A name copied
      // into two places by mistake would show up here.
      for (std::size_t m = 0; m < 12; ++m) {
        EXPECT_FALSE((*names)[m].empty());
        for (std::size_t n = m + 1; n < 12; ++n)
          EXPECT_NE((*names)[m], (*names)[n]);
      }
    }
    for (const auto *names : {&entry.weekdays, &entry.weekdays_short}) {
      for (std::size_t w = 0; w < 7; ++w) {
        EXPECT_FALSE((*names)[w].empty());
        for (std::size_t v = w + 1; v < 7; ++v)
          EXPECT_NE((*names)[w], (*names)[v]);
      }
    }
  }
}

TEST(DateLanguagesTest, NamedRowsHoldTheirNames) {
  struct Case {
    std::string_view code;
    std::string_view format; // one run of m or d codes
    std::vector<std::string_view> expected;
  };
  const std::vector<Case> cases = {
      {"en",
       "mmmm",
       {"January", "February", "March", "April", "May", "June", "July", "August", "September",
        "October", "November", "December"}},
      {"en",
       "mmm",
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
      {"en",
       "dddd",
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
      {"en", "ddd", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
      {"de",
       "mmm",
       {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.",
        "Dez."}},
      {"de", "ddd", {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."}},
      {"cs",
       "mmmm",
       {"leden", "únor", "březen", "duben", "květen", "červen", "červenec", "srpen", "září",
        "říjen", "listopad", "prosinec"}},
      {"cs",
       "d mmmm",
       {"1 ledna", "1 února", "1 března", "1 dubna", "1 května", "1 června", "1 července",
        "1 srpna", "1 září", "1 října", "1 listopadu", "1 prosince"}},
      {"ru",
       "mmmm",
       {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь",
        "октябрь", "ноябрь", "декабрь"}},
      {"ru",
       "dd mmmm",
       {"01 января", "01 февраля", "01 марта", "01 апреля", "01 мая", "01 июня", "01 июля",
        "01 августа", "01 сентября", "01 октября", "01 ноября", "01 декабря"}},
      {"ru",
       "mmm",
       {"янв.", "февр.", "март", "апр.", "май", "июнь", "июль", "авг.", "сент.", "окт.", "нояб.",
        "дек."}},
      {"ja",
       "mmmm",
       {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"}},
      {"ja",
       "mmm",
       {"1月", "2月", "3月", "4月", "5月", "6月", "7月", "8月", "9月", "10月", "11月", "12月"}},
      {"ja", "dddd", {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"}},
      {"ja", "ddd", {"日", "月", "火", "水", "木", "金", "土"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.code, c.format));
    const auto &names = language(c.code);
    // The format decides what the row walks through. "d mmmm" starts with d but contains an m, so
    // it counts as a month row; only a format of d codes alone is a weekday row.
    const bool weekdays = c.format.front() == 'd' && c.format.find('m') == std::string_view::npos;
    std::vector<std::string> got;
    if (weekdays) {
      // Days 6 to 12 run from Sunday to Saturday, the order in which the weekday rows are written.
      for (std::uint32_t d = 6; d <= 12; ++d) // 6 December 2026 is a Sunday
        got.push_back(dates::format_day(c.format, {2026, 12, d}, names));
    } else {
      // Using the first of each month makes the day number 1 or 01, as in the Czech and Russian
      // rows with genitive names.
      for (std::uint32_t m = 1; m <= 12; ++m)
        got.push_back(dates::format_day(c.format, {2026, m, 1}, names));
    }
    EXPECT_EQ(got, std::vector<std::string>(c.expected.begin(), c.expected.end()));
  }
  const auto &arabic = language("ar");
  // Arabic has no shorter forms, so its short lists repeat the full names and ddd prints the same
  // as dddd.
  EXPECT_EQ(arabic.months_short, arabic.months);
  EXPECT_EQ(arabic.weekdays_short, arabic.weekdays);
}

// 14 December 2026, a Monday, in every language: a weekday with a genitive month after a day
// number, short names with a padded day, and a month without a day number.
TEST(DateLanguagesTest, FormatsTheSameDayInEveryLanguage) {
  struct Case {
    std::string_view code;
    std::string_view full;  // dddd d mmmm yyyy
    std::string_view brief; // ddd dd mmm yy
    std::string_view month; // mmmm yyyy
  };
  // In the Czech, Russian, Ukrainian and Polish rows the month differs between the first and last
  // column, as in prosince and prosinec, because only the first has a day number. Bulgarian keeps
  // one form in both.
  const std::vector<Case> cases = {
      {"en", "Monday 14 December 2026", "Mon 14 Dec 26", "December 2026"},
      {"ja", "月曜日 14 12月 2026", "月 14 12月 26", "12月 2026"},
      {"zh-hans", "星期一 14 十二月 2026", "周一 14 12月 26", "十二月 2026"},
      {"zh-hant", "星期一 14 十二月 2026", "週一 14 12月 26", "十二月 2026"},
      {"cs", "pondělí 14 prosince 2026", "po 14 pro 26", "prosinec 2026"},
      {"pt-br", "segunda-feira 14 dezembro 2026", "seg 14 dez 26", "dezembro 2026"},
      {"de", "Montag 14 Dezember 2026", "Mo. 14 Dez. 26", "Dezember 2026"},
      {"es", "lunes 14 diciembre 2026", "lun 14 dic 26", "diciembre 2026"},
      {"fr", "lundi 14 décembre 2026", "lun. 14 déc. 26", "décembre 2026"},
      {"ru", "понедельник 14 декабря 2026", "пн 14 дек. 26", "декабрь 2026"},
      {"bg", "понеделник 14 декември 2026", "пн 14 дек 26", "декември 2026"},
      {"te", "సోమవారం 14 డిసెంబర్ 2026", "సోమ 14 డిసెం 26", "డిసెంబర్ 2026"},
      {"hu", "hétfő 14 december 2026", "H 14 dec. 26", "december 2026"},
      {"uk", "понеділок 14 грудня 2026", "пн 14 груд. 26", "грудень 2026"},
      {"it", "lunedì 14 dicembre 2026", "lun 14 dic 26", "dicembre 2026"},
      {"ar", "الاثنين 14 ديسمبر 2026", "الاثنين 14 ديسمبر 26", "ديسمبر 2026"},
      {"pl", "poniedziałek 14 grudnia 2026", "pon. 14 gru 26", "grudzień 2026"},
  };
  // A language added to the table without a row here fails at once and doesn't go untested.
  ASSERT_EQ(cases.size(), dates::DATE_LANGUAGES.size());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const auto &names = language(c.code);
    EXPECT_EQ(dates::format_day("dddd d mmmm yyyy", december_14, names), c.full);
    EXPECT_EQ(dates::format_day("ddd dd mmm yy", december_14, names), c.brief);
    EXPECT_EQ(dates::format_day("mmmm yyyy", december_14, names), c.month);
  }
  // The Czech worked example: a day number asks for the genitive, an escaped d does not.
  const auto &czech = language("cs");
  EXPECT_EQ(dates::format_day("d. mmmm yyyy", december_14, czech), "14. prosince 2026");
  EXPECT_EQ(dates::format_day("mmmm yyyy", december_14, czech), "prosinec 2026");
  EXPECT_EQ(dates::format_day("\\d mmmm", december_14, czech), "d prosinec");
  // A weekday name is no day number either, so dddd leaves the month in its basic form.
  EXPECT_EQ(dates::format_day("dddd mmmm", december_14, czech), "pondělí prosinec");
}

// Only surrounding blanks and letter case are forgiven. An underscore isn't read as a hyphen, and
// the bare zh doesn't pick one of the two Chinese entries; both give a null pointer, as does empty
// text.
TEST(DateLanguagesTest, CodesAreFoundTrimmedAndIgnoringCase) {
  EXPECT_EQ(dates::date_language(" DE ")->code, "de");
  EXPECT_EQ(dates::date_language("ZH-Hant")->code, "zh-hant");
  EXPECT_EQ(dates::date_language("pt_br"), nullptr);
  EXPECT_EQ(dates::date_language("zh"), nullptr);
  EXPECT_EQ(dates::date_language(""), nullptr);
}

TEST(DateSettingsTest, SettingTheFormatStoresItTrimmedAndTheDefaultAsNothing) {
  dates::DateSettings settings;
  ASSERT_TRUE(dates::set_date_format(settings, "  dd.mm.yyyy  ").has_value());
  EXPECT_EQ(settings.date_format, "dd.mm.yyyy");
  // A refused format must leave the stored one alone, which the next line checks.
  EXPECT_EQ(dates::set_date_format(settings, "yyy"),
            std::unexpected("`yyy` is not a date code; use yy or yyyy"));
  EXPECT_EQ(settings.date_format, "dd.mm.yyyy");
  // The comparison with the default happens after trimming, so " m/d/yyyy " is stored as nothing.
  // Printing then falls back to the same format, as the last line shows.
  ASSERT_TRUE(dates::set_date_format(settings, " m/d/yyyy ").has_value());
  EXPECT_EQ(settings.date_format, std::nullopt);
  EXPECT_EQ(dates::today_text(settings, december_14, std::nullopt, std::nullopt), "12/14/2026");
}

TEST(DateSettingsTest, SettingTheLanguageStoresTheTableCode) {
  dates::DateSettings settings;
  ASSERT_TRUE(dates::set_date_language(settings, " DE ").has_value());
  EXPECT_EQ(settings.date_language, "de");
  // The refused name is quoted in the message with its own quotation marks escaped, so it stays
  // clear where the name ends.
  const auto refused = dates::set_date_language(settings, "Klingon \"tlh\"");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "unknown date language \"Klingon \\\"tlh\\\"\" (use one of en, ja, zh-hans, zh-hant, "
            "cs, pt-br, de, es, fr, ru, bg, te, hu, uk, it, ar, pl)");
  EXPECT_EQ(settings.date_language, "de");
  // Passing nothing clears the setting; it isn't an error like an unknown name.
  ASSERT_TRUE(dates::set_date_language(settings, std::nullopt).has_value());
  EXPECT_EQ(settings.date_language, std::nullopt);
}

TEST(DateSettingsTest, TodayTextUsesOverridesThenSettings) {
  dates::DateSettings settings;
  settings.date_format = "d. mmmm yyyy";
  settings.date_language = "cs";
  struct Case {
    const char *name;
    std::optional<std::string_view> format;
    std::optional<std::string_view> language;
    std::expected<std::string, std::string> expected;
  };
  // Format and language are overridden separately: the second row trims its own format but keeps
  // the stored Czech, and has no day number, hence prosinec. The two kinds of bad input differ: an
  // unknown language gives English, not the stored language, while a bad format is reported as an
  // error.
  const std::vector<Case> cases = {
      {"settings", std::nullopt, std::nullopt, "14. prosince 2026"},
      {"format override", " mmmm yyyy ", std::nullopt, "prosinec 2026"},
      {"language override", std::nullopt, "DE", "14. Dezember 2026"},
      {"unknown language falls back to English", std::nullopt, "xx", "14. December 2026"},
      {"bad override format", "hh", std::nullopt,
       std::unexpected("`h` is a time letter (H h M s t); put \\ before it to show it as is")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dates::today_text(settings, december_14, c.format, c.language), c.expected);
  }
  // With empty settings and no overrides the result is the default format.
  EXPECT_EQ(dates::today_text({}, december_14, std::nullopt, std::nullopt), "12/14/2026");
}

TEST(DateSettingsTest, TextForThePdfRefusesCharactersWinAnsiCannotHold) {
  const dates::DateSettings settings;
  struct Case {
    std::string_view format;
    std::string_view language;
    std::expected<std::string, std::string> expected;
  };
  // What counts is the finished text, not the language: Japanese with a numeric format passes,
  // since it prints digits and points only. A question mark typed in the format passes too, so it
  // isn't taken for a character that could not be converted. The message names the characters that
  // don't fit, and a bad format is reported before any of this is looked at.
  const std::vector<Case> cases = {
      {"dd.mm.yyyy", "ja", "14.12.2026"},
      {"d mmmm yyyy", "fr", "14 décembre 2026"}, // é is Western European
      {"d mmmm yyyy?", "de", "14 Dezember 2026?"},
      {"yyyy年mmmm d日", "ja",
       std::unexpected("\"2026年12月 14日\" can't be written into the PDF yet: Fill & Sign text "
                       "is Western European only (年月日); pick a numeric format such as "
                       "dd.mm.yyyy")},
      {"d mmmm yyyy", "ru",
       std::unexpected("\"14 декабря 2026\" can't be written into the PDF yet: Fill & Sign "
                       "text is Western European only (декабря); pick a numeric format such as "
                       "dd.mm.yyyy")},
      {"yyy", "en", std::unexpected("`yyy` is not a date code; use yy or yyyy")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(dates::today_text_for_pdf(settings, december_14, c.format, c.language), c.expected);
  }
  // Each character that doesn't fit is listed once, in the order first met, so the second 日 is
  // dropped. Š and € are missing from the answer because WinAnsi has them.
  EXPECT_EQ(dates::unwritable("Čč ok? Š€Ω日日"), "ČčΩ日");
}

// today_from against the system's calendar for clock readings and offsets around midnight.
TEST(DateClockTest, TodayIsTheLocalDayOfTheClock) {
  folvex_testing::require_tool("date");
  struct Case {
    std::int64_t clock;
    std::int64_t offset;
  };
  // The pairs sit on either side of midnight. 1797292799 is the last second of 14 December 2026,
  // so an offset of 1 already gives the 15th, and 1797206400 is its first second, so -1 gives the
  // 13th. The others try the last day of 1969, a leap day, and the step from year 9999 to 10000.
  const std::vector<Case> cases = {
      {1797249600, 0},    {1797292799, 0},
      {1797292799, 1},    {1797292799, 5 * 3600 + 1800},
      {1797206400, -1},   {0, 0},
      {0, -3600},         {951782400, 0},
      {253402300799, 0},  {253402300800, 0},
      {86399, 14 * 3600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.clock, c.offset));
    // Adding the offset first and then reading the sum as UTC gives the local day, without
    // depending on the time zone of the machine that runs the test.
    const auto oracle = folvex_testing::run_tool(
        {"date", "-u", "-d", fmt::format("@{}", c.clock + c.offset), "+%Y %m %d"});
    ASSERT_EQ(oracle.exit_code, 0);
    std::istringstream fields(oracle.output);
    Day expected;
    fields >> expected.year >> expected.month >> expected.day;
    EXPECT_EQ(dates::today_from(c.clock, c.offset), expected);
  }
  // A clock before 1970 gives the first day of 1970 whatever the offset. In the second line the
  // sum would be 400 days after the epoch, yet the answer stays the same, so it is the clock that
  // is checked and not the sum. A sum that overflows gives that day too.
  EXPECT_EQ(dates::today_from(-1, 0), (Day{1970, 1, 1}));
  EXPECT_EQ(dates::today_from(-86400 * 400, 86400 * 800), (Day{1970, 1, 1}));
  EXPECT_EQ(dates::today_from(std::numeric_limits<std::int64_t>::max(), 1), (Day{1970, 1, 1}));
}

TEST(DateClockTest, SigningDateCarriesTheUtcOffset) {
  struct Case {
    std::int64_t clock;
    std::int64_t offset;
    std::string expected;
  };
  // The time shown is local and the offset follows it: 12:00 UTC at five and a half hours east is
  // 17:30 with +05'30'. An offset of zero is written as Z. West of UTC the sign applies to hours
  // and minutes together, so -03'30' means 8:30. A negative clock counts as 0, which at one hour
  // east is 01:00 on the first day.
  const std::vector<Case> cases = {
      {1797249600, 0, "D:20261214120000Z"},
      {1797249600, 5 * 3600 + 1800, "D:20261214173000+05'30'"},
      {1797249600, -(3 * 3600 + 1800), "D:20261214083000-03'30'"},
      {1797249600, -8 * 3600, "D:20261214040000-08'00'"},
      {1797249600, 45 * 60, "D:20261214124500+00'45'"},
      {-5, 3600, "D:19700101010000+01'00'"},
      {std::numeric_limits<std::int64_t>::max() - 10, 3600,
       // an offset that overflows: the time is given as UTC
       folvex_cos::writer::pdf_date(std::numeric_limits<std::int64_t>::max() - 10)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(dates::signing_date_from(c.clock, c.offset), c.expected);
  }
}

TEST(DateClockTest, NowSecondsAreNeverNegative) {
  // The result is unsigned, so a negative reading has to become 0; converted as it is, it would
  // turn into a huge number.
  EXPECT_EQ(dates::now_secs_from(-1), 0u);
  EXPECT_EQ(dates::now_secs_from(1797249600), 1797249600u);
  // This reads the real clock, so the test fails on a machine whose clock is still set near 1970.
  EXPECT_GT(dates::now_secs_from(dates::clock_secs()), 1700000000u);
}

} // namespace
} // namespace folvex_engine_tests
