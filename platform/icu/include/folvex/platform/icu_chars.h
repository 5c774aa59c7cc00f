#pragma once
// Per-character Unicode properties of ICU used by page-text search
// and the form value formats: letters and numbers, the strong direction that decides an
// added text box paragraph's direction, and
// the lower- and upper-case mappings of one character taken alone.
#include <string>

namespace folvex_platform::icu {

// Whether the code point has the Alphabetic property or a Number general category (Nd, Nl, No).
bool is_alphanumeric(char32_t c);
// Whether the code point has the Alphabetic property.
bool is_alphabetic(char32_t c);
// Whether the code point has the Lowercase or the Uppercase property (a letter without case has
// neither).
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);
// Whether the code point is a combining mark (general category Mn, Mc or Me).
bool is_mark(char32_t c);

// What a character does for the first strong direction of a paragraph (UAX #9 rules P2, P3).
enum class BidiStrong {
  None,          // weak or neutral: passed over
  Left,          // class L
  Right,         // class R or AL
  Separator,     // class B: ends the paragraph
  IsolateOpen,   // LRI, RLI, FSI
  IsolateClose,  // PDI
};
BidiStrong bidi_strong(char32_t c);

// The full, unconditional lower-case mapping of the code point alone (no context such as final
// sigma, no language rules); may be several code points. Code points that are not Unicode scalar
// values map to themselves.
std::u32string lower_mapping(char32_t c);
// The same for the full upper-case mapping ("ß" gives "SS").
std::u32string upper_mapping(char32_t c);

} // namespace folvex_platform::icu
