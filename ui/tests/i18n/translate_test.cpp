/*
 * Checks the functions that produce interface texts: filling placeholders, choosing plural forms,
 * looking up plain and context entries, and composing labels for commands and actions. Some
 * overloads take a catalog and are tested with small ones built here, while the others read
 * CURRENT, the language of the calling thread, and the embedded catalogs. A text without an entry
 * comes back in English throughout. Tests that set CURRENT on the test thread share a fixture that
 * sets it back.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "folvex/ui/i18n/i18n.h"

namespace {

namespace i18n = folvex_ui::i18n;
using i18n::CURRENT;
using i18n::FmtArg;
using i18n::Lang;

// Dereferences without a check, so the code must be one of the table's.
Lang lang(const char* code) { return *Lang::from_code(code); }

// Restores the thread's language after each test.
class InLanguage : public ::testing::Test {
 protected:
  // A default Lang is English. Without the reset, a language set by one test would still hold for
  // the next one on this thread.
  void TearDown() override { CURRENT = Lang{}; }
};

// A name ends at the first closing brace after its opening one, the same reading as in
// catalog::placeholders. So "{{x}" asks for the name "{x" and gives "y", while the argument named
// x goes unused. A placeholder without an argument stays in the text as written.
TEST(Fmt, FillsNamedPlaceholders) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<FmtArg> args;
    std::string expected;
  };
  const Case cases[] = {
      {"no argument leaves the placeholder",
       "Insert pages from {name}",
       {},
       "Insert pages from {name}"},
      {"unclosed brace is copied", "a {b", {{"b", "x"}}, "a {b"},
      {"values are not scanned again", "{x}{x}", {{"x", "{x}"}}, "{x}{x}"},
      {"a name may hold an opening brace", "{{x}", {{"{x", "y"}, {"x", "z"}}, "y"},
      {"two names", "{a} of {b}", {{"b", "2"}, {"a", "1"}}, "1 of 2"},
      {"first of two equal names", "{a}", {{"a", "1"}, {"a", "2"}}, "1"},
      {"missing name among given ones", "{a} {c}", {{"a", "1"}}, "1 {c}"},
      {"empty name", "[{}]", {{"", "E"}}, "[E]"},
      {"closing brace alone", "} {a}", {{"a", "1"}}, "} 1"},
      {"no placeholders", "plain text", {{"a", "1"}}, "plain text"},
      {"value with braces and UTF-8", "Öffne {f}", {{"f", "{ü}.pdf"}}, "Öffne {ü}.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(i18n::fmt(c.text, c.args), c.expected);
  }
}

// A rule maps a count to an index into the translated forms. Russian and Polish look at the last
// digits: 22 gives form 1 in both, but 12 gives form 2, and 21 is form 0 in Russian and form 2 in
// Polish. Arabic has forms of its own for 0, 1 and 2, then looks at the last two digits: 103
// leaves 3 and gives form 3, 111 leaves 11 and gives form 4, 102 leaves 2 and gives form 5.
TEST(PluralRules, GiveTheFormOfEachCount) {
  struct Case {
    const char* rule_name;
    i18n::PluralRule rule;
    std::vector<std::uint64_t> counts;
    std::size_t form;
  };
  // The last two digits are 15, so Russian takes form 2 although the last digit is 5 either way.
  const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();  // ends in ...615
  const Case cases[] = {
      {"none", i18n::plural_none, {0, 1, 2, 5, 100, big}, 0},
      {"one_other", i18n::plural_one_other, {1}, 0},
      {"one_other", i18n::plural_one_other, {0, 2, 11, 21, 101}, 1},
      {"fr", i18n::plural_fr, {0, 1}, 0},
      {"fr", i18n::plural_fr, {2, 21, 101}, 1},
      {"cs", i18n::plural_cs, {1}, 0},
      {"cs", i18n::plural_cs, {2, 3, 4}, 1},
      {"cs", i18n::plural_cs, {0, 5, 21, 22, 102}, 2},
      {"russian", i18n::plural_russian, {1, 21, 101}, 0},
      {"russian", i18n::plural_russian, {2, 22, 104}, 1},
      {"russian", i18n::plural_russian, {0, 5, 11, 12, 14, 111, 112, big}, 2},
      {"polish", i18n::plural_polish, {1}, 0},
      {"polish", i18n::plural_polish, {2, 22, 102}, 1},
      {"polish", i18n::plural_polish, {0, 5, 12, 21, 112}, 2},
      {"arabic", i18n::plural_arabic, {0}, 0},
      {"arabic", i18n::plural_arabic, {1}, 1},
      {"arabic", i18n::plural_arabic, {2}, 2},
      {"arabic", i18n::plural_arabic, {3, 10, 103, 110}, 3},
      {"arabic", i18n::plural_arabic, {11, 99, 111}, 4},
      {"arabic", i18n::plural_arabic, {100, 101, 102}, 5},
  };
  for (const Case& c : cases) {
    for (std::uint64_t n : c.counts) {
      SCOPED_TRACE(std::string(c.rule_name) + " " + std::to_string(n));
      EXPECT_EQ(c.rule(n), c.form);
    }
  }
}

TEST(Trn, ChoosesTheCatalogFormByTheLanguageRule) {
  // The French forms read like the English ones, so a difference in the result can only come from
  // the rule: 0 gives "0 page" with this catalog and "0 pages" with the empty one.
  const auto fr =
      i18n::catalog::build("fr", "@plural\t{n} page|{n} pages\t{n} page|{n} pages\n", 2, false);
  // Each form carries its index in its text, so the expected string shows which one was taken.
  const auto ar = i18n::catalog::build(
      "ar", "@plural\t{n} page|{n} pages\tf0 {n}|f1 {n}|f2 {n}|f3 {n}|f4 {n}|f5 {n}\n", 6, true);
  const i18n::catalog::Catalog empty;
  struct Case {
    const char* name;
    // A reference, so the catalogs above have to outlive the table of cases.
    const i18n::catalog::Catalog& catalog;
    i18n::PluralRule rule;
    std::uint64_t count;
    std::string expected;
  };
  // Without an entry the English rule applies whatever rule is passed, and only 1 is singular. The
  // Arabic rule gives index 3 for 5, which lies past the two French forms, so the last of them is
  // used instead of reading out of range.
  const Case cases[] = {
      {"French 0 is singular", fr, i18n::plural_fr, 0, "0 page"},
      {"French 2", fr, i18n::plural_fr, 2, "2 pages"},
      {"English fallback: 0 is plural", empty, i18n::plural_fr, 0, "0 pages"},
      {"English fallback: 1", empty, i18n::plural_none, 1, "1 page"},
      {"English fallback ignores the rule", empty, i18n::plural_none, 2, "2 pages"},
      {"Arabic 100", ar, i18n::plural_arabic, 100, "f5 100"},
      {"Arabic 103", ar, i18n::plural_arabic, 103, "f3 103"},
      {"Arabic 2", ar, i18n::plural_arabic, 2, "f2 2"},
      {"form index past the list takes the last form", fr, i18n::plural_arabic, 5, "5 pages"},
      {"no digit grouping", empty, i18n::plural_one_other,
       std::numeric_limits<std::uint64_t>::max(), "18446744073709551615 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(i18n::trn(c.catalog, c.rule, c.count, "{n} page", "{n} pages"), c.expected);
  }
}

// Other placeholders stay in the text, so a caller can fill them with fmt afterwards.
TEST(Trn, FillsOnlyTheCount) {
  const i18n::catalog::Catalog empty;
  EXPECT_EQ(
      i18n::trn(empty, i18n::plural_one_other, 3, "{n} page of {total}", "{n} pages of {total}"),
      "3 pages of {total}");
}

// The case of 0 tells the two rules apart: the French rule would choose the singular, but the
// fallback must give "0 objects selected" in French as well.
TEST(Trn, FallsBackToEnglishInEveryLanguageWithoutTheEntry) {
  for (const auto& info : i18n::LANGUAGES) {
    SCOPED_TRACE(std::string(info.code));
    // The code is copied into a string first, because a string_view does not promise a terminating
    // zero. The temporary lives until the end of the statement, which is long enough for the call.
    const Lang l = lang(std::string(info.code).c_str());
    EXPECT_EQ(i18n::trn(l, 1, "{n} object selected", "{n} objects selected"), "1 object selected");
    EXPECT_EQ(i18n::trn(l, 2, "{n} object selected", "{n} objects selected"), "2 objects selected");
    EXPECT_EQ(i18n::trn(l, 0, "{n} object selected", "{n} objects selected"), "0 objects selected");
  }
}

// Compares data pointers to show that t copies nothing. On a miss, or in English, the result is
// the argument itself and so lives only as long as the caller's text.
TEST_F(InLanguage, TranslatesIntoTheThreadsCurrentLanguage) {
  const std::string_view source = "Undo";
  EXPECT_EQ(i18n::t(source).data(), source.data());  // English: the source itself
  CURRENT = lang("de");
  const std::string_view first = i18n::t(source);
  EXPECT_EQ(first, "Widerrufen");
  EXPECT_EQ(i18n::t(source).data(), first.data());  // a reference into the catalog
  const std::string_view unknown = "No such text";
  EXPECT_EQ(i18n::t(unknown).data(), unknown.data());

  // Written by the worker and read after join, which orders the two accesses, so no lock is
  // needed.
  std::string_view seen_by_worker;
  std::thread worker([&] { seen_by_worker = i18n::t(source); });
  worker.join();
  EXPECT_EQ(seen_by_worker, "Undo");  // a thread that never set its language translates to English
  // A write to CURRENT in another thread must leave the German of this thread in place.
  std::thread setter([] { CURRENT = lang("fr"); });
  setter.join();
  EXPECT_EQ(CURRENT, lang("de"));
}

// Plain Delete is translated here but has no entry under key, which separates the two functions:
// key_name goes straight back to English, while tr_ctx tries the context, then the plain entry,
// then the source.
TEST(ContextLookups, KeyNamesNeverTakeThePlainTranslation) {
  const auto built = i18n::catalog::build("de",
                                          "\tDelete\tLöschen\n"
                                          "key\tEsc\tEsc-Taste\n"
                                          "comment menu\tReply\tAntworten\n",
                                          2, false);
  EXPECT_EQ(i18n::key_name(built, "Delete"), "Delete");
  EXPECT_EQ(i18n::key_name(built, "Esc"), "Esc-Taste");
  EXPECT_EQ(i18n::tr_ctx(built, "key", "Delete"), "Löschen");  // tr_ctx falls back to plain
  EXPECT_EQ(i18n::tr_ctx(built, "comment menu", "Delete"), "Löschen");
  EXPECT_EQ(i18n::tr_ctx(built, "comment menu", "Reply"), "Antworten");
  // Reply exists under "comment menu" alone, so neither the key context nor the plain table has it
  // and the source comes back.
  EXPECT_EQ(i18n::tr_ctx(built, "key", "Reply"), "Reply");
  EXPECT_EQ(i18n::t(built, "Reply"), "Reply");
  EXPECT_EQ(i18n::t(built, "Esc"), "Esc");
}

// After "Undo " or "Redo " the rest is translated as an action and then put into the language's
// own pattern. In German, "Fill in Name" becomes "Name ausfüllen" and the whole "Widerrufen: Name
// ausfüllen". An action without a translation goes into the pattern in English, and "Undoing" has
// no blank after Undo, so it is not split.
TEST_F(InLanguage, BuildsCommandAndActionLabels) {
  struct Case {
    const char* code;
    std::string label;
    std::string expected;
  };
  const Case cases[] = {
      {"de", "Undo Fill in Name", "Widerrufen: Name ausfüllen"},
      {"de", "Undo Change Title", "Widerrufen: Titel ändern"},
      {"de", "Redo Insert pages from Report.pdf", "Wiederholen: Seiten aus Report.pdf einfügen"},
      {"de", "Undo Fill in Title", "Widerrufen: Title ausfüllen"},  // a name is never translated
      {"de", "Undo Change Color", "Widerrufen: Change Color"},
      {"de", "Undo Import", "Widerrufen: Import"},
      {"de", "Undo", "Widerrufen"},
      {"de", "Redo", "Wiederholen"},
      {"de", "Undoing", "Undoing"},
      {"de", "Open", "Open"},
      {"fr", "Undo Set the image of Signature1", "Annuler : Définir l’image de Signature1"},
      {"ja", "Redo Edit script of Total", "やり直し: Total のスクリプトを編集"},
      // English has no "Undo {action}": the label is "Undo", a space and the action.
      {"en", "Undo Fill in Name", "Undo Fill in Name"},
      // Right to left: every piece is already in display order.
      {"ar", "Undo Change Title", "العنوان تغيير عن تراجع"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.label);
    CURRENT = lang(c.code);
    EXPECT_EQ(i18n::command_label(c.label), c.expected);
    // One id serves for all labels, since without an id entry menu_label has to give the same text
    // as command_label.
    EXPECT_EQ(i18n::menu_label("edit.undo", c.label), c.expected);  // no catalog has @id entries
  }
}

// What follows the fixed words is a name and is copied as it is, even when empty. "Change" works
// differently: its object must be a known field name, which is translated too, so Keywords gives
// "Stichwörter ändern". A second blank or a small first letter matches no field, and the whole
// label stays English. "Title" fits no template and is looked up as a plain text.
TEST_F(InLanguage, TranslatesActionTemplatesButNotTheirNames) {
  CURRENT = lang("de");
  struct Case {
    std::string label;
    std::string expected;
  };
  const Case cases[] = {
      {"Insert pages from Anhang.pdf", "Seiten aus Anhang.pdf einfügen"},
      {"Fill in Total", "Total ausfüllen"},
      {"Fill in ", " ausfüllen"},  // an empty name
      {"Set the image of Logo", "Bild von Logo festlegen"},
      {"Edit script of Button1", "Skript von Button1 bearbeiten"},
      {"Import data.fdf", "data.fdf importieren"},
      {"Change Keywords", "Stichwörter ändern"},
      {"Change Producer", "PDF-Erzeuger ändern"},
      {"Change  Title", "Change  Title"},
      {"Change title", "Change title"},
      {"Fill inName", "Fill inName"},
      {"Title", "Titel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(i18n::action_label(c.label), c.expected);
  }
}

// Only the case changes and nothing is translated, so "Text field" stays English under French.
// German returns the label untouched because its nouns keep their capitals.
TEST_F(InLanguage, LowersLabelsInsideSentencesExceptInGerman) {
  struct Case {
    const char* code;
    std::string label;
    std::string expected;
  };
  // All letters are lowered, not just the first, as ÉTAPE shows. The result can be longer than the
  // label: İ takes two bytes in UTF-8, and its small form, an i with a combining dot, takes three.
  const Case cases[] = {
      {"en", "Text field", "text field"},
      {"fr", "Text field", "text field"},
      {"ar", "Text field", "text field"},
      {"de", "Text field", "Text field"},
      {"de", "Textfeld", "Textfeld"},
      {"fr", "ÉTAPE", "étape"},
      {"ru", "Поле", "поле"},
      {"en", "ΟΔΟΣ", "\u03bf\u03b4\u03bf\u03c2"},  // final sigma by its context
      {"en", "İstanbul", "i\u0307stanbul"},        // one letter to two code points
      {"en", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.label);
    // in_sentence takes no language argument and decides by the thread's current one, so this has
    // to be set before the call.
    CURRENT = lang(c.code);
    EXPECT_EQ(i18n::in_sentence(c.label), c.expected);
  }
}

}  // namespace
