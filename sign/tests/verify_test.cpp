// Digests, public keys and signature verification, with keys and signatures made by openssl.
#include <gtest/gtest.h>

#include <map>

#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/keys.h"
#include "sign_test_support.h"

namespace verify_test {

using namespace folvex_sign;
using keys::DigestAlg;
using keys::Notes;
using keys::PublicKey;
using keys::SignatureAlgorithm;
using sign_test::hex;
using sign_test::malformed;
using sign_test::openssl;
using SK = SignatureAlgorithm::Kind;

// The tests compare these four texts for equality with what verify_noting() puts into Notes, so a
// changed wording there has to be changed here as well.
constexpr std::string_view note_no_null =
    "The RSA signature's DigestInfo has no NULL parameter (older signers write it so); it was "
    "read anyway.";
constexpr std::string_view note_length =
    "The RSA signature value does not have the length of the key's modulus (leading zero bytes "
    "dropped or added); it was read anyway.";
constexpr std::string_view note_raw =
    "The ECDSA signature is the raw r and s values instead of a DER sequence; it was read "
    "anyway.";
constexpr std::string_view note_not_canonical =
    "The ECDSA signature is not in canonical DER (trailing bytes, padding or a missing sign "
    "byte); it was read anyway.";

// Keys made once per test process by openssl, by name: "rsa", "P-256", "brainpoolP512r1", ...
class OpensslKeys {
public:
  // The instance is built on the first call and lives until the process ends, so the tests share
  // one directory and do not generate a key again for each use.
  static OpensslKeys &get() {
    static OpensslKeys keys;
    return keys;
  }
  // The file itself is the cache: the first request for a name makes the key, later ones find it
  // and return the same path. Any name other than "rsa" and "ed25519" goes to openssl as a curve
  // name, so it has to be one that openssl knows and that can also serve as a file name.
  std::filesystem::path pem(const std::string &name) {
    const auto path = dir_ / (name + ".pem");
    if (!std::filesystem::exists(path)) {
      if (name == "rsa")
        openssl({"genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                 "-out", path});
      else if (name == "ed25519")
        openssl({"genpkey", "-quiet", "-algorithm", "ED25519", "-out", path});
      else
        openssl({"genpkey", "-quiet", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:" + name,
                 "-out", path});
    }
    return path;
  }
  // Exports the public half anew on each call, making the private key first if needed, and parses
  // it. Both results are dereferenced directly, so the export has to be a well-formed key of a
  // readable type.
  PublicKey public_key(const std::string &name) {
    const auto der = dir_ / (name + ".pub.der");
    openssl({"pkey", "-in", pem(name), "-pubout", "-outform", "DER", "-out", der});
    // The bytes stay in the map after the return, and std::map keeps references to one entry valid
    // while others are inserted, so loading a second key does not move the first one's bytes.
    spki_[name] = sign_test::file_bytes(der);
    return *PublicKey::from_spki(*der::Tlv::only(spki_[name], false));
  }
  // Signs message with `openssl dgst -<digest> -sign` and the extra options.
  Bytes dgst_sign(const std::string &name, const std::string &digest, const Bytes &message,
                  std::vector<std::string> extra = {}) {
    // The names "msg", "in" and "sig" are reused by each signing call. The result is therefore
    // read into memory before returning, and two calls must not run at the same time.
    folvex_testing::write_file(dir_ / "msg", message);
    std::vector<std::string> args = {"dgst",    "-" + digest, "-sign",
                                     pem(name), "-out",       dir_ / "sig"};
    // The extra options go before the message file, because openssl dgst takes options first and
    // treats what follows them as files to process.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir_ / "msg");
    openssl(args);
    return sign_test::file_bytes(dir_ / "sig");
  }
  // The bare RSA private operation on a full-length block (decryption without padding).
  Bytes pkeyutl_raw(const std::string &name, const Bytes &input) {
    // Decrypting without padding computes input^d mod n, which is the same operation as signing a
    // block that is already padded. The input must be as long as the modulus (256 bytes for the
    // "rsa" key) and, read as a number, smaller than it.
    folvex_testing::write_file(dir_ / "in", input);
    openssl({"pkeyutl", "-decrypt", "-inkey", pem(name), "-pkeyopt", "rsa_padding_mode:none", "-in",
             dir_ / "in", "-out", dir_ / "sig"});
    return sign_test::file_bytes(dir_ / "sig");
  }
  // Signs `input` with pkeyutl and the options.
  Bytes pkeyutl_sign(const std::string &name, const Bytes &input, std::vector<std::string> extra) {
    // Without further options pkeyutl signs the input as it stands and does not hash it; for RSA
    // it adds PKCS#1 type 1 padding. A caller that wants a whole message signed, as with Ed25519,
    // has to pass "-rawin".
    folvex_testing::write_file(dir_ / "in", input);
    std::vector<std::string> args = {"pkeyutl", "-sign",     "-inkey", pem(name),
                                     "-in",     dir_ / "in", "-out",   dir_ / "sig"};
    args.insert(args.end(), extra.begin(), extra.end());
    openssl(args);
    return sign_test::file_bytes(dir_ / "sig");
  }

private:
  // Must stay declared before dir_: members are initialised in order of declaration, and dir_ is
  // taken from temp_.path().
  folvex_testing::TempDir temp_;
  std::filesystem::path dir_ = temp_.path();
  std::map<std::string, Bytes> spki_;
};

// verify() hashes this message, so a signature passed to it has to be made over the same bytes to
// come out as "true".
const Bytes message = sign_test::bytes_of("The quick brown fox signs the document.");

// Folds the three possible results into one string, so that a test can tell a plain mismatch
// ("false") from a key or algorithm that was refused (the error's message) with a single
// comparison.
std::string outcome(const std::expected<bool, SignError> &result) {
  if (!result)
    return result.error().message();
  return *result ? "true" : "false";
}

// Salt length 0 and SHA-1 merely fill the two PSS fields. The PSS tests build their
// SignatureAlgorithm in full instead of calling this.
SignatureAlgorithm alg(SK kind, std::optional<DigestAlg> digest = std::nullopt) {
  return SignatureAlgorithm{kind, digest, 0, DigestAlg::Sha1};
}

// Hashes the shared message with d and checks the signature against that digest. d is separate
// from a.digest so that a test can make the two disagree, as the PSS defaults test does with
// SHA-256 against SHA-1.
std::string verify(const PublicKey &key, const SignatureAlgorithm &a, DigestAlg d,
                   const Bytes &signature, Notes *notes_out = nullptr) {
  Notes notes;
  const Bytes digest = d.digest({message});
  const std::string result = outcome(key.verify_noting(a, d, digest, signature, notes));
  // Assignment replaces what the caller had, so a Notes object can be passed again without
  // clearing it first.
  if (notes_out)
    *notes_out = notes;
  return result;
}

// Works on its own copy and inverts the lowest bit of one byte, leaving the length as it was. The
// index must be below the size; it is not checked.
Bytes flip(Bytes b, std::size_t at) {
  b[at] ^= 0x01;
  return b;
}

// Writes the parsed algorithm as "kind digest", with "-" where no digest is named, and for PSS
// adds the MGF1 digest and the salt length, as in "RsaPss SHA-256 SHA-256 32". An error from
// either parsing step is returned as its message, so one table can hold good and bad encodings.
std::string sig_alg_result(const Bytes &encoding) {
  auto element = der::Tlv::only(encoding, false);
  if (!element)
    return element.error().message();
  auto a = keys::signature_algorithm(*element);
  if (!a)
    return a.error().message();
  // Indexed by the numeric value of Kind, so the names have to stand in the order of the
  // enumerators.
  const char *kinds[] = {"RsaPss", "RsaPkcs1", "Ecdsa", "Ed25519"};
  std::string out = kinds[static_cast<int>(a->kind)];
  out += a->digest ? " " + std::string(a->digest->name()) : " -";
  if (a->kind == SK::RsaPss)
    out += " " + std::string(a->mgf_digest.name()) + " " + std::to_string(a->salt_length);
  return out;
}

} // namespace verify_test

using namespace verify_test;

TEST(Digest, PiecesHashAsTheirConcatenation) {
  const DigestAlg sha256 = DigestAlg::Sha256;
  const Bytes abc = sha256.digest({sign_test::bytes_of("abc")});
  EXPECT_EQ(abc, hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  // Cutting the input elsewhere, adding empty pieces or passing no pieces at all must not change
  // the rule: the result is the hash of the joined bytes, and an empty list gives the hash of the
  // empty message.
  EXPECT_EQ(sha256.digest({sign_test::bytes_of("a"), sign_test::bytes_of("bc")}), abc);
  EXPECT_EQ(sha256.digest({Bytes{}, sign_test::bytes_of("abc"), Bytes{}}), abc);
  EXPECT_EQ(sha256.digest({}),
            hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  // SHA-512/256 has the same 32-byte output as SHA-256, so the size alone would not show a mix-up
  // of the two; the inequality does.
  const DigestAlg t = DigestAlg::Sha512_256;
  EXPECT_NE(t.digest({sign_test::bytes_of("abc")}), abc);
  EXPECT_EQ(t.digest({sign_test::bytes_of("abc")}).size(), 32u);
}

TEST(Digest, EveryAlgorithmAgreesWithOpensslAndItsTable) {
  folvex_testing::TempDir dir;
  const Bytes data = sign_test::bytes_of("digest me, in two pieces");
  folvex_testing::write_file(dir / "data", data);
  // openssl's names, in the order of DigestAlg::Value, because the loop uses one index for both. A
  // new algorithm needs its name at the matching place, or the index runs past the end of this
  // array.
  const char *names[] = {"sha1",       "sha224",   "sha256",   "sha384",   "sha512",   "sha512-224",
                         "sha512-256", "sha3-224", "sha3-256", "sha3-384", "sha3-512", "ripemd160"};
  for (std::size_t i = 0; i < DigestAlg::count; ++i) {
    const DigestAlg d(static_cast<DigestAlg::Value>(i));
    SCOPED_TRACE(std::string(d.name()));
    openssl({"dgst", std::string("-") + names[i], "-binary", "-out", dir / "d", dir / "data"});
    const Bytes want = sign_test::file_bytes(dir / "d");
    // The 24 bytes are hashed as 5 + 19, which has to agree with openssl reading the file in one
    // go.
    EXPECT_EQ(d.digest({ByteView(data).first(5), ByteView(data).subspan(5)}), want);
    EXPECT_EQ(want.size(), d.output_len());
    // The way from algorithm to OID and back has to be lossless. Two algorithms with the same OID
    // would fail here for one of them, since the lookup can return just one.
    EXPECT_EQ(DigestAlg::from_oid(d.oid()), d);
  }
}

TEST(Digest, NamesAndIdentifiers) {
  EXPECT_EQ(DigestAlg::from_oid("2.16.840.1.101.3.4.2.1"), DigestAlg::Sha256);
  EXPECT_EQ(DigestAlg::from_oid("2.16.840.1.101.3.4.2.10"), DigestAlg::Sha3_512);
  // The lookup compares the whole text. The first entry begins with the complete SHA-256
  // identifier, so a prefix match would accept it; the others show that a leading zero, a trailing
  // dot or a display name is not normalised into a match.
  for (const char *none : {"2.16.840.1.101.3.4.2.11", "1.2.840.113549.2.5",
                           "2.16.840.1.101.3.4.2.01", "2.16.840.1.101.3.4.2.1.", "SHA-256"})
    EXPECT_FALSE(DigestAlg::from_oid(none)) << none;
  EXPECT_EQ(DigestAlg(DigestAlg::Sha512_224).name(), "SHA-512/224");
  EXPECT_EQ(DigestAlg(DigestAlg::Ripemd160).name(), "RIPEMD-160");
  // Two different algorithms may share an output length, so a digest's size cannot be used to find
  // out which one made it.
  const DigestAlg a = DigestAlg::Sha3_256, b = DigestAlg::Sha512_256;
  EXPECT_NE(a.name(), b.name());
  EXPECT_NE(a.oid(), b.oid());
  EXPECT_EQ(a.output_len(), b.output_len());
}

TEST(PublicKeys, ReadsSignatureAlgorithms) {
  // The expected text is in the form sig_alg_result() writes. Two kinds of failure are kept apart:
  // "malformed" for an encoding that breaks the structure, "not supported" for one that reads well
  // but names something unknown.
  struct Case {
    const char *der;
    // A std::string rather than a pointer, so that the text put together by malformed() lives as
    // long as the table.
    std::string want;
  } cases[] = {
      {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00", "RsaPkcs1 SHA-256"},
      {"30 0B 06 09 2A 86 48 86 F7 0D 01 01 0B", "RsaPkcs1 SHA-256"},
      {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00", "RsaPkcs1 -"},
      {"30 0A 06 08 2A 86 48 CE 3D 04 03 02", "Ecdsa SHA-256"},
      {"30 09 06 07 2A 86 48 CE 3D 02 01", "Ecdsa -"},
      {"30 0C 06 0A 04 00 7F 00 07 01 01 04 01 06", "Ecdsa RIPEMD-160"},
      {"30 05 06 03 2B 65 70", "Ed25519 -"},
      {"30 00", malformed("empty algorithm")},
      {"30 0B 06 09 60 86 48 01 65 03 04 03 02",
       "not supported: signature algorithm 2.16.840.1.101.3.4.3.2"},
      // RSASSA-PSS: no parameters, NULL, then SHA-256 everywhere with salt 32.
      {"30 0B 06 09 2A 86 48 86 F7 0D 01 01 0A", "RsaPss SHA-1 SHA-1 20"},
      {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0A 05 00", "RsaPss SHA-1 SHA-1 20"},
      {"30 41 06 09 2A 86 48 86 F7 0D 01 01 0A 30 34 A0 0F 30 0D 06 09 60 86 48 01 65 03 04 02 01 "
       "05 00"
       " A1 1C 30 1A 06 09 2A 86 48 86 F7 0D 01 01 08 30 0D 06 09 60 86 48 01 65 03 04 02 01 05 00"
       " A2 03 02 01 20",
       "RsaPss SHA-256 SHA-256 32"},
      {"30 14 06 09 2A 86 48 86 F7 0D 01 01 0A 30 07 A1 05 30 03 06 01 00",
       "not supported: PSS mask generation function other than MGF1"},
      {"30 1E 06 09 2A 86 48 86 F7 0D 01 01 0A 30 11 A1 0F 30 0D 06 09 2A 86 48 86 F7 0D 01 01 08"
       " 30 00",
       malformed("MGF1 hash")},
      {"30 1C 06 09 2A 86 48 86 F7 0D 01 01 0A 30 0F A1 0D 30 0B 06 09 2A 86 48 86 F7 0D 01 01 08",
       malformed("MGF1 hash")},
      {"30 12 06 09 2A 86 48 86 F7 0D 01 01 0A 30 05 A2 03 02 01 FF",
       malformed("expected a small non-negative INTEGER")},
      {"30 1A 06 09 2A 86 48 86 F7 0D 01 01 0A 30 0D A2 0B 02 09 01 00 00 00 00 00 00 00 00",
       malformed("expected a small non-negative INTEGER")},
      {"30 14 06 09 2A 86 48 86 F7 0D 01 01 0A 30 07 A0 05 30 03 06 01 00",
       "not supported: digest 0.0"},
      {"30 10 06 09 2A 86 48 86 F7 0D 01 01 0A 30 03 A0 01 30",
       "malformed data: truncated DER length"},
      {"30 13 06 09 2A 86 48 86 F7 0D 01 01 0A 30 06 A2 04 02 01 14 00",
       malformed("trailing bytes after DER element")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.der);
    EXPECT_EQ(sig_alg_result(hex(c.der)), c.want);
  }
}

TEST(PublicKeys, ReadsWritesAndDescribesSubjectPublicKeys) {
  auto &k = OpensslKeys::get();
  struct Case {
    const char *name;
    PublicKey::Kind kind;
    const char *description;
  } cases[] = {
      {"rsa", PublicKey::Kind::Rsa, "RSA 2048-bit"},
      {"P-256", PublicKey::Kind::P256, "ECDSA P-256"},
      {"P-384", PublicKey::Kind::P384, "ECDSA P-384"},
      {"P-521", PublicKey::Kind::P521, "ECDSA P-521"},
      {"brainpoolP256r1", PublicKey::Kind::BrainpoolP256r1, "ECDSA brainpoolP256r1"},
      {"brainpoolP384r1", PublicKey::Kind::BrainpoolP384r1, "ECDSA brainpoolP384r1"},
      {"brainpoolP512r1", PublicKey::Kind::BrainpoolP512r1, "ECDSA brainpoolP512r1"},
      {"ed25519", PublicKey::Kind::Ed25519, "Ed25519"},
  };
  folvex_testing::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const PublicKey key = k.public_key(c.name);
    EXPECT_EQ(key.kind, c.kind);
    EXPECT_EQ(key.describe(), c.description);
    // A second export of the same private key, made apart from the one that public_key() read.
    // Equality means that parsing and writing back lose nothing and use the same DER form as
    // openssl.
    openssl({"pkey", "-in", k.pem(c.name), "-pubout", "-outform", "DER", "-out", dir / "p"});
    EXPECT_EQ(key.spki(), sign_test::file_bytes(dir / "p"));
  }
  // A modulus with its sign byte and one of 2047 bits in 256 bytes are both 2048-bit keys.
  PublicKey rsa;
  // Filled in by hand, because openssl sets the top bit of the moduli it generates and would not
  // yield the 2047-bit case.
  rsa.kind = PublicKey::Kind::Rsa;
  rsa.modulus = Bytes(256, 0xFF);
  // 0x7F has seven significant bits, so the number has 7 + 255 * 8 = 2047 bits, while the size
  // reported is that of its 256 bytes, 256 * 8 = 2048.
  rsa.modulus[0] = 0x7F;
  EXPECT_EQ(rsa.describe(), "RSA 2048-bit");
  // Non-minimal INTEGERs are written back minimal.
  const Bytes loose = hex("30 1E 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00 03 0D 00"
                          " 30 0A 02 04 00 00 C1 01 02 02 00 03");
  auto read = PublicKey::from_spki(*der::Tlv::only(loose, false));
  ASSERT_TRUE(read);
  // One zero stays in front of C1, whose top bit is set and would otherwise make the INTEGER
  // negative. 03 needs no such byte and loses its zero.
  EXPECT_EQ(read->modulus, hex("00 C1 01"));
  EXPECT_EQ(read->exponent, hex("03"));
  // The key bits are written from the parsed numbers, not copied from the input: with one zero
  // dropped from each number, the ten content bytes of the sequence become eight.
  EXPECT_EQ(read->key_bits(), hex("30 08 02 03 00 C1 01 02 01 03"));
}

TEST(PublicKeys, KeysThatCannotBeUsedReadAsOther) {
  // A well-formed key of an unknown type or curve is still read, as Kind::Other with a description
  // of what it is. An error is kept for input whose structure is broken.
  struct Case {
    const char *der;
    const char *want; // the describe() text, or the error
  } cases[] = {
      {"30 13 30 09 06 07 2A 86 48 CE 3D 02 01 03 06 00 04 01 02 03 04",
       "unsupported (elliptic curve ?)"},
      {"30 15 30 0B 06 07 2A 86 48 CE 3D 02 01 06 00 03 06 00 04 01 02 03 04",
       "unsupported (elliptic curve )"},
      {"30 12 30 09 06 07 2A 86 48 CE 38 04 01 03 05 00 01 02 03 04",
       "unsupported (public key algorithm 1.2.840.10040.4.1)"},
      {"30 14 30 0B 06 09 2A 86 48 86 F7 0D 01 01 0A 03 05 00 01 02 03 04",
       "unsupported (public key algorithm 1.2.840.113549.1.1.10)"},
      {"30 16 30 09 06 07 2A 86 48 CE 3D 02 01 03 06 00 04 01 02 03 04 02 01 00",
       "malformed data: SubjectPublicKeyInfo"},
      {"30 13 30 09 06 07 2A 86 48 CE 3D 02 01 03 06 01 04 01 02 03 04",
       "malformed data: expected a whole-byte BIT STRING"},
      {"30 0A 30 00 03 06 00 04 01 02 03 04", "malformed data: key algorithm"},
      {"30 15 30 0B 06 07 2A 86 48 CE 3D 02 01 30 00 03 06 00 04 01 02 03 04",
       "malformed data: expected an OID"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.der);
    // Held in a named variable because the element is parsed from it and the checks below compare
    // the key with the same bytes.
    const Bytes der_bytes = hex(c.der);
    auto key = PublicKey::from_spki(*der::Tlv::only(der_bytes, false));
    EXPECT_EQ(key ? key->describe() : key.error().message(), c.want);
    if (key && key->kind == PublicKey::Kind::Other) {
      // A key that cannot be interpreted has to come back byte for byte as it was read.
      EXPECT_EQ(key->spki(), der_bytes);
      const Bytes bits = key->key_bits();
      // The key bits are the last part of the structure, so they have to equal the tail of the
      // input of the same length. An empty result would match any tail, which is why the size is
      // checked as well.
      EXPECT_EQ(bits, Bytes(der_bytes.end() - static_cast<long>(bits.size()), der_bytes.end()));
      EXPECT_GE(bits.size(), 4u);
      Notes notes;
      // The zero digest and signature do not matter: such a key gives an error that carries its
      // description, not "false", so the caller can tell "could not check" from "does not match".
      EXPECT_EQ(outcome(key->verify_noting(alg(SK::Ecdsa), DigestAlg::Sha256, Bytes(32), Bytes(64),
                                           notes)),
                "not supported: " + key->description);
    }
  }
}

TEST(Verify, RsaPkcs1WithEveryDigestOpensslOffers) {
  auto &k = OpensslKeys::get();
  const PublicKey key = k.public_key("rsa");
  // In the order of DigestAlg::Value again, since the index selects both the openssl option and
  // the algorithm to verify with.
  const char *names[] = {"sha1",       "sha224",   "sha256",   "sha384",   "sha512",   "sha512-224",
                         "sha512-256", "sha3-224", "sha3-256", "sha3-384", "sha3-512", "ripemd160"};
  for (std::size_t i = 0; i < DigestAlg::count; ++i) {
    const DigestAlg d(static_cast<DigestAlg::Value>(i));
    SCOPED_TRACE(names[i]);
    const Bytes signature = k.dgst_sign("rsa", names[i], message);
    Notes notes;
    EXPECT_EQ(verify(key, alg(SK::RsaPkcs1, d), d, signature, &notes), "true");
    // Notes report tolerated deviations, so an ordinary signature from openssl has to leave none.
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(verify(key, alg(SK::RsaPkcs1, d), d, flip(signature, 100)), "false");
    // An RSA key with an ECDSA algorithm is simply not a match.
    EXPECT_EQ(verify(key, alg(SK::Ecdsa, d), d, signature), "false");
  }
}

TEST(Verify, RsaPssWithSaltLengthsTwentyAndThirtyTwo) {
  auto &k = OpensslKeys::get();
  const PublicKey key = k.public_key("rsa");
  for (const std::uint64_t salt : {20u, 32u}) {
    SCOPED_TRACE(salt);
    const Bytes signature = k.dgst_sign(
        "rsa", "sha256", message,
        {"-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:" + std::to_string(salt)});
    // The salt length is an exact requirement and is not worked out from the signature: a
    // signature with salt 20 fails when 32 is stated, and the other way round.
    const SignatureAlgorithm pss{SK::RsaPss, DigestAlg::Sha256, salt, DigestAlg::Sha256};
    EXPECT_EQ(verify(key, pss, DigestAlg::Sha256, signature), "true");
    EXPECT_EQ(verify(key, pss, DigestAlg::Sha256, flip(signature, 7)), "false");
    SignatureAlgorithm other_salt = pss;
    other_salt.salt_length = salt == 20 ? 32 : 20;
    EXPECT_EQ(verify(key, other_salt, DigestAlg::Sha256, signature), "false");
  }
  // The defaults (SHA-1 in MGF1, salt 20) do not verify a SHA-256 salt-32 signature.
  const Bytes signature =
      k.dgst_sign("rsa", "sha256", message,
                  {"-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:32"});
  // The digest handed over is SHA-256 although the algorithm names SHA-1. That disagreement gives
  // "false" like any other mismatch, not an error.
  const SignatureAlgorithm defaults{SK::RsaPss, DigestAlg::Sha1, 20, DigestAlg::Sha1};
  EXPECT_EQ(verify(key, defaults, DigestAlg::Sha256, signature), "false");
}

TEST(Verify, RsaTolerancesAddTheirNotesInOrder) {
  auto &k = OpensslKeys::get();
  const PublicKey key = k.public_key("rsa");
  const DigestAlg d = DigestAlg::Sha256;
  const Bytes digest = d.digest({message});
  // A DigestInfo without the NULL, padded by pkeyutl as PKCS#1 type 1.
  const Bytes bare = k.pkeyutl_sign("rsa", rsa_pad::digest_info(d, digest, false), {});
  Notes notes;
  // Calls verify_noting() directly, because the digest has already been computed to build the
  // DigestInfo by hand.
  EXPECT_EQ(outcome(key.verify_noting(alg(SK::RsaPkcs1, d), d, digest, bare, notes)), "true");
  EXPECT_EQ(notes, Notes{std::string(note_no_null)});
  // One zero byte in front makes 257 bytes of the same number, so the signature still holds and
  // just its length is off.
  Bytes longer{0x00};
  longer.insert(longer.end(), bare.begin(), bare.end());
  // Emptied so that the next comparison sees the notes of one call.
  notes.clear();
  EXPECT_EQ(outcome(key.verify_noting(alg(SK::RsaPkcs1, d), d, digest, longer, notes)), "true");
  // The sequence counts in this comparison: the remark on the length comes before the one on the
  // DigestInfo.
  EXPECT_EQ(notes, (Notes{std::string(note_length), std::string(note_no_null)}));

  // Raw encodings with eight and with seven 0xFF bytes of padding: a 2048-bit key leaves room
  // for a DigestInfo of 246 (or 247) bytes, so the "digest" is stretched to fit.
  for (const std::size_t ffs : {8u, 7u}) {
    SCOPED_TRACE(ffs);
    // The 3 stands for the bytes 00 01 and the 00 after the padding. The 21 is the DER around the
    // digest: 19 bytes for an ordinary SHA-256 DigestInfo, plus one for each of the two lengths
    // that exceed 127 and need the long form. Eight FF bytes thus leave 256 - 3 - 8 - 21 = 224
    // bytes of digest, seven leave 225.
    const Bytes long_digest(256 - 3 - ffs - 21, 0x5A);
    const Bytes t = rsa_pad::digest_info(d, long_digest, true);
    // The raw operation needs a block of exactly the modulus length. With eight FF bytes the
    // DigestInfo is 224 + 21 = 245 bytes, and 245 + 3 + 8 = 256.
    ASSERT_EQ(t.size() + 3 + ffs, 256u);
    // The leading zero keeps the block, read as a number, below the modulus.
    Bytes em{0x00, 0x01};
    em.insert(em.end(), ffs, 0xFF);
    em.push_back(0x00);
    em.insert(em.end(), t.begin(), t.end());
    const Bytes raw = k.pkeyutl_raw("rsa", em);
    Notes n;
    // The stretched digest is passed in directly, since verify() would hash the message instead.
    // Eight padding bytes are the minimum in PKCS#1 v1.5, so the block with seven must fail
    // although the rest of it is well formed.
    EXPECT_EQ(outcome(key.verify_noting(alg(SK::RsaPkcs1, d), d, long_digest, raw, n)),
              ffs == 8 ? "true" : "false");
  }
  // Values of 0 and of the modulus are not signatures, and not errors.
  EXPECT_EQ(verify(key, alg(SK::RsaPkcs1, d), d, Bytes(256, 0)), "false");
  // The largest value an RSA signature can have is n - 1, so n itself is the first one out of
  // range.
  EXPECT_EQ(verify(key, alg(SK::RsaPkcs1, d), d, key.modulus), "false");
}

TEST(Verify, RsaKeysThatCannotBeUsed) {
  struct Case {
    // Plain magnitudes without a sign byte, set directly so that the checks made at verification
    // are reached without going through the DER reader.
    Bytes modulus, exponent;
    const char *reason;
  } cases[] = {
      {Bytes(256, 0xFF), hex("01"), "public exponent too small"},
      {Bytes(256, 0xFF), hex("02"), "invalid exponent"},
      {Bytes(1025, 0xFF), hex("01 00 01"), "modulus too large"},
      {hex("0F"), hex("11"), "invalid modulus"},
      {hex("FF FE"), hex("03"), "invalid modulus"},
      {Bytes(256, 0xFF), hex("02 00 00 00 01"), "public exponent too large"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    PublicKey key;
    key.kind = PublicKey::Kind::Rsa;
    key.modulus = c.modulus;
    key.exponent = c.exponent;
    // The key is judged before the signature: the filler signature would give "false" with a
    // usable key, but here the error about the key has to appear.
    EXPECT_EQ(verify(key, alg(SK::RsaPkcs1, DigestAlg::Sha256), DigestAlg::Sha256, Bytes(256, 1)),
              malformed(std::string("RSA key: ") + c.reason));
  }
  PublicKey largest;
  largest.kind = PublicKey::Kind::Rsa;
  // The upper limits are inclusive. 1024 bytes of modulus (8192 bits) and the exponent 2^33 - 1
  // are accepted, so the result is a mere mismatch; one byte more, or the exponent 2^33 + 1 from
  // the table, is an error.
  largest.modulus = Bytes(1024, 0xFF);
  largest.exponent = hex("01 FF FF FF FF");
  EXPECT_EQ(
      verify(largest, alg(SK::RsaPkcs1, DigestAlg::Sha256), DigestAlg::Sha256, Bytes(1024, 1)),
      "false");
}

TEST(Verify, EcdsaOnAllSixCurves) {
  auto &k = OpensslKeys::get();
  // Most rows pair a curve with a digest of about its own size. SHA-1 on P-384 and SHA-256 on
  // brainpoolP512r1 are shorter than the group order, and such a digest has to be used whole.
  struct Case {
    const char *curve;
    const char *digest;
    DigestAlg alg;
  } cases[] = {
      {"P-256", "sha256", DigestAlg::Sha256},
      {"P-384", "sha384", DigestAlg::Sha384},
      {"P-384", "sha1", DigestAlg::Sha1},
      {"P-521", "sha512", DigestAlg::Sha512},
      {"brainpoolP256r1", "sha256", DigestAlg::Sha256},
      {"brainpoolP384r1", "sha384", DigestAlg::Sha384},
      {"brainpoolP512r1", "sha512", DigestAlg::Sha512},
      {"brainpoolP512r1", "sha256", DigestAlg::Sha256},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.curve) + " " + c.digest);
    const PublicKey key = k.public_key(c.curve);
    const Bytes signature = k.dgst_sign(c.curve, c.digest, message);
    Notes notes;
    EXPECT_EQ(verify(key, alg(SK::Ecdsa, c.alg), c.alg, signature, &notes), "true");
    EXPECT_TRUE(notes.empty());
    // Counted from the end because the DER length varies from one signature to the next. The third
    // byte from the end lies within s, so the structure still parses and the check fails on the
    // numbers.
    EXPECT_EQ(verify(key, alg(SK::Ecdsa, c.alg), c.alg, flip(signature, signature.size() - 3)),
              "false");
    EXPECT_EQ(verify(key, alg(SK::RsaPkcs1, c.alg), c.alg, signature), "false");
  }
}

TEST(Verify, EcdsaSignatureFormsAndTheirNotes) {
  auto &k = OpensslKeys::get();
  const PublicKey key = k.public_key("P-256");
  const DigestAlg d = DigestAlg::Sha256;
  const Bytes der_sig = k.dgst_sign("P-256", "sha256", message);
  Notes scratch;
  // Turns the DER form into r and s at a fixed width of 32 bytes each, 64 in all, which is also
  // the raw form tested below.
  const Bytes rs = *keys::ecdsa_rs(der_sig, 32, scratch);
  // openssl's own signature has to be free of notes, or the altered forms could not be told from
  // the starting point.
  ASSERT_TRUE(scratch.empty());
  // Both are views into rs, so rs must stay alive and unchanged while they are used.
  const ByteView r = ByteView(rs).first(32), s = ByteView(rs).subspan(32);
  // Wraps the given bytes as INTEGER contents without minimising them or adding a sign byte, which
  // makes it possible to build the encodings that a proper DER writer avoids.
  const auto sequence = [](std::initializer_list<ByteView> ints) {
    Bytes body;
    for (const ByteView i : ints) {
      const Bytes t = der::tlv(0x02, i);
      body.insert(body.end(), t.begin(), t.end());
    }
    return der::tlv(0x30, body);
  };
  // Two zeros, because a single one would be the correct sign byte whenever the top bit of r is
  // set. With two, at least one is needless for any r.
  Bytes padded_r{0x00, 0x00};
  padded_r.insert(padded_r.end(), r.begin(), r.end());
  Bytes trailing = der_sig;
  trailing.insert(trailing.end(), {0x00, 0x00});
  Bytes trailing_junk = der_sig;
  trailing_junk.push_back(0x01);
  // Its first byte is not zero, so nothing can be trimmed to bring it down to the 32 bytes of the
  // curve.
  Bytes long_r(33, 0x01);
  const Bytes s_uint = der::uint(s);
  // Skips the tag and the length. The length takes one byte, as the content is at most 33 bytes
  // long.
  const ByteView s_int = ByteView(s_uint).subspan(2); // s with its sign byte, as DER writes it
  struct Case {
    const char *what;
    Bytes signature;
    const char *result;
    // The exact list expected. The signatures that come out as "false" here leave it empty, even
    // where the form itself was unusual.
    std::vector<std::string_view> notes;
  } cases[] = {
      {"raw r and s", rs, "true", {note_raw}},
      {"two zero bytes after", trailing, "true", {note_not_canonical}},
      {"a non-zero byte after", trailing_junk, "false", {}},
      {"needless zeros before r", sequence({padded_r, s}), "true", {note_not_canonical}},
      {"r of 33 significant bytes", sequence({long_r, s_int}), "false", {}},
      {"63 raw bytes", Bytes(rs.begin(), rs.end() - 1), "false", {}},
      {"r = 0", sequence({Bytes{0x00}, s_int}), "false", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Notes notes;
    EXPECT_EQ(verify(key, alg(SK::Ecdsa, d), d, c.signature, &notes), c.result);
    EXPECT_EQ(notes, Notes(c.notes.begin(), c.notes.end()));
  }
}

TEST(Verify, EcdsaPointEncodings) {
  auto &k = OpensslKeys::get();
  const PublicKey key = k.public_key("P-256");
  const DigestAlg d = DigestAlg::Sha256;
  const Bytes signature = k.dgst_sign("P-256", "sha256", message);
  // The uncompressed point has 65 bytes: one for the form, 32 for x and 32 for y.
  const Bytes x(key.point.begin() + 1, key.point.begin() + 33);
  const Bytes y(key.point.begin() + 33, key.point.end());
  // Builds a copy of the key with another form byte, followed by x and, if asked for, y.
  const auto with = [&](std::uint8_t form, bool take_y) {
    PublicKey other = key;
    other.point = {form};
    other.point.insert(other.point.end(), x.begin(), x.end());
    if (take_y)
      other.point.insert(other.point.end(), y.begin(), y.end());
    return other;
  };
  using folvex_platform::crypto::BigNum;
  const BigNum p =
      BigNum::from_bytes(hex("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF"));
  const BigNum by = BigNum::from_bytes(y);
  // The compact form carries x without the parity of y, and the smaller of y and p - y is taken.
  // The key is random, so the expected answer has to be computed: if y were p - 5, decoding would
  // give 5, the negated point, and the signature would not match.
  const bool y_is_smaller = BigNum::compare(by, BigNum::sub(p, by)) < 0;
  PublicKey off_curve = key;
  // For a given x just y and p - y lie on the curve, so a changed y leaves it.
  off_curve.point.back() ^= 1;
  PublicKey identity = key;
  identity.point = {0x00};
  struct Case {
    const char *what;
    PublicKey key;
    // "false" means that the bytes decoded to a valid point that is not the signer's, as with the
    // opposite parity. Forms that are not accepted as a key at all give the malformed error
    // instead.
    std::string result;
  } cases[] = {
      {"compressed", with(static_cast<std::uint8_t>(0x02 | (y.back() & 1)), false), "true"},
      {"compressed, other parity", with(static_cast<std::uint8_t>(0x03 ^ (y.back() & 1)), false),
       "false"},
      {"compact", with(0x05, false), y_is_smaller ? "true" : "false"},
      {"hybrid", with(static_cast<std::uint8_t>(0x06 | (y.back() & 1)), true),
       malformed("P-256 key")},
      {"identity", identity, malformed("P-256 key")},
      {"off the curve", off_curve, malformed("P-256 key")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(verify(c.key, alg(SK::Ecdsa, d), d, signature), c.result);
  }
}

TEST(Verify, BrainpoolP512r1KeysAndRanges) {
  auto &k = OpensslKeys::get();
  const PublicKey key = k.public_key("brainpoolP512r1");
  const Bytes signature = k.dgst_sign("brainpoolP512r1", "sha512", message);
  PublicKey compressed = key;
  // Keeps the form byte and the 64 bytes of x out of the 129-byte uncompressed point. Unlike on
  // P-256, a compressed key is refused on this curve, so the parity chosen next does not matter.
  compressed.point.resize(65);
  compressed.point[0] = 0x02;
  const DigestAlg d = DigestAlg::Sha512;
  EXPECT_EQ(verify(compressed, alg(SK::Ecdsa, d), d, signature),
            malformed("brainpoolP512r1 key or signature"));
  // With the same unusable key, five bytes that cannot be a signature give "false" and not the key
  // error: the form of the signature is looked at first.
  EXPECT_EQ(verify(compressed, alg(SK::Ecdsa, d), d, Bytes(5, 1)), "false");
  // s = n is out of range.
  Notes notes;
  Bytes rs = *keys::ecdsa_rs(signature, 64, notes);
  const Bytes n = hex("aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330870553e5c414c"
                      "a92619418661197fac10471db1d381085ddaddb58796829ca90069");
  // s fills the second half of the 128 bytes, from offset 64. Valid values run from 1 to n - 1, so
  // n is the first one too large.
  std::copy(n.begin(), n.end(), rs.begin() + 64);
  EXPECT_EQ(verify(key, alg(SK::Ecdsa, d), d, rs), "false");
  // A digest longer than 64 bytes is cut to its first 64.
  Bytes digest = d.digest({message});
  // SHA-512 already fills the 64 bytes of the group order. The 67-byte version has the same first
  // 64, so the original signature has to hold for it.
  Bytes longer = digest;
  longer.insert(longer.end(), {1, 2, 3});
  EXPECT_EQ(outcome(key.verify_noting(alg(SK::Ecdsa, d), d, longer, signature, notes)), "true");
}

TEST(Verify, Ed25519SignsTheMessage) {
  auto &k = OpensslKeys::get();
  const PublicKey key = k.public_key("ed25519");
  // "-rawin" hands over the message itself, since Ed25519 does its own hashing as part of signing.
  const Bytes signature = k.pkeyutl_sign("ed25519", message, {"-rawin"});
  const SignatureAlgorithm ed = alg(SK::Ed25519);
  EXPECT_EQ(outcome(key.verify_message(ed, message, signature)), "true");
  // Byte 40 lies in S, the second half of the 64-byte signature; the first 32 bytes are R.
  EXPECT_EQ(outcome(key.verify_message(ed, message, flip(signature, 40))), "false");
  EXPECT_EQ(outcome(key.verify_message(ed, message, Bytes(signature.begin(), signature.end() - 1))),
            "false");
  // An algorithm that does not fit the key is a mismatch here too, just as in verify_noting().
  EXPECT_EQ(outcome(key.verify_message(alg(SK::Ecdsa), message, signature)), "false");
  Notes notes;
  // Asking for a check against a digest is an error and not "false", because without the message
  // nothing can be said about the signature.
  EXPECT_EQ(outcome(key.verify_noting(ed, DigestAlg::Sha512, Bytes(64), signature, notes)),
            "not supported: Ed25519 signs the message, not a digest");
  PublicKey short_key = key;
  // A key of 31 bytes is reported as malformed, whereas a signature one byte short was simply
  // "false".
  short_key.point.pop_back();
  EXPECT_EQ(outcome(short_key.verify_message(ed, message, signature)), malformed("Ed25519 key"));
  EXPECT_EQ(outcome(k.public_key("rsa").verify_message(ed, message, signature)), "false");
}

TEST(Verify, Ed25519TestVectorsAndSmallOrderPoints) {
  const SignatureAlgorithm ed = alg(SK::Ed25519);
  const auto ed_key = [](const Bytes &point) {
    PublicKey key;
    key.kind = PublicKey::Kind::Ed25519;
    key.point = point;
    return key;
  };
  // RFC 8032, 7.1, tests 1 and 2.
  EXPECT_EQ(outcome(ed_key(hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"))
                        .verify_message(
                            ed, {},
                            hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555f"
                                "b8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"))),
            "true");
  EXPECT_EQ(outcome(ed_key(hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"))
                        .verify_message(
                            ed, hex("72"),
                            hex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da08"
                                "5ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"))),
            "true");
  // OpenSSL says this one verifies: the identity as key, R the identity and S = 0.
  const Bytes identity = hex("0100000000000000000000000000000000000000000000000000000000000000");
  Bytes identity_sig = identity;
  // Appends 32 zero bytes as S. The equation S*B = R + k*A then holds for any message, since both
  // sides are the identity, so the refusal has to come from a check beyond the equation.
  identity_sig.resize(64, 0);
  EXPECT_EQ(outcome(ed_key(identity).verify_message(ed, sign_test::bytes_of("any"), identity_sig)),
            "false");

  const char *small_order[] = {
      "0100000000000000000000000000000000000000000000000000000000000000",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
  };
  // The first RFC vector again, whose message is empty, so each substitution below changes one
  // half of a pair known to verify.
  const Bytes valid_key = hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Bytes valid_sig = hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8"
                              "821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  // Each point is tried once as the key and once as R. Both have to end in "false", not in an
  // error about the key.
  for (const char *encoding : small_order) {
    SCOPED_TRACE(encoding);
    Bytes as_r = valid_sig;
    const Bytes point = hex(encoding);
    // Replaces the first 32 bytes, R, and leaves S as it was.
    std::copy(point.begin(), point.end(), as_r.begin());
    EXPECT_EQ(outcome(ed_key(point).verify_message(ed, {}, valid_sig)), "false");
    EXPECT_EQ(outcome(ed_key(valid_key).verify_message(ed, {}, as_r)), "false");
  }
  // Non-canonical y and a negative zero x do not decode as keys.
  EXPECT_EQ(outcome(ed_key(hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"))
                        .verify_message(ed, {}, valid_sig)),
            malformed("Ed25519 key"));
  // With y = 1 the curve equation leaves x = 0, and zero has no negative counterpart for the sign
  // bit to select. This is a failure to decode, hence the malformed error where the small-order
  // points gave "false".
  EXPECT_EQ(outcome(ed_key(hex("0100000000000000000000000000000000000000000000000000000000000080"))
                        .verify_message(ed, {}, valid_sig)),
            malformed("Ed25519 key"));
}
