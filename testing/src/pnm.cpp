/*
 * Parses a PNM picture held in memory, reading the header numbers in order through one shared
 * position and taking the rest as samples.
 */
#include "folvex/testing/pnm.h"

#include <cctype>

namespace folvex_testing {

Rgb read_pnm(const std::string& s) {
  Rgb out;
  if (s.rfind("P6", 0) != 0) return out;
  std::size_t pos = 2;
  const auto number = [&] {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    int v = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) v = v * 10 + (s[pos++] - '0');
    return v;
  };
  out.width = number();
  out.height = number();
  if (number() != 255) return {};
  out.bytes = s.substr(pos + 1);
  // A 2 by 3 picture needs exactly 18 bytes.
  if (out.bytes.size() != static_cast<std::size_t>(out.width) * out.height * 3) return {};
  return out;
}

}  // namespace folvex_testing
