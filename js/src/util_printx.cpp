// util.printx: a text copied through a character mask, with case changes.
#include "folvex/js/objects.h"
#include "folvex/platform/icu_chars.h"
#include "utf8.h"

namespace folvex_js {
namespace {

// Builds a text by walking a mask once, with a cursor into the source that only moves forward.
// Mask characters either copy from the source, switch the case mode for later copies, or stand for
// themselves. Once the source runs out, copying characters add nothing while literals still
// appear.
enum class CaseMode { AsIs, Lower, Upper };

void put_cased(std::string &out, char32_t c, CaseMode mode) {
  if (mode == CaseMode::AsIs) {
    utf8_append(out, c);
    return;
  }
  const std::u32string mapped = mode == CaseMode::Lower ? folvex_platform::icu::lower_mapping(c)
                                                        : folvex_platform::icu::upper_mapping(c);
  // A case mapping is a string, as one character may map to several.
  for (char32_t m : mapped)
    utf8_append(out, m);
}

bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

} // namespace

int printx(Ctx &ctx) {
  const std::u32string mask = utf8_decode(text(ctx, 0));
  const std::u32string source = utf8_decode(text(ctx, 1));
  std::size_t at = 0;
  CaseMode mode = CaseMode::AsIs;
  std::string out;
  // Copies the next source character that passes the test, skipping those that do not.
  const auto copy_next = [&](bool (*wanted)(char32_t)) {
    // Skipped characters are gone for good: mask 999-9999 over the source 55 51234 drops the space
    // and gives 555-1234.
    while (at < source.size() && !wanted(source[at]))
      ++at;
    if (at < source.size())
      put_cased(out, source[at++], mode);
  };
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char32_t m = mask[i];
    switch (m) {
    case '?':
      if (at < source.size())
        put_cased(out, source[at++], mode);
      break;
    case '9':
      copy_next(ascii_digit);
      break;
    case 'A':
      copy_next(folvex_platform::icu::is_alphabetic);
      break;
    case 'X':
      copy_next(folvex_platform::icu::is_alphanumeric);
      break;
    case '*':
      while (at < source.size())
        put_cased(out, source[at++], mode);
      break;
    case '<':
      mode = CaseMode::Lower;
      break;
    case '>':
      mode = CaseMode::Upper;
      break;
    case '=':
      mode = CaseMode::AsIs;
      break;
    case '\\':
      // The escaped character is written without the case mode and stepped over; a backslash
      // ending the mask prints itself.
      utf8_append(out, i + 1 < mask.size() ? mask[++i] : U'\\');
      break;
    default:
      utf8_append(out, m);
      break;
    }
  }
  ctx.push_text(out);
  return 1;
}

} // namespace folvex_js
