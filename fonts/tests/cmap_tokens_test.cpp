// The CMap token reader, numbers, glyph names and the predefined Unicode CMaps.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/fonts/cmap.h"

namespace {

using folvex_fonts::UnicodeCMap;
using folvex_fonts::pdf::Lexer;
using folvex_fonts::pdf::Tok;

std::string hex_of(std::string_view bytes) {
  std::string out;
  // The bytes are taken as unsigned, since where char is signed those from 0x80 up would be
  // formatted as negative numbers.
  for (unsigned char b : bytes) out += fmt::format("{:02X}", b);
  return out;
}

// Each token as a short description: <hex>, [, ], W:text, BAD.
std::vector<std::string> describe(std::string_view data) {
  Lexer lexer(data);
  std::vector<std::string> out;
  while (auto t = lexer.next()) {
    if (const auto* h = t->hex()) {
      out.push_back("<" + hex_of(*h) + ">");
    } else if (t->is_open()) {
      out.push_back("[");
    } else if (t->is_close()) {
      out.push_back("]");
    } else if (t->is_bad()) {
      out.push_back("BAD");
    } else {
      // word() is dereferenced last, after the other kinds have been ruled out.
      out.push_back("W:" + std::string(*t->word()));
    }
  }
  return out;
}

// Compares whole token lists, so an extra or missing token fails as well as a wrong one. The cases
// show that brackets, braces and slashes end a word without white space, that << and >> are plain
// words, and that a malformed hex string gives one bad token while reading goes on.
TEST(CMapTokens, ReadsEachKindOfToken) {
  struct Case {
    std::string data;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"1 beginbfchar <0041> <00420043> endbfchar",
       {"W:1", "W:beginbfchar", "<0041>", "<00420043>", "W:endbfchar"}},
      {"<0 0 4\n1>", {"<0041>"}},  // white space inside hex
      {"<aBcD>", {"<ABCD>"}},
      {"<4> <> <00G0> <0041", {"BAD", "BAD", "BAD", "BAD"}},  // odd, empty, non-hex, unclosed
      {"<< /Registry (Adobe) >>", {"W:<<", "W:/Registry", "W:(Adobe)", "W:>>"}},
      {"/CIDInit/ProcSet findresource", {"W:/CIDInit", "W:/ProcSet", "W:findresource"}},
      {"(a(b)c\\)d) x", {"W:(a(b)c\\)d)", "W:x"}},  // nested and escaped parentheses
      {"(open", {"W:(open"}},                       // a literal cut short runs to the end
      {"[<01> 2]", {"[", "<01>", "W:2", "]"}},
      {"% comment <00>\r\nbegincmap%x\nend", {"W:begincmap", "W:end"}},
      {"a>b)c{d}e", {"W:a", "W:>", "W:b", "W:)", "W:c", "W:{", "W:d", "W:}", "W:e"}},
      {std::string("\0\t\f x", 5), {"W:x"}},
      {"", {}},
      {"usefont<00>def", {"W:usefont", "<00>", "W:def"}},
  };
  for (const auto& c : cases) {
    // Names the input in a failure message, as the cases share one assertion.
    SCOPED_TRACE(c.data);
    EXPECT_EQ(describe(c.data), c.want);
  }
}

// The calls share one lexer, so each starts where the last one stopped. The first takes <01> <02>,
// the second meets endbfchar after <03> and gives nothing, and the third finds just <04> where it
// needs three tokens.
TEST(CMapTokens, EntryStopsAtTheEndKeywordOrTheEnd) {
  Lexer lexer("<01> <02> <03> endbfchar <04>");
  auto first = folvex_fonts::pdf::entry<2>(lexer, "endbfchar");
  ASSERT_TRUE(first);
  // The hex digits arrive decoded, so <02> is the single byte 2.
  EXPECT_EQ(*(*first)[1].hex(), "\x02");
  EXPECT_FALSE(folvex_fonts::pdf::entry<2>(lexer, "endbfchar"));  // <03> endbfchar
  auto after = folvex_fonts::pdf::entry<3>(lexer, "endbfrange");
  EXPECT_FALSE(after);  // only one token remains
}

// Pins both sides of the 32-bit limit: 4294967295 is read and 4294967296 is refused rather than
// wrapped. A leading plus is accepted, but a minus, a fraction or a trailing letter makes the
// whole word no number.
TEST(CMapTokens, NumberReadsUnsigned32BitDecimals) {
  struct Case {
    std::string word;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {"0", 0u},
      {"+17", 17u},
      {"4294967295", 4294967295u},
      {"4294967296", {}},
      {"99999999999", {}},
      {"-1", {}},
      {"+", {}},
      {"1.0", {}},
      {"12a", {}},
      {"\xEF\xBC\x91", {}},  // full-width digit one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The token is built directly, which keeps the lexer's own splitting out of this test.
    Tok t{Tok::Word{c.word}};
    EXPECT_EQ(folvex_fonts::pdf::number(t), c.want);
  }
  // A hex string is not a number, even when its byte value would be 1.
  EXPECT_EQ(folvex_fonts::pdf::number(Tok{Tok::Hex{"\x01"}}), std::nullopt);
}

// Covers names looked up in a table and the two computed forms: uni with exactly four digits and u
// with four to six. Hex letters may have either case. Surrogates, values past U+10FFFF, wrong
// lengths and names that merely begin with u give no character.
TEST(GlyphNames, TableNamesAndUnicodeForms) {
  struct Case {
    std::string name;
    std::optional<char32_t> want;
  };
  const Case cases[] = {
      {"A", 0x41},
      {"zero", 0x30},
      {"minus", 0x2212},
      {"fraction", 0x2044},
      {"mu", 0xB5},
      {"dotlessi", 0x131},
      {"fi", 0xFB01},
      {"fl", 0xFB02},
      {"Euro", 0x20AC},
      {"circumflex", 0x2C6},
      {"tilde", 0x2DC},
      {"quotesingle", 0x27},
      {"grave", 0x60},
      {"nbspace", 0xA0},
      {"sfthyphen", 0xAD},
      {"space", 0x20},
      {"hyphen", 0x2D},
      {"quoteright", 0x2019},
      {"uni20AC", 0x20AC},
      {"uni20ac", 0x20AC},
      {"u1F600", 0x1F600},
      {"u0041", 0x41},
      {"uni+041", 0x41},
      {"u10FFFF", 0x10FFFF},
      {"uniD800", {}},
      {"u110000", {}},
      {"uni00410042", {}},
      {"Alpha", {}},
      {"uni41", {}},
      {"uring", {}},
      {"uu", {}},
      {"ab", {}},
      {"", {}},
      {"uni004G", {}},
      {"g0041", {}},
      {"u004", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_fonts::pdf::glyph_unicode(c.name), c.want);
  }
}

// The form must stand as its own part between hyphens, in capitals, in a name that starts with Uni
// and ends in -H; the vertical -V names are refused. With both UTF16 and UCS2 in the name, Utf16
// is expected.
TEST(UnicodeCMaps, NamesChooseTheForm) {
  struct Case {
    std::string name;
    std::optional<UnicodeCMap::Form> want;
  };
  const Case cases[] = {
      {"UniGB-UCS2-H", UnicodeCMap::Ucs2},
      {"UniJIS-UTF16-H", UnicodeCMap::Utf16},
      {"UniKS-UTF8-H", UnicodeCMap::Utf8},
      {"UniCNS-UTF32-H", UnicodeCMap::Utf32},
      {"UniGB-UCS2-V", {}},
      {"UniJIS-UCS2-HW-H", UnicodeCMap::Ucs2},
      {"UniJIS-X-H", {}},
      {"GBK-EUC-H", {}},
      {"UniUTF16-H", {}},
      {"Uni-UTF16-UCS2-H", UnicodeCMap::Utf16},
      {"Uni\xFF-UCS2-H", {}},
      {"Identity-H", {}},
      {"-H", {}},
      {"UniGB-ucs2-H", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = UnicodeCMap::from_name(c.name);
    // Stops here when just one side has a value, so the dereference of c.want below has something
    // to read.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->form, *c.want);
    }
  }
}

// A tab becomes a space in each form. UCS-2 has no surrogate pairs, so U+1F601 turns into a
// question mark (003F), while UTF-32 writes it as 0001F601 and UTF-8 keeps its four bytes.
TEST(UnicodeCMaps, EncodeWritesEachForm) {
  struct Case {
    UnicodeCMap::Form form;
    std::string text;
    std::string want;
  };
  const std::string smile = "\xF0\x9F\x98\x81";  // U+1F601
  // Expected values with zero bytes carry an explicit length, because a plain C string would end
  // at the first zero.
  const Case cases[] = {
      {UnicodeCMap::Ucs2, "A\t" + smile, std::string("\x00\x41\x00\x20\x00\x3F", 6)},
      {UnicodeCMap::Utf16, "\xF0\x9F\x98\x80", std::string("\xD8\x3D\xDE\x00", 4)},
      {UnicodeCMap::Utf16, "\xC3\xA9\t", std::string("\x00\xE9\x00\x20", 4)},
      {UnicodeCMap::Utf8, "\xC3\xA9\t" + smile, "\xC3\xA9 " + smile},
      {UnicodeCMap::Utf32, "A" + smile, std::string("\x00\x00\x00\x41\x00\x01\xF6\x01", 8)},
      {UnicodeCMap::Ucs2, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex_of(c.want));
    // Both sides are compared as hex so that a failure prints readable digits instead of raw
    // bytes.
    EXPECT_EQ(hex_of(UnicodeCMap{c.form}.encode(c.text)), hex_of(c.want));
  }
}

}  // namespace
