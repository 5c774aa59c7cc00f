/*
 * Checks the conversion of text with Hebrew or Arabic in it into the order in which a plain
 * left-to-right line draws it. visual serves file names and hands back the input itself when there
 * is nothing to reorder; push_visual appends to a string and takes the base direction from the
 * caller. visual_catalog_text serves translations and also keeps placeholders, shortcuts and the
 * colons of short labels in one piece. Expected texts are in stored order, which an editor that
 * applies bidirectional display may show differently.
 */
#include <string>

#include <gtest/gtest.h>

#include "folvex/ui/i18n/bidi.h"

namespace {

namespace bidi = folvex_ui::bidi;

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  // The search goes on one byte after each match, so overlapping matches count as well.
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(Visual, ReturnsTextsWithoutRightToLeftScriptThemselves) {
  for (std::string_view name :
       {"report-2024_v2.pdf", "  (draft) & [copy] 12 ?!.pdf", "Übersicht – 日本語.pdf", ""}) {
    SCOPED_TRACE(name);
    const auto shown = bidi::visual(name);
    EXPECT_TRUE(shown.is_borrowed());
    // Comparing the pointers proves that nothing was copied. A borrowed result therefore lives no
    // longer than the text it was made from.
    EXPECT_EQ(shown.str().data(), name.data());
  }
}

TEST(Visual, OrdersFileNamesForALeftToRightLine) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      // The number joins the Hebrew run and goes to its left; the extension stays at the end.
      {"דוח 2024.pdf", "2024 דוח.pdf"},
      {"ملف 12.pdf", "12 ملف.pdf"},
      {"Report (تقرير).pdf", "Report (تقرير).pdf"},
      // Two right-to-left words: their order flips, each keeps its letters in logical order.
      {"שנה טובה.txt", "טובה שנה.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto shown = bidi::visual(c.text);
    // This holds even for "Report (...)", whose output equals its input: what decides is whether
    // the text contains right-to-left script, not whether the order changed.
    EXPECT_FALSE(shown.is_borrowed());
    EXPECT_EQ(shown.str(), c.expected);
  }
}

TEST(PushVisual, ReversesOddRunsWithMirroredBracketsAndDropsFormatCharacters) {
  struct Case {
    const char* name;
    std::string text;
    bool rtl;
    std::string expected;
  };
  // "(a)" on a right-to-left base, traced: the order flips to ")", "a", "(", then both brackets
  // are mirrored, which gives "(a)" again. Hebrew letters stay in stored order even in a
  // right-to-left run, while Latin letters under an override are reversed, "ab" to "ba".
  const Case cases[] = {
      {"bracket and colon on a right-to-left base", "[:", true, ":]"},
      {"paired brackets around a Latin letter", "(a)", true, "(a)"},
      {"guillemets", "«:", true, ":»"},
      {"left-to-right mark", "a\u200Eb", false, "ab"},
      {"right-to-left mark", "a\u200Fb", false, "ab"},
      {"Arabic letter mark inside letters", "א\u061Cב", true, "אב"},
      {"override reverses and vanishes", "\u202Eab\u202C", false, "ba"},
      {"embedding controls", "x\u202Bא\u202Cy", false, "xאy"},
      {"isolate controls", "\u2067ab\u2069c", false, "abc"},
      {"mark before a number", "\u200Fא1", false, "1א"},
      {"appends to what is there", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with "<" shows that the function appends and keeps what was there.
    std::string out = "<";
    bidi::push_visual(out, c.text, c.rtl);
    EXPECT_EQ(out, "<" + c.expected);
    for (std::string_view format : {"\u200E", "\u200F", "\u061C", "\u202A", "\u202B", "\u202C",
                                    "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"})
      EXPECT_EQ(out.find(format), std::string::npos);
  }
}

TEST(PushVisual, ReordersEachParagraphOnItsOwn) {
  std::string out;
  // Reordered as one paragraph, the words of the second line would trade places with those of the
  // first.
  bidi::push_visual(out, "שנה טובה\nשלום עולם", false);
  EXPECT_EQ(out, "טובה שנה\nעולם שלום");
}

TEST(VisualCatalogText, KeepsPlaceholdersAndShortcutsWhole) {
  struct Case {
    const char* name;
    std::string translation;
    std::string expected;
  };
  // Braces and the modifier symbols have no direction of their own, so next to Arabic or Hebrew
  // they could be pulled into the right-to-left run and "⌘S" would come out as "S⌘". Each span
  // therefore moves as one unit: the words around {n} swap sides and {n} stays whole.
  const Case cases[] = {
      {"Arabic count", "احذف {n} صفحات", "صفحات {n} احذف"},
      {"Hebrew count", "מחק {n} עמודים", "עמודים {n} מחק"},
      {"Arabic shortcut", "حفظ باسم ⇧⌘S", "⇧⌘S باسم حفظ"},
      {"Hebrew shortcut", "שמירה ⌘S", "⌘S שמירה"},
      {"shortcut in parentheses", "حفظ (⌘S)", "(⌘S) حفظ"},
      {"shortcut of three modifiers", "إغلاق الكل ⌃⌥⌘W", "⌃⌥⌘W الكل إغلاق"},
      // The two spans and the space between them form one left-to-right run.
      {"placeholder then shortcut", "نسخ {name} ⌘C", "{name} ⌘C نسخ"},
      {"placeholder next to Arabic digits", "صفحة {n} من ١٢", "١٢ من {n} صفحة"},
      {"no right-to-left letters", "Save {n} ⌘S", "Save {n} ⌘S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bidi::visual_catalog_text(c.translation), c.expected);
  }
}

TEST(VisualCatalogText, KeepsTheColonOfShortLabelsAtTheRightEnd) {
  struct Case {
    std::string translation;
    std::string expected;
  };
  // With one to three words the colon stays last in the result, after the first word, where a form
  // label needs it. White space around the label stays outside the reordering.
  const Case cases[] = {
      {"الاسم:", "الاسم:"},
      {"اسم الملف:", "الملف اسم:"},
      {"اسم الملف الجديد:", "الجديد الملف اسم:"},
      {"  اسم الملف:  ", "  الملف اسم:  "},
      // Four words: the colon is reordered with them and lands at the left.
      {"اسم الملف الجديد هنا:", ":هنا الجديد الملف اسم"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.translation);
    EXPECT_EQ(bidi::visual_catalog_text(c.translation), c.expected);
  }
}

TEST(VisualCatalogText, ReordersEachLineAndKeepsItsWhiteSpace) {
  struct Case {
    std::string translation;
    std::string expected;
  };
  // Lines are handled one by one, so empty and blank lines, the line breaks and the indentation
  // come back unchanged, and a line of one word has nothing to swap.
  const Case cases[] = {
      {"حفظ الملف\nفتح الملف", "الملف حفظ\nالملف فتح"},
      {"  حفظ الملف", "  الملف حفظ"},
      {"نعم\n   \nلا", "نعم\n   \nلا"},
      {"\nحفظ الملف\n", "\nالملف حفظ\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.translation);
    EXPECT_EQ(bidi::visual_catalog_text(c.translation), c.expected);
  }
}

// Private-use characters count as left-to-right, so here the marker and both placeholders form one
// run and the braces come out right even without protection.
TEST(VisualCatalogText, DoesNotProtectTextsThatHoldMarkerCharacters) {
  // Protected, {a} and {b} would travel as U+E000 and U+E001, and the U+E001 that the text holds
  // would come back as a second {b}.
  EXPECT_EQ(bidi::visual_catalog_text("نص \uE001 {a} {b}"), "\uE001 {a} {b} نص");
}

TEST(VisualCatalogText, ProtectsAtMostSixtyFourSpans) {
  std::string text = "نص";
  // Each protected span travels as its own marker character, and 64 of them cover U+E000 to
  // U+E03F.
  for (std::size_t i = 0; i < bidi::max_protected_spans; ++i) text += " ⌘K";
  text += " نص ⌘K";  // the sixty-fifth, unprotected, is torn apart by the algorithm
  const std::string shown = bidi::visual_catalog_text(text);
  EXPECT_EQ(count_of(shown, "⌘K"), bidi::max_protected_spans);
  EXPECT_EQ(count_of(shown, "K⌘"), 1u);
  // The first and the last marker of the range must both have been turned back into their spans.
  EXPECT_EQ(shown.find("\uE000"), std::string::npos);
  EXPECT_EQ(shown.find("\uE03F"), std::string::npos);
}

}  // namespace
