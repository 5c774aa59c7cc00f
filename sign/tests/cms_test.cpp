// Reading CMS SignedData leniently, finding and checking its signer, writing the detached
// signature of a PDF and adding a time-stamp token to it.
#include <gtest/gtest.h>

#include "folvex/sign/cms.h"
#include "signing_test_support.h"

namespace cms_test {

using namespace folvex_sign;
using namespace signing_test;
using sign_test::hex;

// Builds CMS messages by hand from DER pieces, feeds them to the parser and checks the fields,
// notes or exact error text that come back. The usual path is parts_for, a change to one part,
// encode, content_info and then SignedData::parse, so a case differs from a readable message in
// just the piece it replaces. Later tests go on to signatures: one made by openssl over attributes
// written here, and others made by cms::build, which are parsed, verified, given a token and
// parsed again. Certificates and keys come from the shared pki() set, and signer_cert caches the
// one that most cases use.
constexpr std::string_view oid_sha256 = "2.16.840.1.101.3.4.2.1";
constexpr std::string_view oid_ecdsa_sha256 = "1.2.840.10045.4.3.2";

// Tag 0x04 is a primitive OCTET STRING, so two of these side by side can also serve as the
// segments of a constructed one.
Bytes octets(ByteView b) { return der::tlv(0x04, b); }
Bytes alg(std::string_view oid) { return der::seq({der::oid(oid)}); }

// The pieces of a SignerInfo, each replaceable by a case.
struct SignerParts {
  // These defaults make a SignerInfo that parses once sid is filled in. The signature 01 02 03 is
  // no real ECDSA value, which is enough because parsing does not verify it.
  Bytes version = der::uint(Bytes{1});
  Bytes sid;
  Bytes digest = alg(oid_sha256);
  // Held with its tag and length, so that a case can supply an indefinite-length encoding as well
  // as a definite one.
  std::optional<Bytes> attrs; // the whole [0]
  Bytes signature_algorithm = alg(oid_ecdsa_sha256);
  Bytes signature = octets(Bytes{1, 2, 3});
  std::vector<Bytes> after;
  Bytes encode() const {
    // The order is fixed by the CMS syntax: version, sid, digest algorithm, optional [0] signed
    // attributes, signature algorithm, signature, then the optional unsigned attributes. The
    // fields carry no names in the encoding, so a part pushed out of place would be read as
    // another field.
    std::vector<Bytes> e = {version, sid, digest};
    if (attrs)
      e.push_back(*attrs);
    e.push_back(signature_algorithm);
    e.push_back(signature);
    // Elements behind the signature, such as the [1] unsigned attributes, come already encoded.
    e.insert(e.end(), after.begin(), after.end());
    return der::seq(e);
  }
};

SignerParts parts_for(const x509::Certificate &cert) {
  SignerParts p;
  // The serial goes in as raw INTEGER contents through tlv, not through der::uint, so the sid
  // repeats the certificate's bytes exactly, including a leading zero if there is one.
  p.sid = der::seq({cert.issuer.der, der::tlv(0x02, cert.serial)});
  return p;
}

// A ContentInfo around the SignedData elements after encapContentInfo.
Bytes content_info(const std::vector<Bytes> &rest,
                   const Bytes &encap = der::seq({der::oid(cms::oid_data)})) {
  // rest follows the version, the digest algorithm SET and encapContentInfo, so callers pass the
  // certificates, if wanted, and then the signerInfos SET. The default encap holds a content type
  // and no eContent, which is the detached form.
  std::vector<Bytes> e = {der::uint(Bytes{1}), der::tlv(0x31, alg(oid_sha256)), encap};
  e.insert(e.end(), rest.begin(), rest.end());
  return der::seq({der::oid(cms::oid_signed_data), der::tlv(0xA0, der::seq(e))});
}

// The attributes are joined in the order given, without the sorting a DER SET OF asks for. Cases
// that repeat an attribute rely on that order.
Bytes attrs_of(const std::vector<Bytes> &attributes) {
  Bytes body;
  for (const Bytes &a : attributes)
    body.insert(body.end(), a.begin(), a.end());
  return der::tlv(0xA0, body);
}

const x509::Certificate &signer_cert() {
  // A function-local static is loaded on first use and lives until the program ends, so the
  // returned reference stays valid across tests.
  static const x509::Certificate c = pki().certificate("p256");
  return c;
}

TEST(Cms, ReadsStructureLeniently) {
  const Bytes one = parts_for(signer_cert()).encode();
  SignerParts other = parts_for(signer_cert());
  // A different signature value tells the two signers apart after parsing, as everything else in
  // them is equal.
  other.signature = octets(Bytes{9, 9});
  const Bytes two = other.encode();
  const Bytes certs = der::tlv(0xA0, [&] {
    Bytes b = der::seq({der::uint(Bytes{5})}); // not a certificate: skipped
    b.insert(b.end(), signer_cert().der.begin(), signer_cert().der.end());
    return b;
  }());

  // Last SET wins; its first signer only; the bad certificate left out.
  auto read = cms::SignedData::parse(content_info({certs, der::tlv(0x31, two), der::tlv(0x31, [&] {
                                                     Bytes b = one;
                                                     b.insert(b.end(), two.begin(), two.end());
                                                     return b;
                                                   }())}));
  ASSERT_TRUE(read) << read.error().message();
  // The first SET holds just the 09 09 signer, and the last holds 01 02 03 followed by 09 09.
  // Getting 01 02 03 therefore needs both the last SET and its first entry.
  EXPECT_EQ(read->signer.signature, (Bytes{1, 2, 3}));
  ASSERT_EQ(read->certificates.size(), 1u);
  EXPECT_EQ(read->certificates[0].der, signer_cert().der);
  // Leaving out the bad certificate and choosing among several SETs are both silent: neither adds
  // a note.
  EXPECT_TRUE(read->notes.empty());
  EXPECT_FALSE(read->content);

  // An indefinite outer length: read, with the BER note first.
  const Bytes der_form = content_info({der::tlv(0x31, one)});
  Bytes ber = {0x30, 0x80};
  // Two bytes are skipped, the tag and a one-byte length, and replaced by 30 80. The two zero
  // bytes appended next are the end-of-contents marker that closes the indefinite form.
  ber.insert(ber.end(), der_form.begin() + 2, der_form.end());
  ber.insert(ber.end(), {0, 0});
  // Needed because a long-form length takes more than one byte, and the rest of it would stay
  // behind in the contents after skipping two.
  ASSERT_EQ(der_form[1], der_form.size() - 2); // a short form to swap out
  read = cms::SignedData::parse(ber);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_FALSE(read->notes.empty());
  EXPECT_EQ(read->notes[0], cms::note_ber);

  // A segmented eContent.
  const Bytes encap =
      der::seq({der::oid(cms::oid_data), der::tlv(0xA0, der::tlv(0x24, [] {
                                                    // Two primitive segments, "ab" and "c", sit inside a
                                                    // constructed OCTET STRING (tag 0x24) and must come
                                                    // back joined as "abc".
                                                    Bytes b = octets(Bytes{'a', 'b'});
                                                    const Bytes c = octets(Bytes{'c'});
                                                    b.insert(b.end(), c.begin(), c.end());
                                                    return b;
                                                  }()))});
  read = cms::SignedData::parse(content_info({der::tlv(0x31, one)}, encap));
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->content, (Bytes{'a', 'b', 'c'}));
  // The whole list is compared: all lengths here are definite, so the segmentation note stands
  // alone without the BER one.
  EXPECT_EQ(read->notes, (std::vector<std::string>{std::string(cms::note_segmented)}));
}

TEST(Cms, SignerFieldsAndFaults) {
  const auto attr = [](std::string_view oid, const Bytes &value) {
    return cms::attribute(oid, value);
  };
  // change edits a fresh SignerParts. When error is empty the message must parse and check is
  // called on the signer, so check may be left empty just for cases that do not get that far.
  struct Case {
    std::string name;
    std::function<void(SignerParts &)> change;
    std::string error; // empty: reads
    std::function<void(const cms::SignerInfo &)> check;
  };
  const Case cases[] = {
      {"subject key identifier sid",
       [](SignerParts &p) {
         // Tag 0x80 is the implicit [0] choice of the signer identifier, holding the key
         // identifier bytes directly, without an inner OCTET STRING.
         p.sid = der::tlv(0x80, Bytes{7, 7});
       },
       "",
       [](const cms::SignerInfo &s) {
         EXPECT_EQ(std::get<cms::SubjectKeyId>(s.sid).id, (Bytes{7, 7}));
       }},
      {"three-part sid",
       [](SignerParts &p) {
         // A SEQUENCE selects the issuer-and-serial choice, which is a Name and one INTEGER. Three
         // INTEGERs fit neither the count nor the types.
         p.sid = der::seq({der::uint(Bytes{1}), der::uint(Bytes{2}), der::uint(Bytes{3})});
       },
       "malformed data: CMS: issuerAndSerialNumber",
       {}},
      {"unknown digest",
       [](SignerParts &p) { p.digest = alg("1.2.3.4"); },
       "not supported: digest 1.2.3.4",
       {}},
      {"two message digests, the second kept",
       [&](SignerParts &p) {
         p.attrs = attrs_of({attr(cms::oid_message_digest, octets(Bytes{1})),
                             attr(cms::oid_message_digest, octets(Bytes{2}))});
       },
       "", [](const cms::SignerInfo &s) { EXPECT_EQ(s.message_digest, (Bytes{2})); }},
      {"signing time that is no time",
       [&](SignerParts &p) {
         // The content type is placed after the unreadable time on purpose: finding it shows that
         // a bad time leaves signing_time empty and does not stop the reading of later attributes.
         p.attrs = attrs_of({attr(cms::oid_signing_time, der::tlv(0x17, Bytes{'x'})),
                             attr(cms::oid_content_type, der::oid(cms::oid_data))});
       },
       "",
       [](const cms::SignerInfo &s) {
         EXPECT_FALSE(s.signing_time);
         EXPECT_EQ(s.content_type, std::string(cms::oid_data));
       }},
      {"definite signed attributes",
       [&](SignerParts &p) {
         p.attrs = attrs_of({attr(cms::oid_message_digest, octets(Bytes{1}))});
       },
       "",
       [&](const cms::SignerInfo &s) {
         Bytes want = attrs_of({attr(cms::oid_message_digest, octets(Bytes{1}))});
         // CMS signs the attributes under the SET tag 0x31, though the message carries them under
         // [0], 0xA0. The parser must therefore keep a copy with the first byte changed and the
         // length and contents as they were.
         want[0] = 0x31;
         EXPECT_EQ(s.signed_attrs, want);
       }},
      {"timestamp attribute without a value",
       [&](SignerParts &p) {
         // Tag 0xA1 holds the unsigned attributes. The attribute is named, but its SET of values
         // is empty.
         p.after = {
             der::tlv(0xA1, der::seq({der::oid(cms::oid_timestamp_token), der::tlv(0x31, {})}))};
       },
       "",
       [](const cms::SignerInfo &s) {
         // Presence and value are separate results, so a caller can tell an empty time-stamp
         // attribute from none at all.
         EXPECT_TRUE(s.has_timestamp_attribute);
         EXPECT_FALSE(s.timestamp_token);
       }},
      {"no signature", [](SignerParts &p) { p.signature.clear(); }, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SignerParts p = parts_for(signer_cert());
    c.change(p);
    Bytes info = p.encode();
    if (c.name == "no signature") {
      // The signature algorithm as the last element: nothing follows it.
      info = der::seq({p.version, p.sid, p.digest, p.signature_algorithm});
    }
    const auto read = cms::SignedData::parse(content_info({der::tlv(0x31, info)}));
    // This case has to be picked out by name before the error text is looked at: its error is
    // empty, which otherwise means a successful read, and its check is an empty std::function that
    // would throw when called.
    if (c.name == "no signature") {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message(), "malformed data: CMS: signature");
    } else if (!c.error.empty()) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message(), c.error);
    } else {
      ASSERT_TRUE(read) << read.error().message();
      c.check(read->signer);
    }
  }
  // Indefinite signed attributes become a definite SET around the same contents.
  const Bytes body = attr(cms::oid_message_digest, octets(Bytes{1}));
  SignerParts p = parts_for(signer_cert());
  Bytes indefinite = {0xA0, 0x80};
  indefinite.insert(indefinite.end(), body.begin(), body.end());
  indefinite.insert(indefinite.end(), {0, 0});
  p.attrs = indefinite;
  const auto read = cms::SignedData::parse(content_info({der::tlv(0x31, p.encode())}));
  ASSERT_TRUE(read) << read.error().message();
  // Expected is 31, a definite length and the same body: the 80 length and the two closing zero
  // bytes must not reach the bytes that the signature is verified over.
  EXPECT_EQ(read->signer.signed_attrs, der::tlv(0x31, body));

  // Faults from the envelope inwards, each with its own text. "no signerInfos" means nothing
  // follows encapContentInfo, while "no signer" means that the SET is there but empty. The last
  // entry goes from the version straight to a SET, so encapContentInfo is absent.
  const std::pair<Bytes, std::string> outer[] = {
      {content_info({}), "malformed data: CMS: no signerInfos"},
      {content_info({der::tlv(0x31, {})}), "malformed data: CMS: no signer"},
      {der::seq({der::oid(cms::oid_data), der::tlv(0xA0, der::seq({}))}),
       "malformed data: CMS: not SignedData"},
      {der::seq({der::oid(cms::oid_signed_data)}), "malformed data: CMS: ContentInfo"},
      {der::seq({der::oid(cms::oid_signed_data),
                 der::tlv(0xA0, der::seq({der::uint(Bytes{1}), der::tlv(0x31, {})}))}),
       "malformed data: CMS: encapContentInfo"},
  };
  for (const auto &[bytes, text] : outer) {
    SCOPED_TRACE(text);
    const auto r = cms::SignedData::parse(bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), text);
  }
}

// 8F has its top bit set, so a positive DER INTEGER needs a 00 before it. Either side may lack
// that byte, and 00 8F 01 must match 8F 01 both ways round.
TEST(Cms, SignerCertificateMatchesSerialWithOrWithoutLeadingZero) {
  x509::Certificate with_zero = signer_cert();
  with_zero.serial = hex("00 8F 01");
  x509::Certificate plain = signer_cert();
  plain.serial = hex("8F 01");
  const std::pair<const x509::Certificate *, Bytes> cases[] = {{&with_zero, hex("8F 01")},
                                                               {&plain, hex("00 8F 01")}};
  for (const auto &[cert, sid_serial] : cases) {
    cms::SignedData sd;
    // The CA comes first, so taking the first certificate in the list would not pass.
    sd.certificates = {pki().ca(), *cert};
    sd.signer.sid = cms::IssuerAndSerial{cert->issuer.der, sid_serial};
    const x509::Certificate *found = cms::SignedData::signer_certificate(sd);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->serial, cert->serial);
  }
  cms::SignedData none;
  none.certificates = {signer_cert()};
  // An empty serial with the right issuer must match nothing, so the issuer alone never decides.
  none.signer.sid = cms::IssuerAndSerial{signer_cert().issuer.der, {}};
  EXPECT_EQ(cms::SignedData::signer_certificate(none), nullptr);
}

TEST(Cms, VerifiesWithTheSignerInfosDigestAsSecondCandidate) {
  // Signed attributes signed by openssl with SHA-1, while the algorithm names SHA-256.
  folvex_testing::TempDir dir;
  // Twenty bytes is the length of a SHA-1 digest, matching the digest algorithm this signer names.
  const Bytes attrs_body = cms::attribute(cms::oid_message_digest, octets(Bytes(20, 1)));
  const Bytes set = der::tlv(0x31, attrs_body);
  // openssl signs the SET form, tag 0x31. The same body goes into the message under 0xA0, and
  // verification works only if the parser restores the SET tag.
  folvex_testing::write_file(dir / "attrs.der", set);
  const std::string signature =
      openssl({"dgst", "-sha1", "-sign", pki().path("rsa4096.key"), (dir / "attrs.der").string()});
  const x509::Certificate rsa = pki().certificate("rsa4096");
  SignerParts p = parts_for(rsa);
  // This OID is SHA-1, while the signature algorithm set below is RSA with SHA-256. SHA-256 fails
  // on this signature, and the signer's own digest algorithm is what makes it verify.
  p.digest = alg("1.3.14.3.2.26");
  p.attrs = der::tlv(0xA0, attrs_body);
  p.signature_algorithm = der::algorithm("1.2.840.113549.1.1.11", der::null());
  p.signature = octets(sign_test::bytes_of(signature));
  auto sd = cms::SignedData::parse(content_info({der::tlv(0x31, p.encode())}));
  ASSERT_TRUE(sd) << sd.error().message();
  keys::Notes notes = {"earlier"};
  auto ok = cms::SignedData::verify_signature_noting(*sd, rsa, {}, notes);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_TRUE(*ok);
  // New notes are appended after what the caller already had, with the SHA-1 note before the one
  // on differing hashes.
  EXPECT_EQ(notes, (keys::Notes{"earlier", std::string(cms::note_sha1),
                                std::string(cms::note_different_hashes)}));
  // Another key: false, notes untouched.
  keys::Notes untouched;
  // A wrong key is an ordinary false result and not an error, and the hashes tried on the way
  // leave no note.
  EXPECT_FALSE(*cms::SignedData::verify_signature_noting(*sd, pki().ca(), {}, untouched));
  EXPECT_TRUE(untouched.empty());
  // Ed25519 needs signed attributes.
  sd->signer.signature_algorithm.kind = keys::SignatureAlgorithm::Kind::Ed25519;
  // With an RSA certificate still passed in, the error names the absent attributes, not a mismatch
  // between key and algorithm.
  sd->signer.signed_attrs.reset();
  const auto ed = cms::SignedData::verify_signature(*sd, rsa, {});
  ASSERT_FALSE(ed);
  EXPECT_EQ(ed.error().message(), "not supported: Ed25519 signature without signed attributes");
}

TEST(Cms, BuildReadsBackAndTakesATimestampToken) {
  for (const std::string stem : {"p256", "p384", "rsa4096"}) {
    SCOPED_TRACE(stem);
    const pkcs12::DigitalId id = pki().id(stem);
    // P-384 is paired with SHA-384 and the other two with SHA-256, so the digest algorithm read
    // back below is not the same constant in each round.
    const keys::DigestAlg digest =
        stem == "p384" ? keys::DigestAlg::Sha384 : keys::DigestAlg::Sha256;
    const Bytes message_digest = digest.digest({ByteView(sign_test::bytes_of("the ranges"))});
    // The signer is also the first entry of the chain, so build receives it twice. Two
    // certificates are expected in the result, not three.
    std::vector<x509::Certificate> chain = {id.certificate, pki().ca()};
    auto built = cms::build(id.key, id.certificate, chain, digest, message_digest);
    ASSERT_TRUE(built) << built.error().message();
    auto sd = cms::SignedData::parse(*built);
    ASSERT_TRUE(sd) << sd.error().message();
    EXPECT_TRUE(sd->notes.empty());
    EXPECT_FALSE(sd->content);
    EXPECT_TRUE(sd->signer.has_signing_certificate);
    EXPECT_FALSE(sd->signer.signing_time);
    EXPECT_EQ(sd->signer.content_type, std::string(cms::oid_data));
    EXPECT_EQ(sd->signer.message_digest, message_digest);
    EXPECT_EQ(sd->signer.digest_algorithm, digest);
    ASSERT_EQ(sd->certificates.size(), 2u); // the signer written once, first
    EXPECT_EQ(sd->certificates[0].der, id.certificate.der);
    const x509::Certificate *signer = cms::SignedData::signer_certificate(*sd);
    ASSERT_NE(signer, nullptr);
    // Comparing the whole result with true makes an error fail the test just as false does,
    // without dereferencing it.
    EXPECT_EQ(cms::SignedData::verify_signature(*sd, *signer, {}), true);

    // An arbitrary SEQUENCE is enough: attaching stores the token's bytes and does not ask for a
    // real time-stamp token.
    const Bytes token = der::seq({der::oid("1.2.3"), der::tlv(0x04, Bytes{42})});
    auto stamped = cms::attach_timestamp_token(*built, token);
    ASSERT_TRUE(stamped) << stamped.error().message();
    auto again = cms::SignedData::parse(*stamped);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->signer.has_timestamp_attribute);
    EXPECT_EQ(again->signer.timestamp_token, token);
    // The token goes into the unsigned attributes, which the signature does not cover, so the
    // earlier signature must still verify.
    EXPECT_EQ(cms::SignedData::verify_signature(*again, *signer, {}), true);
    // Everything of the SignedData before the signer set is unchanged, byte for byte.
    const auto prefix_of = [](const Bytes &b) {
      // Walks ContentInfo, its [0] wrapper and the SignedData inside, then joins the elements
      // before the last. Raw buffers cannot be compared from the start, because the added token
      // changes the lengths in the outer headers.
      const auto outer = der::Tlv::only(b, false);
      const auto info = outer->children();
      const auto wrapped = (*info)[1].children();
      const auto elements = (*wrapped)[0].children();
      Bytes out;
      // Writing the bound as i + 1 < size leaves out the final element, the signerInfos, and does
      // not wrap around when the list is empty.
      for (std::size_t i = 0; i + 1 < elements->size(); ++i)
        out.insert(out.end(), (*elements)[i].encoding.begin(), (*elements)[i].encoding.end());
      return out;
    };
    EXPECT_EQ(prefix_of(*stamped), prefix_of(*built));
  }
  // An empty SEQUENCE stands where the signer should be, so there is no signature to place an
  // attribute behind, and the call must fail with an error.
  const auto bad = cms::attach_timestamp_token(content_info({der::tlv(0x31, der::seq({}))}), {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "malformed data: CMS: malformed signerInfo");
}

} // namespace cms_test
