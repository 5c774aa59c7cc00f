#pragma once
// What the Signatures list asks for, and the pieces it draws: the header, the empty display, a
// row's header and an entry's details.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/neighbours.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::sign_ui {

// One request of the list.
struct PanelAction {
  enum class Kind : std::uint8_t {
    ValidateAll,
    GoToPage,
    AddToTrusted,      // the viewer opens on `certificates[selected]`'s Trust tab
    ViewSignedVersion,
    SignField,
    ExportCertificate, // `certificates` holds the signer's alone
    ShowCertificate,   // the signer, then the rest of its chain
    ShowTrusted,       // the viewer over the trusted list
  };
  Kind kind = Kind::ValidateAll;
  std::size_t page = 0;        // GoToPage
  std::uint64_t length = 0;    // ViewSignedVersion: the bytes the signature covers
  std::string field;           // SignField
  std::vector<folvex_sign::x509::Certificate> certificates;
  std::size_t selected = 0;    // AddToTrusted: the one to trust among `certificates`
  bool operator==(const PanelAction &) const = default;
};

// The certificates "Show certificate…" lists: the signer's, then every one of the chain whose
// DER differs from it, in chain order; empty without a signer certificate.
std::vector<folvex_sign::x509::Certificate>
shown_certificates(const folvex_engine::SignatureInfo &entry);
// The certificate "Add to trusted certificates" offers: only for a signature of unknown validity,
// the top of the chain when there is one, else the signer's.
std::optional<folvex_sign::x509::Certificate>
trust_candidate(const folvex_engine::SignatureInfo &entry);
// The detail lines of a signed entry, (English label, value), each only when its value exists.
std::vector<std::pair<std::string_view, std::string>>
detail_lines(const folvex_engine::SignatureInfo &entry);

// The pill buttons "Validate all" and "Trusted certificates…".
void header(folvex_platform::window::Frame &frame, std::optional<PanelAction> &action);
// The icon "signature" over "This document has no signatures.".
void empty_display(folvex_platform::window::Frame &frame, const theme::Tokens &tokens);
// The chevron, the status icon in its colour and the title, wrapping; true when the chevron was
// clicked.
bool row_header(folvex_platform::window::Frame &frame, std::string_view key, bool expanded,
                std::string_view icon, theme::Color colour, std::string_view title,
                const theme::Tokens &tokens);
// An expanded entry: the verdict with the validator's sentences, the details, the field and the
// buttons of a signed field, or "Sign this field…" of an empty one.
void details(folvex_platform::window::Frame &frame, const folvex_engine::SignatureInfo &entry,
             std::optional<PanelAction> &action, const theme::Tokens &tokens);

} // namespace folvex_ui::sign_ui
