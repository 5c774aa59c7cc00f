// New digital-ID files: read back by our reader and by `openssl pkcs12`, which reports their
// protection, the order of the bags' attributes and the certificates and key they hold.
#include <gtest/gtest.h>

#include <map>

#include "pkcs12_test_support.h"

namespace pkcs12_write_test {

using namespace folvex_sign;
using namespace p12_test;

struct Written {
  pkcs12::DigitalId id;
  std::string password;
  Bytes file;
};

// Each write takes three derivations of 600,000 rounds: the files are made once.
const Written &written(const std::string &which) {
  static const std::map<std::string, Written> made = [] {
    std::map<std::string, Written> out;
    auto add = [&](const std::string &name, pkcs12::DigitalId id, const std::string &password) {
      auto file = pkcs12::write(id, password);
      EXPECT_TRUE(file) << file.error().message();
      out[name] = Written{std::move(id), password, file ? *file : Bytes{}};
    };
    pkcs12::DigitalId ten = new_identity("abcdefghij");
    ten.chain = {new_identity("CA One").certificate, new_identity("CA Two").certificate};
    add("ten", ten, "pässword");
    add("ten again", ten, "pässword");
    add("eleven", new_identity("abcdefghijk"), "pw");
    pkcs12::DigitalId unnamed = new_identity("Nameless");
    unnamed.name.reset();
    add("unnamed", unnamed, "");
    return out;
  }();
  return made.at(which);
}

TEST(Pkcs12Write, WrittenFilesOpenToTheSameIdentity) {
  for (const std::string which : {"ten", "ten again", "eleven", "unnamed"}) {
    SCOPED_TRACE(which);
    const Written &w = written(which);
    auto id = pkcs12::open(w.file, w.password);
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(id->key.pkcs8, w.id.key.pkcs8);
    EXPECT_EQ(id->certificate, w.id.certificate);
    EXPECT_EQ(id->chain, w.id.chain);
    EXPECT_EQ(id->name, w.id.name);
    auto wrong = pkcs12::open(w.file, w.password + "x");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), SignError::wrong_password());
  }
  // Fresh salts and IVs: the same identity and password give another file.
  EXPECT_NE(written("ten").file, written("ten again").file);
}

std::string write_to(const folvex_testing::TempDir &dir, const std::string &name,
                     const Bytes &bytes) {
  folvex_testing::write_file(dir / name, bytes);
  return (dir / name).string();
}

TEST(Pkcs12Write, OpensslReportsTheProtectionAndReadsTheKeyAndCertificates) {
  folvex_testing::TempDir dir;
  const Written &w = written("ten");
  const std::string file = write_to(dir, "new.p12", w.file);
  const std::string pass = "pass:" + w.password;
  const auto info = openssl_all({"pkcs12", "-info", "-in", file, "-passin", pass, "-noout"});
  EXPECT_EQ(info.exit_code, 0) << info.output;
  for (const char *line :
       {"MAC: sha256, Iteration 600000", "MAC length: 32, salt length: 16",
        "PKCS7 Encrypted data: PBES2, PBKDF2, AES-256-CBC, Iteration 600000, PRF hmacWithSHA256",
        "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 600000, PRF hmacWithSHA256"})
    EXPECT_NE(info.output.find(line), std::string::npos) << line << " in\n" << info.output;

  const std::string key = (dir / "key.pem").string(), certs = (dir / "certs.pem").string();
  sign_test::openssl({"pkcs12", "-in", file, "-passin", pass, "-nodes", "-nocerts", "-out", key});
  const std::string spki = sign_test::openssl({"pkey", "-in", key, "-pubout", "-outform", "DER"});
  EXPECT_EQ(bytes_of(spki), w.id.key.public_key.spki());
  sign_test::openssl(
      {"pkcs12", "-in", file, "-passin", pass, "-nokeys", "-clcerts", "-out", certs});
  EXPECT_EQ(bytes_of(sign_test::openssl({"x509", "-in", certs, "-outform", "DER"})),
            w.id.certificate.der);
  const std::string chain =
      sign_test::openssl({"pkcs12", "-in", file, "-passin", pass, "-nokeys", "-cacerts"});
  const std::size_t one = chain.find("subject=CN = CA One");
  const std::size_t two = chain.find("subject=CN = CA Two");
  EXPECT_NE(one, std::string::npos) << chain;
  EXPECT_LT(one, two);
}

// The attribute lines of the bags as `openssl pkcs12 -info` prints them, in file order.
std::vector<std::string> attribute_lines(const Written &w) {
  folvex_testing::TempDir dir;
  const std::string file = write_to(dir, "new.p12", w.file);
  const auto info =
      openssl_all({"pkcs12", "-info", "-in", file, "-passin", "pass:" + w.password, "-nodes"});
  EXPECT_EQ(info.exit_code, 0) << info.output;
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = info.output.find("\n    ", at)) != std::string::npos) {
    const std::size_t end = info.output.find('\n', at + 1);
    const std::string line = info.output.substr(at + 5, end - at - 5);
    out.push_back(line.substr(0, line.find(':')));
    at = end;
  }
  return out;
}

TEST(Pkcs12Write, AttributesSortAsDerOrdersThem) {
  // friendlyName encodes to 17 + 2 × 10 = 37 octets like localKeyId, and sorts first by its
  // OID's last arc; at 11 units it is longer and sorts after.
  const std::vector<std::string> ten = {"friendlyName", "localKeyID", "friendlyName", "localKeyID"};
  const std::vector<std::string> eleven = {"localKeyID", "friendlyName", "localKeyID",
                                           "friendlyName"};
  EXPECT_EQ(attribute_lines(written("ten")), ten);
  EXPECT_EQ(attribute_lines(written("eleven")), eleven);
  EXPECT_EQ(attribute_lines(written("unnamed")),
            (std::vector<std::string>{"localKeyID", "localKeyID"}));
}

} // namespace pkcs12_write_test
