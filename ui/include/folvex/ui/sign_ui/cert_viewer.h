#pragma once
// The certificate viewer: a chain (or the trusted list) on the left, and the selected
// certificate's Summary, Details and Trust tabs on the right, with the texts its rows show.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/sign/x509.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::sign_ui {

struct CertViewer {
  std::vector<folvex_sign::x509::Certificate> chain; // the signer first, then its chain
  std::size_t selected = 0;                          // clamped to the last index every frame
  std::uint8_t tab = 0;                              // 0 Summary, 1 Details, 2 Trust
  // The viewer shows the trusted list itself (kept in step with it every frame) rather than a
  // chain: no indenting, and a word for the empty list.
  bool trusted_list = false;
  bool operator==(const CertViewer &) const = default;
};

constexpr std::uint8_t summary_tab = 0, details_tab = 1, trust_tab = 2;

// What the viewer asks for in one frame, with a copy of the selected certificate.
struct ViewerAction {
  enum class Kind : std::uint8_t { TrustSelected, ExportSelected, UntrustSelected };
  Kind kind = Kind::TrustSelected;
  folvex_sign::x509::Certificate certificate;
};

struct ViewerResult {
  bool close = false;
  std::optional<ViewerAction> action;
};

// Draws the body; `trusted` is a copy of the trusted list.
ViewerResult cert_viewer(folvex_platform::window::Frame &frame, CertViewer &viewer,
                         std::span<const folvex_sign::x509::Certificate> trusted,
                         const theme::Tokens &tokens);
// The dialog's title at 18 points, semibold, a gap of 4 and a separator.
void viewer_title(folvex_platform::window::Frame &frame, std::string_view text);

// "0A FF": two upper-case digits a byte, joined by single spaces.
std::string hex(std::span<const std::uint8_t> bytes);
// The names of the key-usage bits set, in bit order, joined by ", "; "None" for none.
std::string key_usage(std::uint16_t bits);
// Whether the issuer name equals the subject name and the signature verifies with its own key.
bool self_signed(const folvex_sign::x509::Certificate &certificate);
// The Trust tab's sentence for the certificate at `index` of the chain.
std::string_view trust_sentence(std::span<const folvex_sign::x509::Certificate> chain,
                                std::size_t index,
                                std::span<const folvex_sign::x509::Certificate> trusted);
// Whether the list holds a certificate of the same DER bytes.
bool listed(std::span<const folvex_sign::x509::Certificate> list,
            const folvex_sign::x509::Certificate &certificate);

// The Summary and Details tabs' (English label, value) rows.
using Rows = std::vector<std::pair<std::string_view, std::string>>;
Rows summary_rows(const folvex_sign::x509::Certificate &certificate);
Rows detail_rows(const folvex_sign::x509::Certificate &certificate);
// "Yes"/"No" and the like are translated by the caller; the SHA-256 row's value alone.
std::string sha256_hex(const folvex_sign::x509::Certificate &certificate);

} // namespace folvex_ui::sign_ui
