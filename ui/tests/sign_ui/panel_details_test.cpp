// What an expanded signature row offers: the certificates "Show certificate…" lists, the one
// "Add to trusted certificates" offers, and the detail lines in their order.
#include <gtest/gtest.h>

#include "folvex/ui/sign_ui/panel.h"

namespace {

namespace panel_ui = folvex_ui::sign_ui;
namespace x509 = folvex_sign::x509;
using Status = folvex_sign::pdf::SignatureStatus;

// The tag becomes the second DER byte, which is how panel_tags tells these certificates apart
// afterwards. The two bytes are no parsable certificate: the subject, issuer and dates are set
// directly beside them, so nothing here is read out of the DER.
x509::Certificate panel_cert(std::uint8_t tag) {
  x509::Certificate c;
  c.der = {0x30, tag};
  c.subject.attributes = {{"2.5.4.3", "Cert " + std::to_string(tag)}};
  c.issuer.attributes = {{"2.5.4.3", "Issuer " + std::to_string(tag)}};
  c.not_before = {2024, 1, 2, 3, 4, 5};
  c.not_after = {2029, 1, 2, 3, 4, 5};
  return c;
}

// Each certificate needs at least two DER bytes, since der[1] is read without a check; those from
// panel_cert have exactly two. The order of the list is kept, so a comparison checks order as well
// as content.
std::vector<std::uint8_t> panel_tags(const std::vector<x509::Certificate> &list) {
  std::vector<std::uint8_t> out;
  for (const auto &c : list) out.push_back(c.der[1]);
  return out;
}

TEST(SignaturePanelDetails, ShownCertificatesListTheSignerOnce) {
  folvex_engine::SignatureInfo s;
  s.is_signed = true;
  EXPECT_TRUE(panel_ui::shown_certificates(s).empty()); // no signer certificate, no list
  s.signer_certificate = panel_cert(1);
  // The signer (1) also sits in the middle of its own chain. The result must be 1, 2, 3: the
  // signer first, then the rest of the chain in its own order without a second 1.
  s.chain = {panel_cert(2), panel_cert(1), panel_cert(3)};
  EXPECT_EQ(panel_tags(panel_ui::shown_certificates(s)), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(SignaturePanelDetails, TrustIsOfferedOnlyForAnUnknownIdentity) {
  struct Case {
    Status status;
    bool has_chain, has_signer;
    // The tag of the certificate offered for trust, or nullopt when nothing may be offered.
    std::optional<std::uint8_t> offered;
  };
  const std::vector<Case> cases = {
      {Status::Unknown, true, true, 3},  // the top of the chain
      {Status::Unknown, false, true, 1}, // the signer itself
      {Status::Unknown, false, false, std::nullopt},
      {Status::Valid, true, true, std::nullopt},
      {Status::Invalid, true, true, std::nullopt},
  };
  for (const Case &c : cases) {
    // The trace packs the case into one number: the status times 100, then 10 for a chain and 1
    // for a signer, so a trace ending in 01 is a signer without a chain.
    SCOPED_TRACE(static_cast<int>(c.status) * 100 + c.has_chain * 10 + c.has_signer);
    folvex_engine::SignatureInfo s;
    s.is_signed = true;
    s.status = c.status;
    if (c.has_signer) s.signer_certificate = panel_cert(1);
    if (c.has_chain) s.chain = {panel_cert(2), panel_cert(3)};
    const auto offered = panel_ui::trust_candidate(s);
    // This has to stop the case on a mismatch, because the next line dereferences c.offered
    // whenever something was offered.
    ASSERT_EQ(offered.has_value(), c.offered.has_value());
    if (offered) EXPECT_EQ(offered->der[1], *c.offered);
  }
}

TEST(SignaturePanelDetails, DetailLinesInOrderEachOnlyWithItsValue) {
  folvex_engine::SignatureInfo s;
  s.is_signed = true;
  s.location = "Lyon";
  s.algorithm = "ECDSA with SHA-256";
  using Lines = std::vector<std::pair<std::string_view, std::string>>;
  // Reason and signer are still unset and must leave no empty lines behind, so exactly two lines
  // remain.
  EXPECT_EQ(panel_ui::detail_lines(s), (Lines{{"Location", "Lyon"}, {"Algorithm", "ECDSA with SHA-256"}}));
  s.reason = "Approved";
  s.signer_certificate = panel_cert(7);
  const Lines lines = panel_ui::detail_lines(s);
  // One signer certificate adds three lines (signer, issuer, validity) and the reason adds one at
  // the front: 2 + 1 + 3 = 6. The check must be fatal, as the lines below index up to 5.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], (std::pair<std::string_view, std::string>{"Reason", "Approved"}));
  EXPECT_EQ(lines[3], (std::pair<std::string_view, std::string>{"Signer", "CN=Cert 7"}));
  EXPECT_EQ(lines[4], (std::pair<std::string_view, std::string>{"Issued by", "CN=Issuer 7"}));
  EXPECT_EQ(lines[5], (std::pair<std::string_view, std::string>{
                          "Valid", "2024.01.02 03:04:05 UTC to 2029.01.02 03:04:05 UTC"}));
}

} // namespace
