// The password cryptography of digital-ID files: the two key derivations against published
// vectors and openssl's, CBC decryption against openssl's encryption, the BMPString form, and
// the refusals of the scheme parser.
#include <gtest/gtest.h>

#include "pkcs12_test_support.h"

namespace pkcs12_crypto_test {

using namespace folvex_sign;
using keys::DigestAlg;
using p12_test::bytes_of;
using pkcs12::Cipher;
using sign_test::hex;

TEST(Pkcs12Kdf, EmptySaltAndPasswordHashOnlyTheDiversifierAndThePaddedPassword) {
  const Bytes key = pkcs12::pkcs12_kdf(DigestAlg::Sha1, pkcs12::bmp(""), {}, 1, 1, 20);
  Bytes input(64, 0x01);
  input.resize(128, 0x00);
  EXPECT_EQ(key, DigestAlg(DigestAlg::Sha1).digest({input}));
  // Counts 0 and 1 both take one digest; a longer output continues with a second block.
  EXPECT_EQ(pkcs12::pkcs12_kdf(DigestAlg::Sha1, pkcs12::bmp(""), {}, 1, 0, 20), key);
  const Bytes longer = pkcs12::pkcs12_kdf(DigestAlg::Sha1, pkcs12::bmp(""), {}, 1, 1, 30);
  EXPECT_EQ(Bytes(longer.begin(), longer.begin() + 20), key);
}

TEST(Pkcs12Kdf, IteratesTheDigestCountTimes) {
  const Bytes salt = hex("0a58cf64530d823f");
  const Bytes p = pkcs12::bmp("smeg");
  Bytes d(64, 3), i;
  for (int k = 0; k < 8; ++k)
    i.insert(i.end(), salt.begin(), salt.end());
  for (std::size_t k = 0; k < 64; ++k) // "smeg" is 10 bytes: repeated and cut to 64
    i.push_back(p[k % p.size()]);
  Bytes a = DigestAlg(DigestAlg::Sha256).digest({d, i});
  for (int round = 1; round < 5; ++round)
    a = DigestAlg(DigestAlg::Sha256).digest({a});
  EXPECT_EQ(pkcs12::pkcs12_kdf(DigestAlg::Sha256, p, salt, 3, 5, 32), a);
}

TEST(Pbkdf2, MatchesPublishedVectorsAndOpenssl) {
  // RFC 6070.
  EXPECT_EQ(*pkcs12::pbkdf2(DigestAlg::Sha1, bytes_of("password"), bytes_of("salt"), 1, 20),
            hex("0c60c80f961f0e71f3a9b524af6012062fe037a6"));
  EXPECT_EQ(*pkcs12::pbkdf2(DigestAlg::Sha1, bytes_of("password"), bytes_of("salt"), 0, 20),
            hex("0c60c80f961f0e71f3a9b524af6012062fe037a6"));
  EXPECT_EQ(*pkcs12::pbkdf2(DigestAlg::Sha1, bytes_of("password"), bytes_of("salt"), 4096, 20),
            hex("4b007901b765489abead49d926f721d065a429c1"));
  EXPECT_EQ(*pkcs12::pbkdf2(DigestAlg::Sha1, bytes_of("passwordPASSWORDpassword"),
                            bytes_of("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096, 25),
            hex("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"));
  // The SHA-2 digests, a password longer than the digest's block and outputs of several blocks.
  const std::string long_password(150, 'p');
  const Bytes salt = hex("00112233445566778899aabbccddeeff");
  struct Case {
    DigestAlg digest;
    const char *name;
    std::string password;
  };
  for (const Case &c :
       {Case{DigestAlg::Sha224, "SHA224", "pw"}, Case{DigestAlg::Sha256, "SHA256", long_password},
        Case{DigestAlg::Sha384, "SHA384", "pässword"},
        Case{DigestAlg::Sha512, "SHA512", long_password}}) {
    SCOPED_TRACE(c.name);
    std::string password_hex;
    for (const unsigned char ch : c.password)
      password_hex += fmt::format("{:02x}", ch);
    const std::string out = sign_test::openssl(
        {"kdf", "-keylen", "100", "-kdfopt", std::string("digest:") + c.name, "-kdfopt",
         "hexpass:" + password_hex, "-kdfopt", "hexsalt:00112233445566778899aabbccddeeff",
         "-kdfopt", "iter:777", "PBKDF2"});
    EXPECT_EQ(*pkcs12::pbkdf2(c.digest, bytes_of(c.password), salt, 777, 100), hex(out));
  }
}

TEST(Hmac, MatchesRfc4231) {
  const Bytes key(20, 0x0b);
  EXPECT_EQ(*pkcs12::hmac(DigestAlg::Sha256, key, bytes_of("Hi There")),
            hex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
  EXPECT_EQ(pkcs12::hmac(DigestAlg::Sha224, key, bytes_of("Hi There"))->size(), 28u);
}

TEST(Bmp, EncodesUtf16HighByteFirstWithTwoZeros) {
  EXPECT_EQ(pkcs12::bmp(""), hex("0000"));
  EXPECT_EQ(pkcs12::bmp("Aé"), hex("0041 00e9 0000"));
  // Outside the Basic Multilingual Plane: a surrogate pair (UTF-8 keeps its four bytes).
  EXPECT_EQ(pkcs12::bmp("\xF0\x9F\x98\x80"), hex("d83d de00 0000"));
}

// Encrypts with `openssl enc` under the named cipher, key and IV.
Bytes openssl_encrypt(const std::string &cipher, const Bytes &plain, const std::string &key,
                      const std::string &iv, bool pad = true) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "plain", plain);
  std::vector<std::string> args = {"enc",       "-" + cipher,
                                   "-K",        key,
                                   "-iv",       iv,
                                   "-in",       (dir / "plain").string(),
                                   "-out",      (dir / "sealed").string(),
                                   "-provider", "legacy",
                                   "-provider", "default"};
  if (!pad)
    args.push_back("-nopad");
  sign_test::openssl(args);
  return folvex_testing::read_file(dir / "sealed");
}

TEST(CipherDecrypt, ReadsWhatOpensslEncrypts) {
  const Bytes plain = bytes_of("a plaintext of thirty-seven octets..");
  struct Case {
    Cipher cipher;
    std::size_t rc2_bits;
    std::string name, key, iv;
  };
  const std::string iv16 = "000102030405060708090a0b0c0d0e0f", iv8 = "0001020304050607";
  const Case cases[] = {
      {Cipher::Aes128Cbc, 0, "aes-128-cbc", std::string(32, '1'), iv16},
      {Cipher::Aes192Cbc, 0, "aes-192-cbc", std::string(48, '2'), iv16},
      {Cipher::Aes256Cbc, 0, "aes-256-cbc", std::string(64, '3'), iv16},
      {Cipher::DesEde3Cbc, 0, "des-ede3-cbc", "0123456789abcdeffedcba987654321089abcdef01234567",
       iv8},
      {Cipher::Rc2Cbc, 40, "rc2-40-cbc", "0102030405", iv8},
      {Cipher::Rc2Cbc, 128, "rc2-cbc", std::string(32, '7'), iv8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes sealed = openssl_encrypt(c.name, plain, c.key, c.iv);
    auto got = c.cipher.decrypt(c.rc2_bits, hex(c.key), hex(c.iv), sealed);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, plain);
  }
}

TEST(CipherDecrypt, EveryFailureIsAWrongPassword) {
  const std::string key = std::string(64, '3'), iv = "000102030405060708090a0b0c0d0e0f";
  const Bytes sealed = openssl_encrypt("aes-256-cbc", bytes_of("sixteen octets!!"), key, iv);
  Bytes zero_pad(16, 'x'), big_pad(16, 'x');
  zero_pad[15] = 0;
  big_pad[15] = 17;
  const Bytes zero_sealed = openssl_encrypt("aes-256-cbc", zero_pad, key, iv, false);
  const Bytes big_sealed = openssl_encrypt("aes-256-cbc", big_pad, key, iv, false);
  const Cipher aes = Cipher::Aes256Cbc;
  struct Case {
    const char *why;
    Bytes key, iv, data;
  };
  const Case cases[] = {
      {"another key", hex(std::string(64, '4')), hex(iv), sealed},
      {"a short key", hex(std::string(62, '3')), hex(iv), sealed},
      {"a 12-byte IV", hex(key), hex("000102030405060708090a0b"), sealed},
      {"no data", hex(key), hex(iv), {}},
      {"a partial block", hex(key), hex(iv), Bytes(sealed.begin(), sealed.end() - 1)},
      {"padding octet 0", hex(key), hex(iv), zero_sealed},
      {"padding octet 17", hex(key), hex(iv), big_sealed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    auto got = aes.decrypt(0, c.key, c.iv, c.data);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), SignError::wrong_password());
  }
}

// AlgorithmIdentifiers for the scheme parser.
Bytes pbkdf2_params(std::vector<Bytes> extra, std::uint8_t count = 8) {
  std::vector<Bytes> parts = {p12_test::octets(hex("0102030405060708")), der::uint(Bytes{count})};
  parts.insert(parts.end(), extra.begin(), extra.end());
  return der::seq(parts);
}

Bytes pbes2(const Bytes &kdf_params, const Bytes &scheme) {
  const Bytes kdf = der::seq({der::oid("1.2.840.113549.1.5.12"), kdf_params});
  return der::seq({der::oid("1.2.840.113549.1.5.13"), der::seq({kdf, scheme})});
}

Bytes aes256(std::size_t iv_len) {
  return der::seq({der::oid("2.16.840.1.101.3.4.1.42"), p12_test::octets(Bytes(iv_len, 0x11))});
}

std::expected<Bytes, SignError> decrypt_with(const Bytes &algorithm, ByteView data,
                                             pkcs12::DerivationBudget &budget) {
  auto tlv = der::Tlv::only(algorithm, true);
  EXPECT_TRUE(tlv);
  return pkcs12::pbe_decrypt(*tlv, "pw", data, budget);
}

TEST(PbeDecrypt, RefusalsAndStructuralFaultsHaveTheirTexts) {
  const Bytes prf224 = der::seq({der::oid("1.2.840.113549.2.8"), der::null()});
  const Bytes kdf_scrypt = der::seq({der::oid("1.3.6.1.4.1.11591.4.11"), der::seq({})});
  struct Case {
    const char *why;
    Bytes algorithm;
    std::string message;
  };
  const Case cases[] = {
      {"empty", der::seq({}), "malformed data: PKCS #12: algorithm"},
      {"no parameters", der::seq({der::oid("1.2.840.113549.1.5.13")}),
       "malformed data: PKCS #12: algorithm parameters"},
      {"RC4", der::seq({der::oid("1.2.840.113549.1.12.1.1"), der::seq({})}),
       "not supported: PKCS #12 encryption 1.2.840.113549.1.12.1.1"},
      {"PBES1", der::seq({der::oid("1.2.840.113549.1.5.10"), der::seq({})}),
       "not supported: PKCS #12 encryption 1.2.840.113549.1.5.10"},
      {"PBES2 with one part",
       der::seq({der::oid("1.2.840.113549.1.5.13"), der::seq({der::seq({})})}),
       "malformed data: PKCS #12: PBES2 parameters"},
      {"scrypt", der::seq({der::oid("1.2.840.113549.1.5.13"), der::seq({kdf_scrypt, aes256(16)})}),
       "not supported: PBES2 key derivation other than PBKDF2"},
      {"PBKDF2 without parameters",
       der::seq({der::oid("1.2.840.113549.1.5.13"),
                 der::seq({der::seq({der::oid("1.2.840.113549.1.5.12")}), aes256(16)})}),
       "malformed data: PKCS #12: PBKDF2 parameters"},
      {"no salt", pbes2(der::seq({}), aes256(16)), "malformed data: PKCS #12: salt"},
      {"no count", pbes2(der::seq({p12_test::octets(Bytes(8, 1))}), aes256(16)),
       "malformed data: PKCS #12: iterations"},
      {"HMAC-SHA-224", pbes2(pbkdf2_params({prf224}), aes256(16)),
       "not supported: PBKDF2 PRF 1.2.840.113549.2.8"},
      {"no cipher", pbes2(pbkdf2_params({}), der::seq({})), "not supported: PBES2 cipher ?"},
      {"RC2 under PBES2",
       pbes2(pbkdf2_params({}), der::seq({der::oid("1.2.840.113549.3.2"), der::seq({})})),
       "not supported: PBES2 cipher 1.2.840.113549.3.2"},
      {"no IV", pbes2(pbkdf2_params({}), der::seq({der::oid("2.16.840.1.101.3.4.1.42")})),
       "malformed data: PKCS #12: IV"},
      {"a 12-byte AES IV", pbes2(pbkdf2_params({}), aes256(12)), "the password is incorrect"},
      {"legacy without salt", der::seq({der::oid("1.2.840.113549.1.12.1.3"), der::seq({})}),
       "malformed data: PKCS #12: salt"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    pkcs12::DerivationBudget budget;
    auto got = decrypt_with(c.algorithm, Bytes(32, 0x55), budget);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(PbeDecrypt, KeyLengthBeforeThePrfIsPassedOverAndTheDefaultIsHmacSha1) {
  // The plaintext encrypted under PBKDF2-HMAC-SHA-1 of "pw" by openssl; a keyLength INTEGER of
  // 99 stands where the PRF could.
  const Bytes salt = hex("0102030405060708");
  const Bytes key = *pkcs12::pbkdf2(DigestAlg::Sha1, bytes_of("pw"), salt, 8, 32);
  std::string key_hex;
  for (const std::uint8_t b : key)
    key_hex += fmt::format("{:02x}", b);
  const Bytes plain = bytes_of("the key's octets");
  const Bytes sealed =
      openssl_encrypt("aes-256-cbc", plain, key_hex, "11111111111111111111111111111111");
  for (const Bytes &params : {pbkdf2_params({}), pbkdf2_params({der::uint(Bytes{99})})}) {
    pkcs12::DerivationBudget budget;
    auto got = decrypt_with(pbes2(params, aes256(16)), sealed, budget);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, plain);
    EXPECT_EQ(budget.used(), 8u);
  }
}

TEST(PbeDecrypt, DerivationsPastTheBoundAreRefusedBeforeAnyIsStarted) {
  const std::string refused =
      "not supported: PKCS #12 files that ask for more than 10,000,000 key-derivation iterations";
  // PBES2 counts once; a legacy scheme twice (its key and its IV).
  const Bytes legacy = der::seq({der::oid("1.2.840.113549.1.12.1.3"),
                                 der::seq({p12_test::octets(Bytes(8, 1)), der::uint(Bytes{6})})});
  struct Case {
    const char *why;
    std::uint64_t used_before;
    Bytes algorithm;
    bool allowed;
  };
  const Case cases[] = {
      {"PBES2 at the bound", pkcs12::max_derivation_rounds - 8,
       pbes2(pbkdf2_params({}), aes256(16)), true},
      {"PBES2 one past", pkcs12::max_derivation_rounds - 7, pbes2(pbkdf2_params({}), aes256(16)),
       false},
      {"legacy at the bound", pkcs12::max_derivation_rounds - 12, legacy, true},
      {"legacy one past", pkcs12::max_derivation_rounds - 11, legacy, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    pkcs12::DerivationBudget budget;
    ASSERT_TRUE(budget.take(c.used_before));
    const std::uint64_t decryptions = Cipher::decryptions();
    auto got = decrypt_with(c.algorithm, Bytes(32, 0x55), budget);
    ASSERT_FALSE(got);
    if (c.allowed) {
      EXPECT_EQ(got.error(), SignError::wrong_password());
      EXPECT_EQ(budget.used(), pkcs12::max_derivation_rounds);
    } else {
      EXPECT_EQ(got.error().message(), refused);
      EXPECT_EQ(Cipher::decryptions(), decryptions);
    }
  }
  // A count beyond 64 bits' doubling is refused too.
  pkcs12::DerivationBudget budget;
  const Bytes huge = der::seq(
      {der::oid("1.2.840.113549.1.12.1.6"),
       der::seq({p12_test::octets(Bytes(8, 1)), der::tlv(0x02, hex("00ffffffffffffffff"))})});
  EXPECT_EQ(decrypt_with(huge, Bytes(8, 0), budget).error().message(), refused);
}

} // namespace pkcs12_crypto_test
