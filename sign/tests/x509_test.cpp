// Certificates, names and chains: openssl's certificates read and checked against its own
// report, hand-built certificates for the edge cases, and chains through pools.
#include <gtest/gtest.h>

#include <ctime>

#include "folvex/sign/x509.h"
#include "sign_test_support.h"

namespace x509_test {

using namespace folvex_sign;
using keys::DigestAlg;
using keys::PrivateKey;
using sign_test::hex;
using sign_test::malformed;
using sign_test::openssl;
using x509::Certificate;
using x509::Name;

// Builds one X.509 Extension: the OID, the critical flag if given, then the value wrapped in an
// OCTET STRING (tag 0x04). The flag is passed as finished DER, not as a bool, so a test can leave
// it out, write TRUE, or write the explicit FALSE `01 01 00`.
Bytes extension(std::string_view oid, std::optional<Bytes> critical, const Bytes &value) {
  if (critical)
    return der::seq({der::oid(oid), *critical, der::tlv(0x04, value)});
  return der::seq({der::oid(oid), der::tlv(0x04, value)});
}

// DER BOOLEAN TRUE: tag 01, length 01, value FF. It serves both as an extension's critical flag
// and, in build_tbs, as the cA field inside basicConstraints.
const Bytes critical_true = {0x01, 0x01, 0xFF};

// Input for make. The tests fill it by position (subject, issuer, signer, subject_key), so the
// order of the first four members matters. The signer pointer is borrowed: the key must outlive
// the spec, and build_tbs dereferences it without a check, so it has to be set.
struct CertSpec {
  Name subject;
  Name issuer;
  const PrivateKey *signer = nullptr; // the issuer's key
  keys::PublicKey subject_key;
  // The default validity covers the June 2024 signing times used in the chain tests, so a spec has
  // to change a date before validity can become the reason for a refusal.
  der::Time not_before{2024, 1, 1, 0, 0, 0};
  der::Time not_after{2034, 1, 1, 0, 0, 0};
  std::vector<Bytes> extensions;
  bool ca = false;
  Bytes serial = {0x01};
};

// Encodes the part of the certificate that gets signed, with the fields in the order X.509 fixes.
// The version sits in the explicit [0] tag (0xA0), and the value 2 means version 3, which
// extensions require.
Bytes build_tbs(const CertSpec &s) {
  std::vector<Bytes> exts = s.extensions;
  if (s.ca)
    exts.push_back(extension("2.5.29.19", critical_true, der::seq({ByteView(critical_true)})));
  const Bytes alg = s.signer->signature_algorithm(DigestAlg::Sha256);
  std::vector<Bytes> fields = {der::tlv(0xA0, der::uint(Bytes{2})),
                               der::uint(s.serial),
                               alg,
                               s.issuer.der,
                               der::seq({s.not_before.encode(), s.not_after.encode()}),
                               s.subject.der,
                               s.subject_key.spki()};
  // The [3] field (0xA3) is left out when there are no extensions, since X.509 does not allow an
  // empty extension list.
  if (!exts.empty())
    fields.push_back(der::tlv(0xA3, der::seq(exts)));
  return der::seq(fields);
}

// Signs exactly the bytes of tbs and places the same bytes in the outer SEQUENCE. The algorithm is
// derived the same way as in build_tbs, so the inner and outer identifiers agree when both are
// given the same key.
Bytes sign_tbs(const Bytes &tbs, const PrivateKey &signer) {
  const Bytes alg = signer.signature_algorithm(DigestAlg::Sha256);
  return der::seq({tbs, alg, der::bit_string(*signer.sign(DigestAlg::Sha256, tbs))});
}

// For certificates that are expected to parse; tests about rejected input use parse_result
// instead. The message after EXPECT_TRUE is evaluated only on failure, so error() is not called on
// a good result.
Certificate make(const CertSpec &s) {
  auto cert = Certificate::parse(sign_tbs(build_tbs(s), *s.signer));
  EXPECT_TRUE(cert) << cert.error().message();
  return *cert;
}

// Name::build leaves out attributes given as empty text, so the result holds just the common name.
Name cn(std::string_view name) { return Name::build(name, "", "", "", ""); }

// A few P-256 keys, made once per process.
const PrivateKey &p256(std::size_t i) {
  // The static is initialized once, on first use, and never changes afterwards, so references and
  // pointers to its keys stay valid until the process ends. Fourteen keys give indices 0 to 13;
  // the line of 12 issuers in the chain tests needs index 13 to sign its last certificate.
  static const std::vector<PrivateKey> made = [] {
    std::vector<PrivateKey> out;
    for (int n = 0; n < 14; ++n)
      out.push_back(*PrivateKey::generate_p256());
    return out;
  }();
  // at() throws for an index past the last key instead of reading outside the vector.
  return made.at(i);
}

// A CA certificate for name, issued by issuer_name with issuer's key.
Certificate ca_cert(std::string_view name, std::size_t key, std::string_view issuer_name,
                    std::size_t issuer_key) {
  // `key` is the key being certified and `issuer_key` the one that signs. Passing the same name
  // and index for both gives a self-signed root.
  CertSpec s{cn(name), cn(issuer_name), &p256(issuer_key), p256(key).public_key};
  s.ca = true;
  return make(s);
}

// Turns success and failure into one string, so a table of cases can hold either outcome in a
// single expected column.
std::string parse_result(const Bytes &der_bytes) {
  auto cert = Certificate::parse(der_bytes);
  return cert ? "parsed" : cert.error().message();
}

// openssl's date text: "Dec  9 14:08:54 2026 GMT".
std::string openssl_date(const der::Time &t) {
  // Indexed with month - 1, so the month has to be in the range 1 to 12.
  static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char out[40];
  // `%2u` pads a one-digit day with a space, as openssl does: 9 December gives "Dec  9", with two
  // spaces.
  std::snprintf(out, sizeof out, "%s %2u %02u:%02u:%02u %u GMT", months[t.month - 1], t.day, t.hour,
                t.minute, t.second, t.year);
  return out;
}

// openssl ends its output with a newline, which would break an exact comparison. Just line ends
// are removed; trailing spaces stay and would show up as a difference.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
    s.pop_back();
  return s;
}

// Lists the chain from the leaf upwards. The chain holds pointers to certificates, so the leaf and
// the pool behind it must still be alive here.
std::vector<std::string> chain_names(const x509::Chain &chain) {
  std::vector<std::string> out;
  for (const Certificate *c : chain.certificates)
    out.push_back(c->subject.display_name());
  return out;
}

} // namespace x509_test

using namespace x509_test;

// Each round has openssl make a key and a self-signed certificate, then compares what the parser
// read with what openssl reports. Ed25519 takes no digest option because the scheme fixes its own
// hash.
TEST(Certificates, OpensslCertificatesOfEveryKeyKind) {
  folvex_testing::TempDir dir;
  struct Case {
    const char *what;
    std::vector<std::string> genpkey;
    std::vector<std::string> req_extra;
  } cases[] = {
      {"RSA-2048", {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, {"-sha256"}},
      {"RSA-PSS",
       {"-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"},
       {"-sha256", "-sigopt", "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:32"}},
      {"P-256", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, {"-sha256"}},
      {"P-384", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384"}, {"-sha384"}},
      {"P-521", {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-521"}, {"-sha512"}},
      {"brainpoolP256r1",
       {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP256r1"},
       {"-sha256"}},
      {"brainpoolP384r1",
       {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP384r1"},
       {"-sha384"}},
      {"brainpoolP512r1",
       {"-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:brainpoolP512r1"},
       {"-sha512"}},
      {"Ed25519", {"-algorithm", "ED25519"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Every round reuses the same file names in the one temporary directory, so the key must be
    // generated again before the request that reads it.
    std::vector<std::string> gen = {"genpkey", "-quiet"};
    gen.insert(gen.end(), c.genpkey.begin(), c.genpkey.end());
    gen.insert(gen.end(), {"-out", dir / "k.pem"});
    openssl(gen);
    std::vector<std::string> req = {"req",
                                    "-x509",
                                    "-new",
                                    "-key",
                                    dir / "k.pem",
                                    "-subj",
                                    "/C=DE/O=Folvex/CN=Folvex Test",
                                    "-days",
                                    "30",
                                    "-addext",
                                    "keyUsage=critical,digitalSignature,keyCertSign",
                                    "-addext",
                                    "extendedKeyUsage=emailProtection,1.2.840.113583.1.1.5",
                                    "-out",
                                    dir / "c.pem"};
    req.insert(req.end(), c.req_extra.begin(), c.req_extra.end());
    openssl(req);
    auto loaded = x509::load_certificates(sign_test::file_bytes(dir / "c.pem"));
    ASSERT_TRUE(loaded) << loaded.error().message();
    ASSERT_EQ(loaded->size(), 1u);
    const Certificate &cert = loaded->front();
    EXPECT_EQ(cert.version, 2u);
    EXPECT_EQ(cert.subject.display(), "C=DE, O=Folvex, CN=Folvex Test");
    EXPECT_EQ(cert.subject.display_name(), "Folvex Test");
    EXPECT_EQ(cert.subject, cert.issuer);
    EXPECT_TRUE(cert.signed_by(cert.public_key));
    // One bit is flipped in the middle of the copy's signed bytes while its signature stays the
    // same. This shows that signed_by works from the stored tbs bytes.
    Certificate tampered = cert;
    tampered.tbs[tampered.tbs.size() / 2] ^= 0x01;
    EXPECT_FALSE(tampered.signed_by(cert.public_key));

    // openssl reads the certificate and writes it out again, and to_pem must match that text byte
    // for byte, line width and final newline included.
    openssl({"x509", "-in", dir / "c.pem", "-outform", "PEM", "-out", dir / "again.pem"});
    const Bytes again = sign_test::file_bytes(dir / "again.pem");
    EXPECT_EQ(x509::to_pem(cert), std::string(again.begin(), again.end()));
    // openssl prints the serial's value: a random serial whose top bit is set carries a 00 sign
    // octet in its encoding, which our text keeps and openssl's leaves out.
    std::string value = cert.serial_hex();
    // For example "008F1A" becomes "8F1A", while a lone "00" is kept by the size check. Comparing
    // characters with '8' also catches A to F, because letters sort after digits in ASCII.
    if (value.size() > 2 && value.starts_with("00") && value[2] >= '8')
      value.erase(0, 2);
    EXPECT_EQ(trimmed(openssl({"x509", "-in", dir / "c.pem", "-noout", "-serial"})),
              "serial=" + value);
    EXPECT_EQ(trimmed(openssl({"x509", "-in", dir / "c.pem", "-noout", "-startdate"})),
              "notBefore=" + openssl_date(cert.not_before));
    EXPECT_EQ(trimmed(openssl({"x509", "-in", dir / "c.pem", "-noout", "-enddate"})),
              "notAfter=" + openssl_date(cert.not_after));
    // Bit n of the mask is bit n of the X.509 KeyUsage: digitalSignature is bit 0 (0x01) and
    // keyCertSign is bit 5 (0x20), together 0x21.
    EXPECT_EQ(cert.key_usage, std::optional<std::uint16_t>(0x21));
    // The purposes are kept as dotted OIDs in the order they were encoded; the first is
    // emailProtection.
    EXPECT_EQ(cert.ext_key_usage,
              (std::vector<std::string>{"1.3.6.1.5.5.7.3.4", "1.2.840.113583.1.1.5"}));
    // openssl's default configuration adds a subject key identifier (the SHA-1 of the key's
    // bits) and marks the certificate as a CA.
    EXPECT_EQ(cert.subject_key_id, DigestAlg(DigestAlg::Sha1).digest({cert.public_key.key_bits()}));
    EXPECT_TRUE(cert.has_basic_constraints);
    EXPECT_TRUE(cert.is_ca);
    // Key usage was requested as critical above, so an empty list shows that it counts as a
    // recognized extension.
    EXPECT_TRUE(cert.unhandled_critical.empty());
    EXPECT_FALSE(cert.signing_problem());
    // openssl extracts the public key and converts it to DER, which must equal spki() exactly,
    // including the algorithm parameters.
    openssl({"x509", "-in", dir / "c.pem", "-noout", "-pubkey", "-out", dir / "pub.pem"});
    openssl({"pkey", "-pubin", "-in", dir / "pub.pem", "-outform", "DER", "-out", dir / "pub.der"});
    EXPECT_EQ(cert.public_key.spki(), sign_test::file_bytes(dir / "pub.der"));
  }
}

TEST(Certificates, SelfSignedCertificatesPassOpensslVerify) {
  folvex_testing::TempDir dir;
  auto rsa = PrivateKey::generate_rsa(2048);
  ASSERT_TRUE(rsa);
  // The arguments are name, unit, organization, e-mail and country, but the display runs from
  // country to e-mail. The stray spaces and the lower-case "de " check that text is trimmed and
  // the country is put in upper case.
  const Name subject = Name::build(" Folvex Signer ", "QA", "Folvex", "signer@example.org", "de ");
  EXPECT_EQ(subject.display(), "C=DE, O=Folvex, OU=QA, CN=Folvex Signer, E=signer@example.org");
  for (const PrivateKey *key : std::vector<const PrivateKey *>{&p256(0), &*rsa}) {
    SCOPED_TRACE(key->public_key.describe());
    // The 5 is a number of years, so 7 March 2024 becomes 7 March 2029. The serial begins with 00
    // because 8F has its top bit set and would otherwise make the DER INTEGER negative.
    auto cert = Certificate::self_signed(subject, *key, der::Time{2024, 3, 7, 9, 5, 0}, 5,
                                         hex("00 8F 1A 22 33 44 55 66"));
    ASSERT_TRUE(cert) << cert.error().message();
    EXPECT_EQ(cert->not_after, (der::Time{2029, 3, 7, 9, 5, 0}));
    EXPECT_TRUE(cert->signed_by(key->public_key));
    // A 29 February start keeps its day, as written, whatever the year of the end.
    auto leap =
        Certificate::self_signed(subject, *key, der::Time{2024, 2, 29, 12, 0, 0}, 5, hex("01"));
    ASSERT_TRUE(leap);
    EXPECT_EQ(leap->not_after, (der::Time{2029, 2, 29, 12, 0, 0}));
    EXPECT_EQ(cert->serial_hex(), "008F1A2233445566");
    EXPECT_FALSE(cert->signing_problem());
    // 0x3 is digitalSignature (bit 0) plus nonRepudiation (bit 1), the two usages looked for in
    // openssl's text below.
    EXPECT_EQ(cert->key_usage, std::optional<std::uint16_t>(0x3));
    // The one file is both the trusted CA and the certificate to verify, as it is self-signed.
    folvex_testing::write_file(dir / "self.pem", x509::to_pem(*cert));
    // A validity that ends in 2029 is checked at a time inside it.
    EXPECT_EQ(trimmed(openssl({"verify", "-attime", "1735689600", "-CAfile", dir / "self.pem",
                               dir / "self.pem"})),
              (dir / "self.pem").string() + ": OK");
    const std::string text = openssl({"x509", "-in", dir / "self.pem", "-noout", "-text"});
    for (const char *shown : {"X509v3 Key Usage: critical", "Digital Signature, Non Repudiation",
                              "X509v3 Subject Key Identifier", "X509v3 Extended Key Usage",
                              "E-mail Protection, 1.2.840.113583.1.1.5"})
      EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
}

TEST(Certificates, ParsingEdgeCases) {
  const PrivateKey &key = p256(0);
  const Bytes spki = key.public_key.spki();
  const Name name = cn("Edge");
  const Bytes validity =
      der::seq({der::Time{2024, 1, 1, 0, 0, 0}.encode(), der::Time{2030, 1, 1, 0, 0, 0}.encode()});
  const Bytes alg = key.signature_algorithm(DigestAlg::Sha256);
  // The signature is eight bytes of 0x01, which verifies under no key here. These cases therefore
  // also show that parsing does not check the signature.
  const auto cert_of = [&](std::vector<Bytes> fields) {
    return der::seq({der::seq(fields), alg, der::bit_string(Bytes(8, 1))});
  };
  const Bytes serial = der::uint(Bytes{5});
  // The extra zero goes after the complete outer SEQUENCE, so all the lengths inside are still
  // correct.
  Bytes trailing = cert_of({serial, alg, name.der, validity, name.der, spki});
  trailing.push_back(0);
  // A body that stops early is reported by the field at which reading fails: one that ends after
  // the serial names the issuer, although the algorithm is absent too. The last two cases hold a
  // body with nothing but a serial, yet report the outer fault, so the outer structure and the BIT
  // STRING are checked before the body's fields. In `03 02 01 00` the 01 claims one unused bit.
  struct Case {
    const char *what;
    Bytes der;
    std::string result;
  } cases[] = {
      {"no version field", cert_of({serial, alg, name.der, validity, name.der, spki}), "parsed"},
      {"three validity elements",
       cert_of({serial, alg, name.der,
                der::seq({der::Time{2024, 1, 1, 0, 0, 0}.encode(),
                          der::Time{2030, 1, 1, 0, 0, 0}.encode(),
                          der::Time{2031, 1, 1, 0, 0, 0}.encode()}),
                name.der, spki}),
       malformed("validity")},
      {"ends after the issuer", cert_of({serial, alg, name.der}), malformed("validity")},
      {"ends after the serial", cert_of({serial}), malformed("issuer")},
      {"no subject key", cert_of({serial, alg, name.der, validity, name.der}),
       malformed("public key")},
      {"issuer a SET", cert_of({serial, alg, der::tlv(0x31, {}), validity, name.der, spki}),
       malformed("Name: expected tag 0x30, found 0x31")},
      {"trailing byte", trailing, malformed("trailing bytes after DER element")},
      {"two parts", der::seq({der::seq({serial}), alg}), malformed("Certificate")},
      {"signature with unused bits", der::seq({der::seq({serial}), alg, hex("03 02 01 00")}),
       malformed("expected a whole-byte BIT STRING")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse_result(c.der), c.result);
  }
  // A missing version field means the X.509 default, version 1, which is encoded as 0.
  EXPECT_EQ(Certificate::parse(cases[0].der)->version, 0u);
  // The [0] tag holds an empty OCTET STRING (`04 00`) where an INTEGER belongs. The certificate
  // still parses, and its version reads as 2.
  const Bytes bad_version =
      cert_of({der::tlv(0xA0, hex("04 00")), serial, alg, name.der, validity, name.der, spki});
  EXPECT_EQ(Certificate::parse(bad_version)->version, 2u);
}

TEST(Certificates, ExtensionsAndFitnessForSigning) {
  // Makes a self-signed certificate in which nothing but the extensions varies, so each result
  // below comes from them.
  const auto with = [](std::vector<Bytes> extensions) {
    CertSpec s{cn("Signer"), cn("Signer"), &p256(0), p256(0).public_key};
    s.extensions = std::move(extensions);
    return make(s);
  };
  // A BIT STRING with 7 unused bits and the byte 80: just the first bit, digitalSignature, is set.
  const Bytes ku_sign = hex("03 02 07 80");
  const Bytes eku_client = der::seq({der::oid("1.3.6.1.5.5.7.3.2")});
  const Bytes eku_client_mail =
      der::seq({der::oid("1.3.6.1.5.5.7.3.2"), der::oid("1.3.6.1.5.5.7.3.4")});
  const std::string no_signature =
      "The signer's certificate does not allow digital signatures (its key usage has neither "
      "digital signature nor non-repudiation).";
  const std::string no_purpose =
      "The signer's certificate is not issued for signing documents (its extended key usage has "
      "no document-signing purpose).";
  // `problem` is empty when the certificate is fit for signing. Missing key usage or extended key
  // usage restricts nothing, and one suitable purpose among several is enough. An unknown
  // extension blocks signing when it is critical; an explicit FALSE counts as not critical.
  struct Case {
    const char *what;
    std::vector<Bytes> extensions;
    std::optional<std::string> problem;
  } cases[] = {
      {"no extensions", {}, std::nullopt},
      {"unknown critical",
       {extension("1.2.3.4", critical_true, hex("05 00"))},
       "The signer's certificate has critical extensions Folvex does not recognize (1.2.3.4)."},
      {"unknown, BOOLEAN false",
       {extension("1.2.3.4", hex("01 01 00"), hex("05 00"))},
       std::nullopt},
      {"critical policies", {extension("2.5.29.32", critical_true, hex("30 00"))}, std::nullopt},
      {"unreadable key usage",
       {extension("2.5.29.15", std::nullopt, hex("03 05 00"))},
       no_signature},
      {"EKU client auth only",
       {extension("2.5.29.15", std::nullopt, ku_sign),
        extension("2.5.29.37", std::nullopt, eku_client)},
       no_purpose},
      {"EKU client and e-mail",
       {extension("2.5.29.15", std::nullopt, ku_sign),
        extension("2.5.29.37", std::nullopt, eku_client_mail)},
       std::nullopt},
      {"EKU fine but critical unknown",
       {extension("2.5.29.37", std::nullopt, eku_client_mail),
        extension("1.2.3.4", critical_true, {}), extension("1.2.3.5", critical_true, {})},
       "The signer's certificate has critical extensions Folvex does not recognize (1.2.3.4, "
       "1.2.3.5)."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(with(c.extensions).signing_problem(), c.problem);
  }
  // `03 05 00` claims five content bytes but has one. The usage is read as present with no bits
  // set, which forbids everything, whereas an absent usage would forbid nothing.
  EXPECT_EQ(with({extension("2.5.29.15", std::nullopt, hex("03 05 00"))}).key_usage,
            std::optional<std::uint16_t>(0));
  EXPECT_EQ(with({extension("2.5.29.15", std::nullopt, ku_sign)}).key_usage,
            std::optional<std::uint16_t>(0x1));
  // Nine bits in two bytes: the top bit of the first byte is bit 0 (0x001) and the top bit of the
  // second is bit 8 (0x100), giving 0x101.
  EXPECT_EQ(with({extension("2.5.29.15", std::nullopt, hex("03 03 07 80 80"))}).key_usage,
            std::optional<std::uint16_t>(0x101));
  // basicConstraints with cA TRUE and the path length FF FF, which is -1 as a DER INTEGER. It is
  // read as 0, the strictest limit, and not as 65535.
  const Certificate negative =
      with({extension("2.5.29.19", std::nullopt, hex("30 07 01 01 FF 02 02 FF FF"))});
  EXPECT_TRUE(negative.is_ca);
  EXPECT_EQ(negative.path_len, std::optional<std::uint32_t>(0));
  // The key identifier is itself an OCTET STRING inside the extension's OCTET STRING, so `04 03`
  // is stripped and three bytes remain.
  const Certificate key_id = with({extension("2.5.29.14", std::nullopt, hex("04 03 01 02 03"))});
  EXPECT_EQ(key_id.subject_key_id, hex("01 02 03"));
  // The SEQUENCE covers three bytes: an OID whose one byte, 80, says that more follow. The bytes
  // `06 01 2A` lie outside it. The field is then left unset instead of holding a partial list.
  const Certificate odd =
      with({extension("2.5.29.37", std::nullopt, hex("30 03 06 01 80 06 01 2A"))});
  EXPECT_FALSE(odd.ext_key_usage);
}

TEST(Certificates, NamesAndSerials) {
  // Puts each attribute in a SET of its own, one relative name each, so the display order is the
  // order given.
  const auto name_of = [](std::vector<std::pair<const char *, Bytes>> attributes) {
    std::vector<Bytes> rdns;
    for (const auto &[type, value] : attributes)
      rdns.push_back(der::tlv(0x31, der::seq({der::oid(type), value})));
    const Bytes encoded = der::seq(rdns);
    return *Name::parse(*der::Tlv::only(encoded, false));
  };
  const Bytes empty_cn = der::tlv(0x0C, {});
  const Bytes org = der::tlv(0x0C, sign_test::bytes_of("Acme"));
  const Bytes de = der::tlv(0x13, sign_test::bytes_of("DE"));
  // A common name that is present but empty is still used, so the result is "" and not "Acme". The
  // organization is the next choice, and the full display text the last.
  EXPECT_EQ(name_of({{"2.5.4.6", de}, {"2.5.4.3", empty_cn}, {"2.5.4.10", org}}).display_name(),
            "");
  EXPECT_EQ(name_of({{"2.5.4.6", de}, {"2.5.4.10", org}}).display_name(), "Acme");
  EXPECT_EQ(name_of({{"2.5.4.6", de}}).display_name(), "C=DE");
  // The value of 1.2.3 is an INTEGER, not text, so its type is shown with nothing after the equals
  // sign.
  EXPECT_EQ(name_of({{"2.5.4.7", de}, {"2.5.4.8", de}, {"1.2.3", hex("02 01 01")}}).display(),
            "L=DE, ST=DE, 1.2.3=");
  EXPECT_EQ(Name::build("", "", "", "", "").display(), "");
  EXPECT_EQ(Name::build("", "", "", "", "").der, hex("30 00"));

  // A country that is not two letters after trimming, such as "Deu", is dropped, and so is an
  // e-mail of spaces alone. Each name must also survive being encoded and parsed again.
  struct Case {
    const char *country, *email;
    const char *display;
  } cases[] = {
      {"de ", "", "C=DE, CN=X"},
      {"Deu", "", "CN=X"},
      {"", "   ", "CN=X"},
      {"fr", " a@b.example ", "C=FR, CN=X, E=a@b.example"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.display);
    const Name built = Name::build("X", "", "", c.email, c.country);
    EXPECT_EQ(built.display(), c.display);
    EXPECT_EQ(*Name::parse(*der::Tlv::only(built.der, false)), built);
  }
  Certificate cert;
  cert.serial = hex("01 A0");
  EXPECT_EQ(cert.serial_hex(), "01A0");
  cert.serial = {};
  EXPECT_EQ(cert.serial_hex(), "");
}

TEST(Chains, IssuersAreCheckedInPoolOrder) {
  CertSpec leaf_spec{cn("Leaf"), cn("Issuer"), &p256(1), p256(0).public_key};
  const Certificate leaf = make(leaf_spec);
  CertSpec not_ca{cn("Issuer"), cn("Issuer"), &p256(1), p256(1).public_key};
  // An empty basicConstraints leaves cA at its default, FALSE. Subject and key are those of the
  // real issuer, so the leaf's signature would verify and the CA check alone refuses it.
  not_ca.extensions = {extension("2.5.29.19", std::nullopt, hex("30 00"))};
  const Certificate refused = make(not_ca);
  const Certificate ca = ca_cert("Issuer", 1, "Issuer", 1);
  // The refused certificate comes first, so the search has to go on past it to find the usable
  // one.
  const std::vector<Certificate> pool = {refused, ca};
  const auto chain = x509::build_chain_noted(leaf, pool, std::nullopt);
  EXPECT_EQ(chain_names(chain), (std::vector<std::string>{"Leaf", "Issuer"}));
  // The chain points into the caller's pool and makes no copy, so the pool must outlive the chain.
  // The refusal met on the way leaves no note once another candidate succeeds.
  EXPECT_EQ(chain.certificates[1], &pool[1]);
  EXPECT_FALSE(chain.note);

  const auto refused_only = x509::build_chain_noted(leaf, std::span(pool).first(1), std::nullopt);
  EXPECT_EQ(chain_names(refused_only), (std::vector<std::string>{"Leaf"}));
  EXPECT_EQ(refused_only.note, "The certificate of Issuer is not a CA certificate that may issue "
                               "certificates, so it is not used to vouch for Leaf.");
  EXPECT_EQ(x509::build_chain_noted(leaf, {}, std::nullopt).certificates.size(), 1u);

  // An unreadable key usage allows nothing, certificate signing included.
  CertSpec ku{cn("Issuer"), cn("Issuer"), &p256(1), p256(1).public_key};
  // This adds a valid cA TRUE, so the key usage is the one thing left that can cause the refusal.
  ku.ca = true;
  ku.extensions = {extension("2.5.29.15", std::nullopt, hex("03 05 00"))};
  const std::vector<Certificate> ku_pool = {make(ku)};
  EXPECT_EQ(x509::build_chain_noted(leaf, ku_pool, std::nullopt).note,
            "The certificate of Issuer is not a CA certificate that may issue certificates, so it "
            "is not used to vouch for Leaf.");

  // Valid only from a day after the signing time.
  CertSpec later{cn("Issuer"), cn("Issuer"), &p256(1), p256(1).public_key};
  later.ca = true;
  // At 1 June the issuer is refused, and at exactly 00:00:00 on 2 June it is accepted, so the
  // start of the validity is inclusive.
  later.not_before = der::Time{2024, 6, 2, 0, 0, 0};
  const std::vector<Certificate> later_pool = {make(later)};
  const auto at_signing = x509::build_chain_noted(leaf, later_pool, der::Time{2024, 6, 1, 0, 0, 0});
  EXPECT_EQ(chain_names(at_signing), (std::vector<std::string>{"Leaf"}));
  EXPECT_EQ(at_signing.note,
            "The certificate of Issuer was not valid at the time of signing, so it "
            "is not used to vouch for Leaf.");
  EXPECT_EQ(
      x509::build_chain_noted(leaf, later_pool, der::Time{2024, 6, 2, 0, 0, 0}).certificates.size(),
      2u);
}

TEST(Chains, PathLengthsCyclesAndTheTenCertificateLimit) {
  const Certificate leaf = make(CertSpec{cn("Leaf"), cn("A"), &p256(1), p256(0).public_key});
  // A and B issue each other.
  const std::vector<Certificate> cycle = {ca_cert("A", 1, "B", 2), ca_cert("B", 2, "A", 1)};
  EXPECT_EQ(chain_names(x509::build_chain_noted(leaf, cycle, std::nullopt)),
            (std::vector<std::string>{"Leaf", "A", "B"}));

  // A line of 12 issuers: I1 issues the leaf, I2 issues I1, ...
  const Certificate line_leaf = make(CertSpec{cn("Leaf"), cn("I1"), &p256(1), p256(0).public_key});
  std::vector<Certificate> line;
  // I12 names I13 as its issuer, which is not in the pool. The walk stops well before that: the
  // leaf and I1 to I9 make ten certificates, and reaching the limit leaves no note.
  for (std::size_t i = 1; i <= 12; ++i)
    line.push_back(ca_cert("I" + std::to_string(i), i, "I" + std::to_string(i + 1), i + 1));
  const auto long_chain = x509::build_chain_noted(line_leaf, line, std::nullopt);
  EXPECT_EQ(long_chain.certificates.size(), 10u);
  EXPECT_FALSE(long_chain.note);

  // pathLen 0 allows no CA below.
  CertSpec top{cn("Top"), cn("Top"), &p256(3), p256(3).public_key};
  // cA TRUE followed by path length 0. `ca` stays false on this spec because the extension is
  // written out by hand. I1 is a CA below Top, one more than the zero allowed, so the chain ends
  // at I1.
  top.extensions = {extension("2.5.29.19", critical_true, hex("30 06 01 01 FF 02 01 00"))};
  const std::vector<Certificate> two = {ca_cert("I1", 1, "Top", 3), make(top)};
  const Certificate leaf_i1 = make(CertSpec{cn("Leaf"), cn("I1"), &p256(1), p256(0).public_key});
  const auto limited = x509::build_chain_noted(leaf_i1, two, std::nullopt);
  EXPECT_EQ(chain_names(limited), (std::vector<std::string>{"Leaf", "I1"}));
  EXPECT_EQ(limited.note,
            "The certificate of Top does not allow this many CA certificates below it "
            "(path length), so it is not used to vouch for I1.");
}

TEST(Chains, AtMostSixteenSameSubjectCandidatesAreVerifiedPerStep) {
  auto rsa = PrivateKey::generate_rsa(2048);
  ASSERT_TRUE(rsa);
  const Certificate leaf = make(CertSpec{cn("Leaf"), cn("Crowded CA"), &*rsa, p256(0).public_key});
  CertSpec real_spec{cn("Crowded CA"), cn("Crowded CA"), &*rsa, rsa->public_key};
  real_spec.ca = true;
  const Certificate real = make(real_spec);
  // Impostors under the same subject with 8,192-bit keys that did not sign the leaf.
  keys::PublicKey big;
  big.kind = keys::PublicKey::Kind::Rsa;
  // 1,024 bytes are 8,192 bits, a size that makes each signature check costly. This is why the
  // number of candidates tried per step has to be bounded.
  big.modulus = Bytes(1024, 0xC3);
  big.exponent = hex("01 00 01");
  // Copying the real CA keeps its subject, validity and CA flag, so the signature check is what
  // rules an impostor out.
  Certificate impostor = real;
  impostor.public_key = big;
  impostor.der.push_back(0); // a different certificate
  // With 15 impostors the real issuer is the 16th candidate and is still tried; with 16 it is the
  // 17th and is not reached, so the leaf stays alone.
  for (const std::size_t before : {15u, 16u}) {
    SCOPED_TRACE(before);
    std::vector<Certificate> pool(before, impostor);
    pool.push_back(real);
    EXPECT_EQ(x509::build_chain_noted(leaf, pool, std::nullopt).certificates.size(),
              before == 15 ? 2u : 1u);
  }
  // The limit holds however large the pool is: the walk gives up long before the real issuer at
  // the end. Candidates whose signature does not match leave no note.
  std::vector<Certificate> crowd(5000, impostor);
  crowd.push_back(real);
  const auto chain = x509::build_chain_noted(leaf, crowd, std::nullopt);
  EXPECT_EQ(chain.certificates.size(), 1u);
  EXPECT_FALSE(chain.note);
}

TEST(Chains, OpensslIssuedChain) {
  folvex_testing::TempDir dir;
  const auto gen = [&](const std::string &name, const std::string &curve) {
    openssl({"genpkey", "-quiet", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:" + curve,
             "-out", dir / (name + ".key")});
  };
  gen("root", "P-384");
  gen("inter", "P-256");
  openssl({"genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
           dir / "leaf.key"});
  openssl({"req", "-x509", "-new", "-key", dir / "root.key", "-subj", "/CN=Root", "-days", "30",
           "-out", dir / "root.pem"});
  // Path length 0 still lets the intermediate issue the leaf, because the limit counts CA
  // certificates below it and the leaf is not one.
  folvex_testing::write_file(
      dir / "ca.ext",
      "basicConstraints=critical,CA:true,pathlen:0\nkeyUsage=critical,keyCertSign\n");
  folvex_testing::write_file(dir / "leaf.ext", "keyUsage=critical,digitalSignature\n");
  // Makes a signing request for `name` and has `ca` sign it. The CA's .pem and .key files must
  // already exist, so "inter" has to be issued before "leaf".
  const auto issue = [&](const std::string &name, const std::string &subject, const std::string &ca,
                         const std::string &ext) {
    openssl({"req", "-new", "-key", dir / (name + ".key"), "-subj", subject, "-out",
             dir / (name + ".csr")});
    openssl({"x509", "-req", "-in", dir / (name + ".csr"), "-CA", dir / (ca + ".pem"), "-CAkey",
             dir / (ca + ".key"), "-set_serial", "7", "-days", "20", "-extfile", dir / ext, "-out",
             dir / (name + ".pem")});
  };
  issue("inter", "/CN=Intermediate", "root", "ca.ext");
  issue("leaf", "/CN=Leaf/O=Folvex", "inter", "leaf.ext");
  std::string both;
  for (const char *name : {"inter.pem", "root.pem"}) {
    const Bytes b = sign_test::file_bytes(dir / name);
    both.append(b.begin(), b.end());
  }
  // Both PEM blocks load from one buffer in file order, so element 0 is the intermediate.
  auto pool = x509::load_certificates(sign_test::bytes_of(both));
  ASSERT_TRUE(pool);
  ASSERT_EQ(pool->size(), 2u);
  EXPECT_EQ((*pool)[0].subject.display_name(), "Intermediate");
  auto leaf = x509::load_certificates(sign_test::file_bytes(dir / "leaf.pem"));
  ASSERT_TRUE(leaf);
  const Certificate &l = leaf->front();
  EXPECT_EQ(l.serial_hex(), "07");
  EXPECT_EQ((*pool)[0].path_len, std::optional<std::uint32_t>(0));
  const auto now = der::Time::from_unix(std::time(nullptr));
  EXPECT_EQ(chain_names(x509::build_chain_noted(l, *pool, now)),
            (std::vector<std::string>{"Leaf", "Intermediate", "Root"}));
  // The certificates become valid when openssl creates them, so a time two days (172,800 seconds)
  // earlier is before their start.
  const auto before =
      x509::build_chain_noted(l, *pool, der::Time::from_unix(std::time(nullptr) - 2 * 86400));
  EXPECT_EQ(chain_names(before), (std::vector<std::string>{"Leaf"}));
  EXPECT_EQ(before.note, "The certificate of Intermediate was not valid at the time of signing, so "
                         "it is not used to vouch for Leaf.");
  // The same certificate in DER.
  openssl({"x509", "-in", dir / "leaf.pem", "-outform", "DER", "-out", dir / "leaf.der"});
  auto der_leaf = x509::load_certificates(sign_test::file_bytes(dir / "leaf.der"));
  ASSERT_TRUE(der_leaf);
  EXPECT_EQ(der_leaf->front(), l);
}

TEST(Certificates, PemReadingAndWriting) {
  const Certificate cert = ca_cert("Pem", 0, "Pem", 0);
  const std::string pem = x509::to_pem(cert);
  // Text before and between the blocks is skipped, and the two identical certificates are both
  // returned, without removing duplicates.
  auto two =
      x509::load_certificates(sign_test::bytes_of("junk before\r\n" + pem + "between\n" + pem));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->size(), 2u);
  std::string starred = pem;
  // The first newline ends the BEGIN line, so adding 5 puts the star after four characters of
  // base64. An invalid character inside a block is an error and is not skipped.
  starred.insert(starred.find('\n') + 5, "*");
  EXPECT_EQ(x509::load_certificates(sign_test::bytes_of(starred)).error().message(),
            malformed("PEM base64"));
  EXPECT_EQ(x509::load_certificates(sign_test::bytes_of("no blocks here")).error().message(),
            malformed("no certificate found (expected DER or PEM)"));
  EXPECT_EQ(x509::load_certificates({}).error().message(),
            malformed("no certificate found (expected DER or PEM)"));
  // Just `der` is set, since to_pem needs nothing else. Base64 turns 1,000 bytes into 4 × 334 =
  // 1,336 characters, which is 20 lines of 64 and a last one of 56.
  Certificate thousand;
  thousand.der = Bytes(1000, 0xAB);
  const std::string text = x509::to_pem(thousand);
  std::vector<std::size_t> lengths;
  std::size_t start = text.find('\n') + 1;
  // Collects the length of each line between the BEGIN and END lines, with `start` moving just
  // past each newline.
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (line.starts_with("-----END"))
      break;
    lengths.push_back(line.size());
    start = end + 1;
  }
  ASSERT_EQ(lengths.size(), 21u);
  EXPECT_EQ(lengths.back(), 56u);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 64u), 20);
  EXPECT_TRUE(text.ends_with("-----END CERTIFICATE-----\n"));
}
