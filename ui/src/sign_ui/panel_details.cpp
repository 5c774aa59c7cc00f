// An expanded row of the Signatures list: the verdict and the validator's sentences, the
// signature's details, the field (a link to its page) and the buttons that act on it.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/sign/pdf.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/sign_ui/panel.h"
#include "home/home_draw.h"

namespace folvex_ui::sign_ui {

namespace {

namespace w = folvex_platform::window;
namespace x509 = folvex_sign::x509;
using Status = folvex_sign::pdf::SignatureStatus;
using home::draw::label;
using home::draw::space;

constexpr theme::FontId detail_font{theme::Family::Proportional, 11.5f};

// Gives the English text, which signed_details passes through i18n::t. The return after the switch
// serves Unknown and also any value outside the named ones.
std::string_view verdict(Status status) {
  switch (status) {
  case Status::Valid:
    return "Signature is valid:";
  case Status::Invalid:
    return "Signature is INVALID:";
  case Status::Unknown:
    break;
  }
  return "Signature validity is UNKNOWN:";
}

// The right edge of the content region in screen coordinates. The available width counts from the
// cursor, so adding the cursor's x gives the edge.
float pd_right() { return ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x; }

bool pd_clicked_by_request(w::Frame &frame, w::WidgetId id) {
  auto request = frame.take_access_request(id);
  return request && request->action == w::AccessAction::Click;
}

// "Field: {field} on page {p}" in the link colour; true when clicked.
bool field_link(w::Frame &frame, const theme::Tokens &t, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, theme::packed(t.accent));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, 0);
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, 0);
  ImGui::PushFont(theme::font(detail_font));
  // A string_view need not end in a null character, and the ImGui calls below take C strings.
  const std::string shown(text);
  const ImVec2 size = ImGui::CalcTextSize(shown.c_str());
  // ImGui builds the item's ID from the part that starts at ###, so the ID stays the same when the
  // language or the page number changes the text. Two links under the same parent ID would share
  // it. The explicit size keeps the clickable area to the text instead of the whole row.
  bool clicked = ImGui::Selectable((shown + "###field-link").c_str(), false, 0, size);
  ImGui::PopFont();
  ImGui::PopStyleColor(3);
  if (ImGui::IsItemHovered())
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::Button, text);
  node.actions = w::action_bit(w::AccessAction::Click);
  // The request check stands on the left of || so that it runs even in a frame where the mouse
  // already clicked the link.
  clicked = pd_clicked_by_request(frame, node.id) || clicked;
  node.states.clicked = clicked;
  return clicked;
}

// Writes to action only when something was clicked in this frame; otherwise the caller's value
// stays as it was.
void signed_details(w::Frame &frame, const folvex_engine::SignatureInfo &entry,
                    std::optional<PanelAction> &action, const theme::Tokens &t) {
  label(frame, i18n::t(verdict(entry.status)), theme::semibold(12), t.text);
  for (const std::string &message : entry.messages)
    label(frame, "\u2022 " + message, detail_font, t.text_secondary, pd_right());
  space(4);
  label(frame, i18n::t("Signature Details"), theme::semibold(12), t.text);
  for (const auto &[english, value] : detail_lines(entry))
    label(frame, i18n::fmt("{label}: {value}", {{"label", i18n::t(english)}, {"value", value}}),
          detail_font, t.text, pd_right());
  if (entry.page) {
    // Pages count from zero in the entry and from one on screen: page 0 is shown as "page 1",
    // while the GoToPage action still carries 0.
    const std::string page = std::to_string(*entry.page + 1);
    if (field_link(frame, t,
                   i18n::fmt(i18n::t("Field: {field} on page {p}"),
                             {{"field", entry.field_name}, {"p", page}})))
      action = PanelAction{.kind = PanelAction::Kind::GoToPage, .page = *entry.page};
  } else {
    label(frame, i18n::fmt("{label}: {value}", {{"label", i18n::t("Field")}, {"value", entry.field_name}}),
          detail_font, t.text, pd_right());
  }
  space(4);
  // The buttons wrap: each goes beside the last one when it fits before the frame's right edge.
  bool first = true;
  const float right = pd_right();
  // Call it right before the button, with the same text, since the width is measured from that
  // text. If the last button ends at x = 200 and the next is 150 wide, 200 + 6 + 150 = 356 fits a
  // right edge of 360 but starts a new line at 350. The first button skips the test, because the
  // last item is then not a button.
  const auto next_button = [&first, right](std::string_view english) {
    if (!first && ImGui::GetItemRectMax().x + 6 + widgets::pill_width(i18n::t(english)) <= right)
      ImGui::SameLine(0, 6);
    first = false;
  };
  if (const auto candidate = trust_candidate(entry)) {
    next_button("Add to trusted certificates");
    if (widgets::pill_button(frame, i18n::t("Add to trusted certificates"), false).clicked) {
      PanelAction a{.kind = PanelAction::Kind::AddToTrusted};
      a.certificates = shown_certificates(entry);
      const auto at = std::ranges::find_if(
          a.certificates, [&](const x509::Certificate &c) { return c.der == candidate->der; });
      // Taken before push_back, which can invalidate the iterator. With no match the index equals
      // the old size, exactly where the candidate is appended. That happens when the entry has a
      // chain but no signer certificate: the list is empty, selected is 0 and the candidate
      // becomes element 0.
      a.selected = static_cast<std::size_t>(at - a.certificates.begin());
      if (at == a.certificates.end())
        a.certificates.push_back(*candidate);
      action = std::move(a);
    }
  }
  next_button("View signed version");
  if (widgets::pill_button(frame, i18n::t("View signed version"), false).clicked)
    action = PanelAction{.kind = PanelAction::Kind::ViewSignedVersion,
                         .length = entry.revision_length};
  if (entry.signer_certificate) {
    next_button("Show certificate\u2026");
    if (widgets::pill_button(frame, i18n::t("Show certificate\u2026"), false).clicked) {
      PanelAction a{.kind = PanelAction::Kind::ShowCertificate};
      a.certificates = shown_certificates(entry);
      action = std::move(a);
    }
    next_button("Export certificate\u2026");
    if (widgets::pill_button(frame, i18n::t("Export certificate\u2026"), false).clicked) {
      PanelAction a{.kind = PanelAction::Kind::ExportCertificate};
      // Exports the signer's certificate alone, while "Show certificate…" carries the chain too.
      a.certificates = {*entry.signer_certificate};
      action = std::move(a);
    }
  }
}

} // namespace

// The signer's certificate first, then the chain in its own order without byte-equal copies of the
// signer: signer A with chain A, B, C gives A, B, C. Without a signer certificate the result is
// empty, even if there is a chain.
std::vector<x509::Certificate> shown_certificates(const folvex_engine::SignatureInfo &entry) {
  std::vector<x509::Certificate> out;
  if (!entry.signer_certificate)
    return out;
  out.push_back(*entry.signer_certificate);
  for (const x509::Certificate &c : entry.chain)
    if (c.der != entry.signer_certificate->der)
      out.push_back(c);
  return out;
}

// Offers a certificate only for a signed entry whose status is Unknown: the last one of the chain,
// or the signer's own when the chain is empty. If that is absent too, the result is nullopt and no
// trust button is drawn.
std::optional<x509::Certificate> trust_candidate(const folvex_engine::SignatureInfo &entry) {
  if (!entry.is_signed || entry.status != Status::Unknown)
    return std::nullopt;
  if (!entry.chain.empty())
    return entry.chain.back();
  return entry.signer_certificate;
}

// The order here is the order on screen, and absent values give no line. The labels are views of
// string literals, so they stay valid after the return; the caller translates them.
std::vector<std::pair<std::string_view, std::string>>
detail_lines(const folvex_engine::SignatureInfo &entry) {
  std::vector<std::pair<std::string_view, std::string>> lines;
  if (entry.reason)
    lines.emplace_back("Reason", *entry.reason);
  if (entry.location)
    lines.emplace_back("Location", *entry.location);
  if (entry.signing_time_text)
    lines.emplace_back("Signing time", folvex_sign::pdf::display_date(*entry.signing_time_text));
  if (entry.algorithm)
    lines.emplace_back("Algorithm", *entry.algorithm);
  if (const auto &c = entry.signer_certificate) {
    lines.emplace_back("Signer", c->subject.display());
    lines.emplace_back("Issued by", c->issuer.display());
    lines.emplace_back("Valid", c->not_before.display() + " to " + c->not_after.display());
  }
  return lines;
}

// An unsigned field has no verdict or details to show, so its row offers just the button that
// starts signing, with the field's name in the action.
void details(w::Frame &frame, const folvex_engine::SignatureInfo &entry,
             std::optional<PanelAction> &action, const theme::Tokens &t) {
  if (entry.is_signed) {
    signed_details(frame, entry, action, t);
    return;
  }
  if (widgets::pill_button(frame, i18n::t("Sign this field\u2026"), true).clicked)
    action = PanelAction{.kind = PanelAction::Kind::SignField, .field = entry.field_name};
}

} // namespace folvex_ui::sign_ui
