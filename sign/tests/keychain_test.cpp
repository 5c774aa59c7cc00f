// Keychain identities: the empty store of this system, and a store over digital-ID files that
// shows the listing's order, deduplication, the smart-card filter, finding by reference and by
// name, and the signature algorithm chosen for each key kind and digest.
#include <gtest/gtest.h>

#include "folvex/sign/keychain.h"
#include "pkcs12_test_support.h"

namespace keychain_test {

using namespace folvex_sign;
using keychain::Algorithm;
using keys::DigestAlg;

// A key reference that signs with a digital ID's own key and records the algorithms asked for.
class FileKey : public keychain::KeyRef {
public:
  explicit FileKey(keys::PrivateKey key) : key_(std::move(key)) {}
  std::expected<Bytes, std::string> create_signature(Algorithm algorithm,
                                                     ByteView message) const override {
    asked.push_back(algorithm);
    const DigestAlg digest =
        algorithm == Algorithm::RsaPkcs1v15Sha384 || algorithm == Algorithm::EcdsaX962Sha384
            ? DigestAlg::Sha384
        : algorithm == Algorithm::RsaPkcs1v15Sha512 || algorithm == Algorithm::EcdsaX962Sha512
            ? DigestAlg::Sha512
            : DigestAlg::Sha256;
    auto signature = key_.sign(digest, message);
    if (!signature)
      return std::unexpected("the key refused: " + signature.error().message());
    return std::move(*signature);
  }
  mutable std::vector<Algorithm> asked;

private:
  keys::PrivateKey key_;
};

// A store whose keychain and token searches list the identities of digital-ID files.
class FileStore : public keychain::Store {
public:
  keychain::Status open_keychain(std::string_view path) override {
    opened = std::string(path);
    return {};
  }
  keychain::Outcome search(bool tokens) override { return tokens ? token : keychain; }

  // The identity as read from a digital-ID file of its own, its key wrapped as the store's.
  static keychain::Found found(const pkcs12::DigitalId &id) {
    const Bytes file = p12_test::pfx(
        {p12_test::data_info({p12_test::key_bag(id.key), p12_test::cert_bag(id.certificate.der)})});
    auto opened = pkcs12::open(file, "");
    EXPECT_TRUE(opened);
    return {opened->certificate.der, std::make_shared<FileKey>(opened->key)};
  }

  keychain::Outcome keychain, token;
  std::optional<std::string> opened;
};

x509::Certificate with_key_usage(const keys::PrivateKey &key, std::string_view cn,
                                 std::uint8_t usage_bits) {
  // A certificate whose key usage is the given first octet (0x20: keyEncipherment alone).
  const x509::Name name = x509::Name::build(cn, "", "", "", "");
  const Bytes alg = key.signature_algorithm(DigestAlg::Sha256);
  const Bytes usage =
      der::seq({der::oid("2.5.29.15"), der::tlv(0x04, Bytes{0x03, 0x02, 0x05, usage_bits})});
  const Bytes tbs = der::seq(
      {der::tlv(0xA0, der::uint(Bytes{2})), der::uint(Bytes{7}), alg, name.der,
       der::seq({der::Time{2025, 1, 1, 0, 0, 0}.encode(), der::Time{2030, 1, 1, 0, 0, 0}.encode()}),
       name.der, key.public_key.spki(), der::tlv(0xA3, der::seq({usage}))});
  auto cert = x509::Certificate::parse(
      der::seq({tbs, alg, der::bit_string(*key.sign(DigestAlg::Sha256, tbs))}));
  EXPECT_TRUE(cert) << cert.error().message();
  return *cert;
}

TEST(Keychain, ThisSystemListsNoIdentity) {
  auto listed = keychain::identities(std::nullopt);
  ASSERT_TRUE(listed) << listed.error().message();
  EXPECT_TRUE(listed->empty());
  const std::string text = "keychain:" + std::string(64, 'a');
  EXPECT_EQ(keychain::find(text).error().message(), "no Keychain identity " + text);
  EXPECT_EQ(keychain::identities("/tmp/login.keychain").error().message(),
            "/tmp/login.keychain: The specified keychain could not be found.");
}

TEST(Keychain, ReferenceIsThePrefixAndTheCertificatesSha256) {
  const pkcs12::DigitalId id = p12_test::new_identity("Ref");
  const std::string ref = keychain::reference(id.certificate);
  EXPECT_EQ(ref.size(), 73u);
  // openssl's digest of the same certificate, "SHA2-256(stdin)= {hex}".
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "c.der", id.certificate.der);
  const std::string out = sign_test::openssl({"dgst", "-sha256", (dir / "c.der").string()});
  EXPECT_EQ(ref, "keychain:" + out.substr(out.find("= ") + 2, 64));
}

TEST(Keychain, ListsKeychainThenNewTokenIdentities) {
  const pkcs12::DigitalId a = p12_test::new_identity("Alice");
  const pkcs12::DigitalId b = p12_test::new_identity("Bob");
  const pkcs12::DigitalId c = p12_test::new_identity("Carol");
  pkcs12::DigitalId enc = p12_test::new_identity("Encipher");
  enc.certificate = with_key_usage(enc.key, "Encipher", 0x20);
  pkcs12::DigitalId signs = p12_test::new_identity("Signs");
  signs.certificate = with_key_usage(signs.key, "Signs", 0x80);
  FileStore store;
  store.keychain.identities = {FileStore::found(a),
                               {b.certificate.der, nullptr},
                               {Bytes{0x30, 0x00}, FileStore::found(c).key},
                               FileStore::found(c)};
  store.token.identities = {FileStore::found(a), FileStore::found(enc), FileStore::found(b),
                            FileStore::found(signs)};
  auto listed = keychain::identities(store, std::nullopt);
  ASSERT_TRUE(listed) << listed.error().message();
  std::vector<std::string> names;
  for (const pkcs12::DigitalId &id : *listed) {
    names.push_back(id.name.value_or("?"));
    EXPECT_TRUE(id.chain.empty());
    EXPECT_EQ(id.key.inner, keys::PrivateKey::Inner::External);
    EXPECT_TRUE(id.key.pkcs8.empty());
    EXPECT_EQ(id.key.public_key, id.certificate.public_key);
  }
  // Bob's keychain entry has no key: his token identity is listed in its place.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Alice", "Carol", "Bob (smart card)", "Signs (smart card)"}));

  // A keychain path searches that keychain alone; a failed token search leaves the list.
  auto alone = keychain::identities(store, "/x/y.keychain");
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->size(), 2u);
  EXPECT_EQ(store.opened, "/x/y.keychain");
  store.token.status = {-25293, "The user name or passphrase you entered is not correct."};
  EXPECT_EQ(keychain::identities(store, std::nullopt)->size(), 2u);
  store.keychain.status = {-128, ""};
  EXPECT_EQ(keychain::identities(store, std::nullopt).error().message(),
            "the Keychain couldn't be searched: error code -128");
  store.keychain.status = {-25300, "not found"};
  EXPECT_TRUE(keychain::identities(store, std::nullopt)->empty());
}

TEST(Keychain, FindsByReferenceOrByAUniqueCommonName) {
  const pkcs12::DigitalId a = p12_test::new_identity("Alice");
  const pkcs12::DigitalId renewed = p12_test::new_identity("Alice");
  const pkcs12::DigitalId b = p12_test::new_identity("Bob");
  FileStore store;
  store.keychain.identities = {FileStore::found(a), FileStore::found(b)};
  struct Case {
    std::string text;
    const pkcs12::DigitalId *found;
    std::string message;
  };
  const std::vector<Case> cases = {
      {keychain::reference(b.certificate), &b, ""},
      {"keychain:Bob", &b, ""},
      {"keychain:keychain:Bob", &b, ""},
      {"Bob", &b, ""},
      {"keychain:bob", nullptr, "no Keychain identity keychain:bob"},
      {"keychain:" + std::string(64, '0'), nullptr,
       "no Keychain identity keychain:" + std::string(64, '0')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto got = keychain::find(store, c.text);
    if (c.found) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(got->certificate, c.found->certificate);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.message);
    }
  }
  // Two identities named Alice: the name no longer says which; each reference still does.
  store.keychain.identities.push_back(FileStore::found(renewed));
  EXPECT_EQ(keychain::find(store, "keychain:Alice").error().message(),
            "more than one Keychain identity is named Alice; choose the digital ID again");
  EXPECT_EQ(keychain::find(store, keychain::reference(renewed.certificate))->certificate,
            renewed.certificate);
  EXPECT_EQ(keychain::find(store, keychain::reference(a.certificate))->certificate, a.certificate);
}

TEST(Keychain, SignsWithTheAlgorithmOfTheKeyKindAndDigest) {
  struct Case {
    bool rsa;
    DigestAlg digest;
    Algorithm algorithm;
  };
  const Case cases[] = {
      {true, DigestAlg::Sha256, Algorithm::RsaPkcs1v15Sha256},
      {true, DigestAlg::Sha384, Algorithm::RsaPkcs1v15Sha384},
      {true, DigestAlg::Sha512, Algorithm::RsaPkcs1v15Sha512},
      {true, DigestAlg::Sha1, Algorithm::RsaPkcs1v15Sha256},
      {false, DigestAlg::Sha256, Algorithm::EcdsaX962Sha256},
      {false, DigestAlg::Sha384, Algorithm::EcdsaX962Sha384},
      {false, DigestAlg::Sha512, Algorithm::EcdsaX962Sha512},
      {false, DigestAlg::Sha3_256, Algorithm::EcdsaX962Sha256},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.digest.name());
    EXPECT_EQ(keychain::KeychainKey::algorithm(c.rsa, c.digest), c.algorithm);
  }
  // Through a listed identity: an EC key with SHA-384 asks for ECDSA X9.62 SHA-384, and the
  // signature verifies with the certificate's key.
  const pkcs12::DigitalId p = p12_test::new_identity("Pat");
  auto ref = std::make_shared<FileKey>(p.key);
  FileStore store;
  store.keychain.identities = {{p.certificate.der, ref}};
  auto id = keychain::find(store, "keychain:Pat");
  ASSERT_TRUE(id);
  const Bytes message = p12_test::bytes_of("to be signed");
  auto signature = id->key.sign(DigestAlg::Sha384, message);
  ASSERT_TRUE(signature) << signature.error().message();
  EXPECT_EQ(ref->asked, std::vector<Algorithm>{Algorithm::EcdsaX962Sha384});
  keys::Notes notes;
  const keys::SignatureAlgorithm ecdsa{keys::SignatureAlgorithm::Kind::Ecdsa, DigestAlg::Sha384, 0,
                                       DigestAlg::Sha1};
  EXPECT_TRUE(*id->certificate.public_key.verify_noting(
      ecdsa, DigestAlg::Sha384, DigestAlg(DigestAlg::Sha384).digest({message}), *signature, notes));
}

// A key reference that refuses, as the Security framework does with a CFError.
class RefusingKey : public keychain::KeyRef {
public:
  std::expected<Bytes, std::string> create_signature(Algorithm, ByteView) const override {
    return std::unexpected(std::string("The operation couldn't be completed."));
  }
};

TEST(Keychain, ARefusedSignatureSaysWhy) {
  const keychain::KeychainKey key(std::make_shared<RefusingKey>(), false);
  EXPECT_EQ(key.sign(DigestAlg::Sha256, Bytes{1}).error().message(),
            "the Keychain didn't sign: The operation couldn't be completed.");
}

} // namespace keychain_test
