// Text written with the standard fonts: WinAnsi bytes, literal strings, approximate widths and
// line wrapping.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/fonts/pdf.h"
#include "folvex/fonts/text.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_fonts::cjk_width;
using folvex_fonts::helvetica_width;
using folvex_fonts::literal;
using folvex_fonts::win_ansi;
using folvex_fonts::win_ansi_byte;
using folvex_fonts::wrap;
using folvex_fonts::wrap_with;
using Lines = std::vector<std::string>;

std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

// Code page 1252 according to iconv: the character of each byte, or none when iconv has none.
// One run over all bytes, each followed by a line feed; -c drops the bytes it cannot convert.
std::vector<std::optional<char32_t>> cp1252_by_iconv() {
  folvex_testing::TempDir dir;
  std::string input;
  for (int b = 0; b < 256; ++b) input += {static_cast<char>(b), '\n'};
  folvex_testing::write_file(dir / "all", input);
  const auto r = folvex_testing::run_tool(
      {"iconv", "-c", "-f", "CP1252", "-t", "UTF-32BE", (dir / "all").string()});
  std::vector<char32_t> out_chars;
  for (std::size_t i = 0; i + 4 <= r.output.size(); i += 4) {
    const auto u = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(r.output[i + k]));
    };
    out_chars.push_back((u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3));
  }
  std::vector<std::optional<char32_t>> out(256);
  std::size_t pos = 0;
  for (int b = 0; b < 256 && pos < out_chars.size(); ++b) {
    const char32_t c = out_chars[pos++];
    if (c == U'\n' && b != '\n') continue;  // dropped: only its line feed came out
    out[b] = c;
    ++pos;  // its line feed
  }
  EXPECT_EQ(pos, out_chars.size());
  return out;
}

TEST(WinAnsi, EveryByteRoundTripsThroughItsCodePage1252Character) {
  ASSERT_TRUE(folvex_testing::require_tool("iconv"));
  const auto table = cp1252_by_iconv();
  // Decoding goes through a font with /Encoding /WinAnsiEncoding.
  const folvex_cos::document::Document doc;
  folvex_cos::object::Dict font;
  font.set("BaseFont", folvex_cos::object::Object::name("Helvetica"));
  font.set("Encoding", folvex_cos::object::Object::name("WinAnsiEncoding"));
  const auto metrics = folvex_fonts::pdf::Metrics::from_dict(doc, font);
  int mapped = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(fmt::format("byte {:#04x}", b));
    const std::string byte(1, static_cast<char>(b));
    const bool control = b < 0x20 || b == 0x7F;
    if (control) {
      // Controls are characters in iconv's table but have no WinAnsi byte or text here.
      ASSERT_TRUE(table[b].has_value());
      EXPECT_EQ(win_ansi_byte(*table[b]), std::nullopt);
      EXPECT_EQ(metrics.decode(byte), "");
      continue;
    }
    if (!table[b]) {
      EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
      EXPECT_EQ(metrics.decode(byte), "");
      continue;
    }
    ++mapped;
    const std::string one = utf8_of(*table[b]);
    EXPECT_EQ(win_ansi_byte(*table[b]), b);
    EXPECT_EQ(win_ansi(one), byte);
    EXPECT_EQ(metrics.decode(byte), one);
    EXPECT_EQ(metrics.encode(one), byte);
  }
  EXPECT_EQ(mapped, 256 - 32 - 1 - 5);
}

TEST(WinAnsi, OnlyCodePage1252CharactersHaveBytes) {
  // Over every Unicode scalar value: the bytes given are distinct and no other character has one.
  std::vector<int> seen(256, 0);
  int with_byte = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (auto b = win_ansi_byte(c)) {
      ++with_byte;
      ++seen[*b];
    }
  }
  EXPECT_EQ(with_byte, 95 + 27 + 96);
  for (int b = 0; b < 256; ++b) EXPECT_LE(seen[b], 1) << b;
  EXPECT_EQ(win_ansi_byte(0x80), std::nullopt);
  EXPECT_EQ(win_ansi_byte(0x9F), std::nullopt);
  EXPECT_EQ(win_ansi_byte(0xFFFD), std::nullopt);
  EXPECT_EQ(win_ansi_byte(U'\t'), std::nullopt);
  EXPECT_EQ(win_ansi_byte(0xA0), 0xA0);
}

TEST(WinAnsi, TextGivesOneBytePerCharacter) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a\t\xE2\x82\xAC\xE5\xAD\x97", "\x61\x20\x80\x3F"},  // a TAB U+20AC U+5B57
      {"", ""},
      {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
      {"\x7F\xC2\x80", "??"},                // U+007F and U+0080
      {"\xF0\x9F\x98\x80!", "?!"},           // a character beyond the BMP is one "?"
      {"\xFF\xC3", "??"},                    // malformed bytes: one "?" each
      {"\xC5\xB8\xE2\x84\xA2", "\x9F\x99"},  // U+0178 U+2122
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(win_ansi(c.text), c.want);
  }
}

TEST(Literal, EscapesOnlyLineBreaksParenthesesAndBackslash) {
  struct Case {
    std::string bytes;
    std::string want;
  };
  const Case cases[] = {
      {"a(b)\\\n", "(a\\(b\\)\\\\\\n)"},
      {"", "()"},
      {"\r\t", "(\\r\t)"},
      {std::string("\x00\x80\xFF", 3), std::string("(\x00\x80\xFF)", 5)},
      {"((", "(\\(\\()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(literal(c.bytes), c.want);
  }
}

TEST(Literal, QpdfReadsTheStringBack) {
  // Every byte value through literal, inside a real file, must come back unchanged.
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  all += "(()\\)(\\n";
  const std::string body = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /X " + literal(all) +
                           " >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  std::string pdf = "%PDF-1.4\n";
  const std::size_t o1 = pdf.size();
  pdf += body.substr(0, body.find("2 0 obj"));
  const std::size_t o2 = pdf.size();
  pdf += body.substr(body.find("2 0 obj"));
  const std::size_t xref = pdf.size();
  pdf += fmt::format("xref\n0 3\n0000000000 65535 f \n{:010} 00000 n \n{:010} 00000 n \n", o1, o2);
  pdf += fmt::format("trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", pdf);
  const auto r = folvex_testing::run_tool(
      {"qpdf", "--show-object=1", "--raw-stream-data", (dir / "in.pdf").string()});
  ASSERT_EQ(r.exit_code, 0);
  // qpdf prints the string in hex when it is not plain text.
  std::string hex;
  for (unsigned char b : all) hex += fmt::format("{:02x}", b);
  EXPECT_NE(r.output.find("<" + hex + ">"), std::string::npos) << r.output;
}

TEST(HelveticaWidth, ClassesFollowTheCharacter) {
  struct Case {
    std::string text;
    double size;
    double want;
  };
  const Case cases[] = {
      {"Hi!", 10, 12.0},
      {"W", 1, 0.944},
      {"\xC2\xA0", 1, 0.26},      // U+00A0
      {"\xE3\x80\x80", 1, 0.26},  // U+3000
      {"\xC2\x85", 1, 0.26},      // U+0085
      {"\t\n\v\f\r", 1, 1.3},
      {"\x01", 1, 0.584},  // other controls
      {"\x7F", 1, 0.584},
      {"IJMW", 1, 0.260 + 0.500 + 0.833 + 0.944},  // capitals with their own widths
      {"AZ", 1, 1.36},
      {"|}~", 1, 0.260 + 0.584 + 0.584},  // 124 is narrow; 125 and 126 are not
      {"@", 2, 2.03},
      {"/", 1, 0.333},
      {"\xE5\xAD\x97", 1, 0.584},  // a CJK character
      {"", 12, 0.0},
      {"0_#$?", 1, 5 * 0.556},
      {"Jcksvxyz", 1, 8 * 0.5},
      {"w", 1, 0.722},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(helvetica_width(c.text, c.size), c.want, 1e-12);
  }
  EXPECT_EQ(helvetica_width("Hi!", 10), 12.0);  // exact: thousandths are summed first
}

TEST(CjkWidth, FullAndHalfWidthFormsAndTheRest) {
  struct Case {
    std::string text;
    double want;  // at size 12
  };
  const Case cases[] = {
      {"\xE6\x97\xA5\xE6\x9C\xAC", 24},  // U+65E5 U+672C
      {"\xEF\xBD\xB1", 6},               // U+FF71 half-width katakana
      {"A", 8.16},
      {"\xEA\xB0\x80", 12},          // U+AC00 Hangul
      {"\xED\x9E\xA3", 12},          // U+D7A3, last Hangul syllable
      {"\xED\x9E\xA4", 12 * 0.584},  // U+D7A4, outside
      {"\xF0\xA0\x80\x80", 12},      // U+20000
      {"\xEF\xBF\xA6", 12},          // U+FFE6 full-width won sign
      {"\xEF\xBF\xA8", 6},           // U+FFE8 half-width form
      {"\xE3\x80\xBF", 12 * 0.584},  // U+303F lies between two full-width blocks
      {"\xE3\x80\x80", 12},          // U+3000 is full-width here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(cjk_width(c.text, 12), c.want, 1e-9);
  }
}

// One unit per character, so that the boundaries are exact.
double per_char(std::string_view text, double size) {
  double n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n * size;
}

TEST(Wrap, BreaksAtWordsAndCharactersAroundTheWidth) {
  struct Case {
    const char* what;
    std::string text;
    double max;
    Lines want;
  };
  const Case cases[] = {
      {"joined width fits exactly", "aaaa bbbb", 9, {"aaaa bbbb"}},
      {"one less moves the word down", "aaaa bbbb", 8, {"aaaa", "bbbb"}},
      {"each word alone", "aaaa bbbb", 4, {"aaaa", "bbbb"}},
      {"a word too long is broken", "abcdefghij", 3, {"abc", "def", "ghi", "j"}},
      {"a long word after a line", "ab cdefgh", 4, {"ab", "cdef", "gh"}},
      {"a character wider than the line", "xy", 0.5, {"x", "y"}},
      {"double space keeps an empty word", "ab  cd", 10, {"ab  cd"}},
      {"empty word at the end of a line", "ab  cd", 3, {"ab ", "cd"}},
      {"CR LF gives an empty paragraph", "a\r\nb", 10, {"a", "", "b"}},
      {"text ending in LF", "a\n", 10, {"a", ""}},
      {"empty text", "", 10, {""}},
      {"characters, not bytes",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       2,
       {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
      {"a leading empty word leaves the line empty", " a", 10, {"a"}},
      {"zero width", "ab", 0, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wrap_with(per_char, c.text, 1, c.max), c.want);
  }
}

TEST(Wrap, HelveticaLinesFitAtMostTheWidth) {
  const double size = 10;
  const double joined = helvetica_width("abcd efgh", size);
  EXPECT_EQ(wrap("abcd efgh", size, joined), (Lines{"abcd efgh"}));
  EXPECT_EQ(wrap("abcd efgh", size, std::nextafter(joined, 0.0)), (Lines{"abcd", "efgh"}));
  // A word three times the width breaks into lines holding as many characters as fit.
  const std::string word = "nnnnnnnnnnnn";  // 12 x 5.56 at size 10
  EXPECT_EQ(wrap(word, size, 4 * 5.56 + 1e-9), (Lines{"nnnn", "nnnn", "nnnn"}));
  for (const auto& line :
       wrap("The quick brown fox jumps over the lazy dog again and again", size, 60)) {
    EXPECT_LE(helvetica_width(line, size), 60) << line;
  }
  // The CJK measure through wrap_with: two ideographs per 24-point line at size 12.
  EXPECT_EQ(wrap_with(cjk_width, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 12, 24),
            (Lines{"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E"}));
}

}  // namespace
