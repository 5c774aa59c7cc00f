// Digital-ID files made by `openssl pkcs12 -export` in every protection it offers that we read,
// opened as DER, as PEM and as bare Base64, and checked against what `openssl pkcs12 -info`
// reports of the same file: the signer's certificate, the chain's order, the name, the key.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "pkcs12_test_support.h"

namespace pkcs12_peer_test {

using namespace folvex_sign;
using p12_test::openssl_all;
using sign_test::openssl;

// Keys and certificates made by openssl once per test program.
class Inputs {
public:
  Inputs() {
    make("signer", "Signer", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"});
    make("rsa", "Rsa Signer", {"-newkey", "rsa:2048"});
    make("ca1", "CA One", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-384"});
    make("ca2", "CA Two", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const Bytes one = folvex_testing::read_file(dir_ / "ca1.pem");
    Bytes both = folvex_testing::read_file(dir_ / "ca2.pem");
    both.insert(both.begin(), one.begin(), one.end());
    folvex_testing::write_file(dir_ / "chain.pem", both);
  }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  const Bytes &der_of(const std::string &common_name) const { return der_.at(common_name); }
  const Bytes &spki_of(const std::string &stem) const { return spki_.at(stem); }
  const folvex_testing::TempDir &dir() const { return dir_; }

private:
  void make(const std::string &stem, const std::string &cn, std::vector<std::string> key_args) {
    std::vector<std::string> args = {
        "req",   "-x509",     "-nodes", "-keyout", path(stem + ".key"), "-out", path(stem + ".pem"),
        "-subj", "/CN=" + cn, "-days",  "30"};
    args.insert(args.begin() + 2, key_args.begin(), key_args.end());
    openssl(args);
    const std::string der = openssl({"x509", "-in", path(stem + ".pem"), "-outform", "DER"});
    der_[cn] = p12_test::bytes_of(der);
    const std::string spki =
        openssl({"pkey", "-in", path(stem + ".key"), "-pubout", "-outform", "DER"});
    spki_[stem] = p12_test::bytes_of(spki);
  }

  folvex_testing::TempDir dir_;
  std::map<std::string, Bytes> der_, spki_;
};

const Inputs &inputs() {
  static const Inputs made;
  return made;
}

// What `openssl pkcs12 -info -nodes` shows of a file's bags.
struct Report {
  std::string text;
  std::vector<std::string> certificates; // common names in file order
  std::vector<std::string> cert_key_ids;
  std::string key_id;
  std::optional<std::string> key_name;
};

Report report_of(const std::string &file, const std::string &password) {
  const auto run = openssl_all({"pkcs12", "-info", "-nodes", "-in", file, "-passin",
                                "pass:" + password, "-provider", "legacy", "-provider", "default"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  Report report{run.output, {}, {}, {}, {}};
  std::istringstream lines(run.output);
  std::string line, key_id;
  std::optional<std::string> name;
  while (std::getline(lines, line)) {
    if (line.starts_with("Bag Attributes")) {
      key_id.clear();
      name.reset();
    } else if (line.starts_with("    localKeyID: ")) {
      key_id = line.substr(16);
    } else if (line.starts_with("    friendlyName: ")) {
      name = line.substr(18);
    } else if (line.starts_with("subject=CN = ")) {
      report.certificates.push_back(line.substr(13));
      report.cert_key_ids.push_back(key_id);
    } else if (line == "-----BEGIN PRIVATE KEY-----") {
      report.key_id = key_id;
      report.key_name = name;
    }
  }
  return report;
}

struct Variant {
  const char *what;
  std::vector<std::string> options;
  std::vector<std::string> shown; // lines of the -info report that say the file is as meant
  const char *key = "signer";
  bool any_password = false;
};

const std::vector<Variant> &variants() {
  static const std::vector<Variant> all = {
      {"default", {}, {"MAC: sha256", "PBES2, PBKDF2, AES-256-CBC", "PRF hmacWithSHA256"}},
      {"RSA key", {}, {"MAC: sha256"}, "rsa"},
      {"legacy",
       {"-legacy"},
       {"MAC: sha1", "pbeWithSHA1And40BitRC2-CBC",
        "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES"}},
      {"legacy RC2-128 and two-key 3DES",
       {"-legacy", "-certpbe", "PBE-SHA1-RC2-128", "-keypbe", "PBE-SHA1-2DES"},
       {"pbeWithSHA1And128BitRC2-CBC", "Shrouded Keybag: pbeWithSHA1And2-KeyTripleDES-CBC"}},
      {"PBES2 DES-EDE3",
       {"-certpbe", "des-ede3-cbc", "-keypbe", "des-ede3-cbc"},
       {"PBES2, PBKDF2, DES-EDE3-CBC"}},
      {"PBES2 AES-128",
       {"-certpbe", "aes-128-cbc", "-keypbe", "aes-128-cbc"},
       {"PBES2, PBKDF2, AES-128-CBC"}},
      {"SHA-224 MAC", {"-macalg", "sha224"}, {"MAC: sha224"}},
      {"SHA-384 MAC", {"-macalg", "sha384"}, {"MAC: sha384"}},
      {"SHA-512 MAC", {"-macalg", "sha512"}, {"MAC: sha512"}},
      {"unprotected",
       {"-nomac", "-keypbe", "NONE", "-certpbe", "NONE"},
       {"MAC is absent", "Key bag"},
       "signer",
       true},
      {"named", {"-name", "My Work ID"}, {"friendlyName: My Work ID"}},
      {"chain", {"-certfile", "chain.pem"}, {"subject=CN = CA Two"}},
      {"named chain, legacy",
       {"-legacy", "-name", "Legacy Chain ID", "-certfile", "chain.pem"},
       {"MAC: sha1", "friendlyName: Legacy Chain ID"}},
  };
  return all;
}

// The file in its three forms: DER, PEM (with text after it), and bare Base64 lines.
std::vector<std::pair<std::string, Bytes>> forms_of(const std::string &file) {
  const Bytes der = folvex_testing::read_file(file);
  const std::string lines = openssl({"base64", "-in", file});
  const std::string pem =
      "-----BEGIN PKCS12-----\n" + lines + "-----END PKCS12-----\ntrailing words\n";
  return {{"DER", der}, {"PEM", p12_test::bytes_of(pem)}, {"Base64", p12_test::bytes_of(lines)}};
}

TEST(Pkcs12Peer, FilesOfEveryProtectionOpenAsOpensslReportsThem) {
  const Inputs &in = inputs();
  for (const Variant &v : variants()) {
    SCOPED_TRACE(v.what);
    const std::string file = in.path(std::string(v.what) + ".p12");
    std::vector<std::string> args = {"pkcs12",   "-export",
                                     "-inkey",   in.path(std::string(v.key) + ".key"),
                                     "-in",      in.path(std::string(v.key) + ".pem"),
                                     "-out",     file,
                                     "-passout", "pass:pw"};
    for (const std::string &option : v.options)
      args.push_back(option == "chain.pem" ? in.path(option) : option);
    openssl(args);
    const Report report = report_of(file, "pw");
    for (const std::string &shown : v.shown)
      EXPECT_NE(report.text.find(shown), std::string::npos) << shown << " in\n" << report.text;
    // The signer is the certificate openssl pairs with the key by its localKeyID.
    std::optional<std::string> signer;
    std::vector<Bytes> chain;
    for (std::size_t i = 0; i < report.certificates.size(); ++i) {
      if (!signer && report.cert_key_ids[i] == report.key_id)
        signer = report.certificates[i];
      else
        chain.push_back(in.der_of(report.certificates[i]));
    }
    ASSERT_TRUE(signer) << report.text;

    for (const auto &[form, bytes] : forms_of(file)) {
      SCOPED_TRACE(form);
      for (const std::string password : {"pw", "not the password", ""}) {
        if (password != "pw" && !v.any_password)
          continue;
        auto id = pkcs12::open(bytes, password);
        ASSERT_TRUE(id) << id.error().message();
        EXPECT_EQ(id->certificate.der, in.der_of(*signer));
        EXPECT_EQ(id->key.public_key.spki(), in.spki_of(v.key));
        std::vector<Bytes> got_chain;
        for (const x509::Certificate &c : id->chain)
          got_chain.push_back(c.der);
        EXPECT_EQ(got_chain, chain);
        EXPECT_EQ(id->name, report.key_name);
      }
    }
    if (!v.any_password) {
      auto wrong = pkcs12::open(folvex_testing::read_file(file), "pW");
      ASSERT_FALSE(wrong);
      EXPECT_EQ(wrong.error(), SignError::wrong_password());
    }
  }
}

TEST(Pkcs12Peer, AWrongPasswordFailsOnTheMacBeforeAnyDecryption) {
  const Inputs &in = inputs();
  const std::string file = in.path("mac-first.p12");
  openssl({"pkcs12", "-export", "-inkey", in.path("signer.key"), "-in", in.path("signer.pem"),
           "-out", file, "-passout", "pass:right"});
  const Bytes bytes = folvex_testing::read_file(file);
  const std::uint64_t before = pkcs12::Cipher::decryptions();
  auto wrong = pkcs12::open(bytes, "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message(), "the password is incorrect");
  EXPECT_EQ(pkcs12::Cipher::decryptions(), before);
  ASSERT_TRUE(pkcs12::open(bytes, "right"));
  EXPECT_EQ(pkcs12::Cipher::decryptions(), before + 2); // the certificates and the key
}

} // namespace pkcs12_peer_test
