// PDF text strings: building them from UTF-8 and reading them back as Unicode.
#include <gtest/gtest.h>

#include "folvex/cos/object.h"

namespace {

using folvex_cos::object::PdfString;

// Takes ints so that values above 0x7F can be listed in braces without a narrowing error. Bytes
// are appended one at a time, so a zero is kept, where a plain literal turned into a std::string
// would stop at it.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

TEST(PdfStringToText, DecodesEachFormOfTextString) {
  struct Case {
    const char* what;
    std::string in;
    std::string want;  // UTF-8
  };
  // A lone E9 is not valid UTF-8 and goes through the single-byte table to é, while C3 A9 is read
  // as UTF-8 and gives the same é. Validity alone does not decide: 61 18 62 is valid UTF-8 too,
  // yet its 18 becomes a breve. For the pair D83D DE00, 0x10000 + (0x3D << 10) + 0x200 gives
  // U+1F600.
  const Case cases[] = {
      {"utf-16 with unpaired high surrogate", bytes({0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x00}),
       "A\xEF\xBF\xBD"},
      {"utf-16 odd last byte", bytes({0xFE, 0xFF, 0x00}), ""},
      {"utf-16 odd after a unit", bytes({0xFE, 0xFF, 0x00, 0x42, 0x43}), "B"},
      {"utf-16 leading byte order mark removed", bytes({0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x41}), "A"},
      {"utf-16 several byte order marks", bytes({0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x41}),
       "A"},
      {"utf-16 surrogate pair", bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), "\xF0\x9F\x98\x80"},
      {"utf-16 lone low surrogate", bytes({0xFE, 0xFF, 0xDC, 0x00, 0x00, 0x41}), "\xEF\xBF\xBD" "A"},
      {"utf-16 byte order mark inside kept", bytes({0xFE, 0xFF, 0x00, 0x41, 0xFE, 0xFF}),
       "A\xEF\xBB\xBF"},
      {"utf-8 with marker", bytes({0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9}), "h\xC3\xA9"},
      {"utf-8 marker with invalid rest", bytes({0xEF, 0xBB, 0xBF, 'a', 0xFF}), "a\xEF\xBF\xBD"},
      {"utf-8 marker twice", bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'x'}), "x"},
      {"plain utf-8 with a high byte", bytes({0xC3, 0xA9}), "\xC3\xA9"},
      {"single high byte through the table", bytes({0xE9}), "\xC3\xA9"},
      {"bullet", bytes({0x80}), "\xE2\x80\xA2"},
      {"breve among ascii", bytes({'a', 0x18, 'b'}), "a\xCB\x98" "b"},
      {"ring and tilde", bytes({0x1E, 0x1F}), "\xCB\x9A\xCB\x9C"},
      {"undefined 0x9f", bytes({0x9F}), "\xEF\xBF\xBD"},
      {"euro", bytes({0xA0}), "\xE2\x82\xAC"},
      {"0x7f and soft hyphen pass through", bytes({0x7F, 0xAD}), "\x7F\xC2\xAD"},
      {"trademark then latin", bytes({0x92, 0xFC}), "\xE2\x84\xA2\xC3\xBC"},
      {"plain ascii", "Hello, World", "Hello, World"},
      {"empty", "", ""},
      {"utf-8 marker alone", bytes({0xEF, 0xBB, 0xBF}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((PdfString{c.in, false}.to_text()), c.want);
  }
}

// One character outside printable ASCII, tab, CR and LF turns the whole text into big-endian
// UTF-16 behind FE FF, so the ASCII b after the umlaut takes two bytes as well.
TEST(PdfStringText, KeepsPrintableAsciiAndEncodesTheRestAsUtf16) {
  struct Case {
    const char* what;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"tab kept", "a\tb", "a\tb"},
      {"line ends kept", "a\r\nb", "a\r\nb"},
      {"empty", "", ""},
      {"u umlaut makes the whole text utf-16", "\xC3\xBC" "b",
       bytes({0xFE, 0xFF, 0x00, 0xFC, 0x00, 0x62})},
      {"control character", "a\x01", bytes({0xFE, 0xFF, 0x00, 0x61, 0x00, 0x01})},
      {"delete", "\x7F", bytes({0xFE, 0xFF, 0x00, 0x7F})},
      {"beyond the basic plane", "\xF0\x9F\x98\x80", bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PdfString s = PdfString::text(c.in);
    // Compares the stored bytes rather than to_text(), which would hide the form chosen.
    EXPECT_EQ(s.bytes, c.want);
    EXPECT_FALSE(s.hex);
  }
}

TEST(PdfStringText, RoundTripsThroughToText) {
  for (const std::string text : {"plain", "Gr\xC3\xBC\xC3\x9F" "e", "\xE2\x82\xAC 5",
                                 "\xF0\x9F\x98\x80 and \xE4\xB8\xAD", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(text);
    // Reading drops leading byte order marks, so a text made of nothing else comes back empty.
    const std::string expected = text == "\xEF\xBB\xBF" ? "" : text;
    EXPECT_EQ(PdfString::text(text).to_text(), expected);
  }
}

}  // namespace
