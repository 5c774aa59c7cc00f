// RFC 3161 requests, responses and tokens: the request's exact encoding, the size limits, every
// fault of a response and a token, and real answers of openssl's time-stamp authority.
#include <gtest/gtest.h>

#include "folvex/sign/cms.h"
#include "folvex/sign/timestamp.h"
#include "signing_test_support.h"

namespace timestamp_test {

using namespace folvex_sign;
using sign_test::hex;
using timestamp::TimestampQuery;

// Builds time-stamp tokens by hand from DER pieces, wraps them in responses and compares what the
// parser returns with exact values or exact error texts. A spec whose defaults give an acceptable
// token goes to the token builder, and a case spoils one field of it, so the expected error points
// at that field. The builder signs with one key and certificate made on first use and shared by
// the tests of the process. The last test puts a token from openssl through the same parser, so
// agreement does not rest on the hand-made encoding alone.
const keys::DigestAlg sha256 = keys::DigestAlg::Sha256;

// The two belong together: make_token signs with the key and names the signer by the issuer and
// serial of the certificate, so a pair that did not match would give tokens whose signature fails.
struct Authority {
  keys::PrivateKey key;
  x509::Certificate cert;
};

const Authority &authority() {
  // Made once, on the first call. The accepted cases compare the signer found in a token with
  // authority().cert, which holds only while both come from the same generated key and
  // certificate.
  static const Authority made = [] {
    auto key = keys::PrivateKey::generate_p256();
    auto cert = x509::Certificate::self_signed(x509::Name::build("Hand TSA", "", "", "", ""), *key,
                                               der::Time{2025, 1, 1, 0, 0, 0}, 2, hex("05"));
    return Authority{std::move(*key), std::move(*cert)};
  }();
  return made;
}

// The defaults describe a token that answers a SHA-256 query for 32 bytes of 0xAB; a query with
// another imprint refuses it.
struct TokenSpec {
  Bytes imprint = Bytes(32, 0xAB);
  std::string imprint_oid = std::string(sha256.oid());
  // An INTEGER whose first octet is C3 would be negative, so the leading 00 is part of the DER
  // form. The parser is expected to return it without that octet, as C3.
  Bytes serial = hex("00 C3");
  // Counts from the front, so a smaller value cuts the tail: 4 drops the time, 3 also the serial.
  // A value above 5 would add empty elements, which encode to nothing.
  std::size_t tst_elements = 5; // version, policy, imprint, serial, time
  // Goes into the signed content-type attribute only. The encapsulated content keeps the TSTInfo
  // type, so changing this makes the two disagree.
  std::string content_type = std::string(timestamp::oid_tst_info);
  bool with_cert = true;
  bool bad_digest = false;
};

// Works from the inside out: TSTInfo, its digest, the signed attributes over that digest, the
// signature over the attributes, then the SignerInfo and SignedData around them. A change to an
// inner part has to come before the step that digests or signs it.
Bytes make_token(const TokenSpec &s) {
  const Authority &a = authority();
  // The serial is written under a plain INTEGER tag, octet for octet as the spec gives it, so a
  // test controls its leading zeros.
  std::vector<Bytes> tst = {
      der::uint(Bytes{1}), der::oid("1.2.3.4.1"),
      der::seq({der::seq({der::oid(s.imprint_oid)}), der::tlv(0x04, s.imprint)}),
      der::tlv(0x02, s.serial), der::Time{2026, 12, 19, 10, 30, 0}.encode()};
  tst.resize(s.tst_elements);
  const Bytes info = der::seq(tst);
  Bytes digest = sha256.digest({ByteView(info)});
  // Spoiled before the attributes are built and signed, so the signature still fits the attributes
  // and only the comparison with the TSTInfo can fail.
  if (s.bad_digest)
    digest[0] ^= 1;
  const Bytes attrs[] = {cms::attribute(cms::oid_content_type, der::oid(s.content_type)),
                         cms::attribute(cms::oid_message_digest, der::tlv(0x04, digest))};
  Bytes set = der::set_of(attrs);
  const Bytes signature = a.key.sign(sha256, set).value();
  // CMS signs the attributes under their SET tag but stores them under the implicit tag [0]. The
  // tag is therefore swapped after signing; doing it earlier would sign the wrong bytes.
  set[0] = 0xA0;
  const Bytes signer =
      der::seq({der::uint(Bytes{1}), der::seq({a.cert.issuer.der, der::uint(a.cert.serial)}),
                der::seq({der::oid(sha256.oid())}), set, a.key.signature_algorithm(sha256),
                der::tlv(0x04, signature)});
  std::vector<Bytes> sd = {
      der::uint(Bytes{3}), der::tlv(0x31, der::seq({der::oid(sha256.oid())})),
      der::seq({der::oid(timestamp::oid_tst_info), der::tlv(0xA0, der::tlv(0x04, info))})};
  // The certificates have their place between the content and the signer infos, so this must stay
  // ahead of the last push_back.
  if (s.with_cert)
    sd.push_back(der::tlv(0xA0, a.cert.der));
  sd.push_back(der::tlv(0x31, signer));
  return der::seq({der::oid(cms::oid_signed_data), der::tlv(0xA0, der::seq(sd))});
}

Bytes response(std::uint8_t status, const std::optional<Bytes> &token) {
  const Bytes info = der::seq({der::uint(Bytes{status})});
  return token ? der::seq({info, *token}) : der::seq({info});
}

TEST(Timestamp, QueryEncoding) {
  auto q = TimestampQuery::make(sha256, Bytes(32, 0x11));
  ASSERT_TRUE(q);
  // The lengths add up as 3 for the version, 49 for the imprint and 3 for the certificate flag, 55
  // or 0x37 in all. Inside the imprint, 13 for the algorithm and 34 for the digest make 0x2F.
  Bytes want = hex("30 37 02 01 01 30 2F 30 0B 06 09 60 86 48 01 65 03 04 02 01 04 20");
  want.insert(want.end(), 32, 0x11);
  want.insert(want.end(), {0x01, 0x01, 0xFF});
  EXPECT_EQ(*q->encode(), want);
  // 0x80 has its top bit set, so it needs a 00 in front and takes four bytes as an INTEGER. A
  // false certificate flag is the DER default and is left out, which makes the nonce the last
  // element, right after the four bytes of the policy.
  q->nonce = 0x80;
  q->cert_req = false;
  q->policy = "1.2.3";
  const Bytes with = *q->encode();
  EXPECT_EQ(Bytes(with.end() - 8, with.end()), hex("06 02 2A 03 02 02 00 80"));
  q->policy = "x";
  EXPECT_FALSE(q->encode());
  const auto short_imprint = TimestampQuery::make(sha256, Bytes(20, 1));
  ASSERT_FALSE(short_imprint);
  EXPECT_EQ(short_imprint.error().message(),
            "malformed data: RFC 3161 imprint length does not match its digest algorithm");
}

TEST(Timestamp, ResponsesAndTokens) {
  const TimestampQuery query = *TimestampQuery::make(sha256, Bytes(32, 0xAB));
  const auto with = [](auto change) {
    TokenSpec s;
    change(s);
    return make_token(s);
  };
  struct Case {
    std::string name;
    Bytes bytes;
    std::string error; // empty: accepted
  };
  const std::string p = "malformed data: RFC 3161: ";
  // In the case at the limit the bytes 30 30 read as a SEQUENCE of 48 octets, so everything after
  // the first 50 bytes is trailing. That error shows that the size check let the input through.
  const Case cases[] = {
      {"granted", response(0, make_token({})), ""},
      {"granted with changes", response(1, make_token({})), ""},
      {"empty", {}, p + "response is empty or exceeds the 4 MiB limit"},
      {"too large", Bytes(timestamp::max_response + 1, 0x30),
       p + "response is empty or exceeds the 4 MiB limit"},
      {"at the limit passes the size check", Bytes(timestamp::max_response, 0x30),
       "malformed data: trailing bytes after DER element"},
      {"rejected", response(2, std::nullopt), p + "TSA rejected the request (status 2)"},
      {"no status", der::seq({}), p + "missing status"},
      {"no status value", der::seq({der::seq({})}), p + "missing status value"},
      {"no token", response(0, std::nullopt), p + "granted response has no time-stamp token"},
      {"other imprint", response(0, with([](TokenSpec &s) { s.imprint = Bytes(32, 1); })),
       p + "message imprint does not match the requested digest"},
      {"id-data content",
       response(0, with([](TokenSpec &s) { s.content_type = std::string(cms::oid_data); })),
       p + "token content is not TSTInfo"},
      {"stops after the serial", response(0, with([](TokenSpec &s) { s.tst_elements = 4; })),
       p + "TSTInfo has no generation time"},
      {"stops after the imprint", response(0, with([](TokenSpec &s) { s.tst_elements = 3; })),
       p + "TSTInfo has no serial number"},
      {"stops after the policy", response(0, with([](TokenSpec &s) { s.tst_elements = 2; })),
       p + "TSTInfo has no message imprint"},
      {"unknown imprint digest", response(0, with([](TokenSpec &s) { s.imprint_oid = "1.2.3"; })),
       p + "unsupported imprint digest algorithm"},
      {"digest of another TSTInfo", response(0, with([](TokenSpec &s) { s.bad_digest = true; })),
       p + "token signed message digest does not match TSTInfo"},
      {"no certificate", response(0, with([](TokenSpec &s) { s.with_cert = false; })),
       p + "TSA certificate is missing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto token = timestamp::parse_response(c.bytes, query);
    if (c.error.empty()) {
      ASSERT_TRUE(token) << token.error().message();
      EXPECT_EQ(token->serial, hex("C3"));
      EXPECT_EQ(token->policy, "1.2.3.4.1");
      EXPECT_EQ(token->gen_time, (der::Time{2026, 12, 19, 10, 30, 0}));
      EXPECT_EQ(token->signer_certificate()->der, authority().cert.der);
    } else {
      ASSERT_FALSE(token);
      EXPECT_EQ(token.error().message(), c.error);
    }
  }
  Bytes trailing = response(0, make_token({}));
  trailing.push_back(0);
  EXPECT_EQ(timestamp::parse_response(trailing, query).error().message(),
            "malformed data: trailing bytes after DER element");
  EXPECT_EQ(timestamp::parse_token(Bytes(timestamp::max_token + 1, 0x30)).error().message(),
            p + "token is empty or exceeds the 2 MiB limit");

  // A single zero octet of serial stays; certificates of a token without its signer's.
  EXPECT_EQ(timestamp::parse_token(with([](TokenSpec &s) { s.serial = hex("00"); }))->serial,
            hex("00"));
  // Listing the certificates reports no error: a token without any and bytes that are not a token
  // both give an empty list.
  const Bytes no_cert = with([](TokenSpec &s) { s.with_cert = false; });
  EXPECT_TRUE(timestamp::token_certs(no_cert).empty());
  EXPECT_EQ(timestamp::token_certs(make_token({})).size(), 1u);
  EXPECT_TRUE(timestamp::token_certs(hex("DE AD BE EF")).empty());
  // Filled by hand with nothing but the encoding, which carries no certificate, so the lookup has
  // none to return.
  timestamp::TimestampToken unsigned_copy;
  unsigned_copy.der = no_cert;
  EXPECT_FALSE(unsigned_copy.signer_certificate());
}

TEST(Timestamp, OpensslAuthorityAnswersAreRead) {
  // The imprint is the digest of the stamped bytes, not the bytes themselves, and its 32 octets
  // are what make() demands for SHA-256.
  const Bytes imprint = sha256.digest({ByteView(sign_test::bytes_of("signature value"))});
  const TimestampQuery query = *TimestampQuery::make(sha256, imprint);
  signing_test::OpensslTsa tsa;
  const auto answer = tsa.send(*query.encode());
  ASSERT_TRUE(answer) << answer.error().message();
  const auto token = timestamp::parse_response(*answer, query);
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->imprint, imprint);
  EXPECT_EQ(token->policy, "1.2.3.4.1");
  const auto signer = token->signer_certificate();
  ASSERT_TRUE(signer);
  EXPECT_EQ(signer->der, signing_test::pki().certificate("tsa").der);
  // The same answer to a different question.
  const TimestampQuery other = *TimestampQuery::make(sha256, Bytes(32, 0));
  EXPECT_EQ(timestamp::parse_response(*answer, other).error().message(),
            "malformed data: RFC 3161: message imprint does not match the requested digest");
}

} // namespace timestamp_test
