#pragma once
// Sensitive-text patterns for find-and-redact: telephone numbers, e-mail addresses, payment card
// numbers, social security numbers and dates found in a page's text, and the clean list of words
// and phrases made from what the user typed or loaded. Nothing here knows about pages or glyphs:
// the caller maps the character ranges onto the page.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_redact::patterns {

// The text searched: Unicode scalar values, white space already replaced by U+0020.
using Text = std::u32string_view;

enum class PatternKind : std::uint8_t { Phone = 0, Email = 1, CreditCard = 2, Ssn = 3, Date = 4 };

// Every kind, in the order the dialog lists them.
constexpr std::array<PatternKind, 5> kinds = {PatternKind::Phone, PatternKind::Email,
                                              PatternKind::CreditCard, PatternKind::Ssn,
                                              PatternKind::Date};

// The text the dialog shows for the kind ("Phone Numbers", …).
std::string_view label(PatternKind kind);

// A half-open range [start, end) of character positions.
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Range &) const = default;
};

// The length (at least 1) of the match that starts exactly at the position, or none.
using Matcher = std::optional<std::size_t> (*)(Text text, std::size_t at);

// Every match of the kind, taken greedily from left to right: increasing and never overlapping.
std::vector<Range> find(PatternKind kind, Text text);

// Entries kept from one word list.
constexpr std::size_t max_word_list_entries = 1000; // every entry is searched on every page
// Characters kept of one entry.
constexpr std::size_t max_word_list_entry = 256;

// The lines of the UTF-8 text trimmed of white space and cut to 256 characters; empty lines and
// exact repeats dropped; the first 1,000 in order of first appearance.
std::vector<std::string> word_list(std::string_view text);

// The matchers.
std::optional<std::size_t> phone(Text text, std::size_t at);
std::optional<std::size_t> email(Text text, std::size_t at);
std::optional<std::size_t> credit_card(Text text, std::size_t at);
std::optional<std::size_t> ssn(Text text, std::size_t at);
std::optional<std::size_t> date(Text text, std::size_t at);

// A month name or its three-letter abbreviation (with a following ".") in English, Turkish,
// German, French or Italian, starting at the position.
std::optional<std::size_t> month(Text text, std::size_t at);
// The word's length when it stands at the position, compared without case (I, İ and ı all as i)
// and not followed by a letter.
std::optional<std::size_t> word_at(Text text, std::size_t at, Text word);
// Whether the character may be part of an e-mail address: an ASCII letter or digit, or a letter
// or number outside the scripts written without spaces between words.
bool address_char(char32_t c);

} // namespace folvex_redact::patterns
