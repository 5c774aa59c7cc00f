// Reading digital-ID files built piece by piece: the input forms, the refusals with their exact
// texts, the bags that are skipped, and how the key finds its certificate and name.
#include <gtest/gtest.h>

#include "pkcs12_test_support.h"

namespace pkcs12_open_test {

using namespace folvex_sign;
using namespace p12_test;
using sign_test::hex;

const pkcs12::DigitalId &alice() {
  static const pkcs12::DigitalId id = new_identity("Alice");
  return id;
}
const pkcs12::DigitalId &bob() {
  static const pkcs12::DigitalId id = new_identity("Bob");
  return id;
}

// An unprotected file of the bags, which opens with any password.
Bytes plain_file(const std::vector<Bytes> &bags) { return pfx({data_info(bags)}); }

Bytes simple_file() {
  return plain_file({key_bag(alice().key), cert_bag(alice().certificate.der)});
}

Bytes with_mac(const Bytes &digest_info, std::vector<Bytes> rest) {
  rest.insert(rest.begin(), digest_info);
  return pfx({data_info({key_bag(alice().key), cert_bag(alice().certificate.der)})},
             der::seq(rest));
}

Bytes sha_info(std::string_view digest_oid, const Bytes &mac = Bytes(32, 0)) {
  return der::seq({der::seq({der::oid(digest_oid)}), octets(mac)});
}

TEST(Pkcs12Open, InputFormsAroundTheSameFileOpen) {
  const Bytes der = simple_file();
  const std::string text = [&] {
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "f", der);
    return sign_test::openssl({"base64", "-in", (dir / "f").string()});
  }();
  std::string one_line;
  for (const char c : text)
    if (c != '\n')
      one_line += c;
  std::string short_lines;
  for (std::size_t i = 0; i < one_line.size(); i += 7)
    short_lines += one_line.substr(i, 7) + (i % 2 ? "\r\n" : "\n");
  struct Case {
    const char *what;
    Bytes bytes;
  };
  Bytes lf = der, spaced = der;
  lf.push_back('\n');
  spaced.insert(spaced.begin(), {' ', '\t', '\n'});
  const Case cases[] = {
      {"DER", der},
      {"DER and a line feed", lf},
      {"white space and DER", spaced},
      {"Base64 lines", bytes_of(text)},
      {"Base64 in lines of seven", bytes_of(short_lines)},
      {"PEM labelled PKCS12",
       bytes_of("-----BEGIN PKCS12-----\n" + text + "-----END PKCS12-----\n")},
      {"PEM of another label with text around",
       bytes_of("  -----BEGIN ENCRYPTED PRIVATE KEY-----\n" + text +
                "-----END ENCRYPTED PRIVATE KEY-----\nmore -----BEGIN X-----")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *password : {"any", ""}) {
      auto id = pkcs12::open(c.bytes, password);
      ASSERT_TRUE(id) << id.error().message();
      EXPECT_EQ(id->certificate, alice().certificate);
      EXPECT_EQ(id->key.public_key, alice().key.public_key);
      EXPECT_TRUE(id->chain.empty());
      EXPECT_FALSE(id->name);
    }
  }
}

TEST(Pkcs12Open, ADerFileWhoseLastOctetIsWhiteSpaceOpens) {
  // A trailing certificate bag padded so that the file's last octet is 0x20, 0x0A or 0x0D.
  for (const std::uint8_t last : {0x20, 0x0A, 0x0D}) {
    SCOPED_TRACE(last);
    Bytes file;
    for (std::size_t pad = 0; pad < 300; ++pad) {
      const Bytes filler = safe_bag("1.2.3.4", octets(Bytes(pad, last)));
      file = plain_file({key_bag(alice().key), cert_bag(alice().certificate.der), filler});
      if (file.back() == last)
        break;
    }
    ASSERT_EQ(file.back(), last);
    EXPECT_TRUE(pkcs12::open(file, "x"));
  }
}

TEST(Pkcs12Open, RefusalsHaveTheirTexts) {
  const Bytes der = simple_file();
  Bytes trailing = der;
  trailing.push_back('x');
  const std::string id_data(oid_data);
  const Bytes key_only = data_info({key_bag(alice().key)});
  auto encrypted = [](const Bytes &encrypted_data) {
    return pfx({der::seq({der::oid(oid_encrypted_data), explicit0(encrypted_data)})});
  };
  const Bytes pbes2_alg = der::seq({der::oid("1.2.840.113549.1.5.13"), der::seq({})});
  const Bytes rc4 = der::seq({der::oid("1.2.840.113549.1.12.1.1"), der::seq({})});
  // The certificate carries Bob's key and Alice's localKeyId.
  const Bytes lki = attribute(oid_local_key_id, octets(hex("01")));
  struct Case {
    const char *what;
    Bytes bytes;
    std::string message;
  };
  const Case cases[] = {
      {"empty", {}, "malformed data: PKCS #12: not a PKCS #12 file: truncated DER"},
      {"white space", bytes_of(" \n\t\r\x0c"),
       "malformed data: PKCS #12: not a PKCS #12 file: truncated DER"},
      {"junk after the DER", trailing,
       "malformed data: PKCS #12: not a PKCS #12 file: trailing bytes after DER element"},
      {"not DER", bytes_of("\x01\x09 what"),
       "malformed data: PKCS #12: not a PKCS #12 file: DER element runs past the end"},
      {"PEM not UTF-8", bytes_of("-----BEGIN P-----\n\xff\xfe\n-----END P-----"),
       "malformed data: PKCS #12: PEM file is not valid text"},
      {"PEM without a BEGIN marker", bytes_of("-----BEGINPKCS12\nMAA=\n-----END PKCS12-----"),
       "malformed data: PKCS #12: PEM file has no BEGIN marker"},
      {"PEM END before BEGIN",
       bytes_of("-----BEGINX-----\n-----END X-----\n-----BEGIN X-----\nMAA=\n"),
       "malformed data: PKCS #12: PEM file has no END marker"},
      {"PEM without END", bytes_of("-----BEGIN X-----\nMAA=\n"),
       "malformed data: PKCS #12: PEM file has no END marker"},
      {"PEM empty body", bytes_of("-----BEGIN X-----\n \n-----END X-----"),
       "malformed data: PKCS #12: PEM file has an empty body"},
      {"PEM with a header line",
       bytes_of("-----BEGIN X-----\nProc-Type: 4,ENCRYPTED\nMAA=\n-----END X-----"),
       "malformed data: PKCS #12: base64: invalid character 0x2d at offset 4"},
      {"Base64 without padding", bytes_of("MAA"),
       "malformed data: PKCS #12: base64: missing padding: 3 characters are not a multiple of "
       "four"},
      {"PFX of one element", der::seq({der::uint(Bytes{3})}), "malformed data: PKCS #12: authSafe"},
      {"signed authSafe",
       der::seq({der::uint(Bytes{3}),
                 der::seq({der::oid("1.2.840.113549.1.7.2"), explicit0(der::seq({}))})}),
       "not supported: public-key protected PKCS #12 files"},
      {"empty authSafe", der::seq({der::uint(Bytes{3}), der::seq({})}),
       "not supported: public-key protected PKCS #12 files"},
      {"authSafe without content", der::seq({der::uint(Bytes{3}), der::seq({der::oid(oid_data)})}),
       "malformed data: PKCS #12: authSafe content"},
      {"authSafe not octets",
       der::seq({der::uint(Bytes{3}), der::seq({der::oid(oid_data), explicit0(der::null())})}),
       "malformed data: authSafe: expected an OCTET STRING, found tag 0x05"},
      {"empty MacData", pfx({key_only}, der::seq({})), "malformed data: PKCS #12: MacData"},
      {"MAC without an algorithm", with_mac(der::seq({der::seq({})}), {octets({})}),
       "malformed data: PKCS #12: MAC algorithm"},
      {"SHA3-256 MAC", with_mac(sha_info("2.16.840.1.101.3.4.2.8"), {octets({})}),
       "not supported: MAC digest 2.16.840.1.101.3.4.2.8"},
      {"MD5 MAC", with_mac(sha_info("1.2.840.113549.2.5"), {octets({})}),
       "not supported: MAC digest 1.2.840.113549.2.5"},
      {"MAC without value",
       with_mac(der::seq({der::seq({der::oid("1.3.14.3.2.26")})}), {octets({})}),
       "malformed data: PKCS #12: MAC"},
      {"MAC without salt", with_mac(sha_info("1.3.14.3.2.26"), {}),
       "malformed data: PKCS #12: MAC salt"},
      {"MAC count not an INTEGER", with_mac(sha_info("1.3.14.3.2.26"), {octets({}), octets({})}),
       "malformed data: expected a small non-negative INTEGER"},
      {"wrong MAC", with_mac(sha_info("1.3.14.3.2.26", Bytes(20, 7)), {octets({})}),
       "the password is incorrect"},
      {"ContentInfo empty", pfx({der::seq({})}), "malformed data: PKCS #12: ContentInfo"},
      {"ContentInfo without content", pfx({der::seq({der::oid(oid_data)})}),
       "malformed data: PKCS #12: ContentInfo content"},
      {"EncryptedData of one element", encrypted(der::seq({der::uint(Bytes{0})})),
       "malformed data: PKCS #12: EncryptedContentInfo"},
      {"EncryptedContentInfo of one element",
       encrypted(der::seq({der::uint(Bytes{0}), der::seq({der::oid(oid_data)})})),
       "malformed data: PKCS #12: content encryption algorithm"},
      {"no encryptedContent",
       encrypted(der::seq({der::uint(Bytes{0}), der::seq({der::oid(oid_data), pbes2_alg})})),
       "malformed data: PKCS #12: encryptedContent"},
      {"encryptedContent of another tag",
       encrypted(der::seq(
           {der::uint(Bytes{0}), der::seq({der::oid(oid_data), pbes2_alg, octets(Bytes(16, 0))})})),
       "malformed data: PKCS #12: encryptedContent"},
      {"RC4-encrypted certificates",
       encrypted(der::seq({der::uint(Bytes{0}),
                           der::seq({der::oid(oid_data), rc4, der::tlv(0x80, Bytes(16, 0))})})),
       "not supported: PKCS #12 encryption 1.2.840.113549.1.12.1.1"},
      {"shrouded key of one element", plain_file({safe_bag(oid_shrouded_key_bag, der::seq({rc4}))}),
       "malformed data: PKCS #12: EncryptedPrivateKeyInfo"},
      {"shrouded key not octets",
       plain_file({safe_bag(oid_shrouded_key_bag, der::seq({rc4, der::null()}))}),
       "malformed data: encrypted private key: expected an OCTET STRING, found tag 0x05"},
      {"SafeContents followed by junk", pfx({der::seq({der::oid(oid_data), explicit0(octets([] {
                                                         Bytes b = der::seq({});
                                                         b.push_back(0);
                                                         return b;
                                                       }()))})}),
       "malformed data: trailing bytes after DER element"},
      {"no key", plain_file({cert_bag(alice().certificate.der)}),
       "malformed data: PKCS #12: no private key"},
      {"no certificate of the key",
       plain_file({key_bag(alice().key), cert_bag(bob().certificate.der)}),
       "malformed data: PKCS #12: no certificate for the private key"},
      {"localKeyId pairs another key's certificate",
       plain_file({key_bag(alice().key, {lki}), cert_bag(bob().certificate.der, {lki}),
                   cert_bag(alice().certificate.der)}),
       "malformed data: PKCS #12: the certificate does not match the private key"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto got = pkcs12::open(c.bytes, "pw");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(Pkcs12Open, Base64FaultsNameTheirKindAndPosition) {
  struct Case {
    const char *text;
    std::string fault;
  };
  const Case cases[] = {
      {"", ""},
      {"QQ==", ""},
      {"QUI=", ""},
      {"QUJD\n", ""},
      {"QR==", "unused bits set in the character at offset 1"},
      {"QUJ=", "unused bits set in the character at offset 2"},
      {"Q===", "'=' at offset 1 before the end"},
      {"QQ=A", "'=' at offset 2 before the end"},
      {"QQ==QUJD", "'=' at offset 2 before the end"},
      {"QU\nJD QQ", "missing padding: 6 characters are not a multiple of four"},
      {"QU*D", "invalid character 0x2a at offset 2"},
      {"QU\x0bJD", "invalid character 0x0b at offset 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto got = pkcs12::decode_base64(bytes_of(c.text));
    if (c.fault.empty()) {
      ASSERT_TRUE(got) << got.error().message();
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), "malformed data: PKCS #12: base64: " + c.fault);
    }
  }
  EXPECT_EQ(*pkcs12::decode_base64(bytes_of(" Q U\tJ\nD\r\x0c")), bytes_of("ABC"));
}

TEST(Pkcs12Open, MacWithoutCountTakesOneRoundAndZeroIsTheSame) {
  const Bytes auth_safe =
      der::seq({data_info({key_bag(alice().key), cert_bag(alice().certificate.der)})});
  const Bytes salt = hex("0011223344");
  const Bytes key = pkcs12::pkcs12_kdf(keys::DigestAlg::Sha224, pkcs12::bmp("pw"), salt, 3, 1, 28);
  const Bytes mac = *pkcs12::hmac(keys::DigestAlg::Sha224, key, auth_safe);
  const Bytes info = sha_info("2.16.840.1.101.3.4.2.4", mac);
  for (const std::vector<Bytes> &rest :
       {std::vector<Bytes>{octets(salt)}, std::vector<Bytes>{octets(salt), der::uint(Bytes{0})},
        std::vector<Bytes>{octets(salt), der::uint(Bytes{1})}}) {
    std::vector<Bytes> mac_data = {info};
    mac_data.insert(mac_data.end(), rest.begin(), rest.end());
    const Bytes file = pfx({data_info({key_bag(alice().key), cert_bag(alice().certificate.der)})},
                           der::seq(mac_data));
    EXPECT_TRUE(pkcs12::open(file, "pw"));
    EXPECT_EQ(pkcs12::open(file, "pW").error(), SignError::wrong_password());
  }
}

TEST(Pkcs12Open, AHostileIterationCountIsRefusedWithoutDeriving) {
  const Bytes info = sha_info("2.16.840.1.101.3.4.2.1");
  const Bytes file = with_mac(info, {octets(Bytes(8, 1)), der::uint(hex("ffffffff"))});
  // Deriving would take minutes: the refusal comes before the first round.
  auto got = pkcs12::open(file, "pw");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "not supported: PKCS #12 files that ask for more than "
                                   "10,000,000 key-derivation iterations");
}

TEST(Pkcs12Open, ACallersSmallerRoundLimitHolds) {
  // A MAC of 5,000 rounds: within the file's own bound, past a caller's 4,096.
  const Bytes auth_safe =
      der::seq({data_info({key_bag(alice().key), cert_bag(alice().certificate.der)})});
  const Bytes salt = hex("0011223344");
  const Bytes key =
      pkcs12::pkcs12_kdf(keys::DigestAlg::Sha224, pkcs12::bmp("pw"), salt, 3, 5000, 28);
  const Bytes file = pfx({data_info({key_bag(alice().key), cert_bag(alice().certificate.der)})},
                         der::seq({sha_info("2.16.840.1.101.3.4.2.4",
                                            *pkcs12::hmac(keys::DigestAlg::Sha224, key, auth_safe)),
                                   octets(salt), der::uint(hex("1388"))}));
  const auto within = pkcs12::open(file, "pw", 5000);
  EXPECT_TRUE(within) << within.error().message();
  auto got = pkcs12::open(file, "pw", 4096);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "not supported: PKCS #12 files that ask for more than 4096 key-derivation iterations");
}

TEST(Pkcs12Open, BagsThatCannotBeUsedAreSkipped) {
  const Bytes sdsi =
      safe_bag(oid_cert_bag,
               der::seq({der::oid("1.2.840.113549.1.9.22.2"), explicit0(octets(Bytes{1, 2}))}));
  const Bytes unparsable = cert_bag(Bytes{0x30, 0x00});
  const Bytes crl = safe_bag("1.2.840.113549.1.12.10.1.4", der::seq({}));
  const Bytes secret = safe_bag("1.2.840.113549.1.12.10.1.5", der::seq({}));
  const Bytes no_value = der::seq({der::oid(oid_key_bag)});
  const Bytes not_explicit = der::seq({der::oid(oid_key_bag), alice().key.pkcs8});
  const Bytes enveloped = der::seq({der::oid("1.2.840.113549.1.7.3"), explicit0(der::seq({}))});
  const std::vector<Bytes> junk = {sdsi,     unparsable,   crl,         secret,
                                   no_value, not_explicit, der::seq({})};
  std::vector<Bytes> bags = junk;
  bags.push_back(cert_bag(bob().certificate.der));
  bags.push_back(key_bag(alice().key));
  bags.push_back(cert_bag(alice().certificate.der));
  auto id = pkcs12::open(pfx({enveloped, data_info(bags)}), "");
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(id->certificate, alice().certificate);
  ASSERT_EQ(id->chain.size(), 1u);
  EXPECT_EQ(id->chain[0], bob().certificate);
  EXPECT_EQ(pkcs12::open(pfx({enveloped, data_info(junk)}), "").error().message(),
            "malformed data: PKCS #12: no private key");
}

TEST(Pkcs12Open, TheKeyFindsItsCertificateAndName) {
  const Bytes lki_a = attribute(oid_local_key_id, octets(hex("aa")));
  const Bytes lki_b = attribute(oid_local_key_id, octets(hex("bb")));
  const Bytes name_key = attribute(oid_friendly_name, bmp_string("Key name"));
  const Bytes name_cert = attribute(oid_friendly_name, bmp_string("Cert name"));
  const Bytes bad_name = attribute(oid_friendly_name, der::null());
  struct Case {
    const char *what;
    std::vector<Bytes> bags;
    const pkcs12::DigitalId *signer;
    std::vector<const pkcs12::DigitalId *> chain;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"localKeyId without a certificate of that id: by public key",
       {cert_bag(bob().certificate.der), key_bag(alice().key, {lki_a}),
        cert_bag(alice().certificate.der)},
       &alice(),
       {&bob()},
       std::nullopt},
      {"localKeyId chooses among certificates",
       {cert_bag(alice().certificate.der), key_bag(alice().key, {lki_a}),
        cert_bag(alice().certificate.der, {lki_a})},
       &alice(),
       {&alice()},
       std::nullopt},
      {"two keys: the first counts, the second's certificate is chain",
       {key_bag(bob().key, {lki_b}), key_bag(alice().key, {lki_a}),
        cert_bag(alice().certificate.der, {lki_a}), cert_bag(bob().certificate.der, {lki_b})},
       &bob(),
       {&alice()},
       std::nullopt},
      {"the certificate's name when the key has none",
       {key_bag(alice().key), cert_bag(alice().certificate.der, {name_cert})},
       &alice(),
       {},
       "Cert name"},
      {"the key's name wins",
       {key_bag(alice().key, {name_key}), cert_bag(alice().certificate.der, {name_cert})},
       &alice(),
       {},
       "Key name"},
      {"a later attribute replaces an earlier one; an unreadable name is none",
       {key_bag(alice().key, {name_key, bad_name}), cert_bag(alice().certificate.der)},
       &alice(),
       {},
       std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto id = pkcs12::open(plain_file(c.bags), "pw");
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(id->certificate, c.signer->certificate);
    EXPECT_EQ(id->key.public_key, c.signer->key.public_key);
    ASSERT_EQ(id->chain.size(), c.chain.size());
    for (std::size_t i = 0; i < c.chain.size(); ++i)
      EXPECT_EQ(id->chain[i], c.chain[i]->certificate);
    EXPECT_EQ(id->name, c.name);
  }
}

} // namespace pkcs12_open_test
