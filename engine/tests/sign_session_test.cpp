// Signing through the session: the signed bytes come back and the record stays as it was, an
// empty date is filled, and the engine's own guards (permissions in force, no whole rewrite of
// a signed file) refuse before the signature library is reached.
#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "folvex/sign/pdf.h"

namespace sign_session_test {

using namespace folvex_engine;
using namespace folvex_engine_tests;

const folvex_sign::pkcs12::DigitalId &identity() {
  static const folvex_sign::pkcs12::DigitalId id = [] {
    auto key = folvex_sign::keys::PrivateKey::generate_p256();
    auto cert = folvex_sign::x509::Certificate::self_signed(
        folvex_sign::x509::Name::build("Session Signer", "", "", "", ""), *key,
        folvex_sign::der::Time{2025, 1, 1, 0, 0, 0}, 2, std::vector<std::uint8_t>{7});
    return folvex_sign::pkcs12::DigitalId{std::move(*key), std::move(*cert), {}, std::nullopt};
  }();
  return id;
}

TEST(SessionSign, ReturnsSignedBytesAndLeavesTheRecord) {
  Session session;
  const auto input = buffer_of(one_page_pdf());
  const DocId id = open_bytes(session, input);
  const auto &record = *session.find(id);
  const auto changes = record.changes;
  const auto signed_bytes = session.sign(id, identity(), folvex_sign::pdf::SignOptions{});
  ASSERT_TRUE(signed_bytes) << signed_bytes.error().message();
  const std::string text = text_of(**signed_bytes);
  EXPECT_TRUE(text.starts_with(text_of(*input)));
  EXPECT_NE(text.find("/SubFilter /ETSI.CAdES.detached"), std::string::npos);
  // The date was filled in: "/M (D:" and fourteen digits.
  const std::size_t m = text.find("/M (D:");
  ASSERT_NE(m, std::string::npos);
  EXPECT_TRUE(std::all_of(text.begin() + static_cast<std::ptrdiff_t>(m + 6),
                          text.begin() + static_cast<std::ptrdiff_t>(m + 20), ::isdigit));
  EXPECT_EQ(qpdf_check(**signed_bytes).exit_code, 0);
  EXPECT_EQ(record.bytes, input);
  EXPECT_EQ(record.changes, changes);
  EXPECT_FALSE(record.unsaved);
  EXPECT_TRUE(record.editor->undo.empty());
  EXPECT_TRUE(record.editor->doc.edits.empty());
}

TEST(SessionSign, PermissionsInForceAreChecked) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", one_page_pdf());
  ASSERT_EQ(
      folvex_testing::run_tool({"qpdf", "--encrypt", "u", "o", "256", "--annotate=n", "--form=n",
                                "--", (dir / "in.pdf").string(), (dir / "out.pdf").string()})
          .exit_code,
      0);
  const auto locked =
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(dir / "out.pdf"));
  Session session;
  const DocId user = open_bytes(session, locked, "u");
  const auto refused = session.sign(user, identity(), folvex_sign::pdf::SignOptions{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, EditError::Kind::Signature);
  EXPECT_EQ(refused.error().message(),
            "the document's security settings don't allow adding new signature fields; open it "
            "with the permissions password, or sign an existing signature field");
  const DocId owner = open_bytes(session, locked, "o");
  const auto signed_bytes = session.sign(owner, identity(), folvex_sign::pdf::SignOptions{});
  ASSERT_TRUE(signed_bytes) << signed_bytes.error().message();
  EXPECT_EQ(qpdf_check(**signed_bytes, "o").exit_code, 0);
}

TEST(SessionSign, SignedFileWithARebuiltIndexIsNotRewritten) {
  // The signed file comes from the session itself; the validation's record says it is signed.
  Session signer;
  const auto made = signer.sign(open_bytes(signer, buffer_of(one_page_pdf())), identity(),
                                folvex_sign::pdf::SignOptions{});
  ASSERT_TRUE(made) << made.error().message();
  for (const bool is_signed : {true, false}) {
    SCOPED_TRACE(is_signed ? "signed" : "unsigned");
    std::string pdf = is_signed ? text_of(**made) : one_page_pdf();
    const auto at = pdf.rfind("startxref\n") + std::string("startxref\n").size();
    pdf.replace(at, pdf.find('\n', at) - at, "99999");
    Session session;
    const DocId id = open_bytes(session, buffer_of(pdf));
    const auto &listed = *session.find(id)->signatures;
    EXPECT_EQ(std::any_of(listed.begin(), listed.end(),
                          [](const SignatureInfo &s) { return s.is_signed; }),
              is_signed);
    const auto result = session.sign(id, identity(), folvex_sign::pdf::SignOptions{});
    if (is_signed) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message(),
                "this document is signed: rewriting it would invalidate its signatures (save it "
                "incrementally instead)");
    } else {
      EXPECT_TRUE(result) << result.error().message();
    }
  }
}

} // namespace sign_session_test
