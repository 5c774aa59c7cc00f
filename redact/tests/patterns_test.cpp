// Finding telephone numbers, e-mail addresses, card numbers, social security numbers and dates
// in page text, and making word lists.
#include "folvex/redact/patterns.h"

#include <gtest/gtest.h>

#include "folvex/cos/utf8.h"

namespace folvex_redact::patterns {
namespace {

// The matched pieces of the text, as UTF-8.
std::vector<std::string> found(PatternKind kind, std::string_view utf8) {
  // Ranges count code points, not UTF-8 bytes, so the text is decoded before the search and each
  // piece is encoded again for comparison. The end of a range is exclusive.
  const std::u32string text = folvex_cos::utf8::decode(utf8);
  std::vector<std::string> out;
  for (const Range r : find(kind, text))
    out.push_back(
        folvex_cos::utf8::encode(std::u32string_view(text).substr(r.start, r.end - r.start)));
  return out;
}

// An empty list of matches means that the kind must find nothing in the text.
struct Case {
  PatternKind kind;
  std::string_view text;
  std::vector<std::string> matches;
};

TEST(Patterns, FindsEachKindAsWrittenInPageText) {
  using K = PatternKind;
  // Many rows come in pairs that differ in one detail. Grouped digits make a phone number, while
  // the same digits run together do not. The card ending in 1111 passes the usual card checksum
  // with a sum of 30; ending in 1112 it gives 31 and is refused. Dates need a day and matching
  // separators, so "March 2024" and "12/03-2024" give nothing. Punctuation that ends a sentence
  // stays out of the match.
  const std::vector<Case> cases = {
      {K::Phone, "call (555) 123-4567 now", {"(555) 123-4567"}},
      {K::Phone, "call 5551234567 now", {}},
      {K::Phone, "Tel +49 30 1234567.", {"+49 30 1234567"}},
      {K::Phone, "Tel +49301234567", {}},
      {K::Phone, "Tel 030 1234567", {"030 1234567"}},
      {K::Phone, "Tel 0201 23456", {"0201 23456"}},
      {K::Phone, "on 01.02.2024", {}},
      {K::Phone, "x5551234567 A555-123-4567", {}},
      {K::Phone, "555-123-4567- and 555.123.4567", {"555-123-4567", "555.123.4567"}},
      {K::Phone, "ref 1234-567-8901-2", {}}, // 13 digits: too many without a trunk 0
      {K::CreditCard, "card 4111 1111 1111 1111 ok", {"4111 1111 1111 1111"}},
      {K::CreditCard, "card 4111 1111 1111 1112 ok", {}},
      {K::CreditCard, "card 4111-1111-1111-1111", {"4111-1111-1111-1111"}},
      {K::CreditCard, "41111111111111110000", {}},
      {K::Ssn, "SSN 123-45-6789.", {"123-45-6789"}},
      {K::Ssn, "666-12-3456 000-12-3456 900-12-3456", {}},
      {K::Ssn, "id 123 45-6789", {"123 45-6789"}},
      {K::Ssn, "1123-45-6789 123-45-67890", {}},
      {K::Email, "mail jane.q.doe@mail.example.com.", {"jane.q.doe@mail.example.com"}},
      {K::Email, "a@localhost b@example.c c@example.c0m", {}},
      {K::Email, "x.@y no: -a@b.org", {}},
      {K::Email, "çağrı@örnek.com.tr", {"çağrı@örnek.com.tr"}},
      {K::Email, "联系@例子.com", {}}, // no boundary in text written without spaces
      {K::Date, "12.03.2024", {"12.03.2024"}},
      {K::Date, "on 2024-03-12,", {"2024-03-12"}},
      {K::Date, "3/12/24", {"3/12/24"}},
      {K::Date, "am 12 März 2024", {"12 März 2024"}},
      {K::Date, "am 5. Mai 2024", {"5. Mai 2024"}},
      {K::Date, "on March 5, 2024.", {"March 5, 2024"}},
      {K::Date, "on Jan. 5 2024", {"Jan. 5 2024"}},
      {K::Date, "12 Şubat 2024", {"12 Şubat 2024"}},
      {K::Date, "12 MAYIS 2024", {"12 MAYIS 2024"}},
      {K::Date, "12 Mayis 2024", {"12 Mayis 2024"}},
      {K::Date, "12 MAYİS 2024", {"12 MAYİS 2024"}},
      {K::Date, "12 Aralık 2024", {"12 Aralık 2024"}},
      {K::Date, "le 1 août 2024 et 3 décembre 2025", {"1 août 2024", "3 décembre 2025"}},
      {K::Date, "12/03-2024 March 2024 123.45.2024", {}},
      {K::Date, "x12.03.2024 Mayıs 2 20245", {}},
  };
  for (const Case &c : cases) {
    // Names the kind and text of a failing row, since all rows share one expectation.
    SCOPED_TRACE(std::string(label(c.kind)) + ": " + std::string(c.text));
    // Compares whole lists, so an extra match, a missing one or a changed order fails too.
    EXPECT_EQ(found(c.kind, c.text), c.matches);
  }
}

TEST(Patterns, TakesMatchesGreedilyWithoutOverlap) {
  // Separators before "(" join the numbers into one run too long for a number: only the last
  // start leaves one.
  EXPECT_EQ(find(PatternKind::Phone, U"555-123-4567-890 (555) 123 4567"),
            (std::vector<Range>{{17, 31}}));
  // Here a comma parts the numbers, so both are found: the first takes 12 characters, the comma
  // and space two more, and the second runs from 14 to 28.
  const auto ranges = find(PatternKind::Phone, U"555-123-4567, (555) 123 4567");
  // Stops the test here on a wrong count, because the next lines index both entries.
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], (Range{0, 12}));
  EXPECT_EQ(ranges[1], (Range{14, 28}));
  for (PatternKind kind : kinds) {
    // Only the order and extent of matches are checked with this text, for each kind in turn; a
    // kind that found nothing would pass.
    const std::u32string many =
        U"4111 1111 1111 1111 123-45-6789 a@b.org 1.2.2024 4111111111111111";
    std::size_t last = 0;
    for (const Range r : find(kind, many)) {
      // Equality is allowed: a match may start exactly where the one before ended, as ends are
      // exclusive.
      EXPECT_LE(last, r.start);
      EXPECT_LT(r.start, r.end);
      last = r.end;
    }
  }
}

TEST(Patterns, LabelsAreTheDialogTexts) {
  std::vector<std::string> labels;
  for (PatternKind kind : kinds)
    labels.emplace_back(label(kind));
  // Fixes the order of kinds as well as the wording.
  EXPECT_EQ(labels, (std::vector<std::string>{"Phone Numbers", "Email Addresses", "Credit Cards",
                                              "Social Security Numbers", "Dates"}));
}

TEST(Patterns, MonthsAndWordsCompareWithoutCase) {
  // The result covers the name and, as "Sep. 5" shows, a period after an abbreviation. The
  // successful calls all start at 0, so these values do not tell a length from an end position.
  EXPECT_EQ(month(U"MARCH 5", 0), 5u);
  EXPECT_EQ(month(U"Mart 5", 0), 4u);
  EXPECT_EQ(month(U"sept.", 0), std::nullopt); // "sep" is followed by a letter
  EXPECT_EQ(month(U"Sep. 5", 0), 4u);
  // A month name must not start inside a word, here after the "x".
  EXPECT_EQ(month(U"xMay", 1), std::nullopt);
  EXPECT_EQ(word_at(U"KASIM", 0, U"kasım"), 5u);
  EXPECT_EQ(word_at(U"Ağustos", 0, U"ağustos"), 7u);
  EXPECT_EQ(word_at(U"juni", 0, U"jun"), std::nullopt);
  EXPECT_TRUE(address_char(U'ö'));
  // Goes with the Chinese address in the table above, which must give no match.
  EXPECT_FALSE(address_char(U'例'));
  EXPECT_FALSE(address_char(U'-'));
}

TEST(WordList, TrimsDropsRepeatsAndCuts) {
  // Trimming comes before the comparison, so the indented "Invoice" is a repeat, while "invoice"
  // differs by case and stays. The line holding just an ideographic space (U+3000) counts as
  // blank.
  EXPECT_EQ(word_list("Invoice\n  Invoice \t\r\ninvoice\n\n\u3000\n"),
            (std::vector<std::string>{"Invoice", "invoice"}));
  std::string many;
  for (int i = 0; i < 1500; ++i)
    many += "entry " + std::to_string(i) + "\n";
  const auto kept = word_list(many);
  // Of 1500 different lines the first 1000 stay, "entry 0" to "entry 999"; later ones are dropped.
  ASSERT_EQ(kept.size(), max_word_list_entries);
  EXPECT_EQ(kept.front(), "entry 0");
  EXPECT_EQ(kept.back(), "entry 999");

  // 300 characters of two bytes each: the cut counts characters, not bytes.
  std::string long_line;
  for (int i = 0; i < 300; ++i)
    long_line += "é";
  const auto cut = word_list(long_line + "\n" + long_line);
  // The two long lines are the same, so one entry is left.
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(folvex_cos::utf8::decode(cut[0]).size(), max_word_list_entry);
}

} // namespace
} // namespace folvex_redact::patterns
