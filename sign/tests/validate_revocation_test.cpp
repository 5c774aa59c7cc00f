// Revocation evidence in a /DSS update: CRLs made by `openssl ca -gencrl` before and after
// `openssl ca -revoke`, OCSP responses made by `openssl ocsp` in file mode from the same index,
// by the CA itself and by a delegated responder without the OCSP-signing purpose.
#include <gtest/gtest.h>

#include <algorithm>

#include "folvex/cos/writer.h"
#include "folvex/sign/revocation.h"
#include "folvex/sign/validate.h"
#include "signing_test_support.h"

namespace validate_revocation_test {

using namespace folvex_sign;
using namespace signing_test;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using Status = pdf::SignatureStatus;

// Makes revocation evidence with openssl, stores it in a signed file through an incremental update
// and checks how the listing judges the signer. The CA database behind the evidence has state: a
// CRL or OCSP answer reflects the index at the moment it is made, and revoking changes what is
// made afterwards. The main test therefore collects the evidence in a set order, signs once, and
// reuses the signed file with a different store for each case. The second test hands raw bytes
// straight to the two parsers.
constexpr std::string_view not_revoked = "The document's embedded revocation information shows "
                                         "that the signer's certificate has not been revoked.";

// An openssl CA database over the test CA, holding the P-256 signer.
class Evidence {
public:
  // The index and the CRL number must exist before the first `openssl ca` call, because the
  // configuration points at them. The request made at the end serves all later OCSP answers.
  Evidence() {
    folvex_testing::write_file(dir_ / "index.txt", std::string());
    folvex_testing::write_file(dir_ / "crlnumber", std::string("01\n"));
    folvex_testing::write_file(
        dir_ / "ca.cnf",
        "[ca]\ndefault_ca = d\n[d]\ndatabase = " + path("index.txt") +
            "\ncrlnumber = " + path("crlnumber") + "\ndefault_md = sha256\ndefault_crl_days = 2\n"
            "certificate = " + pki().path("ca.pem") + "\nprivate_key = " + pki().path("ca.key") +
            "\n[plain]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n");
    // Enters the signer as valid in the empty index. Without an entry, the responder would answer
    // "unknown" for it instead of "good".
    ca({"-valid", pki().path("p256.pem")});
    // A responder the CA issued without the OCSP-signing purpose.
    openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", path("resp.key"), "-out", path("resp.csr"), "-subj",
             "/CN=Plain Responder"});
    // The plain section gives the certificate a digital signature usage but no extended one. The
    // CA issued it, so what it lacks as a responder is the purpose and not the chain.
    openssl({"x509", "-req", "-in", path("resp.csr"), "-CA", pki().path("ca.pem"), "-CAkey",
             pki().path("ca.key"), "-set_serial", "77", "-days", "5", "-out", path("resp.pem"),
             "-extfile", path("ca.cnf"), "-extensions", "plain"});
    // Without a nonce the one saved request can be answered again and again, before and after the
    // revocation.
    openssl({"ocsp", "-issuer", pki().path("ca.pem"), "-cert", pki().path("p256.pem"), "-no_nonce",
             "-reqout", path("req.der")});
  }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  // Puts the subcommand and the configuration ahead of the arguments; -batch keeps openssl from
  // stopping at a question.
  void ca(std::vector<std::string> args) const {
    args.insert(args.begin(), {"ca", "-config", path("ca.cnf"), "-batch"});
    openssl(args);
  }
  // openssl ca writes PEM, while the store and the parser take DER, hence the second step. The
  // files are overwritten by the next call, but the bytes are returned, so an earlier CRL stays as
  // it was.
  Bytes crl() const {
    ca({"-gencrl", "-out", path("crl.pem")});
    openssl({"crl", "-in", path("crl.pem"), "-outform", "DER", "-out", path("crl.der")});
    return folvex_testing::read_file(path("crl.der"));
  }
  // Answers from the index as it stands now. The signer is either the CA itself or the plain
  // responder, and -ndays gives the answer an end to its window.
  Bytes ocsp(const std::string &signer, const std::string &key) const {
    openssl({"ocsp", "-index", path("index.txt"), "-rsigner", signer, "-rkey", key, "-CA",
             pki().path("ca.pem"), "-reqin", path("req.der"), "-respout", path("resp.der"),
             "-ndays", "2"});
    return folvex_testing::read_file(path("resp.der"));
  }
  // Const only in the C++ sense: it rewrites the index on disk, and nothing here undoes it, so
  // evidence of the good state must be taken before this call.
  void revoke() const { ca({"-revoke", pki().path("p256.pem")}); }

private:
  folvex_testing::TempDir dir_;
};

Object revocation_stream(const Bytes &data) {
  return Object(folvex_cos::object::Stream::flate({}, data));
}

// The signed file with a security store holding the evidence.
Bytes with_store(const Bytes &file, const std::vector<Bytes> &crls,
                 const std::vector<Bytes> &ocsps) {
  // Each piece of evidence becomes a stream object of its own, listed by reference under /CRLs or
  // /OCSPs of a /DSS dictionary in the catalog. An empty list still writes an empty array.
  auto doc = open_bytes(file);
  const auto list = [&](const std::vector<Bytes> &items) {
    Array refs;
    for (const Bytes &b : items)
      refs.push_back(Object(doc.add(revocation_stream(b))));
    return doc.add(Object(std::move(refs)));
  };
  Dict dss;
  dss.set("CRLs", Object(list(crls)));
  dss.set("OCSPs", Object(list(ocsps)));
  const ObjRef at = doc.add(Object(std::move(dss)));
  EXPECT_TRUE(doc.update_dict(*doc.root(), [&](Dict &d) { d.set("DSS", Object(at)); }));
  // The update is appended behind the signed bytes. A full rewrite would move them and break the
  // signature's byte range, and every case would turn invalid for the wrong reason.
  auto written = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(written);
  // If writing failed, the file comes back without a store, and the check for the permitted change
  // in the caller then fails as well.
  return written ? *written : file;
}

// Signs with the P-256 identity, the one whose certificate the evidence is about. A failed signing
// is recorded and gives empty bytes.
Bytes revocation_signed() {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
  });
  pdf::SignOptions o;
  const auto id = pki().id("p256");
  o.date = now_pdf_date();
  auto out = pdf::sign_inner(open_bytes(Bytes(text.begin(), text.end())), id, o, nullptr);
  EXPECT_TRUE(out);
  return out ? *out : Bytes{};
}

TEST(ValidateRevocation, EvidenceFromTheStore) {
  const Evidence e;
  // Evidence made before the signing, so that the signing time lies within its window.
  const Bytes crl_before = e.crl();
  const Bytes ocsp_good = e.ocsp(pki().path("ca.pem"), pki().path("ca.key"));
  const Bytes ocsp_plain = e.ocsp(e.path("resp.pem"), e.path("resp.key"));
  // Divides the evidence: what was made above shows the signer as good, what is made below shows
  // it as revoked.
  e.revoke();
  const Bytes crl_after = e.crl();
  const Bytes ocsp_revoked = e.ocsp(pki().path("ca.pem"), pki().path("ca.key"));
  // Signed last, so the revocation is not later than the signing time, and the cases that carry it
  // expect Invalid.
  const Bytes file = revocation_signed();

  const pdf::TrustStore trust{{pki().ca()}};
  // With a good CRL and a revoking OCSP answer the revocation wins, and the sentence names both
  // sources. Evidence that cannot be used leaves the verdict alone: 1, 2, 3 announces two content
  // bytes and has one, and 30 00 is an empty SEQUENCE with no response status.
  struct Case {
    std::string name;
    std::vector<Bytes> crls, ocsps;
    Status status;
    std::optional<std::string> message; // starts the revocation sentence, or the good one
  } cases[] = {
      {"CRL before the revocation", {crl_before}, {}, Status::Valid, std::string(not_revoked)},
      {"CRL after it", {crl_after}, {}, Status::Invalid,
       "The signer's certificate has been revoked (CRL, "},
      {"OCSP good", {}, {ocsp_good}, Status::Valid, std::string(not_revoked)},
      {"OCSP revoked", {}, {ocsp_revoked}, Status::Invalid,
       "The signer's certificate has been revoked (OCSP, "},
      {"both sources consulted", {crl_before}, {ocsp_revoked}, Status::Invalid,
       "The signer's certificate has been revoked (CRL, OCSP, "},
      {"delegated responder without the purpose", {}, {ocsp_plain}, Status::Valid, std::nullopt},
      {"unreadable evidence skipped", {Bytes{1, 2, 3}}, {Bytes{0x30, 0}}, Status::Valid,
       std::nullopt},
  };
  for (const auto &c : cases) {
    const Bytes stored = with_store(file, c.crls, c.ocsps);
    pdf::DigestCache cache;
    const auto list = pdf::list_cached(open_bytes(stored), stored, trust, cache);
    ASSERT_EQ(list.size(), 1u) << c.name;
    const auto &m = list[0].messages;
    EXPECT_EQ(list[0].status, c.status) << c.name << testing::PrintToString(m);
    // The good sentence contains "revoked" too, so this finds either one, and a case without a
    // message demands that neither is present.
    const auto about = std::find_if(m.begin(), m.end(), [](const std::string &s) {
      return s.find("revoked") != std::string::npos;
    });
    if (c.message) {
      ASSERT_NE(about, m.end()) << c.name;
      // Only the beginning is compared; what follows the names of the sources is not checked.
      EXPECT_TRUE(about->starts_with(*c.message)) << c.name << ": " << *about;
    } else {
      EXPECT_EQ(about, m.end()) << c.name << testing::PrintToString(m);
    }
    // The store itself is a permitted change.
    EXPECT_TRUE(std::find(m.begin(), m.end(),
                          "The document has been modified since this signature was applied, but "
                          "the changes are permitted (document security store).") !=
                m.end())
        << c.name << testing::PrintToString(m);
  }
}

// Both parsers get the same bytes in each case. With a byte appended to a real CRL they report the
// same trailing data, the OCSP reader as well, so that check comes before the structure is looked
// at. The last case is a SEQUENCE holding just the ENUMERATED value 1, which is a complete OCSP
// error answer but no CRL.
TEST(ValidateRevocation, ReadersRefuse) {
  const Evidence e;
  const Bytes crl = e.crl();
  struct Case {
    std::string name;
    Bytes bytes;
    std::string crl_error, ocsp_error;
  } cases[] = {
      {"empty", {}, "malformed data: revocation: CRL is empty or exceeds the 2 MiB limit",
       "malformed data: revocation: OCSP response is empty or exceeds the 2 MiB limit"},
      {"too large", Bytes(revocation::max_evidence + 1, 0x30),
       "malformed data: revocation: CRL is empty or exceeds the 2 MiB limit",
       "malformed data: revocation: OCSP response is empty or exceeds the 2 MiB limit"},
      {"trailing byte", [&] {
         Bytes b = crl;
         b.push_back(0);
         return b;
       }(), "malformed data: trailing bytes after DER element",
       "malformed data: trailing bytes after DER element"},
      {"responder error", {0x30, 0x03, 0x0a, 0x01, 0x01}, "malformed data: revocation: CertificateList",
       "malformed data: revocation: responder reported an error (status 1)"},
  };
  for (const auto &c : cases) {
    const auto as_crl = revocation::CertificateList::parse(c.bytes);
    ASSERT_FALSE(as_crl) << c.name;
    EXPECT_EQ(as_crl.error().message(), c.crl_error) << c.name;
    const auto as_ocsp = revocation::OcspResponse::parse(c.bytes);
    ASSERT_FALSE(as_ocsp) << c.name;
    EXPECT_EQ(as_ocsp.error().message(), c.ocsp_error) << c.name;
  }
  // The CRL parses as made, so its refusal above is due to the added byte alone.
  EXPECT_TRUE(revocation::CertificateList::parse(crl));
}

} // namespace validate_revocation_test
