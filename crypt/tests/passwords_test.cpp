// The password forms: PDFDocEncoding for revisions 2 to 4, SASLprep for 5 and 6.
#include <string>

#include <gtest/gtest.h>

#include "folvex/crypt/keys.h"

namespace folvex_crypt {
namespace passwords_test {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(PdfDocByte, MapsTheEncodingsSpecialsAndRefusesItsGaps) {
  struct Case {
    char32_t c;
    std::optional<std::uint8_t> byte;
  };
  // Most Latin-1 characters keep their own value, but some bytes are given to others. Byte 0x18
  // belongs to U+02D8, so U+0018 has none; 0xA0 belongs to the euro sign, so the no-break space
  // has none.
  const Case cases[] = {
      {U'a', 'a'},
      {0x00E9, 0xE9},
      {0x00FF, 0xFF},
      {0x0017, 0x17},
      {0x0018, std::nullopt},
      {0x001F, std::nullopt},
      {0x0080, std::nullopt},
      {0x00A0, std::nullopt},
      {0x00A1, 0xA1},
      {0x02D8, 0x18},
      {0x02DC, 0x1F},
      {0x2022, 0x80},
      {0x2212, 0x8A},
      {0xFB02, 0x94},
      {0x017E, 0x9E},
      {0x20AC, 0xA0},
      {0x0100, std::nullopt},
      {0x0416, std::nullopt},
      {0x1F600, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(pdfdoc_byte(c.c), c.byte);
  }
}

// The literals are split because a \x escape takes in all hex digits that follow: without the
// break, the "a" would become part of \xAC.
TEST(LegacyPassword, DropsCharactersWithoutAByteAndKeeps32Bytes) {
  // "€uro" with a Cyrillic letter and a bullet: the euro sign and bullet have bytes, Ж has none.
  EXPECT_EQ(legacy_password("\xE2\x82\xAC"
                            "a\xD0\x96"
                            "b\xE2\x80\xA2"),
            (Bytes{0xA0, 'a', 'b', 0x80}));
  // This reports what legacy_password drops silently. The é of the next line is two bytes in UTF-8
  // but has the single byte 0xE9, so it does not count.
  EXPECT_TRUE(has_non_pdfdoc("a\xD0\x96"));
  EXPECT_FALSE(has_non_pdfdoc("caf\xC3\xA9"));
  EXPECT_EQ(legacy_password(std::string(40, 'x')), Bytes(32, 'x'));
  // Ill-formed UTF-8 has no PDFDocEncoding byte.
  EXPECT_EQ(legacy_password("a\xFF"
                            "b"),
            bytes_of("ab"));
  EXPECT_TRUE(has_non_pdfdoc("a\xFF"));
}

TEST(SaslPassword, PreparesWithSaslprepOrKeepsTheBytesItRejects) {
  struct Case {
    std::string_view name;
    std::string_view input;
    std::string_view prepared;
  };
  // SASLprep is tied to Unicode 3.2. Newer normalisation data can map an ideograph differently,
  // which would change the key made from the same password.
  const Case cases[] = {
      {"plain ASCII", "user3", "user3"},
      {"soft hyphen is mapped to nothing",
       "I\xC2\xAD"
       "X",
       "IX"},
      {"no-break space becomes a space",
       "a\xC2\xA0"
       "b",
       "a b"},
      {"compatibility characters are NFKC-normalised", "\xE2\x85\xA8", "IX"},
      {"a CJK compatibility ideograph keeps its Unicode 3.2 mapping", "\xF0\xAF\xA1\xB4",
       "\xE5\xBC\xB3"},
      {"a prohibited control character keeps the text as it is",
       "a\x07"
       "b",
       "a\x07"
       "b"},
      {"ill-formed UTF-8 is used as it is", "a\xFF", "a\xFF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sasl_password(c.input), bytes_of(c.prepared));
  }
}

TEST(SaslPassword, CutsTo127BytesEvenInsideACharacter) {
  // 126 + 2 = 128 bytes, one over the limit. The cut counts bytes, so it keeps 0xC3 and drops
  // 0xA9; stepping back to a whole character would leave 126 bytes and hash to another key.
  std::string long_text(126, 'a');
  long_text += "\xC3\xA9"; // é: its second byte is the 128th
  const Bytes prepared = sasl_password(long_text);
  ASSERT_EQ(prepared.size(), 127u);
  EXPECT_EQ(prepared.back(), 0xC3);
}

}  // namespace passwords_test
} // namespace folvex_crypt
