/*
 * Checks how tab-separated catalog text becomes lookup tables, which lines are refused with which
 * warning, and what the lookups give back. Most tests pass a literal text to catalog::build with a
 * language code, a plural form count and a right-to-left flag, while a WarningCapture made
 * beforehand collects the messages. A refused line costs just its own entry, so the tests look at
 * the warnings and at the surviving entries together. Two tests call placeholders and unescape
 * directly, and the closing ones turn to the catalogs that belong to the language table.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/i18n/i18n_catalog.h"
#include "../support/warning_capture.h"

namespace {

using folvex_ui::i18n::LANGUAGES;
using folvex_ui::i18n::plural_form_count;
namespace catalog = folvex_ui::i18n::catalog;
using folvex_ui_test::WarningCapture;

std::string warning(std::string_view code, std::string_view problem) {
  return "folvex_ui::i18n: " + std::string(code) + " interface catalog: " + std::string(problem) +
         "; that entry shows in English";
}

TEST(CatalogBuild, RefusesBadLinesWithTheirProblemAndLeavesThemEnglish) {
  struct Case {
    const char* name;
    const char* code;
    // Plural form count handed to build as it stands; this test does not look it up from the code.
    std::size_t forms;
    std::string text;
    // The message without the words that warning() adds before and after it.
    std::string problem;
    std::string context;  // the refused entry's key: nothing may be found under it
    // The source as a lookup would ask for it. Where the line has no usable columns or a bad
    // escape, it is the raw text that a careless parser might have stored.
    std::string source;
  };
  // "\t" in these literals is a real tab between columns, while "\\t" is a backslash and a t, the
  // catalog's own escape. So "@x\\ty" is one column that unescapes to @x, a tab and y, and the
  // message shows it escaped again. In the Polish case the two adjacent bars give three parts, so
  // the count matches and it is the empty middle part that gets the line refused.
  const Case cases[] = {
      {"number sign after blanks is no comment", "de", 2, "  # Open",
       "line 1: expected `context<TAB>source<TAB>translation`", "", "  # Open"},
      {"four columns", "de", 2, "\tOpen\tÖffnen\textra",
       "line 1: expected `context<TAB>source<TAB>translation`", "", "Open"},
      {"two columns", "de", 2, "Open\tÖffnen",
       "line 1: expected `context<TAB>source<TAB>translation`", "", "Open"},
      {"reserved context in other case", "de", 2,
       "@Plural\t{n} page|{n} pages\t{n} Seite|{n} Seiten",
       "line 1: unknown reserved context \"@Plural\"", "@Plural", "{n} page|{n} pages"},
      {"reserved context with special characters", "de", 2, "@x\\ty\tOpen\tÖffnen",
       "line 1: unknown reserved context \"@x\\ty\"", "@x\ty", "Open"},
      {"placeholder the source lacks", "de", 2, "\tOpen\t{name} öffnen",
       "line 1: placeholders differ from the English source", "", "Open"},
      {"placeholder the translation lacks", "de", 2, "\tOpen {name}\tÖffnen",
       "line 1: placeholders differ from the English source", "", "Open {name}"},
      {"placeholder repeated only in the source", "de", 2, "\t{n} of {n}\t{n}",
       "line 1: placeholders differ from the English source", "", "{n} of {n}"},
      {"placeholder under a context word", "de", 2, "key\tDelete\tEntf {x}",
       "line 1: placeholders differ from the English source", "key", "Delete"},
      {"ellipsis only in the translation", "de", 2, "\tSave\tSpeichern…",
       "line 1: trailing ellipsis differs from the English source", "", "Save"},
      {"ellipsis only in the source", "de", 2, "\tSave As…\tSpeichern unter",
       "line 1: trailing ellipsis differs from the English source", "", "Save As…"},
      {"empty translation", "de", 2, "\tOpen\t", "line 1: source and translation must be nonempty",
       "", "Open"},
      {"unknown escape", "de", 2, "\tOpen\\q\tÖffnen",
       "line 1: unknown escape \\q; use \\n, \\t or \\\\", "", "Open\\q"},
      {"unknown escape of a multi-byte character", "de", 2, "\tOpen\tÖ\\éffnen",
       "line 1: unknown escape \\é; use \\n, \\t or \\\\", "", "Open"},
      {"trailing backslash", "de", 2, "\tOpen\tÖffnen\\",
       "line 1: trailing backslash; use \\\\ for a literal backslash", "", "Open"},
      {"too few German plural forms", "de", 2, "@plural\t{n} page|{n} pages\t{n} Seite",
       "line 1: expected 2 nonempty plural forms", "@plural", "{n} page|{n} pages"},
      {"two Japanese forms for one", "ja", 1, "@plural\t{n} page|{n} pages\t{n} ページ|{n} ページ",
       "line 1: expected 1 nonempty plural forms", "@plural", "{n} page|{n} pages"},
      {"empty middle Polish form", "pl", 3, "@plural\t{n} page|{n} pages\t{n} strona||{n} stron",
       "line 1: expected 3 nonempty plural forms", "@plural", "{n} page|{n} pages"},
      {"English singular without the count", "de", 2,
       "@plural\tOne page|{n} pages\tEine Seite|{n} Seiten",
       "line 1: English plural forms must be nonempty and have matching placeholders", "@plural",
       "One page|{n} pages"},
      {"English plural without a bar", "de", 2, "@plural\t{n} pages\t{n} Seite|{n} Seiten",
       "line 1: plural source must be one|other", "@plural", "{n} pages"},
      {"English plural with three forms", "de", 2, "@plural\ta|b|c\tx|y",
       "line 1: plural source must be one|other", "@plural", "a|b|c"},
      {"translated form without the count", "de", 2,
       "@plural\t{n} page|{n} pages\tEine Seite|{n} Seiten",
       "line 1: plural placeholders differ from the English source", "@plural",
       "{n} page|{n} pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to exist before build runs, because the warnings are raised during that call. A new one
    // for each case keeps the messages of earlier cases out.
    WarningCapture capture;
    const catalog::Catalog built = catalog::build(c.code, c.text, c.forms, false);
    // Comparing the whole list also catches a line that raises two messages, for example one for
    // its placeholders and another for its ellipsis.
    EXPECT_EQ(capture.warnings(), std::vector<std::string>{warning(c.code, c.problem)});
    // The key is tried in the plain, context and plural tables whatever kind of line it came from.
    // A miss tests false in the first two and gives an empty range in the third.
    EXPECT_FALSE(built.plain(c.source));
    EXPECT_FALSE(built.contextual(c.context, c.source));
    EXPECT_TRUE(built.plural_forms(c.source).empty());
    // Catches an entry stored under some other key, which the lookups above would miss, and covers
    // the id table, which they do not ask.
    EXPECT_TRUE(built.plain_entries.empty() && built.context_entries.empty() &&
                built.id_entries.empty() && built.plural_entries.empty());
  }
}

TEST(CatalogBuild, CountsEveryLineAndKeepsTheGoodOnes) {
  // Eleven lines of comments, blanks and entries, then a bad line 12, as an Arabic catalog.
  const std::string text =
      "# Arabic interface texts\n"
      "\n"
      "\tOpen\tفتح\r\n"
      "   \n"
      "\t\t\n"  // only white space: skipped, although it has three columns
      "# a comment\n"
      "\tClose\tإغلاق\n"
      "\n"
      "\n"
      "\n"
      "\n"
      "\tDelete {n}\tحذف\n"
      "\tSave\tحفظ";  // the last line has no line feed
  WarningCapture capture;
  // 6 and true are the plural form count and the direction that the language table gives for
  // Arabic.
  const catalog::Catalog built = catalog::build("ar", text, 6, true);
  EXPECT_EQ(capture.warnings(), std::vector<std::string>{warning(
                                    "ar", "line 12: placeholders differ from the English source")});
  EXPECT_EQ(built.plain("Open"), "فتح");  // the carriage return before the line feed is gone
  EXPECT_EQ(built.plain("Close"), "إغلاق");
  // Save follows the refused line, so this shows that a bad line does not end the parsing, and
  // that the last line is read without a line feed.
  EXPECT_EQ(built.plain("Save"), "حفظ");
  EXPECT_FALSE(built.plain("Delete {n}"));
  // Open, Close and Save. The line of two tabs must not add an entry with an empty key.
  EXPECT_EQ(built.plain_entries.size(), 3u);
}

// One text mixes all kinds of entries; each must be found in its own table and be absent from the
// others that are asked.
TEST(CatalogBuild, SortsEntriesIntoTheirTables) {
  // The first column decides the table: empty for a plain entry, @id for a command label, @plural
  // for plural forms, and any other word without the at sign for a context entry.
  const std::string text =
      "\tLine\\none\tZeile\\neins\n"
      "\tTab\\there \\\\ back\tTab\\thier \\\\ zurück\n"
      "key\tDelete\tEntf\n"
      "scroll speed\tNormal\tMittel\n"
      "@id\tfile.open\tDatei {öffnen}\n"  // command ids are exempt from the placeholder check
      "@plural\t{n} page|{n} pages\t{n} Seite|{n} Seiten\n"
      "\t{a} of {b}\t{b} von {a}\n"
      "\tSave As…\tSpeichern unter…\n"
      "\tDelete\tLöschen\n";  // same source as the key entry, other context: no duplicate
  WarningCapture capture;
  const catalog::Catalog built = catalog::build("de", text, 2, false);
  // The empty list covers several rules at once: placeholders may change their order, an ellipsis
  // on both sides is accepted, and the same source may appear under two contexts.
  EXPECT_TRUE(capture.warnings().empty());
  EXPECT_EQ(built.plain("Line\none"), "Zeile\neins");
  EXPECT_EQ(built.plain("Tab\there \\ back"), "Tab\thier \\ zurück");
  EXPECT_EQ(built.contextual("key", "Delete"), "Entf");
  EXPECT_EQ(built.contextual("scroll speed", "Normal"), "Mittel");
  // Normal was given for "scroll speed" alone, so neither another context nor the plain table may
  // answer for it.
  EXPECT_FALSE(built.contextual("key", "Normal"));
  EXPECT_FALSE(built.plain("Normal"));
  EXPECT_EQ(built.plain("Delete"), "Löschen");
  EXPECT_EQ(built.id_label("file.open"), "Datei {öffnen}");
  EXPECT_FALSE(built.plain("file.open"));
  // The key of a plural entry is its whole source column, with both English forms and the bar
  // between them.
  const auto forms = built.plural_forms("{n} page|{n} pages");
  // The range is copied into a vector to compare it with a list, which also checks the order: the
  // form with index 0 comes first.
  EXPECT_EQ(std::vector<std::string>(forms.begin(), forms.end()),
            (std::vector<std::string>{"{n} Seite", "{n} Seiten"}));
  EXPECT_EQ(built.plain("{a} of {b}"), "{b} von {a}");
  EXPECT_EQ(built.plain("Save As…"), "Speichern unter…");
  // These are key/Delete and scroll speed/Normal; the reserved contexts @id and @plural do not add
  // to this table.
  EXPECT_EQ(built.context_entries.size(), 2u);
}

// Takes the form count from the language's plural rule and feeds it to the builder, so the
// language table and the catalog syntax have to agree. For Polish the rule gives 3, and the
// translation splits at its bars into 3 forms.
TEST(CatalogBuild, PluralEntriesNeedOneFormPerPluralFormOfTheLanguage) {
  struct Case {
    const char* code;
    std::string translation;
    std::size_t forms;
  };
  const Case cases[] = {
      {"de", "{n} Seite|{n} Seiten", 2},
      {"ja", "{n} ページ", 1},
      {"ar", "a{n}|b{n}|c{n}|d{n}|e{n}|f{n}", 6},
      {"pl", "{n} strona|{n} strony|{n} stron", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto lang = folvex_ui::i18n::Lang::from_code(c.code);
    // Must stop the test on failure, since the next line dereferences lang.
    ASSERT_TRUE(lang);
    EXPECT_EQ(plural_form_count(lang->info().plural), c.forms);
    WarningCapture capture;
    // The direction flag stays false even for Arabic, because only the number of forms is checked
    // here and not the order of their words.
    const auto built = catalog::build(c.code, "@plural\t{n} page|{n} pages\t" + c.translation,
                                      plural_form_count(lang->info().plural), false);
    EXPECT_TRUE(capture.warnings().empty());
    EXPECT_EQ(built.plural_forms("{n} page|{n} pages").size(), c.forms);
  }
}

TEST(CatalogBuild, KeepsTheFirstOfTwoEntriesWithOneKey) {
  WarningCapture capture;
  const auto built = catalog::build("de",
                                    "\tOpen\tÖffnen\n"
                                    "\tOpen\tAufmachen\n"
                                    "key\tEsc\tEsc\n"
                                    "key\tEsc\tEsc-Taste\n"
                                    "\tSave\t{x}\n"  // refused: takes no part in the duplicate test
                                    "\tSave\tSichern\n",
                                    2, false);
  // The warnings are expected in the order of the lines, with duplicates and other problems mixed,
  // so all checks belong to one pass as far as the reader can tell.
  EXPECT_EQ(capture.warnings(),
            (std::vector<std::string>{
                warning("de", "line 2: duplicate key \"\" / \"Open\""),
                warning("de", "line 4: duplicate key \"key\" / \"Esc\""),
                warning("de", "line 5: placeholders differ from the English source")}));
  EXPECT_EQ(built.plain("Open"), "Öffnen");
  EXPECT_EQ(built.contextual("key", "Esc"), "Esc");
  EXPECT_EQ(built.plain("Save"), "Sichern");
}

// A key is unescaped when read and escaped again for the message, so a line feed inside it cannot
// split the message in two. Quotes are escaped only in the message: in catalog text a bare quote
// is an ordinary character, and a backslash before it would be an unknown escape.
TEST(CatalogBuild, ShowsSpecialCharactersOfDuplicateKeysEscaped) {
  WarningCapture capture;
  // The returned catalog is dropped, as the warning alone matters here.
  catalog::build("de", "\tSay \"hi\"\\n\\t\\\\\tx\n\tSay \"hi\"\\n\\t\\\\\ty\n", 2, false);
  EXPECT_EQ(capture.warnings(),
            std::vector<std::string>{
                warning("de", "line 2: duplicate key \"\" / \"Say \\\"hi\\\"\\n\\t\\\\\"")});
}

// With the right-to-left flag, build stores translations in the order in which they are drawn from
// left to right. Words change places, while the letters of each word and the placeholder with its
// braces stay as written: verb, {n}, noun becomes noun, {n}, verb. The test goes through all four
// tables, because each has to receive the reordered text.
TEST(CatalogBuild, PutsRightToLeftTranslationsIntoDisplayOrder) {
  WarningCapture capture;
  const auto built = catalog::build("ar",
                                    "\tDelete {n} pages\tاحذف {n} صفحات\n"
                                    "key\tSave\tحفظ الملف\n"
                                    "@id\tfile.save\tحفظ الملف\n"
                                    "@plural\t{n} page|{n} pages\tلا {n}|صفحة {n}|صفحتان {n}|"
                                    "صفحات {n}|صفحة {n}|صفحة {n}\n"
                                    "\tOpen\tOpen\n",
                                    6, true);
  EXPECT_TRUE(capture.warnings().empty());
  EXPECT_EQ(built.plain("Delete {n} pages"), "صفحات {n} احذف");
  EXPECT_EQ(built.contextual("key", "Save"), "الملف حفظ");
  EXPECT_EQ(built.id_label("file.save"), "الملف حفظ");
  const auto forms = built.plural_forms("{n} page|{n} pages");
  // Stops on a wrong size, because the lines below index up to 3.
  ASSERT_EQ(forms.size(), 6u);
  // Each form is reordered by itself after the split at the bars, so form 0 stays form 0.
  // Reordering the whole column first would reverse the list of forms too.
  EXPECT_EQ(forms[0], "{n} لا");
  EXPECT_EQ(forms[3], "{n} صفحات");
  // A single Latin word comes out unchanged even with the flag set.
  EXPECT_EQ(built.plain("Open"), "Open");
}

// A name runs from an opening brace to the next closing one, so "{{x}" holds the name "{x" and an
// unclosed brace gives nothing. Sorting lets a translation put placeholders in another order, and
// keeping repeats makes "{n} of {n}" differ from "{n}".
TEST(CatalogPlaceholders, FindsNamesInBracesSorted) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"no placeholders", {}},
      {"{b} and {a}", {"a", "b"}},
      {"{n} {n}", {"n", "n"}},
      {"{{x}", {"{x"}},
      {"a {b", {}},
      {"{a} then {b", {"a"}},
      {"{}", {""}},
      {"}{path}", {"path"}},
      {"{Z}{a}{_}", {"Z", "_", "a"}},  // byte order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(catalog::placeholders(c.text), c.names);
  }
}

// Reading goes from left to right and takes two characters for each escape. Thus a, two
// backslashes, n, b gives a backslash followed by n, not a line feed, and three backslashes at the
// end give one literal backslash and then a lone one, which is refused.
TEST(CatalogUnescape, ReplacesTheThreeEscapesAndRefusesOthers) {
  struct Case {
    std::string column;
    std::string text;     // when it unescapes
    std::string problem;  // when it does not
  };
  const Case cases[] = {
      {"plain", "plain", ""},
      {"a\\nb", "a\nb", ""},
      {"a\\tb", "a\tb", ""},
      {"a\\\\nb", "a\\nb", ""},
      {"\\\\", "\\", ""},
      {"", "", ""},
      {"a\\qb", "", "unknown escape \\q; use \\n, \\t or \\\\"},
      {"a\\\"", "", "unknown escape \\\"; use \\n, \\t or \\\\"},
      {"a\\", "", "trailing backslash; use \\\\ for a literal backslash"},
      {"a\\\\\\", "", "trailing backslash; use \\\\ for a literal backslash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const auto result = catalog::unescape(c.column);
    // An empty problem marks the cases that must succeed, so an expected failure always needs its
    // message in the table.
    if (c.problem.empty()) {
      ASSERT_TRUE(result);
      EXPECT_EQ(*result, c.text);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message(), c.problem);
    }
  }
}

// A bad line in an embedded translation fails here, and the printed warnings name its language and
// line.
TEST(EmbeddedCatalogs, EveryLanguageButEnglishHasOneThatBuildsWithoutProblems) {
  // Two rows with the same code would leave this set smaller than the table, which the last check
  // notices.
  std::set<std::string_view> codes;
  for (const auto& info : LANGUAGES) {
    SCOPED_TRACE(std::string(info.code));
    codes.insert(info.code);
    // English needs no catalog, since the source texts are already English. The insert stands
    // before this branch so that English still counts in the size check at the end.
    if (info.code == "en") {
      EXPECT_TRUE(info.catalog_text.empty());
      continue;
    }
    EXPECT_FALSE(info.catalog_text.empty());
    WarningCapture capture;
    const auto built =
        catalog::build(info.code, info.catalog_text, plural_form_count(info.plural), info.rtl);
    EXPECT_TRUE(capture.warnings().empty()) << ::testing::PrintToString(capture.warnings());
    EXPECT_FALSE(built.plain_entries.empty());
  }
  EXPECT_EQ(codes.size(), LANGUAGES.size());
}

// Arabic is the one right-to-left language of the table, so its texts are the ones in which
// reordering could tear a placeholder apart or turn its braces round.
TEST(EmbeddedCatalogs, DisplayOrderKeepsEveryPlaceholderOfTheArabicTexts) {
  const auto ar = folvex_ui::i18n::Lang::from_code("ar");
  ASSERT_TRUE(ar);
  const auto& built = ar->info().catalog();
  ASSERT_FALSE(built.plain_entries.empty());
  for (const auto& [source, translation] : built.plain_entries) {
    SCOPED_TRACE(source);
    // Both lists are sorted, so a placeholder that moved within the sentence still passes. The
    // search below then asks for the name with its braces in the usual direction.
    EXPECT_EQ(catalog::placeholders(translation), catalog::placeholders(source));
    for (const std::string& name : catalog::placeholders(source))
      EXPECT_NE(translation.find("{" + name + "}"), std::string::npos);
  }
}

// Compares addresses, not contents. The translation functions hand out views into the catalog, so
// building it anew on a later call could leave earlier views dangling.
TEST(EmbeddedCatalogs, AreBuiltOnceAndKept) {
  // Row 6 is German; the order of the rows is fixed by the language table test.
  const auto& info = LANGUAGES[6];
  const catalog::Catalog* first = &info.catalog();
  EXPECT_EQ(&info.catalog(), first);
  EXPECT_EQ(first->plain("Undo"), "Widerrufen");
}

}  // namespace
