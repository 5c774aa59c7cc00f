/*
 * Picks one of four Unicode encoding forms from the dash-separated parts of a CMap name and writes
 * UTF-8 text as codes in that form. from_name fixes the form when it creates the object, and
 * encode switches on it for each character.
 */
#include "folvex/fonts/cmap.h"
#include "text_utf8.h"

namespace folvex_fonts {

std::optional<UnicodeCMap> UnicodeCMap::from_name(std::string_view name) {
  if (!utf8::valid(name) || name.size() <= 2 || !name.starts_with("Uni") || !name.ends_with("-H")) {
    return std::nullopt;
  }
  std::size_t start = 0;
  // The first part that matches whole decides: "UniJIS-UTF16-H" is cut into "UniJIS", then
  // "UTF16", giving Utf16. A name that runs out of dashes gives nullopt.
  while (true) {
    const std::size_t dash = name.find('-', start);
    const std::string_view part = name.substr(start, dash == name.npos ? name.npos : dash - start);
    if (part == "UCS2") return UnicodeCMap{Ucs2};
    if (part == "UTF16") return UnicodeCMap{Utf16};
    if (part == "UTF8") return UnicodeCMap{Utf8};
    if (part == "UTF32") return UnicodeCMap{Utf32};
    if (dash == name.npos) return std::nullopt;
    start = dash + 1;
  }
}

std::string UnicodeCMap::encode(std::string_view text) const {
  std::string out;
  const auto put16 = [&out](char32_t u) {
    out.push_back(static_cast<char>((u >> 8) & 0xFF));
    out.push_back(static_cast<char>(u & 0xFF));
  };
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (c == U'\t') c = U' ';
    switch (form) {
      case Ucs2:
        put16(c > 0xFFFF ? U'?' : c);
        break;
      case Utf16:
        if (c > 0xFFFF) {
          // U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
          put16(0xD800 + ((c - 0x10000) >> 10));
          put16(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          put16(c);
        }
        break;
      case Utf8:
        utf8::append(out, c);
        break;
      case Utf32:
        put16(c >> 16);
        put16(c & 0xFFFF);
        break;
    }
  });
  return out;
}

}  // namespace folvex_fonts
