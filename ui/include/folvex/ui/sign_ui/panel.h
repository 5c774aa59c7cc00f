#pragma once
// What the Signatures list asks for, and the pieces it draws: the header, the empty display, a
// row's header and an entry's details.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/neighbours.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::sign_ui {

// One request of the list; the certificates travel as their DER bytes.
struct PanelAction {
  enum class Kind : std::uint8_t {
    ValidateAll,
    GoToPage,
    TrustCertificate,
    ViewSignedVersion,
    SignField,
    ExportCertificate,
    ShowCertificates,
  };
  Kind kind = Kind::ValidateAll;
  std::size_t page = 0;                                // GoToPage
  std::uint64_t revision = 0;                          // ViewSignedVersion
  std::string field;                                   // SignField
  std::vector<std::vector<std::uint8_t>> certificates; // one, or the chain shown
  bool operator==(const PanelAction &) const = default;
};

// The pill button "Validate all".
void header(folvex_platform::window::Frame &frame, std::optional<PanelAction> &action);
// The icon "signature" over "This document has no signatures.".
void empty_display(folvex_platform::window::Frame &frame, const theme::Tokens &tokens);
// The chevron, the status icon in its colour and the title, wrapping; true when the chevron was
// clicked.
bool row_header(folvex_platform::window::Frame &frame, std::string_view key, bool expanded,
                std::string_view icon, theme::Color colour, std::string_view title,
                const theme::Tokens &tokens);
// An entry's details; until signatures are checked here, the line saying so.
void details(folvex_platform::window::Frame &frame, const folvex_engine::SignatureInfo &entry,
             std::optional<PanelAction> &action, const theme::Tokens &tokens);

} // namespace folvex_ui::sign_ui
