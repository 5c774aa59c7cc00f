/*
 * Each rule maps a count to the index of a plural form in a catalog entry.
 */
#include <algorithm>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::i18n {

std::size_t plural_none(std::uint64_t) { return 0; }

std::size_t plural_one_other(std::uint64_t n) { return n == 1 ? 0 : 1; }

// 0 and 1 share the first form; the pt-br row uses this rule too.
std::size_t plural_fr(std::uint64_t n) { return n <= 1 ? 0 : 1; }

std::size_t plural_cs(std::uint64_t n) {
  if (n == 1) return 0;
  if (n >= 2 && n <= 4) return 1;
  return 2;
}

// 22 gives 1, while 12 and 21 give 2.
std::size_t plural_polish(std::uint64_t n) {
  if (n == 1) return 0;
  const std::uint64_t m100 = n % 100;
  if (m100 >= 12 && m100 <= 14) return 2;
  const std::uint64_t m10 = n % 10;
  if (m10 >= 2 && m10 <= 4) return 1;
  return 2;
}

// 21 gives 0, 22 gives 1 and 11 gives 2.
std::size_t plural_russian(std::uint64_t n) {
  const std::uint64_t m100 = n % 100;
  if (m100 >= 11 && m100 <= 14) return 2;
  const std::uint64_t m10 = n % 10;
  if (m10 == 1) return 0;
  if (m10 >= 2 && m10 <= 4) return 1;
  return 2;
}

// 103 gives 3, 111 gives 4 and 100 gives 5.
std::size_t plural_arabic(std::uint64_t n) {
  if (n <= 2) return static_cast<std::size_t>(n);
  const std::uint64_t m100 = n % 100;
  if (m100 >= 3 && m100 <= 10) return 3;
  if (m100 <= 2) return 5;
  return 4;
}

std::size_t plural_form_count(PluralRule rule) {
  std::size_t largest = 0;
  // The probe must reach a rule's highest index; plural_arabic first returns 5 at n = 100.
  for (std::uint64_t n = 0; n <= plural_probe_limit; ++n) largest = std::max(largest, rule(n));
  return largest + 1;
}

}  // namespace folvex_ui::i18n
