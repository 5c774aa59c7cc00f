/*
 * Formats a double with at most four decimals: 1.5 stays "1.5", 2.0 gives "2" and -0.00001 gives
 * "0".
 */
#include <cmath>

#include <fmt/format.h>

#include "folvex/print/impose.h"

namespace folvex_print {

std::string n(double value) {
  std::string text = fmt::format("{:.4f}", value);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") return "0";
  return text;
}

}  // namespace folvex_print
