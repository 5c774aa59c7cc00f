/*
 * Converts domain names through ICU's UTS #46 processor and lists the scripts of a character. Both
 * domain functions run the same template and differ in the ICU call and in the error bits they
 * tolerate; ToASCII then also cleans up ICU's marks. A name that breaks the rules still returns a
 * text, with errors set, while std::unexpected means that the conversion itself could not be done.
 */
#include "folvex/platform/icu_idna.h"

#include <memory>

#include <unicode/uidna.h>
#include <unicode/uscript.h>
#include <unicode/utypes.h>

namespace folvex_platform::icu {

namespace {

// Nontransitional processing keeps "ß" as a character of its own instead of turning it into "ss".
constexpr uint32_t web_options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                 UIDNA_NONTRANSITIONAL_TO_ASCII |
                                 UIDNA_NONTRANSITIONAL_TO_UNICODE;

// What the web's processing does not check (CheckHyphens and VerifyDnsLength off), and the
// round-trip test of "xn--" labels that browsers skip.
constexpr uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Keeps the lengths within ICU's int32_t: at this limit the first buffer takes 1048576 * 4 + 16 =
// 4194320 bytes.
constexpr std::size_t max_domain_bytes = 1 << 20;

struct Closer {
  void operator()(UIDNA *idna) const { uidna_close(idna); }
};

template <typename Convert>
std::expected<DomainResult, IcuError> process(std::string_view utf8, uint32_t ignored,
                                              Convert convert) {
  if (utf8.size() > max_domain_bytes)
    return std::unexpected(IcuError{"domain longer than 1 MiB"});
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, Closer> idna(uidna_openUTS46(web_options, &err));
  if (U_FAILURE(err) || !idna)
    return std::unexpected(IcuError{u_errorName(err)});
  // A mapping can grow a text; ask again with the size ICU reports.
  std::string out(utf8.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Started afresh for each attempt, so that error bits of an overflowed call do not carry over.
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    err = U_ZERO_ERROR;
    const int32_t n = convert(idna.get(), utf8.data(), static_cast<int32_t>(utf8.size()),
                              out.data(), static_cast<int32_t>(out.size()), &info, &err);
    // Only the first overflow leads to a repeat; a second one is a failure and is returned as such
    // below.
    if (err == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && n > 0) {
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(err) || n < 0)
      return std::unexpected(IcuError{u_errorName(err)});
    out.resize(static_cast<std::size_t>(n));
    // Only bits outside ignored count: a name whose sole finding is an empty label has errors
    // false.
    return DomainResult{std::move(out), (info.errors & ~ignored) != 0};
  }
  return std::unexpected(IcuError{"domain conversion did not settle"});
}

} // namespace

std::expected<DomainResult, IcuError> domain_to_ascii(std::string_view utf8) {
  auto result =
      process(utf8, ignored_errors | UIDNA_ERROR_INVALID_ACE_LABEL | UIDNA_ERROR_PUNYCODE,
                        uidna_nameToASCII_UTF8);
  // With errors set the text is returned as ICU gave it, marks included.
  if (!result || result->errors)
    return result;
  // ICU marks a tolerated "xn--" label by appending U+FFFD to it; the label stays as written.
  // Any other U+FFFD would have been reported as a disallowed character.
  constexpr std::string_view mark = "\xEF\xBF\xBD";
  // The search resumes at the same position because erasing moves the rest of the text there.
  for (std::size_t at = result->text.find(mark); at != std::string::npos;
       at = result->text.find(mark, at))
    result->text.erase(at, mark.size());
  return result;
}

std::expected<DomainResult, IcuError> domain_to_unicode(std::string_view utf8) {
  return process(utf8, ignored_errors, uidna_nameToUnicodeUTF8);
}

std::vector<std::string> script_extensions(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return {"Zzzz"};
  UScriptCode codes[64];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = uscript_getScriptExtensions(static_cast<UChar32>(c), codes, 64, &err);
  std::vector<std::string> names;
  // If the extensions cannot be read, for instance because they exceed the 64 entries, the
  // character's single Script value stands in. err must be cleared first, or the next ICU call
  // would do nothing.
  if (U_FAILURE(err) || n <= 0) {
    err = U_ZERO_ERROR;
    const UScriptCode single = uscript_getScript(static_cast<UChar32>(c), &err);
    const char *name = U_FAILURE(err) ? nullptr : uscript_getShortName(single);
    names.emplace_back(name ? name : "Zzzz");
    return names;
  }
  for (int32_t i = 0; i < n; ++i) {
    const char *name = uscript_getShortName(codes[i]);
    names.emplace_back(name ? name : "Zzzz");
  }
  return names;
}

}  // namespace folvex_platform::icu
