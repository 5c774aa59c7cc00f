// The trusted certificates as the window changes them: one added (never twice) or taken out,
// then every open document validated again; and a certificate written out as PEM text.
#include <algorithm>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"

namespace folvex_ui {

namespace x509 = folvex_sign::x509;

void FolvexApp::trust_certificate(const x509::Certificate& certificate) {
  std::vector<x509::Certificate> list = session.trust->certificates;
  if (!sign_ui::listed(list, certificate)) list.push_back(certificate);
  // Validated again also when nothing was added: the user asked to see the verdicts now.
  session.set_trusted_certificates(std::move(list));
}

void FolvexApp::untrust_certificate(const x509::Certificate& certificate) {
  std::vector<x509::Certificate> list = session.trust->certificates;
  std::erase_if(list, [&](const x509::Certificate& c) { return c.der == certificate.der; });
  session.set_trusted_certificates(std::move(list));
}

void FolvexApp::export_certificate(const x509::Certificate& certificate) {
  const std::string pem = x509::to_pem(certificate);
  files::NamedFiles out;
  out.push_back({certificate.subject.display_name() + ".cer",
                 std::make_shared<const folvex_cos::bytes::Buffer>(pem.begin(), pem.end())});
  write_files(std::move(out), std::string(i18n::t("Export certificate")));
}

}  // namespace folvex_ui
