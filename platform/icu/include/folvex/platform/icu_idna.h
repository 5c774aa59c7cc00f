#pragma once
// Host-name and script services of ICU: UTS #46 processing of domain names with the options web
// browsers use, and the Script_Extensions property of a character.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/icu.h"

namespace folvex_platform::icu {

// A domain after UTS #46 processing: the converted text (UTF-8) and whether the processing
// reported an error that web addresses do not tolerate.
struct DomainResult {
  std::string text;
  bool errors = false;
};

// UTS #46 ToASCII and ToUnicode with the web's options: nontransitional processing, bidi and
// joiner checks, no STD3 rules; hyphen placement, empty labels and DNS lengths are not checked.
// ToASCII keeps an "xn--" label that does not decode, or not to a valid label, as it is written,
// so that the caller can warn about it; ToUnicode reports it as an error. Fails only when ICU
// cannot run.
std::expected<DomainResult, IcuError> domain_to_ascii(std::string_view utf8);
std::expected<DomainResult, IcuError> domain_to_unicode(std::string_view utf8);

// The Script_Extensions values of the code point as ISO 15924 codes ("Latn", "Cyrl", "Hani",
// …; "Zyyy" for Common, "Zinh" for Inherited). Non-scalar values give "Zzzz".
std::vector<std::string> script_extensions(char32_t c);

}  // namespace folvex_platform::icu
