// Ligatures written out as letters for the clipboard.
#include "folvex/ui/canvas/copied_text.h"

#include <array>

namespace folvex_ui::canvas {

namespace {

// U+FB00 to U+FB06 in UTF-8: EF AC 80 to EF AC 86. UTF-8 never starts a character inside
// another one, so these three bytes are always the ligature itself.
constexpr std::array<std::string_view, 7> ligature_letters{"ff", "fi", "fl", "ffi", "ffl", "st", "st"};

}  // namespace

std::string copied_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto last = static_cast<unsigned char>(i + 2 < utf8.size() ? utf8[i + 2] : 0);
    if (utf8[i] == '\xEF' && i + 2 < utf8.size() && utf8[i + 1] == '\xAC' && last >= 0x80 &&
        last < 0x80 + ligature_letters.size()) {
      out += ligature_letters[last - 0x80];
      i += 2;
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

}  // namespace folvex_ui::canvas
