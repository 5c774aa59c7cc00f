// The DER reader, encoders and times, against hand-made encodings.
#include <gtest/gtest.h>

#include "folvex/sign/der.h"
#include "sign_test_support.h"

namespace der_test {

using namespace folvex_sign;
using sign_test::hex;
using sign_test::malformed;

// Reads strictly or with BER: the error text, or "" when the element reads.
std::string read_error(const Bytes &bytes, bool ber) {
  // read returns the element together with the bytes after it, and those are ignored here. Input
  // with trailing bytes thus counts as readable, unlike with Tlv::only.
  auto read = der::Tlv::read(bytes, ber);
  return read ? std::string() : read.error().message();
}

// n indefinite-length SEQUENCEs, each closed.
Bytes nested_indefinite(int n) {
  // For n = 2 this gives 30 80 30 80 00 00 00 00: all the openings first, then one end-of-contents
  // pair for each.
  Bytes out;
  for (int i = 0; i < n; ++i)
    out.insert(out.end(), {0x30, 0x80});
  for (int i = 0; i < n; ++i)
    out.insert(out.end(), {0x00, 0x00});
  return out;
}

// A constructed OCTET STRING whose innermost segment lies `levels` constructed strings deep.
Bytes nested_segments(int levels) {
  // Starts from the primitive segment 04 01 41 and wraps it from the inside out. One level gives
  // 24 80 04 01 41 00 00, and zero levels give the plain string.
  Bytes inner{0x04, 0x01, 0x41};
  for (int i = 0; i < levels; ++i) {
    Bytes outer{0x24, 0x80};
    outer.insert(outer.end(), inner.begin(), inner.end());
    outer.insert(outer.end(), {0x00, 0x00});
    inner = std::move(outer);
  }
  return inner;
}

} // namespace der_test

using namespace der_test;

// Three rows are easy to misread. 04 81 03 reads even in strict mode, although DER wants the
// shorter 04 03. 04 85 is refused for its five length bytes, although they spell just 1. 04 82 00
// promises two length bytes and has one, which gives the same text. Tags 1f and 3f have their low
// five bits all set, the mark of a multi-byte tag.
TEST(Der, ReaderRefusesBrokenHeadersWithTheirTexts) {
  // ber chooses whether indefinite lengths are accepted. The same bytes, 30 80 02 01 05 00 00,
  // appear with both settings: refused in strict mode and read with BER.
  struct Case {
    const char *bytes;
    bool ber;
    const char *error; // "" reads
  } cases[] = {
      {"", false, "truncated DER"},
      {"1f", false, "multi-byte DER tags are not supported"},
      {"3f", false, "multi-byte DER tags are not supported"},
      {"30", false, "truncated DER length"},
      {"30 00", false, ""},
      {"04 81 03 41 42 43", false, ""},
      {"04 85 00 00 00 00 01 41", false, "unsupported DER length"},
      {"04 82 00", false, "unsupported DER length"},
      {"04 03 41", false, "DER element runs past the end"},
      {"30 80 02 01 05 00 00", false, "indefinite lengths are not allowed in DER"},
      {"30 80 02 01 05 00 00", true, ""},
      {"04 80 41 00 00", true, "an indefinite length needs a constructed element"},
      {"30 80 02 01 05", true, "an indefinite length with no end-of-contents"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string want = *c.error ? malformed(c.error) : "";
    EXPECT_EQ(read_error(hex(c.bytes), c.ber), want);
  }
}

// contents stops before the end-of-contents marker, while encoding covers it: 2 header bytes, 3 of
// contents and 2 of marker make 7. Code that copies an element whole depends on those last two.
TEST(Der, IndefiniteLengthKeepsContentsAndWholeEncoding) {
  const Bytes bytes = hex("30 80 02 01 05 00 00");
  auto read = der::Tlv::read(bytes, true);
  ASSERT_TRUE(read);
  EXPECT_EQ(Bytes(read->first.contents.begin(), read->first.contents.end()), hex("02 01 05"));
  EXPECT_EQ(read->first.encoding.size(), 7u);
  EXPECT_TRUE(read->second.empty());
  const Bytes empty = hex("30 00");
  auto seq = der::Tlv::only(empty, false);
  ASSERT_TRUE(seq);
  EXPECT_EQ(seq->tag, 0x30);
  EXPECT_TRUE(seq->contents.empty());
  // only demands that the element fill its input, so the single extra 00 is an error here, where
  // read would hand it back as the remainder.
  EXPECT_EQ(der::Tlv::only(hex("30 00 00"), false).error().message(),
            malformed("trailing bytes after DER element"));
}

// An indefinite length has no end until the matching marker is found, so the reader must go
// through the nested elements at once. That is why depth is already refused by read, before
// anything asks for children.
TEST(Der, IndefiniteNestingStopsAtFortyEightLevels) {
  EXPECT_EQ(read_error(nested_indefinite(48), true), "");
  EXPECT_EQ(read_error(nested_indefinite(49), true), malformed("BER elements nested too deeply"));
}

TEST(Der, JoinsOctetStringSegmentsUpToSixteenLevels) {
  // Segments 41 42 and 43 inside an indefinite constructed string join to 41 42 43. The headers
  // and the end marker must not show up in the result.
  const Bytes flat = hex("24 80 04 02 41 42 04 01 43 00 00");
  auto ber = der::Tlv::only(flat, true);
  ASSERT_TRUE(ber);
  // The label is put in front of join's error texts, so a failure names the field being read.
  auto joined = ber->join("eContent");
  ASSERT_TRUE(joined);
  EXPECT_EQ(Bytes(joined->bytes().begin(), joined->bytes().end()), hex("41 42 43"));
  // Read strictly, the same element cannot even be read; a definite-length constructed string
  // read strictly is refused by join.
  const Bytes definite = hex("24 07 04 02 41 42 04 01 43");
  // The length 07 is definite, so the strict read accepts this element. The refusal comes from
  // join, because tag 0x24 is an OCTET STRING with the constructed bit 0x20 set, which DER does
  // not allow.
  auto strict = der::Tlv::only(definite, false);
  ASSERT_TRUE(strict);
  EXPECT_EQ(strict->join("eContent").error().message(),
            malformed("eContent: expected an OCTET STRING, found tag 0x24"));

  // Both depths are well under the 48 levels the reader accepts, so seventeen still reads and the
  // refusal can come only from join's own limit of sixteen.
  const Bytes sixteen = nested_segments(16), seventeen = nested_segments(17);
  auto ok = der::Tlv::only(sixteen, true);
  ASSERT_TRUE(ok);
  auto deep = ok->join("salt");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->bytes().size(), 1u);
  auto too_deep = der::Tlv::only(seventeen, true);
  ASSERT_TRUE(too_deep);
  EXPECT_EQ(too_deep->join("salt").error().message(),
            malformed("salt: OCTET STRING segments nested too deeply"));
}

TEST(Der, DecodesIdentifiersIntegersAndBitStrings) {
  // The first byte packs two arcs: 2A is 42 = 1*40 + 2, giving 1.2, and 50 is 80, giving 2.0.
  // Later arcs carry seven bits a byte, so 86 48 is 6*128 + 72 = 840. The longest accepted arc has
  // 1 + 9*7 = 64 bits, exactly the largest 64-bit value; with FF in place of 81 it no longer fits.
  // An OID without contents reads as empty text.
  struct OidCase {
    const char *bytes;
    const char *text; // or the error
    bool ok;
  } oids[] = {
      {"06 03 2A 86 48", "1.2.840", true},
      {"06 02 2A 86", "truncated OID", false},
      {"06 00", "", true},
      {"06 01 50", "2.0", true},
      {"06 09 2A 86 48 86 F7 0D 01 01 0B", "1.2.840.113549.1.1.11", true},
      {"06 0B 2A FF FF FF FF FF FF FF FF FF 7F", "OID arc too large", false},
      {"06 0B 2A 81 FF FF FF FF FF FF FF FF 7F", "1.2.18446744073709551615", true},
      {"02 01 00", "expected an OID", false},
  };
  for (const OidCase &c : oids) {
    SCOPED_TRACE(c.bytes);
    const Bytes bytes = hex(c.bytes);
    auto oid = der::Tlv::only(bytes, false)->oid();
    EXPECT_EQ(oid ? *oid : oid.error().message(), c.ok ? c.text : malformed(c.text));
  }
  // Without a value the row must fail. The leading 00 in the first row keeps the number positive
  // and does not count towards its size, while 01 and eight zero bytes is 2^64, one too many. 80
  // alone is negative, and an INTEGER with no contents is refused rather than read as 0.
  struct IntCase {
    const char *bytes;
    std::optional<std::uint64_t> value;
  } ints[] = {
      {"02 09 00 FF FF FF FF FF FF FF FF", UINT64_MAX},
      {"02 09 01 00 00 00 00 00 00 00 00", std::nullopt},
      {"02 01 80", std::nullopt},
      {"02 00", std::nullopt},
      {"02 02 01 00", 256},
  };
  for (const IntCase &c : ints) {
    SCOPED_TRACE(c.bytes);
    const Bytes bytes = hex(c.bytes);
    auto value = der::Tlv::only(bytes, false)->u64();
    // No expected value is 0, so a failed read, turned into 0 by value_or, still fails the
    // comparison.
    if (c.value)
      EXPECT_EQ(value.value_or(0), *c.value);
    else
      EXPECT_EQ(value.error().message(), malformed("expected a small non-negative INTEGER"));
  }
  // The first content byte counts the unused bits at the end. With 00 the two bytes AB CD remain;
  // with 07 only one bit of 80 is in use, which is not a whole byte.
  const Bytes bits = hex("03 03 00 AB CD"), unused = hex("03 02 07 80");
  EXPECT_EQ(der::Tlv::only(bits, false)->bits()->size(), 2u);
  EXPECT_EQ(der::Tlv::only(unused, false)->bits().error().message(),
            malformed("expected a whole-byte BIT STRING"));
}

TEST(Der, DecodesTheFiveStringTypes) {
  // Bad input inside a known type is replaced, not refused: byte FF in a UTF8String and the lone
  // surrogate D8 00 in a BMPString both become U+FFFD. The pair D8 3D DE 00 joins to U+1F600, and
  // the odd byte 41 after it is dropped. E9 under tag 14 is read as Latin-1. Tags outside the five
  // give no text at all.
  struct Case {
    const char *bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"0C 02 C3 A9", "\xC3\xA9"},
      {"0C 01 FF", "\xEF\xBF\xBD"},
      {"13 02 44 45", "DE"},
      {"16 01 61", "a"},
      {"14 01 E9", "\xC3\xA9"},
      {"1E 04 00 41 D8 00", "A\xEF\xBF\xBD"},
      {"1E 05 D8 3D DE 00 41", "\xF0\x9F\x98\x80"},
      {"1A 01 41", std::nullopt},
      {"02 01 01", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    const Bytes bytes = hex(c.bytes);
    EXPECT_EQ(der::Tlv::only(bytes, false)->text(), c.text);
  }
}

TEST(Der, ReadsUtcAndGeneralizedTimes) {
  const auto time_of = [](std::uint8_t tag, std::string_view text) {
    const Bytes element = der::tlv(tag, sign_test::bytes_of(text));
    auto t = der::Tlv::only(element, false)->time();
    return t ? t->display() : t.error().message();
  };
  // Two-digit years turn at 50: 49 is 2049 and 50 is 1950. Missing seconds become 00 and a
  // fraction is dropped. An offset is refused, even though it could be converted, and so is empty
  // text. 49123123Z stops after the hour, which is too short because minutes are required.
  struct Case {
    std::uint8_t tag;
    const char *text;
    std::string want;
  } cases[] = {
      {0x17, "491231235959Z", "2049.12.31 23:59:59 UTC"},
      {0x17, "500101000000Z", "1950.01.01 00:00:00 UTC"},
      {0x17, "4912312359Z", "2049.12.31 23:59:00 UTC"},
      {0x18, "20240307090500.123Z", "2024.03.07 09:05:00 UTC"},
      {0x18, "20240307090500+0100", malformed("times must be in UTC (Z)")},
      {0x17, "", malformed("times must be in UTC (Z)")},
      {0x04, "491231235959Z", malformed("expected a time")},
      {0x17, "49123123Z", malformed("time")},
      {0x17, "4912x12359Z", malformed("time")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(time_of(c.tag, c.text), c.want);
  }
  // The bytes are FF and Z. The closing Z gets past the UTC check, so the error comes from the
  // unreadable rest.
  const Bytes bad_utf8 = hex("17 02 FF 5A");
  EXPECT_EQ(der::Tlv::only(bad_utf8, false)->time().error().message(), malformed("time"));
}

TEST(Der, TimesFromPdfDatesAndUnixSeconds) {
  // The offset is how far local time is ahead of UTC, so it is subtracted: 12:00 at +02'00' is
  // 10:00, and 00:30 at -01'30' is 02:00. The third row steps back over midnight into the previous
  // year. Missing parts default to January, day 1 and midnight, and the D: prefix is optional.
  // Year 0000, a three-digit year and letters after the year give no time.
  struct Case {
    const char *pdf;
    std::optional<std::string> want;
  } cases[] = {
      {"D:20240101120000+02'00'", "2024.01.01 10:00:00 UTC"},
      {"D:20240101003000-01'30'", "2024.01.01 02:00:00 UTC"},
      {"D:20240101000000+01'00'", "2023.12.31 23:00:00 UTC"},
      {"D:2024", "2024.01.01 00:00:00 UTC"},
      {"20240229", "2024.02.29 00:00:00 UTC"},
      {"D:20240101120000Z", "2024.01.01 12:00:00 UTC"},
      {"D:0000", std::nullopt},
      {"D:202", std::nullopt},
      {"D:2024AB", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pdf);
    const auto t = der::Time::from_pdf(c.pdf);
    EXPECT_EQ(t ? std::optional(t->display()) : std::nullopt, c.want);
  }
  // Negative seconds must round down to the day before. Division towards zero would leave this on
  // 1 January 1970.
  EXPECT_EQ(der::Time::from_unix(-1).display(), "1969.12.31 23:59:59 UTC");
  EXPECT_EQ(der::Time::from_unix(0).display(), "1970.01.01 00:00:00 UTC");
  EXPECT_EQ(der::Time::from_unix(1709802300).display(), "2024.03.07 09:05:00 UTC");
  // The day alone would order these the other way, 31 against 1, so the comparison has to put the
  // month first.
  EXPECT_LT((der::Time{2024, 1, 31, 0, 0, 0}), (der::Time{2024, 2, 1, 0, 0, 0}));
}

TEST(Der, EncodesTimesLengthsIntegersSetsAndIdentifiers) {
  // UTCTime has two year digits and covers 1950 to 2049. A year on either side of that range has
  // to switch to GeneralizedTime, tag 0x18, or it would be read back a century off.
  const der::Time last_utc{2049, 12, 31, 23, 59, 59}, first_general{2050, 1, 1, 0, 0, 0},
      before_utc{1949, 12, 31, 0, 0, 0};
  EXPECT_EQ(last_utc.encode(), der::tlv(0x17, sign_test::bytes_of("491231235959Z")));
  EXPECT_EQ(first_general.encode(), der::tlv(0x18, sign_test::bytes_of("20500101000000Z")));
  EXPECT_EQ(before_utc.encode()[0], 0x18);

  // 300 is 0x012C, so the length takes two bytes after 82. A length of 200 fits one byte but is
  // above 127, so it still needs the 81 form.
  const Bytes long_body(300, 0x41);
  const Bytes encoded = der::tlv(0x04, long_body);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 4), hex("04 82 01 2C"));
  EXPECT_EQ(der::tlv(0x04, Bytes(200, 0))[1], 0x81);
  // Leading zeros are stripped first, then one 00 is put back because 80 has its top bit set and
  // would read as negative. Empty and all-zero input both become a single 00, since an INTEGER
  // needs at least one content byte.
  EXPECT_EQ(der::uint(hex("00 00 80")), hex("02 02 00 80"));
  EXPECT_EQ(der::uint({}), hex("02 01 00"));
  EXPECT_EQ(der::uint(hex("00 00")), hex("02 01 00"));
  EXPECT_EQ(der::null(), hex("05 00"));
  EXPECT_EQ(der::bit_string(hex("AB")), hex("03 02 00 AB"));
  // DER sorts the members of a SET OF by their encodings, so 01 01 FF moves ahead of 02 01 05
  // although it was given second.
  const std::vector<Bytes> parts = {hex("02 01 05"), hex("01 01 FF")};
  EXPECT_EQ(der::set_of(parts), hex("31 06 01 01 FF 02 01 05"));
  // The second value is a byte-for-byte prefix of the first, so no byte decides between them and
  // the shorter must go first. It is not a complete element, as its length says 2, which shows
  // that set_of compares plain bytes without parsing them.
  const std::vector<Bytes> prefixed = {hex("04 02 41 42"), hex("04 02 41")};
  EXPECT_EQ(der::set_of(prefixed), hex("31 07 04 02 41 04 02 41 42"));
  EXPECT_EQ(der::algorithm("1.2.840.113549.1.1.11", der::null()),
            hex("30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00"));
  // std::nullopt leaves the parameters out altogether, while der::null() above writes 05 00. The
  // two encodings differ, and Ed25519 identifiers are defined without parameters.
  EXPECT_EQ(der::algorithm("1.3.101.112", std::nullopt), hex("30 05 06 03 2B 65 70"));

  // Below a first arc of 0 or 1 the second must be under 40, since both share one number; under 2
  // it may be larger, so 2.999 is stored as 80 + 999 = 1079. Twenty nines exceed 64 bits and are
  // refused, not wrapped.
  struct OidCase {
    const char *text;
    const char *error; // "" accepted
  } oids[] = {
      {"1.40", "invalid OID prefix"},
      {"3.1", "invalid OID prefix"},
      {"1", "OID needs two arcs"},
      {"1..2", "invalid OID arc"},
      {"1.2.x", "invalid OID arc"},
      {"1.2.99999999999999999999", "invalid OID arc"},
      {"2.999", ""},
      {"1.2.840.113549", ""},
  };
  for (const OidCase &c : oids) {
    SCOPED_TRACE(c.text);
    auto encoded_oid = der::try_oid(c.text);
    if (*c.error) {
      EXPECT_EQ(encoded_oid.error().message(), malformed(c.error));
    } else {
      ASSERT_TRUE(encoded_oid);
      // Accepted text is decoded again instead of being compared with fixed bytes, so the encoder
      // and the reader must agree on the packing of the first two arcs.
      EXPECT_EQ(*der::Tlv::only(*encoded_oid, false)->oid(), c.text);
    }
  }
}

TEST(Der, ExpectNamesLabelAndBothTags) {
  const Bytes set = hex("31 00");
  EXPECT_EQ(der::Tlv::only(set, false)->expect(0x30, "Name").error().message(),
            malformed("Name: expected tag 0x30, found 0x31"));
  EXPECT_TRUE(der::Tlv::only(set, false)->expect(0x31, "Name"));
}

TEST(Der, ErrorTexts) {
  // The first two kinds add a prefix to the caller's text and the password error has a fixed one,
  // while the crypto and signing kinds pass theirs through unchanged. Other tests compare whole
  // messages, so a change of wording here breaks them too.
  EXPECT_EQ(SignError::malformed("x").message(), "malformed data: x");
  EXPECT_EQ(SignError::unsupported("y").message(), "not supported: y");
  EXPECT_EQ(SignError::wrong_password().message(), "the password is incorrect");
  EXPECT_EQ(SignError::crypto("RSA signing failed").message(), "RSA signing failed");
  EXPECT_EQ(SignError::signing("no field").message(), "no field");
  EXPECT_EQ(SignError::from_pdf(folvex_cos::CosError::read_only()).message(),
            "this document was opened read-only with a decode limit and cannot be saved");
}
