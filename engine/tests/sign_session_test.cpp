// Signing through the session: the signed bytes come back and the record stays as it was, an
// empty date is filled, and the engine's own guards (permissions in force, no whole rewrite of
// a signed file) refuse before the signature library is reached.
#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "folvex/a11y/rules.h"
#include "folvex/engine/commands.h"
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

// A certified document refuses, before any edit, the commands whose changes its level forbids,
// and names the certification as the reason, and one that allows no changes refuses another
// signature; a plain signature refuses nothing.
TEST(SessionSign, CertificationRefusesWhatItForbids) {
  constexpr std::string_view comments =
      "The document is certified, and its certification doesn't allow comments";
  constexpr std::string_view change =
      "The document is certified, and its certification doesn't allow this change";
  constexpr std::string_view nothing = "this document's certification doesn't allow changes";
  constexpr std::string_view no_changes = "This document's certification doesn't allow changes.";
  using Reason = std::optional<std::string_view>;
  struct Case {
    int level; // 0: a plain signature
    Reason annotate, fill, modify, sign;
  } cases[] = {
      {0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {1, no_changes, no_changes, no_changes, nothing},
      {2, comments, std::nullopt, change, std::nullopt},
      {3, std::nullopt, std::nullopt, change, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    Session signer;
    folvex_sign::pdf::SignOptions o;
    o.certify = c.level > 0;
    o.certification_level = static_cast<std::uint8_t>(c.level);
    const auto made = signer.sign(open_bytes(signer, buffer_of(one_page_pdf())), identity(), o);
    ASSERT_TRUE(made) << made.error().message();
    Session session;
    const DocId id = open_bytes(session, *made);
    const Document &record = *session.find(id);
    ASSERT_EQ(record.signatures->size(), 1u);
    using commands::Enable;
    EXPECT_EQ(commands::certification_refusal(Enable::Annotate, record), c.annotate);
    EXPECT_EQ(commands::certification_refusal(Enable::FillForm, record), c.fill);
    for (const Enable rule :
         {Enable::Modify, Enable::Organize, Enable::FormEdit, Enable::Secure, Enable::Unsecure})
      EXPECT_EQ(commands::certification_refusal(rule, record), c.modify);
    EXPECT_EQ(commands::certification_refusal(Enable::Document, record), std::nullopt);
    // The command table follows: a comment tool and a page edit.
    EXPECT_EQ(commands::is_enabled(*commands::find("comment.note"), session, id), !c.annotate);
    EXPECT_EQ(commands::is_enabled(*commands::find("form.prepare"), session, id), !c.modify);
    // A second signature: refused by the session itself at level 1, made at the others.
    EXPECT_EQ(commands::certification_refuses_signing(record), c.sign);
    const auto again = session.sign(id, identity(), {});
    if (c.sign) {
      ASSERT_FALSE(again);
      EXPECT_EQ(again.error().message(), *c.sign);
    } else {
      EXPECT_TRUE(again) << again.error().message();
    }
  }
}

// The certification is judged where every edit passes, whichever path asks: an edit applied
// directly (Document Properties), a console script's write to this.info, an accessibility fix,
// a form fill and a comment. Each level refuses what it doesn't permit with the same words the
// command table shows, and leaves the document as it was.
TEST(SessionSign, CertificationRefusesEveryPathToAChange) {
  const std::string form = one_page_pdf(
      "/AcroForm << /Fields [5 0 R] /DA (/Helv 12 Tf 0 g) >>", "/Annots [5 0 R]",
      {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [72 600 300 630] /P 3 0 R "
       "/F 4 >>"});
  const std::string none = "allowed";
  const std::string nothing = "This document's certification doesn't allow changes.";
  const std::string change =
      "The document is certified, and its certification doesn't allow this change";
  struct Case {
    int level;
    std::string title, fill;
  } cases[] = {{1, nothing, nothing}, {2, change, none}, {3, change, none}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    Session signer;
    folvex_sign::pdf::SignOptions o;
    o.certify = true;
    o.certification_level = static_cast<std::uint8_t>(c.level);
    const auto made = signer.sign(open_bytes(signer, buffer_of(form)), identity(), o);
    ASSERT_TRUE(made) << made.error().message();
    Session session;
    const DocId id = open_bytes(session, *made);
    const auto verdict = [&](std::expected<void, EditError> applied) {
      return applied ? none : applied.error().message();
    };
    EXPECT_EQ(verdict(session.apply(id, set_title("Changed"))), c.title);
    const auto ran = session.run_javascript(id, "this.info.Title = 'Changed';", std::nullopt);
    EXPECT_EQ(ran ? none : ran.error().message(), c.title);
    const auto fix = session.find(id)->accessibility_fix(folvex_a11y::Rule::PrimaryLanguage,
                                                          std::string("en-US"));
    ASSERT_TRUE(fix) << fix.error();
    EXPECT_EQ(verdict(session.apply(id, fix->clone())), c.title);
    EXPECT_EQ(session.find(id)->info.title, std::nullopt);
    EXPECT_EQ(session.find(id)->editor->undo.size(), 0u);
    EXPECT_EQ(verdict(session.apply(
                  id, edits::FillField{"Name", {folvex_forms::FieldValue::Text{"Filled"}}})),
              c.fill);
    EXPECT_EQ(session.find(id)->editor->undo.size(), c.fill == none ? 1u : 0u);
  }
}

} // namespace sign_session_test
