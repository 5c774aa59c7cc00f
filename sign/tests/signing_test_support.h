#pragma once
// What the signing tests share: a test CA with signers on P-256, P-384 and RSA-4096 and a
// time-stamp authority, all made by openssl once per test program; an NSS trust store for
// pdfsig; a transport that answers through `openssl ts -reply`; and readers of signed files.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/sign/pdf.h"
#include "folvex/sign/timestamp.h"
#include "sign_test_support.h"

namespace signing_test {

using namespace folvex_sign;
using sign_test::openssl;

// The longest a peer may take before the test counts it as hung.
constexpr std::string_view peer_time_limit = "120";

inline folvex_testing::ToolResult run_limited(std::vector<std::string> args) {
  args.insert(args.begin(), {"timeout", std::string(peer_time_limit)});
  return folvex_testing::run_tool(args, true);
}

// Now as a PDF date: the test CA is made for the day of the run, so signatures are dated now.
// A later update dated `later` seconds on differs from an earlier one of the same second: the
// date is whole seconds, and an update whose date equals the last one writes no new date.
inline std::string now_pdf_date(int later = 0) {
  const der::Time t = der::Time::from_unix(std::time(nullptr) + later);
  char text[32];
  std::snprintf(text, sizeof text, "D:%04u%02u%02u%02u%02u%02uZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

inline std::string text_of(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

class Pki {
public:
  Pki() {
    write("leaf.cnf", "[v3]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,"
                      "digitalSignature,nonRepudiation\nextendedKeyUsage=emailProtection\n"
                      "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n");
    write("tsa_ext.cnf", "[v3]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,"
                         "digitalSignature\nextendedKeyUsage=critical,timeStamping\n");
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", path("ca.key"), "-out", path("ca.pem"), "-subj", "/CN=Folvex Test CA",
             "-days", "30", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"});
    issue("p256", "Pat Signer", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"},
          "leaf.cnf");
    issue("p384", "Quinn Signer", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-384"},
          "leaf.cnf");
    issue("rsa4096", "Robin Signer", {"-newkey", "rsa:4096"}, "leaf.cnf");
    issue("tsa", "Test TSA", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"},
          "tsa_ext.cnf");
    write("tsa.cnf", "[tsa]\nserial = " + path("tsa.serial") +
                         "\ncrypto_device = builtin\nsigner_digest = sha256\n"
                         "default_policy = 1.2.3.4.1\ndigests = sha1, sha256, sha384, sha512\n"
                         "accuracy = secs:1\nordering = no\ntsa_name = no\n"
                         "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n");
    write("tsa.serial", "01\n");
    std::filesystem::create_directory(dir_ / "nss");
    const auto made = folvex_testing::run_tool(
        {"certutil", "-N", "-d", "sql:" + path("nss"), "--empty-password"}, true);
    EXPECT_EQ(made.exit_code, 0) << made.output;
    const auto trusted =
        folvex_testing::run_tool({"certutil", "-A", "-d", "sql:" + path("nss"), "-n",
                                  "Folvex Test CA", "-t", "CT,C,C", "-i", path("ca.pem")},
                                 true);
    EXPECT_EQ(trusted.exit_code, 0) << trusted.output;
    // The same store holds a signing key for pdfsig -add-signature, nickname "Robin" (pdfsig
    // signs with RSA keys only).
    openssl({"pkcs12", "-export", "-inkey", path("rsa4096.key"), "-in", path("rsa4096.pem"), "-out",
             path("rsa4096.p12"), "-passout", "pass:pw", "-name", "Robin"});
    const auto imported = folvex_testing::run_tool(
        {"pk12util", "-i", path("rsa4096.p12"), "-d", nss(), "-W", "pw", "-K", ""}, true);
    EXPECT_EQ(imported.exit_code, 0) << imported.output;
  }

  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  std::string nss() const { return "sql:" + path("nss"); }
  const x509::Certificate &ca() const { return ca_; }

  // The signer's identity with the CA as its chain.
  pkcs12::DigitalId id(const std::string &stem) const {
    const std::string pkcs8 =
        openssl({"pkcs8", "-topk8", "-nocrypt", "-in", path(stem + ".key"), "-outform", "DER"});
    auto key = keys::PrivateKey::from_pkcs8(sign_test::bytes_of(pkcs8));
    if (!key) {
      ADD_FAILURE() << key.error().message();
      std::abort();
    }
    return pkcs12::DigitalId{std::move(*key), certificate(stem), {ca_}, std::nullopt};
  }

  x509::Certificate certificate(const std::string &stem) const {
    const std::string der = openssl({"x509", "-in", path(stem + ".pem"), "-outform", "DER"});
    auto cert = x509::Certificate::parse(sign_test::bytes_of(der));
    EXPECT_TRUE(cert) << (cert ? "" : cert.error().message());
    return *cert;
  }

private:
  void write(const std::string &name, const std::string &text) const {
    folvex_testing::write_file(dir_ / name, text);
  }
  void issue(const std::string &stem, const std::string &cn, std::vector<std::string> key_args,
             const std::string &ext) {
    std::vector<std::string> req = {"req",
                                    "-new",
                                    "-nodes",
                                    "-keyout",
                                    path(stem + ".key"),
                                    "-out",
                                    path(stem + ".csr"),
                                    "-subj",
                                    "/CN=" + cn + "/O=Folvex Tests"};
    req.insert(req.begin() + 2, key_args.begin(), key_args.end());
    openssl(req);
    openssl({"x509", "-req", "-in", path(stem + ".csr"), "-CA", path("ca.pem"), "-CAkey",
             path("ca.key"), "-set_serial", std::to_string(0x1000 + serial_++), "-days", "30",
             "-out", path(stem + ".pem"), "-extfile", path(ext), "-extensions", "v3"});
    if (ca_.der.empty()) {
      const std::string der = openssl({"x509", "-in", path("ca.pem"), "-outform", "DER"});
      ca_ = *x509::Certificate::parse(sign_test::bytes_of(der));
    }
  }

  folvex_testing::TempDir dir_;
  x509::Certificate ca_;
  int serial_ = 1;
};

inline const Pki &pki() {
  static const Pki made;
  return made;
}

// Answers a request as a time-stamp authority does, through openssl.
class OpensslTsa : public timestamp::Transport {
public:
  std::expected<Bytes, SignError> send(ByteView request) override {
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "query.der", Bytes(request.begin(), request.end()));
    const Pki &p = pki();
    const auto run =
        run_limited({"openssl", "ts", "-reply", "-config", p.path("tsa.cnf"), "-section", "tsa",
                     "-queryfile", (dir / "query.der").string(), "-inkey", p.path("tsa.key"),
                     "-signer", p.path("tsa.pem"), "-out", (dir / "reply.der").string()});
    if (run.exit_code != 0)
      return std::unexpected(SignError::crypto("openssl ts -reply: " + run.output));
    ++sent;
    return folvex_testing::read_file(dir / "reply.der");
  }
  int sent = 0;
};

inline folvex_cos::document::Document open_bytes(const Bytes &bytes,
                                                 std::optional<std::string> password = {}) {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const Bytes>(bytes), std::move(password),
      folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().message());
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

inline folvex_cos::document::Document open_path(const std::filesystem::path &path,
                                                std::optional<std::string> password = {}) {
  return open_bytes(folvex_testing::read_file(path), std::move(password));
}

// The last signature of a signed file as the file states it.
struct Signed {
  std::size_t c1 = 0, c2 = 0;
  std::vector<std::int64_t> byte_range;
  Bytes cms; // the DER, without the zero padding
  std::size_t hex_digits = 0;
};

// The signature whose byte range is written at key.
inline Signed signature_at(const Bytes &file, std::size_t key) {
  Signed out;
  const std::string all = text_of(file);
  EXPECT_NE(key, std::string::npos);
  if (key == std::string::npos)
    return out;
  std::size_t at = key + 12;
  for (int i = 0; i < 4; ++i) {
    std::size_t used = 0;
    out.byte_range.push_back(std::stoll(all.substr(at), &used));
    at += used;
  }
  out.c1 = static_cast<std::size_t>(out.byte_range[1]);
  out.c2 = static_cast<std::size_t>(out.byte_range[2]);
  EXPECT_EQ(all[out.c1], '<');
  EXPECT_EQ(all[out.c2 - 1], '>');
  out.hex_digits = out.c2 - out.c1 - 2;
  const Bytes padded = sign_test::hex(all.substr(out.c1 + 1, out.hex_digits));
  if (auto element = der::Tlv::read(padded, false))
    out.cms.assign(element->first.encoding.begin(), element->first.encoding.end());
  return out;
}

inline Signed last_signature(const Bytes &file) {
  return signature_at(file, text_of(file).rfind("/ByteRange ["));
}

inline Signed first_signature(const Bytes &file) {
  return signature_at(file, text_of(file).find("/ByteRange ["));
}

// The two ranges the signature covers, one after the other.
inline Bytes signed_ranges(const Bytes &file, const Signed &s) {
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(s.c1));
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(s.c2), file.end());
  return out;
}

inline std::string pdfsig(const std::filesystem::path &file,
                          const std::optional<std::string> &owner_password = {}) {
  std::vector<std::string> args = {"pdfsig", "-nssdir", pki().nss()};
  if (owner_password)
    args.insert(args.end(), {"-opw", *owner_password});
  args.push_back(file.string());
  return run_limited(args).output;
}

} // namespace signing_test
