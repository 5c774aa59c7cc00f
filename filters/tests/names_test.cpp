// Filter names and the texts of filter errors.
#include <gtest/gtest.h>

#include "folvex/filters/filters.h"

namespace folvex_filters {
namespace {

using Kind = Filter::Kind;

TEST(FilterNames, MapsFullNamesAndAbbreviationsExactly) {
  struct Case {
    std::string_view name;
    Kind kind;
    std::string_view display;
  };
  // Known filters display their full name even when found by abbreviation. Other names display as
  // given, minus one leading slash: "//Fl" becomes "/Fl", which is not looked up again, and "/"
  // becomes an empty name. Trailing spaces are not trimmed, so "FlateDecode " is unknown.
  const Case cases[] = {
      {"FlateDecode", Kind::Flate, "FlateDecode"},
      {"Fl", Kind::Flate, "FlateDecode"},
      {"/Fl", Kind::Flate, "FlateDecode"},
      {"LZWDecode", Kind::Lzw, "LZWDecode"},
      {"LZW", Kind::Lzw, "LZWDecode"},
      {"ASCIIHexDecode", Kind::AsciiHex, "ASCIIHexDecode"},
      {"/AHx", Kind::AsciiHex, "ASCIIHexDecode"},
      {"ASCII85Decode", Kind::Ascii85, "ASCII85Decode"},
      {"A85", Kind::Ascii85, "ASCII85Decode"},
      {"RunLengthDecode", Kind::RunLength, "RunLengthDecode"},
      {"RL", Kind::RunLength, "RunLengthDecode"},
      {"DCTDecode", Kind::Dct, "DCTDecode"},
      {"DCT", Kind::Dct, "DCTDecode"},
      {"JPXDecode", Kind::Jpx, "JPXDecode"},
      {"JBIG2Decode", Kind::Jbig2, "JBIG2Decode"},
      {"CCITTFaxDecode", Kind::CcittFax, "CCITTFaxDecode"},
      {"CCF", Kind::CcittFax, "CCITTFaxDecode"},
      {"/Crypt", Kind::Crypt, "Crypt"},
      // Case matters, only one slash is dropped, and names without abbreviations have none.
      {"flatedecode", Kind::Other, "flatedecode"},
      {"FL", Kind::Other, "FL"},
      {"//Fl", Kind::Other, "/Fl"},
      {"JPX", Kind::Other, "JPX"},
      {"FlateDecode ", Kind::Other, "FlateDecode "},
      {"", Kind::Other, ""},
      {"/", Kind::Other, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Filter f = Filter::from_name(c.name);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.display_name(), c.display);
  }
}

TEST(FilterNames, OtherNamesAreKeptAsUtf8Text) {
  struct Case {
    std::string_view name;
    std::string_view text;
  };
  // How many U+FFFD appear depends on how far the bytes could still have been a valid sequence. E2
  // 82 is a proper start and gives one. C0 can never start a sequence and ED cannot be followed by
  // A0, so there each byte is replaced by itself. Some literals are split because a hex escape
  // would otherwise take in a following letter such as B.
  const Case cases[] = {
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},  // valid UTF-8 stays as it is
      {"A\xFF"
       "B",
       "A\xEF\xBF\xBD"
       "B"},                         // a byte that never starts a sequence
      {"\xE2\x82", "\xEF\xBF\xBD"},  // a truncated sequence is one U+FFFD
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte replaced
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                  // four-byte sequence
  };
  for (const Case& c : cases) {
    // PrintToString escapes the bytes that are not valid text, so the trace stays readable.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.name)));
    const Filter f = Filter::from_name(c.name);
    EXPECT_EQ(f.kind, Kind::Other);
    EXPECT_EQ(f.display_name(), c.text);
  }
}

TEST(FilterNames, OnlyTheFiveTextAndGeneralFiltersAreDecodedHere) {
  for (std::string_view name : {"Fl", "LZW", "AHx", "A85", "RL"}) {
    EXPECT_TRUE(Filter::from_name(name).decoded_here()) << name;
  }
  // These are recognised filters that decoded_here() rejects, plus "Foo", which stands for
  // Kind::Other.
  for (std::string_view name : {"DCT", "JPXDecode", "JBIG2Decode", "CCF", "Crypt", "Foo"}) {
    EXPECT_FALSE(Filter::from_name(name).decoded_here()) << name;
  }
}

// The texts are compared whole, as the decoder tests do, so rewording a message breaks those tests
// too. The size error names no filter and gives the limit, not the size reached.
TEST(FilterErrors, MessagesReadAsUsersSeeThem) {
  EXPECT_EQ(FilterError::corrupt("FlateDecode", "unexpected end of deflate data").message(),
            "FlateDecode: corrupt data: unexpected end of deflate data");
  EXPECT_EQ(FilterError::too_large(65536).message(),
            "decoded output exceeds the limit of 65536 bytes");
  EXPECT_EQ(FilterError::unsupported("DCTDecode").message(), "unsupported filter: DCTDecode");
}

}  // namespace
}  // namespace folvex_filters
