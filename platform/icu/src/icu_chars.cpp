/*
 * Looks up properties of one code point at a time in ICU's tables and maps its case without
 * context. Each public function, directly or through the shared template, first tests for a
 * Unicode scalar value: surrogates and values past 0x10FFFF give false, BidiStrong::None or
 * themselves, and never reach ICU.
 */
#include "folvex/platform/icu_chars.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utypes.h>

namespace folvex_platform::icu {

namespace {

// Counted in UTF-16 units: three code points take at most six.
constexpr int32_t mapping_units = 16; // ICU's longest lower-case mapping is 3 code points

bool is_scalar(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

} // namespace

bool is_alphanumeric(char32_t c) {
  if (!is_scalar(c))
    return false;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC))
    return true;
  // Digits and fractions lack the Alphabetic property, so "7" (Nd) and "½" (No) are accepted here
  // by category.
  const int8_t type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphabetic(char32_t c) {
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_lowercase(char32_t c) {
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_uppercase(char32_t c) {
  return is_scalar(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_mark(char32_t c) {
  if (!is_scalar(c))
    return false;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

BidiStrong bidi_strong(char32_t c) {
  if (!is_scalar(c))
    return BidiStrong::None;
  switch (u_charDirection(static_cast<UChar32>(c))) {
  case U_LEFT_TO_RIGHT:
    return BidiStrong::Left;
  case U_RIGHT_TO_LEFT:
  // Arabic letters have their own class, AL, but set the same paragraph direction as R.
  case U_RIGHT_TO_LEFT_ARABIC:
    return BidiStrong::Right;
  case U_BLOCK_SEPARATOR:
    return BidiStrong::Separator;
  case U_LEFT_TO_RIGHT_ISOLATE:
  case U_RIGHT_TO_LEFT_ISOLATE:
  case U_FIRST_STRONG_ISOLATE:
    return BidiStrong::IsolateOpen;
  case U_POP_DIRECTIONAL_ISOLATE:
    return BidiStrong::IsolateClose;
  // Digits, spaces, and embedding and override controls end up here.
  default:
    return BidiStrong::None;
  }
}

namespace {

// One character mapped alone by ICU's full case mapping in the root locale (no language rules);
// a single character has no context.
template <typename Map> std::u32string case_mapping(char32_t c, Map map) {
  if (!is_scalar(c))
    return std::u32string(1, c);
  UChar source[2];
  int32_t source_len = 0;
  UBool error = false;
  U16_APPEND(source, source_len, 2, static_cast<UChar32>(c), error);
  if (error)
    return std::u32string(1, c);
  UChar out[mapping_units];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = map(out, mapping_units, source, source_len, "", &err);
  // If ICU fails or the result does not fit, the character maps to itself; callers get no error.
  if (U_FAILURE(err) || n < 0 || n > mapping_units)
    return std::u32string(1, c);
  std::u32string mapped;
  // U16_NEXT advances i by one or two units, joining surrogate pairs, so the loop has no step of
  // its own. Upper-casing "ß" gives n = 2 and the two code points "SS".
  for (int32_t i = 0; i < n;) {
    UChar32 cp = 0;
    U16_NEXT(out, i, n, cp);
    mapped.push_back(static_cast<char32_t>(cp));
  }
  return mapped;
}

} // namespace

std::u32string lower_mapping(char32_t c) { return case_mapping(c, u_strToLower); }

std::u32string upper_mapping(char32_t c) { return case_mapping(c, u_strToUpper); }

} // namespace folvex_platform::icu
