/*
 * Checks the language table and the ways to pick a row from it: by exact code, by the user's
 * setting, by a locale tag, by the locale variables and by a preference listing. A tag is first
 * turned into a list of candidates, and the variable and listing functions then take the first
 * value that leads to a language. Those functions receive their inputs as arguments, so plain
 * tables of cases are enough for them. The last test checks the real environment and needs child
 * processes for it.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folvex/ui/i18n/i18n.h"

namespace {

using folvex_ui::i18n::candidates;
using folvex_ui::i18n::Lang;
using folvex_ui::i18n::lang_from_env;
using folvex_ui::i18n::lang_from_preference_list;
using folvex_ui::i18n::lang_from_tag;
using folvex_ui::i18n::LANGUAGES;
using folvex_ui::i18n::plural_form_count;

// Gives a missing language the text "none", so that one string column can hold both outcomes. No
// row of the table has that code.
std::string code_of(std::optional<Lang> lang) {
  return lang ? std::string(lang->info().code) : std::string("none");
}

// The order matters beyond this test: a Lang is identified by its row, and other tests use fixed
// rows such as 5 for pt-br and 6 for de.
TEST(LanguageTable, ListsTheSeventeenLanguagesInOrder) {
  struct Row {
    const char* code;
    const char* native_name;
    std::size_t forms;
    bool rtl;
  };
  const Row rows[] = {
      {"en", "English", 2, false},       {"ja", "日本語", 1, false},
      {"zh-hans", "简体中文", 1, false}, {"zh-hant", "繁體中文", 1, false},
      {"cs", "Čeština", 3, false},       {"pt-br", "Português (Brasil)", 2, false},
      {"de", "Deutsch", 2, false},       {"es", "Español", 2, false},
      {"fr", "Français", 2, false},      {"ru", "Русский", 3, false},
      {"bg", "Български", 2, false},     {"te", "తెలుగు", 2, false},
      {"hu", "Magyar", 2, false},        {"uk", "Українська", 3, false},
      {"it", "Italiano", 2, false},      {"ar", "العربية", 6, true},
      {"pl", "Polski", 3, false},
  };
  // Must stop on a mismatch, since the loop runs to the size of LANGUAGES and would read past the
  // end of a shorter rows array.
  ASSERT_EQ(std::size(rows), LANGUAGES.size());
  for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
    SCOPED_TRACE(rows[i].code);
    EXPECT_EQ(LANGUAGES[i].code, rows[i].code);
    EXPECT_EQ(LANGUAGES[i].native_name, rows[i].native_name);
    EXPECT_EQ(plural_form_count(LANGUAGES[i].plural), rows[i].forms);
    EXPECT_EQ(LANGUAGES[i].rtl, rows[i].rtl);
    // Goes back from the code to the row, which fails if an earlier row also matched this code.
    const auto lang = Lang::from_code(rows[i].code);
    ASSERT_TRUE(lang);
    EXPECT_EQ(lang->row(), i);
  }
}

// There is no trimming, no prefix match and no alias here: "de " and "ded" fail, and so does "pt",
// which lang_from_tag would take as pt-br.
TEST(LanguageTable, FromCodeMatchesTheWholeCodeIgnoringAsciiCase) {
  struct Case {
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {"PT-BR", "pt-br"}, {"De", "de"},           {"zh-Hant", "zh-hant"}, {"pt", "none"},
      {"auto", "none"},   {"", "none"},           {"de ", "none"},        {"pt_br", "none"},
      {"ded", "none"},    {"ZH-HANS", "zh-hans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(code_of(Lang::from_code(c.code)), c.expected);
  }
  // A default Lang is English, which other code may use as a reset value.
  EXPECT_EQ(Lang(), *Lang::from_code("en"));
}

// A recognised value comes back in the table's own spelling, so zh-HANS becomes zh-hans. Anything
// else gives nullopt, even an empty string, and is not turned into auto.
TEST(LanguageSetting, NormalizesToAutoOrACanonicalCode) {
  struct Case {
    const char* value;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"auto", "auto"},        {"AUTO", "auto"},       {"Auto", "auto"},
      {"PT-BR", "pt-br"},      {"zh-HANS", "zh-hans"}, {"de", "de"},
      {"xx", std::nullopt},    {"", std::nullopt},     {" auto", std::nullopt},
      {"autos", std::nullopt}, {"pt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(folvex_ui::i18n::normalize_pref(c.value), c.expected);
  }
}

// The expected value is detected at run time, as it depends on the machine. Unknown and empty
// settings must act just like auto.
TEST(LanguageSetting, FollowsTheSystemUnlessItNamesALanguage) {
  const Lang system = folvex_ui::i18n::detect_system_lang();
  for (const char* value : {"auto", "", "xx", "AUTO", "pt"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(folvex_ui::i18n::lang_for_setting(value), system);
  }
  EXPECT_EQ(folvex_ui::i18n::lang_for_setting("PT-BR").row(), 5u);
  EXPECT_EQ(folvex_ui::i18n::lang_for_setting("ar").info().code, "ar");
}

// The encoding after the dot and the modifier after the at sign are cut off, underscores become
// hyphens and letters become small: de_DE.UTF-8 gives de-de, then de. Chinese and Portuguese tags
// get the table's code put in before the bare language, so zh_TW tries zh-tw, zh-hant, zh and
// finds the second. A script already in the tag wins over the region, which keeps zh-Hans-HK
// simplified although zh_HK is traditional.
TEST(LocaleTags, GiveCandidatesLongestFirstAndTheirLanguage) {
  struct Case {
    const char* tag;
    std::vector<std::string> candidates;
    const char* lang;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", {"de-de", "de"}, "de"},
      {"C", {"c"}, "en"},
      {"C.UTF-8", {"c"}, "en"},
      {"POSIX", {"posix"}, "en"},
      {"zh_TW", {"zh-tw", "zh-hant", "zh"}, "zh-hant"},
      {"zh_HK", {"zh-hk", "zh-hant", "zh"}, "zh-hant"},
      {"zh-Hans-HK", {"zh-hans-hk", "zh-hans", "zh"}, "zh-hans"},
      {"zh-Hant", {"zh-hant", "zh"}, "zh-hant"},
      {"zh", {"zh-hans", "zh"}, "zh-hans"},
      {"zh_CN.GB18030", {"zh-cn", "zh-hans", "zh"}, "zh-hans"},
      {"pt_PT", {"pt-pt", "pt-br", "pt"}, "pt-br"},
      {"pt", {"pt-br", "pt"}, "pt-br"},
      {"pt-BR", {"pt-br", "pt"}, "pt-br"},
      {"en-US", {"en-us", "en"}, "en"},
      {"sr_RS", {"sr-rs", "sr"}, "none"},
      {"de_AT@euro", {"de-at", "de"}, "de"},
      {"ar__EG", {"ar-eg", "ar"}, "ar"},
      {"", {}, "none"},
      {".UTF-8", {}, "none"},
      {"c-x", {"c-x", "c"}, "none"},  // only a first candidate of c or posix is English
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(candidates(c.tag), c.candidates);
    // Having candidates does not mean having a language: sr_RS gives sr-rs and sr, and neither is
    // in the table.
    EXPECT_EQ(code_of(lang_from_tag(c.tag)), c.lang);
  }
}

// The order is LC_ALL, LC_MESSAGES, LANG. A value that leads to no language lets the next variable
// decide, but C counts as English and ends the search, so C in LC_ALL hides a German LANG.
TEST(SystemLanguage, TakesTheFirstLocaleVariableThatNamesALanguage) {
  using Env = std::optional<std::string_view>;
  struct Case {
    const char* name;
    // nullopt stands for a variable that is not set, as opposed to one that is set but empty.
    Env lc_all;
    Env lc_messages;
    Env lang;
    const char* expected;
  };
  const Case cases[] = {
      {"LANG alone", {}, {}, "de_DE.UTF-8", "de"},
      {"LC_MESSAGES before LANG", {}, "C.UTF-8", "de_DE.UTF-8", "en"},
      {"unsupported LC_ALL is passed over", "xx", {}, "fr_FR.UTF-8", "fr"},
      {"LC_ALL C wins", "C", "ja_JP.UTF-8", "de_DE.UTF-8", "en"},
      {"white space is trimmed", {}, {}, " \tit_IT.UTF-8\n", "it"},
      {"invalid UTF-8 is passed over", "\xff\xfe", {}, "uk_UA.UTF-8", "uk"},
      {"empty values are passed over", "", "", "pl_PL", "pl"},
      {"nothing supported", "sr_RS", {}, "xx", "none"},
      {"nothing set", {}, {}, {}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code_of(lang_from_env(c.lc_all, c.lc_messages, c.lang)), c.expected);
  }
}

// The listing is a parenthesised block of quoted tags, one on a line. The first supported tag
// wins, so sr-RS is passed over for ja-JP, and an entry with invalid UTF-8 costs only itself, not
// the tags after it.
TEST(SystemLanguage, ReadsThePreferenceListInOrder) {
  struct Case {
    std::string listing;
    const char* expected;
  };
  const Case cases[] = {
      {"(\n    \"sr-RS\",\n    \"ja-JP\"\n)\n", "ja"},
      {"(\n    \"en-GB\",\n    \"de-DE\"\n)\n", "en"},
      {"(\n    \"zh-Hant-TW\"\n)\n", "zh-hant"},
      {"(\n    \"\xff\xfe\",\n    \"fr-CA\"\n)\n", "fr"},
      {"(\n)\n", "none"},
      {"", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    EXPECT_EQ(code_of(lang_from_preference_list(c.listing)), c.expected);
  }
}

// A null value removes the variable, which differs from setting it to an empty string; the restore
// at the end of the test below needs this.
void set_env(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

// Each case runs in a fresh process, since the system language is computed once per process.
TEST(SystemLanguageDeathTest, FollowsTheEnvironmentOfTheProcess) {
  // In this style the child runs the test program again from the start instead of merely forking,
  // so it does not inherit a system language that an earlier test already computed in this
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de"},
      {nullptr, "C.UTF-8", "de_DE.UTF-8", "en"},
      {"xx", nullptr, "fr_FR.UTF-8", "fr"},
      {"C", nullptr, "de_DE.UTF-8", "en"},
      // Without a supported locale variable and with no preference list here: English.
      {nullptr, nullptr, "sr_RS.UTF-8", "en"},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  // Copies of the values, because a pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i)
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  for (const Case& c : cases) {
    // Needs a value in lang, as a std::string cannot be made from a null pointer; only the two LC_
    // variables are ever null in the table.
    SCOPED_TRACE(std::string(c.lang) + " -> " + c.expected);
    set_env("LC_ALL", c.lc_all);
    set_env("LC_MESSAGES", c.lc_messages);
    set_env("LANG", c.lang);
    const int row = static_cast<int>(Lang::from_code(c.expected)->row());
    // The empty setting makes lang_for_setting follow the system. The child reports the row as its
    // exit status, which works because the rows 0 to 16 fit into one; German, for example, exits
    // with 6.
    EXPECT_EXIT(std::exit(static_cast<int>(folvex_ui::i18n::lang_for_setting("").row())),
                ::testing::ExitedWithCode(row), "");
  }
  // Variables that were unset at the start get a null pointer and are removed again, so later
  // tests see the environment as it was.
  for (int i = 0; i < 3; ++i) set_env(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

}  // namespace
