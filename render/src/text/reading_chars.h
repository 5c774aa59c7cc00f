#pragma once
// Character sets of page text: the scripts that change word breaks and reading direction, and
// white space, over the UTF-8 text of one glyph.
#include <string>
#include <string_view>

namespace folvex_render::text::chars {

struct Classes {
  bool cjk = false;             // Han, Hangul, kana and full-width forms: no spaces between words
  bool complex = false;         // combining marks, Indic, Thai, Lao, Myanmar, Khmer
  bool rtl = false;             // Hebrew, Arabic and the other right-to-left scripts
  bool whitespace_only = false; // nothing left after trimming white space
  bool mark_first = false;      // starts with a combining mark, which never starts a word
  bool leader_dot = false;      // a dot that leaders are made of: full stop, middle dot, ellipsis
};

// Decodes UTF-8; ill-formed bytes become U+FFFD.
std::u32string decode(std::string_view utf8);
void append_utf8(std::string &out, char32_t c);

bool is_white_space(char32_t c);
bool is_rtl(char32_t c);
Classes classify_text(std::string_view utf8);

// Most glyphs are one ASCII letter, which belongs to no special script.
inline Classes classify(std::string_view utf8) {
  if (utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80) {
    const char c = utf8[0];
    Classes k;
    k.whitespace_only = c == ' ' || (c >= 0x09 && c <= 0x0D);
    k.leader_dot = c == '.';
    return k;
  }
  return classify_text(utf8);
}

} // namespace folvex_render::text::chars
