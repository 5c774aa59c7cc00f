// The older signature forms, made by openssl over the byte ranges of a dictionary the project's
// incremental writer appended: the legacy adbe.x509.rsa_sha1 form (a bare PKCS#1 value from
// `openssl dgst -sha1 -sign`, the certificate in /Cert) and a PKCS#7 signature whose
// encapsulated content is the SHA-1 of the byte range (`openssl cms -sign -nodetach`).
#include <gtest/gtest.h>

#include <algorithm>

#include "folvex/sign/cms.h"
#include "folvex/sign/validate.h"
#include "validate_test_support.h"

namespace validate_forms_test {

using namespace folvex_sign;
using namespace signing_test;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using Status = pdf::SignatureStatus;

constexpr std::size_t forms_reserve = 6000;
constexpr std::string_view forms_corrupted =
    "The document has been altered or corrupted since the signature was applied.";

Bytes forms_base() {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
  });
  return Bytes(text.begin(), text.end());
}

// The dictionary as the value of a new field of the form.
void forms_link(folvex_cos::document::Document &doc, folvex_cos::object::ObjRef sig) {
  Dict field;
  field.set("FT", Object::name("Sig"));
  field.set("T", Object::string("Old"));
  field.set("V", Object(sig));
  const auto f = doc.add(Object(std::move(field)));
  ASSERT_TRUE(doc.update_dict(*doc.root(), [&](Dict &d) {
    d.set("AcroForm", Object(Dict{}));
    d.get_mut("AcroForm")->as_dict_mut()->set(
        "Fields", Object(folvex_cos::object::Array{Object(f)}));
  }));
}

Bytes forms_signed(std::string_view subfilter, bool with_cert,
                   const std::function<Bytes(const std::string &data_path)> &sign) {
  const Bytes der = pki().certificate("rsa4096").der; // the test CA first: /M falls in its days
  Dict d;
  d.set("Type", Object::name("Sig"));
  d.set("Filter", Object::name("Adobe.PPKLite"));
  d.set("SubFilter", Object::name(subfilter));
  d.set("M", Object::string(now_pdf_date()));
  if (with_cert) {
    d.set("Cert", Object::string(std::string(der.begin(), der.end()), true));
  }
  return validate_test::with_signed_dictionary(
      forms_base(), std::move(d), forms_reserve,
      [&](ByteView first, ByteView second) {
        folvex_testing::TempDir dir;
        Bytes data(first.begin(), first.end());
        data.insert(data.end(), second.begin(), second.end());
        folvex_testing::write_file(dir / "data.bin", data);
        return sign((dir / "data.bin").string());
      },
      forms_link);
}

std::vector<pdf::SignatureInfo> forms_listed(const Bytes &file) {
  pdf::DigestCache cache;
  return pdf::list_cached(open_bytes(file), file, {{pki().ca()}}, cache);
}

Bytes forms_altered(Bytes file) {
  const std::string all = text_of(file);
  file[all.find("/MediaBox") + 1] = 'm';
  return file;
}

TEST(ValidateForms, LegacyRsaSha1) {
  const Bytes file = forms_signed("adbe.x509.rsa_sha1", true, [](const std::string &data) {
    const std::string raw = openssl({"dgst", "-sha1", "-sign", pki().path("rsa4096.key"), data});
    const Bytes value(raw.begin(), raw.end());
    return der::tlv(0x04, value); // an OCTET STRING holding the PKCS#1 value
  });
  const auto list = forms_listed(file);
  ASSERT_EQ(list.size(), 1u);
  const auto &info = list[0];
  EXPECT_EQ(info.status, Status::Valid) << testing::PrintToString(info.messages);
  EXPECT_EQ(info.algorithm, std::optional<std::string>("RSA 4096-bit with SHA-1"));
  EXPECT_EQ(info.digest_alg, std::optional<keys::DigestAlg>(keys::DigestAlg::Sha1));
  EXPECT_EQ(info.signer_name, std::optional<std::string>("Robin Signer"));
  const auto legacy = std::find(info.messages.begin(), info.messages.end(),
                                "The signature uses the legacy adbe.x509.rsa_sha1 format.");
  ASSERT_NE(legacy, info.messages.end());
  ASSERT_NE(legacy + 1, info.messages.end());
  EXPECT_EQ(*(legacy + 1), cms::note_sha1);

  const auto broken = forms_listed(forms_altered(file));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].status, Status::Invalid);
  EXPECT_EQ(broken[0].messages, std::vector<std::string>{std::string(forms_corrupted)});
  EXPECT_TRUE(broken[0].signer_certificate);

  const Bytes no_cert = forms_signed("adbe.x509.rsa_sha1", false,
                                     [](const std::string &) { return Bytes{0x04, 0x01, 0x00}; });
  EXPECT_EQ(forms_listed(no_cert)[0].messages,
            std::vector<std::string>{"The signer's certificate is not in the signature."});
}

// SHA-1 binds the signed bytes here even though the SignerInfo digests with SHA-256: the warning
// is given once and the verdict stays.
TEST(ValidateForms, Pkcs7OverTheSha1OfTheRange) {
  const auto sign_over = [](bool true_digest) {
    return [true_digest](const std::string &data) {
      folvex_testing::TempDir dir;
      Bytes digest = keys::DigestAlg(keys::DigestAlg::Sha1)
                         .digest({folvex_testing::read_file(data)});
      if (!true_digest)
        digest[0] ^= 1;
      folvex_testing::write_file(dir / "digest.bin", digest);
      openssl({"cms", "-sign", "-nodetach", "-binary", "-md", "sha256", "-in",
               (dir / "digest.bin").string(), "-signer", pki().path("p256.pem"), "-inkey",
               pki().path("p256.key"), "-certfile", pki().path("ca.pem"), "-outform", "DER",
               "-out", (dir / "cms.der").string()});
      return folvex_testing::read_file(dir / "cms.der");
    };
  };
  const auto list = forms_listed(forms_signed("adbe.pkcs7.sha1", false, sign_over(true)));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].status, Status::Valid) << testing::PrintToString(list[0].messages);
  EXPECT_EQ(std::count(list[0].messages.begin(), list[0].messages.end(), cms::note_sha1), 1);

  const auto wrong = forms_listed(forms_signed("adbe.pkcs7.sha1", false, sign_over(false)));
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_EQ(wrong[0].status, Status::Invalid);
  EXPECT_EQ(wrong[0].messages.back(), forms_corrupted);
}

// A signature whose digest this build does not know (MD5, which openssl still makes) is not
// judged: its status is unknown and the message says why.
TEST(ValidateForms, UnknownDigestCannotBeChecked) {
  const Bytes file = forms_signed("adbe.pkcs7.detached", false, [](const std::string &data) {
    folvex_testing::TempDir dir;
    openssl({"cms", "-sign", "-binary", "-md", "md5", "-in", data, "-signer",
             pki().path("rsa4096.pem"), "-inkey", pki().path("rsa4096.key"), "-outform", "DER",
             "-out",
             (dir / "cms.der").string()});
    return folvex_testing::read_file(dir / "cms.der");
  });
  const auto list = forms_listed(file);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].status, Status::Unknown);
  ASSERT_EQ(list[0].messages.size(), 1u) << testing::PrintToString(list[0].messages);
  EXPECT_TRUE(list[0].messages[0].starts_with("Folvex can't check this signature yet: "))
      << list[0].messages[0];
  EXPECT_NE(list[0].messages[0].find("1.2.840.113549.2.5"), std::string::npos)
      << list[0].messages[0];
}

} // namespace validate_forms_test
