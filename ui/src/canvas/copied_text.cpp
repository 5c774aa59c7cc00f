// Ligatures written out as letters for the clipboard.
#include "folvex/ui/canvas/copied_text.h"

#include "folvex/render/text/text_query.h"

namespace folvex_ui::canvas {

// U+FB00 to U+FB06 in UTF-8: EF AC 80 to EF AC 86. UTF-8 never starts a character inside
// another one, so these three bytes are always the ligature itself; the letters are the ones
// search writes out, all ASCII.
std::string copied_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto last = static_cast<unsigned char>(i + 2 < utf8.size() ? utf8[i + 2] : 0);
    const std::u32string_view letters =
        utf8[i] == '\xEF' && i + 2 < utf8.size() && utf8[i + 1] == '\xAC' && last >= 0x80
            ? folvex_render::text::ligature_letters(0xFB00 + (last - 0x80))
            : std::u32string_view{};
    if (!letters.empty()) {
      for (const char32_t letter : letters) out.push_back(static_cast<char>(letter));
      i += 2;
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

}  // namespace folvex_ui::canvas
