// Files signed by sign_inner, checked by outside programs: qpdf finds them sound, the input comes
// through unchanged, pdfsig validates signature and chain against an NSS store that trusts only
// the test CA, openssl verifies the CMS over the ranges the file states and shows its signed
// attributes, and an embedded time-stamp verifies with openssl ts.
#include <gtest/gtest.h>

#include <functional>

#include "folvex/cos/writer.h"
#include "folvex/sign/cms.h"
#include "signing_test_support.h"

namespace sign_peer_test {

using namespace folvex_sign;
using namespace signing_test;

// A one-page file with an empty signature field that is its own widget, drawn from right to left.
Bytes empty_field_file() {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
      {4, "<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [300 700 100 640] "
          "/P 3 0 R /F 4 >>"},
  });
  return Bytes(text.begin(), text.end());
}

// The same field as a field dictionary with its widget as a separate kid, not merged. The
// signature's /V goes on the field, where the value of a field belongs and whence its widget
// inherits it. pdfsig (poppler 22) takes a kid that has /Parent for a field of its own and mutool
// reads /V from the widget itself, so neither looks at the field's value: both call the field
// unsigned. They are given a copy whose later update repeats /V on the widget, outside the signed
// ranges, which shows that what they then check, our ranges and CMS, is right.
Bytes kid_widget_file() {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] >>"},
      {4, "<< /FT /Sig /T (Approval) /Kids [5 0 R] >>"},
      {5, "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [100 640 300 700] /P 3 0 R "
          "/F 4 >>"},
  });
  return Bytes(text.begin(), text.end());
}

struct Case {
  std::string name;
  std::function<Bytes()> input;
  std::optional<std::string> password;
  std::string signer;
  std::function<void(pdf::SignOptions &)> choose;
  bool timestamped = false;
  bool value_inherited = false; // the widget is a kid and inherits the field's /V
};

Bytes corpus(const std::string &name) {
  return folvex_testing::read_file(folvex_testing::corpus_dir() / "qpdf" / name);
}

pdf::SignOptions visible() {
  pdf::SignOptions o;
  o.date = "D:20261219103000Z";
  o.rect = std::array<double, 4>{72, 600, 320, 680};
  o.reason = "I approve";
  o.location = "Testville";
  o.show_name = o.show_date = o.show_reason = o.show_location = o.show_labels = true;
  return o;
}

std::vector<Case> cases() {
  return {
      {"new visible field, P-256",
       [] { return corpus("minimal-1.pdf"); },
       {},
       "p256",
       [](auto &) {}},
      {"new invisible field, RSA-4096",
       [] { return corpus("object-stream.pdf"); },
       {},
       "rsa4096",
       [](pdf::SignOptions &o) { o.rect.reset(); }},
      {"existing empty field, its own widget",
       empty_field_file,
       {},
       "p256",
       [](pdf::SignOptions &o) { o.field = "Approval"; }},
      {"existing empty field, its widget a kid",
       kid_widget_file,
       {},
       "p256",
       [](pdf::SignOptions &o) { o.field = "Approval"; },
       false,
       true},
      {"certification",
       [] { return corpus("lin1.pdf"); },
       {},
       "p256",
       [](pdf::SignOptions &o) {
         o.certify = true;
         o.certification_level = 2;
       }},
      {"P-384 on a file signed before",
       [] { return corpus("digitally-signed.pdf"); },
       {},
       "p384",
       [](auto &) {}},
      {"AES-256 file opened with the owner password",
       [] { return corpus("enc-XI-R6,V5,U=view,O=master.pdf"); }, "master", "p256", [](auto &) {}},
      {"with a time-stamp",
       [] { return corpus("minimal-1.pdf"); },
       {},
       "p256",
       [](auto &) {},
       true},
  };
}

// The OIDs asn1parse shows inside the signed attributes, in order.
std::vector<std::string> signed_attribute_names(const std::string &listing) {
  std::vector<std::string> names;
  for (const char *name : {":contentType", ":messageDigest", ":id-smime-aa-signingCertificateV2"}) {
    const std::size_t at = listing.find(name);
    names.push_back(at == std::string::npos ? std::string("missing ") + name : std::to_string(at));
  }
  return names;
}

// The reference the field's /V holds, and its first widget's.
struct FieldValue {
  folvex_cos::object::ObjRef value;
  folvex_cos::object::ObjRef widget;
};

FieldValue approval_value(const Bytes &file) {
  const auto doc = open_bytes(file);
  for (const pdf::Field &f : pdf::sig_fields(doc)) {
    const auto *v = f.dict.get("V");
    if (f.name == "Approval" && v && v->as_ref() && !f.widgets.empty() && f.widgets[0].first)
      return {*v->as_ref(), *f.widgets[0].first};
  }
  ADD_FAILURE() << "no signed field Approval with a widget of its own";
  return {};
}

// A later update, written by the project's incremental writer, that repeats the field's /V on its
// kid widget.
Bytes value_on_widget(const Bytes &file) {
  const FieldValue at = approval_value(file);
  auto doc = open_bytes(file);
  EXPECT_TRUE(doc.update_dict(at.widget, [&](folvex_cos::object::Dict &d) {
    d.set("V", folvex_cos::object::Object(at.value));
  }));
  auto written = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(written) << written.error().message();
  return written ? *written : file;
}

TEST(SignPeer, SignedFilesPassEveryPeer) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    folvex_testing::TempDir dir;
    const Bytes input = c.input();
    const auto doc = open_bytes(input, c.password);
    pdf::SignOptions options = visible();
    c.choose(options);
    OpensslTsa tsa;
    auto signed_file =
        pdf::sign_inner(doc, pki().id(c.signer), options, c.timestamped ? &tsa : nullptr);
    ASSERT_TRUE(signed_file) << signed_file.error().message();
    const Bytes &out = *signed_file;
    const auto file = dir / "signed.pdf";
    folvex_testing::write_file(file, out);
    folvex_testing::write_file(dir / "input.pdf", input);

    std::vector<std::string> check = {"qpdf", "--check"};
    if (c.password)
      check.push_back("--password=" + *c.password);
    check.push_back(file.string());
    const auto qpdf = run_limited(check);
    EXPECT_EQ(qpdf.exit_code, 0) << qpdf.output;
    EXPECT_EQ(run_limited({"cmp", "-n", std::to_string(input.size()), (dir / "input.pdf").string(),
                           file.string()})
                  .exit_code,
              0);

    // What pdfsig and mutool are shown: the file itself, or for a kid widget the copy with /V
    // repeated on it.
    const auto peer_file = dir / "peer.pdf";
    folvex_testing::write_file(peer_file, c.value_inherited ? value_on_widget(out) : out);
    if (c.value_inherited) {
      // qpdf inherits the value as ISO 32000 has it: the widget's field value is our signature.
      const FieldValue at = approval_value(out);
      const auto form = run_limited({"qpdf", "--json=2", "--json-key=acroform", file.string()});
      EXPECT_NE(form.output.find(fmt::format("\"value\": \"{} 0 R\"", at.value.num)),
                std::string::npos)
          << form.output;
      EXPECT_NE(form.output.find(fmt::format("\"object\": \"{} 0 R\"", at.widget.num)),
                std::string::npos)
          << form.output;
      const auto mutool = run_limited({"mutool", "sign", "-v", peer_file.string()});
      EXPECT_NE(
          mutool.output.find("The signature is valid but there have been edits since signing."),
          std::string::npos)
          << mutool.output;
    }
    const std::string report = pdfsig(peer_file, c.password);
    EXPECT_NE(report.find("Signature Type: ETSI.CAdES.detached"), std::string::npos) << report;
    EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos)
        << report;
    EXPECT_NE(report.find("Certificate Validation: Certificate is Trusted."), std::string::npos)
        << report;

    const Signed sig = last_signature(out);
    EXPECT_EQ(sig.byte_range[0], 0);
    EXPECT_EQ(static_cast<std::size_t>(sig.byte_range[2] + sig.byte_range[3]), out.size());
    folvex_testing::write_file(dir / "content.bin", signed_ranges(out, sig));
    folvex_testing::write_file(dir / "sig.der", sig.cms);
    const auto verify =
        run_limited({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                     (dir / "sig.der").string(), "-content", (dir / "content.bin").string(),
                     "-CAfile", pki().path("ca.pem"), "-purpose", "any", "-out", "/dev/null"});
    EXPECT_EQ(verify.exit_code, 0) << verify.output;

    const std::string listing =
        openssl({"asn1parse", "-inform", "DER", "-in", (dir / "sig.der").string()});
    const auto order = signed_attribute_names(listing);
    ASSERT_EQ(order.size(), 3u);
    for (const std::string &at : order)
      ASSERT_FALSE(at.starts_with("missing")) << at << "\n" << listing;
    EXPECT_LT(std::stoul(order[0]), std::stoul(order[1]));
    EXPECT_LT(std::stoul(order[1]), std::stoul(order[2]));

    if (c.timestamped) {
      EXPECT_EQ(tsa.sent, 1);
      auto parsed = cms::SignedData::parse(sig.cms);
      ASSERT_TRUE(parsed);
      ASSERT_TRUE(parsed->signer.timestamp_token);
      folvex_testing::write_file(dir / "token.der", *parsed->signer.timestamp_token);
      const Bytes imprint =
          keys::DigestAlg(keys::DigestAlg::Sha256).digest({ByteView(parsed->signer.signature)});
      std::string hex;
      for (const std::uint8_t b : imprint)
        hex += fmt::format("{:02x}", b);
      const auto ts =
          run_limited({"openssl", "ts", "-verify", "-token_in", "-in", (dir / "token.der").string(),
                       "-digest", hex, "-CAfile", pki().path("ca.pem")});
      EXPECT_EQ(ts.exit_code, 0) << ts.output;
      EXPECT_NE(ts.output.find("Verification: OK"), std::string::npos) << ts.output;
    }

    // The program's name in the signature dictionary changed: still a sound file, but not the
    // one signed (names are never encrypted, so this holds for every case).
    Bytes tampered = out;
    const std::size_t name = text_of(out).rfind("/Folvex");
    ASSERT_NE(name, std::string::npos);
    ASSERT_GT(name, sig.c2);
    tampered[name + 6] = 'z';
    folvex_testing::write_file(dir / "tampered.pdf",
                               c.value_inherited ? value_on_widget(tampered) : tampered);
    const std::string broken = pdfsig(dir / "tampered.pdf", c.password);
    EXPECT_NE(broken.find("Digest Mismatch."), std::string::npos) << broken;
  }
}

} // namespace sign_peer_test
