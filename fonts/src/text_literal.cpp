#include "folvex/fonts/text.h"

namespace folvex_fonts {

std::string literal(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out.push_back('(');
  for (char b : bytes) {
    switch (b) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '(':
      case ')':
      case '\\':
        out.push_back('\\');
        out.push_back(b);
        break;
      default:
        out.push_back(b);
    }
  }
  out.push_back(')');
  return out;
}

}  // namespace folvex_fonts
