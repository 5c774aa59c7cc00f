// Private keys from openssl and our own generators, and signatures openssl verifies.
#include <gtest/gtest.h>

#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/keys.h"
#include "sign_test_support.h"

namespace private_key_test {

using namespace folvex_sign;
using keys::DigestAlg;
using keys::PrivateKey;
using sign_test::hex;
using sign_test::malformed;
using sign_test::openssl;

// Tests PrivateKey against openssl in both directions: openssl makes keys that from_pkcs8 reads
// and checks the signatures made with them, and openssl reads back the keys our generators make.
// Hand-built PKCS#8 structures cover the encodings and refusals that openssl would not produce.
// The helpers exchange files of fixed names in a TempDir, so the order of calls matters: genpkey
// leaves its key in key.der, where later openssl commands pick it up until the next genpkey in
// that directory replaces it.
const Bytes pk_message = sign_test::bytes_of("signed attributes, in DER");

// PKCS#8 DER of a key made by openssl genpkey with the options.
Bytes genpkey(const folvex_testing::TempDir &dir, std::vector<std::string> options) {
  // The caller's options go between the fixed flags and the output path, so one helper serves RSA,
  // EC and Ed25519.
  std::vector<std::string> args = {"genpkey", "-quiet"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-out", dir / "key.pem"});
  openssl(args);
  // genpkey and pkey write DER in the traditional forms; pkcs8 writes a PrivateKeyInfo.
  openssl({"pkcs8", "-topk8", "-nocrypt", "-in", dir / "key.pem", "-outform", "DER", "-out",
           dir / "key.der"});
  // The bytes are read into memory here, so a caller may keep them while a later call in the same
  // directory overwrites key.der.
  return sign_test::file_bytes(dir / "key.der");
}

// Builds a PrivateKeyInfo: version 0, the EC algorithm, then an OCTET STRING around the
// ECPrivateKey. With nullopt the algorithm holds the key type alone, and a reader can learn the
// curve from nowhere but the [0] element inside ec_private_key.
Bytes ec_pkcs8(std::optional<std::string_view> curve_in_alg, const Bytes &ec_private_key) {
  // The ByteView refers to a temporary that lives until the end of this full expression, so seq
  // must consume it here; a named view would dangle.
  const Bytes alg = curve_in_alg
                        ? der::seq({der::oid("1.2.840.10045.2.1"), der::oid(*curve_in_alg)})
                        : der::seq({ByteView(der::oid("1.2.840.10045.2.1"))});
  return der::seq({der::uint({}), alg, der::tlv(0x04, ec_private_key)});
}

// Folds success into the word "read", so that a table can state acceptance and refusal in the same
// string column.
std::string error_of(const std::expected<PrivateKey, SignError> &key) {
  return key ? "read" : key.error().message();
}

// Writes the public key as PEM for openssl's verifiers.
std::filesystem::path public_pem(const folvex_testing::TempDir &dir, const PrivateKey &key) {
  // openssl has to parse our SubjectPublicKeyInfo to convert it, so a malformed spki() shows up
  // here, before a signature is checked. The next key overwrites pub.pem.
  folvex_testing::write_file(dir / "pub.der", key.public_key.spki());
  openssl({"pkey", "-pubin", "-inform", "DER", "-in", dir / "pub.der", "-out", dir / "pub.pem"});
  return dir / "pub.pem";
}

// Stands for a key held elsewhere. Its fixed three-byte answer is no real signature, so finding it
// unchanged in a result shows that PrivateKey passes the external answer on as it is.
struct CountingKey : keys::ExternalKey {
  // Mutable because sign is const in the interface and still has to count.
  mutable int calls = 0;
  std::expected<Bytes, SignError> sign(DigestAlg, ByteView) const override {
    ++calls;
    return Bytes{1, 2, 3};
  }
};

} // namespace private_key_test

using namespace private_key_test;

// For each kind of key: read it, compare the public half with what openssl derives, then sign with
// three digests and let openssl verify. RSA and ECDSA take different openssl commands, chosen by
// signature_len.
TEST(PrivateKeys, ReadsOpensslKeysAndSignsWhatOpensslVerifies) {
  folvex_testing::TempDir dir;
  struct Case {
    const char *what;
    std::vector<std::string> options;
    std::size_t signature_len; // 0 for ECDSA
  } cases[] = {
      {"RSA 2048", {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, 256},
      {"RSA 3072", {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:3072"}, 384},
      {"P-256", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, 0},
      {"P-384", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes der_key = genpkey(dir, c.options);
    auto key = PrivateKey::from_pkcs8(der_key);
    ASSERT_TRUE(key) << key.error().message();
    // The key keeps the DER it was read from, byte for byte, and does not encode it anew.
    EXPECT_EQ(key->pkcs8, der_key);
    // Reads the key.der that genpkey has just left, so no other genpkey call may come between.
    openssl({"pkey", "-inform", "DER", "-in", dir / "key.der", "-pubout", "-outform", "DER", "-out",
             dir / "spki"});
    EXPECT_EQ(key->public_key.spki(), sign_test::file_bytes(dir / "spki"));
    const auto pub = public_pem(dir, *key);
    for (const DigestAlg d : {DigestAlg::Sha256, DigestAlg::Sha384, DigestAlg::Sha512}) {
      SCOPED_TRACE(std::string(d.name()));
      auto signature = key->sign(d, pk_message);
      ASSERT_TRUE(signature);
      // Signing twice gives equal bytes: PKCS#1 v1.5 has no random part and the ECDSA nonce is
      // derived from key and message. Random nonces or PSS padding would fail here.
      EXPECT_EQ(key->sign(d, pk_message), signature);
      folvex_testing::write_file(dir / "sig", *signature);
      folvex_testing::write_file(dir / "msg", pk_message);
      // pkeyutl checks a signature over a finished digest, while dgst hashes the message file
      // itself, so both files are written.
      folvex_testing::write_file(dir / "digest", d.digest({pk_message}));
      // openssl spells its digest options without a hyphen, as in -SHA256. std::remove moves the
      // kept characters forward and erase cuts the leftover tail.
      std::string name(d.name());
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      if (c.signature_len != 0) {
        // An RSA signature is as long as the modulus: 2048 / 8 = 256 bytes, 3072 / 8 = 384.
        EXPECT_EQ(signature->size(), c.signature_len);
        openssl({"dgst", "-" + name, "-verify", pub, "-signature", dir / "sig", dir / "msg"});
      } else {
        // Upper bounds, as DER drops leading zeros of r and s. For P-256 an INTEGER takes at most
        // 2 + 33 bytes, the 33rd being a sign byte, so 2 + 2 x 35 = 72. For P-384 it is 2 + 2 x (2
        // + 49) = 104.
        EXPECT_LE(signature->size(), key->inner == PrivateKey::Inner::P256 ? 72u : 104u);
        openssl({"pkeyutl", "-verify", "-pubin", "-inkey", pub, "-in", dir / "digest", "-sigfile",
                 dir / "sig"});
      }
    }
  }
  const Bytes rsa4096 = genpkey(dir, {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:4096"});
  auto big = PrivateKey::from_pkcs8(rsa4096);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->public_key.describe(), "RSA 4096-bit");
  const Bytes rsa1024 = genpkey(dir, {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
  // Reading refuses a small modulus with the parser's own reason, which differs from the text
  // generate_rsa gives for the same size.
  EXPECT_EQ(error_of(PrivateKey::from_pkcs8(rsa1024)), malformed("RSA private key: TooSmall"));
}

// Reads one P-256 key in several encodings that must give the same public key, then a table of
// encodings at and beyond the limits.
TEST(PrivateKeys, EcKeysWithAndWithoutTheCurveInTheAlgorithm) {
  folvex_testing::TempDir dir;
  const Bytes standard = genpkey(dir, {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
  // Unwraps the PKCS#8 file to the bare ECPrivateKey, which the next steps wrap again without a
  // curve in the algorithm.
  openssl(
      {"ec", "-inform", "DER", "-in", dir / "key.der", "-outform", "DER", "-out", dir / "sec1"});
  const Bytes sec1 = sign_test::file_bytes(dir / "sec1"); // holds the curve in [0]
  auto from_standard = PrivateKey::from_pkcs8(standard);
  auto from_params = PrivateKey::from_pkcs8(ec_pkcs8(std::nullopt, sec1));
  ASSERT_TRUE(from_standard);
  ASSERT_TRUE(from_params);
  EXPECT_EQ(from_standard->public_key, from_params->public_key);
  // An uncompressed point: one tag byte and two 32-byte coordinates.
  EXPECT_EQ(from_standard->public_key.point.size(), 65u);

  // Copies the scalar out of the key, because the variants below need bytes they can change.
  const Bytes scalar =
      Bytes(from_standard->scalar.view().begin(), from_standard->scalar.view().end());
  // Builds an ECPrivateKey of version 1 and the scalar, with the P-256 curve in [0] on request. It
  // leaves out the public key in [1], so the reader has to compute the point from the scalar.
  const auto sec1_of = [](const Bytes &s, bool with_params) {
    if (with_params)
      return der::seq({der::uint(Bytes{1}), der::tlv(0x04, s),
                       der::tlv(0xA0, der::oid("1.2.840.10045.3.1.7"))});
    return der::seq({der::uint(Bytes{1}), der::tlv(0x04, s)});
  };
  // Replaces the top byte of the scalar with zero. The 32-byte form and the 31-byte form without
  // that byte are the same number, as written by encoders that keep or drop leading zeros. The
  // number stays below the order, which starts with FF.
  Bytes small = {0x00};
  small.insert(small.end(), scalar.begin() + 1, scalar.end());
  const Bytes short_scalar(small.begin() + 1, small.end());
  auto padded =
      PrivateKey::from_pkcs8(ec_pkcs8("1.2.840.10045.3.1.7", sec1_of(short_scalar, false)));
  auto full = PrivateKey::from_pkcs8(ec_pkcs8("1.2.840.10045.3.1.7", sec1_of(small, false)));
  ASSERT_TRUE(padded);
  ASSERT_TRUE(full);
  // Equal points show that the 31-byte scalar was filled up on the left; filling on the right
  // would give another key.
  EXPECT_EQ(padded->public_key, full->public_key);

  // A scalar must lie from 1 to the order minus 1, so zero and the order itself are refused.
  // Length is checked too: 23 bytes are too few for P-256, though 31 passed above, and 49 is one
  // more than P-384's 48. An unknown curve is reported as unsupported, not as malformed.
  struct Case {
    const char *what;
    Bytes der;
    // Holds "read" where the key is to be accepted.
    std::string error;
  } cases[] = {
      {"no curve anywhere", ec_pkcs8(std::nullopt, sec1_of(scalar, false)), malformed("EC curve")},
      {"curve only in [0]", ec_pkcs8(std::nullopt, sec1_of(scalar, true)), "read"},
      {"23-byte scalar", ec_pkcs8("1.2.840.10045.3.1.7", sec1_of(Bytes(23, 1), false)),
       malformed("P-256 key")},
      {"zero scalar", ec_pkcs8("1.2.840.10045.3.1.7", sec1_of(Bytes(32, 0), false)),
       malformed("P-256 key")},
      {"scalar of the order",
       ec_pkcs8("1.2.840.10045.3.1.7",
                sec1_of(folvex_platform::crypto::ec_order(folvex_platform::crypto::EcCurve::P256),
                        false)),
       malformed("P-256 key")},
      {"P-384 scalar too long", ec_pkcs8("1.3.132.0.34", sec1_of(Bytes(49, 1), false)),
       malformed("P-384 key")},
      {"brainpool", ec_pkcs8("1.3.36.3.3.2.8.1.1.7", sec1_of(scalar, false)),
       "not supported: elliptic curve 1.3.36.3.3.2.8.1.1.7"},
      {"one element", ec_pkcs8("1.2.840.10045.3.1.7", der::seq({der::uint(Bytes{1})})),
       malformed("ECPrivateKey")},
      {"scalar not an OCTET STRING",
       ec_pkcs8("1.2.840.10045.3.1.7", der::seq({der::uint(Bytes{1}), der::uint(scalar)})),
       malformed("EC private key: expected tag 0x04, found 0x02")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(c.der)), c.error);
  }
}

// Inputs that are valid DER of another kind, or a PrivateKeyInfo broken at one level. The text
// tells which level refused: the outer structure, the algorithm or the key inside.
TEST(PrivateKeys, RefusesWhatIsNotAUsableKey) {
  folvex_testing::TempDir dir;
  const Bytes ed = genpkey(dir, {"-algorithm", "ED25519"});
  const Bytes p256 = genpkey(dir, {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
  // A complete P-256 key with one more byte: the reader must account for the whole input, not stop
  // at the end of the first element.
  Bytes trailing = p256;
  trailing.push_back(0);
  // An encrypted key begins with an algorithm SEQUENCE where PrivateKeyInfo has its version
  // INTEGER, so it is refused by its shape, before a password could matter.
  const Bytes encrypted =
      der::seq({der::seq({der::oid("1.2.840.113549.1.5.13")}), der::tlv(0x04, Bytes(16, 1))});
  // The algorithm SEQUENCE is present but has no elements, hence no identifier to choose a key
  // type by.
  const Bytes no_alg =
      der::seq({der::uint({}), der::seq(std::span<const Bytes>{}), der::tlv(0x04, Bytes{})});
  // An RSAPrivateKey has nine INTEGERs, from the version to the CRT coefficient; this one has two.
  const Bytes bad_rsa =
      der::seq({der::uint({}), der::algorithm("1.2.840.113549.1.1.1", der::null()),
                der::tlv(0x04, der::seq({der::uint(Bytes{0}), der::uint(Bytes{5})}))});
  struct Case {
    const char *what;
    Bytes der;
    std::string error;
  } cases[] = {
      {"Ed25519", ed, "not supported: private key algorithm 1.3.101.112"},
      {"trailing byte", trailing, malformed("trailing bytes after DER element")},
      {"EncryptedPrivateKeyInfo", encrypted, malformed("PrivateKeyInfo")},
      {"empty algorithm", no_alg, malformed("key algorithm")},
      {"short RSAPrivateKey", bad_rsa, malformed("RSAPrivateKey")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(PrivateKey::from_pkcs8(c.der)), c.error);
  }
  EXPECT_EQ(PrivateKey::generate_rsa(1024).error().message(), "not supported: 1024-bit RSA keys");
}

// Checks the encoding our generators write, first against a structure built by hand and then by
// letting openssl read it.
TEST(PrivateKeys, GeneratedKeys) {
  auto p256 = PrivateKey::generate_p256();
  ASSERT_TRUE(p256);
  ASSERT_EQ(p256->public_key.point.size(), 65u);
  // A view into p256, which therefore has to outlive it.
  const ByteView scalar = p256->scalar.view();
  // The generated ECPrivateKey carries the public point in [1] and no curve in [0], since the
  // algorithm outside already names the curve.
  const Bytes ec_key = der::seq({der::uint(Bytes{1}), der::tlv(0x04, scalar),
                                 der::tlv(0xA1, der::bit_string(p256->public_key.point))});
  // Compares whole encodings, so a change of element order or an added optional element fails even
  // if openssl would still read the key.
  EXPECT_EQ(p256->pkcs8, ec_pkcs8("1.2.840.10045.3.1.7", ec_key));
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "k.der", p256->pkcs8);
  openssl({"pkey", "-inform", "DER", "-in", dir / "k.der", "-pubout", "-outform", "DER", "-out",
           dir / "spki"});
  EXPECT_EQ(p256->public_key.spki(), sign_test::file_bytes(dir / "spki"));

  auto rsa = PrivateKey::generate_rsa(2048);
  ASSERT_TRUE(rsa);
  EXPECT_EQ(rsa->public_key.describe(), "RSA 2048-bit");
  // 65537, the usual public exponent, as big-endian bytes without a leading zero.
  EXPECT_EQ(rsa->public_key.exponent, hex("01 00 01"));
  folvex_testing::write_file(dir / "r.der", rsa->pkcs8);
  openssl({"pkey", "-inform", "DER", "-in", dir / "r.der", "-noout"});
  // SHA3-384 is a digest the library knows but does not sign with, so the refusal names it as
  // unsupported for new signatures.
  EXPECT_EQ(rsa->sign(DigestAlg::Sha3_384, pk_message).error().message(),
            "not supported: SHA3-384 for new signatures");
  auto signature = rsa->sign(DigestAlg::Sha256, pk_message);
  ASSERT_TRUE(signature);
  const keys::SignatureAlgorithm pkcs1{keys::SignatureAlgorithm::Kind::RsaPkcs1, DigestAlg::Sha256,
                                       0, DigestAlg::Sha1};
  // verify_noting requires somewhere to put its notes; this test does not look at them.
  keys::Notes notes;
  // Our own verifier takes the digest, not the message. The dereference takes out the verdict
  // itself; testing the result object would show merely that the check ran.
  EXPECT_TRUE(*rsa->public_key.verify_noting(pkcs1, DigestAlg::Sha256,
                                             DigestAlg(DigestAlg::Sha256).digest({pk_message}),
                                             *signature, notes));
}

// Signs the RFC's sample messages with its keys and compares the exact signature, which is
// possible because the nonce is a function of key and message.
TEST(PrivateKeys, DeterministicNoncesOfRfc6979) {
  using folvex_platform::crypto::EcCurve;
  // x is the private scalar, k the expected nonce, and r and s the two halves of the signature, in
  // hex.
  struct Case {
    const char *what;
    const char *curve_oid;
    EcCurve curve;
    const char *x;
    DigestAlg digest;
    // Hides the namespace's pk_message inside the struct: these cases sign their own text.
    const char *pk_message;
    const char *k, *r, *s;
  } cases[] = {
      {"P-256 sample", "1.2.840.10045.3.1.7", EcCurve::P256,
       "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721", DigestAlg::Sha256,
       "sample", "A6E3C57DD01ABE90086538398355DD4C3B17AA873382B0F24D6129493D8AAD60",
       "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
       "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"},
      {"P-256 test", "1.2.840.10045.3.1.7", EcCurve::P256,
       "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721", DigestAlg::Sha256,
       "test", "D16B6AE827F17175E040871A1C7EC3500192C4C92677336EC2537ACAEE0008E0",
       "F1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367",
       "019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083"},
      {"P-384 sample", "1.3.132.0.34", EcCurve::P384,
       "6B9D3DAD2E1B8C1C05B19875B6659F4DE23C3B667BF297BA9AA47740787137D896D5724E4C70A825F872C9EA60D"
       "2EDF5",
       DigestAlg::Sha384, "sample",
       "94ED910D1A099DAD3254E9242AE85ABDE4BA15168EAF0CA87A555FD56D10FBCA2907E3E83BA95368623B8C46869"
       "15CF9",
       "94EDBB92A5ECB8AAD4736E56C691916B3F88140666CE9FA73D64C4EA95AD133C81A648152E44ACF96E36DD1E80F"
       "ABE46",
       "99EF4AEB15F178CEA1FE40DB2603138F130E740A19624526203B6351D0A3A94FA329C145786E679E7B82C71A386"
       "28AC8"},
      {"P-384 test", "1.3.132.0.34", EcCurve::P384,
       "6B9D3DAD2E1B8C1C05B19875B6659F4DE23C3B667BF297BA9AA47740787137D896D5724E4C70A825F872C9EA60D"
       "2EDF5",
       DigestAlg::Sha384, "test",
       "015EE46A5BF88773ED9123A5AB0807962D193719503C527B031B4C2D225092ADA71F4A459BC0DA98ADB95837DB8"
       "312EA",
       "8203B63D3C853E8D77227FB377BCF7B7B772E97892A80F36AB775D509D7A5FEB0542A7F0812998DA8F1DD3CA3CF"
       "023DB",
       "DDD0760448D42D8A43AF45AF836FCE4DE8BE06B485E9B61B827C2F13173923E06A739F040649A667BF3B828246B"
       "AA5A5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The ECPrivateKey has neither curve nor public point, so the algorithm supplies the one and
    // the scalar the other.
    const Bytes ec_key = der::seq({der::uint(Bytes{1}), der::tlv(0x04, hex(c.x))});
    auto key = PrivateKey::from_pkcs8(ec_pkcs8(c.curve_oid, ec_key));
    ASSERT_TRUE(key);
    auto signature = key->sign(c.digest, sign_test::bytes_of(c.pk_message));
    ASSERT_TRUE(signature);
    // An INTEGER with its top bit set needs a zero byte in front, as r of the P-256 sample, which
    // starts with EF. The signature must match in that detail as well.
    EXPECT_EQ(*signature, der::seq({der::uint(hex(c.r)), der::uint(hex(c.s))}));
    // r is the x coordinate of k·G: the nonce is the RFC's k.
    const Bytes kg = *folvex_platform::crypto::ec_public_point(c.curve, hex(c.k));
    // kg is a tag byte, then x, then y, so x starts at offset 1 and runs for the field size: bytes
    // 1 to 32 for P-256. The comparison uses x as it is, without reducing it by the order, so it
    // suits vectors whose x is below the order.
    const std::size_t f = folvex_platform::crypto::ec_field_bytes(c.curve);
    EXPECT_EQ(Bytes(kg.begin() + 1, kg.begin() + 1 + static_cast<long>(f)), hex(c.r));
  }
}

// Two separate rules: sign accepts few digests, whereas signature_algorithm names an identifier
// even for digests that sign refuses.
TEST(PrivateKeys, AlgorithmsAndDigestsForNewSignatures) {
  auto p256 = PrivateKey::generate_p256();
  ASSERT_TRUE(p256);
  // The test keeps its own pointer to the key it hands over, to read the count afterwards.
  auto counting = std::make_shared<CountingKey>();
  const PrivateKey external = PrivateKey::from_external(counting, p256->public_key);
  for (const DigestAlg d : {DigestAlg::Sha1, DigestAlg::Sha224, DigestAlg::Sha512_256,
                            DigestAlg::Sha3_256, DigestAlg::Sha3_512, DigestAlg::Ripemd160}) {
    SCOPED_TRACE(std::string(d.name()));
    const std::string want = "not supported: " + std::string(d.name()) + " for new signatures";
    EXPECT_EQ(p256->sign(d, pk_message).error().message(), want);
    EXPECT_EQ(external.sign(d, pk_message).error().message(), want);
  }
  // The digest is checked before the external key is asked. A key held elsewhere might prompt its
  // user or count its uses, so a refused digest must not reach it.
  EXPECT_EQ(counting->calls, 0);
  EXPECT_EQ(external.sign(DigestAlg::Sha256, pk_message), (Bytes{1, 2, 3}));
  EXPECT_EQ(counting->calls, 1);
  // ECDSA identifiers stand without parameters, hence nullopt, in contrast to the NULL that the
  // RSA ones carry below.
  EXPECT_EQ(p256->signature_algorithm(DigestAlg::Sha512_256),
            der::algorithm("1.2.840.10045.4.3.2", std::nullopt));
  EXPECT_EQ(p256->signature_algorithm(DigestAlg::Ripemd160),
            der::algorithm("0.4.0.127.0.7.1.1.4.1.6", std::nullopt));
  // signature_algorithm goes by the kind of the public key, so changing the kind on a copy is
  // enough to get RSA identifiers without making an RSA key.
  PrivateKey rsa_named = external;
  rsa_named.public_key.kind = keys::PublicKey::Kind::Rsa;
  // Walks the digests by number, which relies on the Value enumerators running from 0 to count - 1
  // without gaps. A digest added later is covered without touching this test.
  for (std::size_t i = 0; i < DigestAlg::count; ++i) {
    const DigestAlg d(static_cast<DigestAlg::Value>(i));
    const Bytes a = rsa_named.signature_algorithm(d);
    // The encoding must end in 05 00, the NULL parameters of the PKCS#1 v1.5 identifiers.
    EXPECT_EQ(Bytes(a.end() - 2, a.end()), der::null()) << d.name();
    // Parses the identifier back: two digests sharing an identifier, or one missing from the
    // parser's table, would fail here.
    auto parsed = keys::signature_algorithm(*der::Tlv::only(a, false));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->digest, d);
    EXPECT_EQ(parsed->kind, keys::SignatureAlgorithm::Kind::RsaPkcs1);
  }
}
