// The application's side of the trusted list and the signed version: adding a certificate once,
// taking it out, the panel's trust request opening the viewer instead of trusting, and the
// signed version's bytes, name and failure.
#include <gtest/gtest.h>

#include "folvex/engine/session.h"
#include "folvex/ui/doc_lists/doc_lists.h"
#include "../support/app_test_support.h"

namespace {

namespace x509 = folvex_sign::x509;
namespace trust_ui = folvex_ui::sign_ui;
using folvex_ui::Dialog;

// The tag is the third DER byte, read back by trusted_tags. Two certificates made with the same
// tag are equal in every byte, which is what makes the second one a duplicate.
x509::Certificate trust_test_cert(std::uint8_t tag) {
  x509::Certificate c;
  c.der = {0x30, 0x01, tag};
  c.subject.attributes = {{"2.5.4.3", "Cert " + std::to_string(tag)}};
  return c;
}

// Reads the list the session holds, in its stored order; each certificate in it needs at least
// three DER bytes.
std::vector<std::uint8_t> trusted_tags(const folvex_ui::FolvexApp &app) {
  std::vector<std::uint8_t> out;
  for (const auto &c : app.session.trust->certificates) out.push_back(c.der[2]);
  return out;
}

TEST(TrustedList, AddedOnceRemovedByItsBytes) {
  auto app = folvex_ui::FolvexApp::make();
  app.trust_certificate(trust_test_cert(1));
  app.trust_certificate(trust_test_cert(1));
  app.trust_certificate(trust_test_cert(2));
  EXPECT_EQ(trusted_tags(app), (std::vector<std::uint8_t>{1, 2}));
  app.untrust_certificate(trust_test_cert(1));
  // Taking out a certificate that is no longer listed must do nothing, leaving certificate 2 in
  // place.
  app.untrust_certificate(trust_test_cert(1));
  EXPECT_EQ(trusted_tags(app), (std::vector<std::uint8_t>{2}));
}

TEST(TrustedList, PanelRequestsOpenTheViewerAndTrustNothing) {
  auto app = folvex_ui::FolvexApp::make();
  trust_ui::PanelAction add{.kind = trust_ui::PanelAction::Kind::AddToTrusted};
  add.certificates = {trust_test_cert(1), trust_test_cert(2)};
  // The index counts from 0, so the viewer has to open on the second of the two certificates.
  add.selected = 1;
  folvex_ui::doc_lists::carry_out_signature(app, add);
  EXPECT_TRUE(trusted_tags(app).empty());
  ASSERT_TRUE(app.cert_viewer);
  EXPECT_EQ(*app.cert_viewer, (trust_ui::CertViewer{add.certificates, 1, trust_ui::trust_tab, false}));
  EXPECT_EQ(app.dialog, Dialog::plain(Dialog::Kind::CertificateViewer));

  // One certificate is trusted directly so that the trusted list has an entry. The chain of size 1
  // below then shows that the viewer was filled from that list and not left with the two
  // certificates of the first request.
  app.trust_certificate(trust_test_cert(3));
  folvex_ui::doc_lists::carry_out_signature(app, trust_ui::PanelAction{trust_ui::PanelAction::Kind::ShowTrusted});
  ASSERT_TRUE(app.cert_viewer);
  EXPECT_TRUE(app.cert_viewer->trusted_list);
  EXPECT_EQ(app.cert_viewer->chain.size(), 1u);
}

TEST(SignedVersion, FirstBytesInANewTabOrTheReasonItDoesNotOpen) {
  folvex_testing::TempDir dir;
  const auto path = folvex_ui_tests::copy_of_minimal(dir, "Report.pdf.pdf");
  auto app = folvex_ui_tests::opened_app(path);
  const auto whole = folvex_testing::read_file(path);
  // Longer than the file: the whole file.
  app.view_signed_version(whole.size() + 1000);
  // The check is fatal because views[1] is read next; on failure it prints the toast, which holds
  // the reason.
  ASSERT_EQ(app.views.size(), 2u) << folvex_ui_tests::toast_text(app);
  EXPECT_EQ(app.active_view, 1u);
  const auto *record = app.session.find(app.views[1].doc);
  ASSERT_TRUE(record);
  // Only one ending is taken off before the suffix: "Report.pdf.pdf" becomes "Report.pdf", then "
  // (signed version).pdf" is added.
  EXPECT_EQ(record->name, "Report.pdf (signed version).pdf");
  EXPECT_EQ(*record->bytes, whole);
  // Ten bytes are no PDF: the tabs stay as they were.
  app.active_view = 0;
  app.view_signed_version(10);
  EXPECT_EQ(app.views.size(), 2u);
  // Finding the text at position 0 makes this a test of the toast's beginning; the reason after it
  // is left open.
  EXPECT_EQ(folvex_ui_tests::toast_text(app).rfind("Couldn't open the signed version: ", 0), 0u)
      << folvex_ui_tests::toast_text(app);
}

} // namespace
