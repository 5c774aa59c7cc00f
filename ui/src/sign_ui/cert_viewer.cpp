// The certificate viewer's body: the chain as an indented list (or the trusted list), the tab row,
// the selected certificate's rows or trust sentence with its button, "Export…" and "OK".
#include <imgui.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/sign_ui/cert_viewer.h"
#include "home/home_draw.h"

namespace folvex_ui::sign_ui {

namespace {

namespace w = folvex_platform::window;
namespace x509 = folvex_sign::x509;
using home::draw::label;
using home::draw::space;

// The column in cert_viewer is made 16 wider than this, and chain_list takes each row's indent off
// it.
constexpr float list_width = 200;
constexpr float list_indent = 12; // a row further down the chain is indented by this much more

// The request is taken from the frame whatever its action, but only a click counts.
bool cv_clicked_by_request(w::Frame &frame, w::WidgetId id) {
  auto request = frame.take_access_request(id);
  return request && request->action == w::AccessAction::Click;
}

// The result depends on where the cursor stands, so inside a table it has to be asked for after
// moving into the cell.
float right_of_content() { return ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x; }

// The labels of the viewer's rows in the certificate's sense first ("Subject" of a certificate).
std::string_view row_label(std::string_view english) { return i18n::tr_ctx("certificate", english); }

// Values that are one fixed word are translated; names and digests are shown as they are.
bool fixed_value(std::string_view english_label) {
  // These are compared with the English labels from summary_rows and detail_rows, so a label
  // changed there has to be changed here too, or its value will no longer be translated.
  return english_label == "Intended usage" || english_label == "Basic constraints" ||
         english_label == "Key usage" || english_label == "Self-signed";
}

void rows_grid(w::Frame &frame, const theme::Tokens &t, const char *id, const Rows &rows) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 2.5f)); // 12 between columns, 5 rows
  // EndTable may be called only when BeginTable returned true, while the padding is popped in
  // either case.
  if (ImGui::BeginTable(id, 2)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    for (const auto &[english, value] : rows) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      label(frame, row_label(english), theme::body_font, t.text_secondary);
      ImGui::TableNextColumn();
      label(frame, fixed_value(english) ? std::string(i18n::t(value)) : value, theme::body_font,
            t.text, right_of_content());
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// The chain from its top (the last certificate) down to the signer, each row further in; the
// trusted list in its own order, all at one indent.
void chain_list(w::Frame &frame, CertViewer &v) {
  const std::size_t n = v.chain.size();
  for (std::size_t row = 0; row < n; ++row) {
    // In a chain of three, row 0 shows index 2, row 1 index 1 and row 2 the signer at index 0,
    // with indents of 0, 12 and 24.
    const std::size_t index = v.trusted_list ? row : n - 1 - row;
    const float indent = v.trusted_list ? 0 : list_indent * static_cast<float>(row);
    const std::string name = v.chain[index].subject.display_name();
    ImGui::PushID(static_cast<int>(row));
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    // The row number pushed above tells equal names apart, and "###" keeps the name out of the
    // ImGui ID. The width shrinks with the indent, so that row 3 is 164 wide, but not below 20,
    // which a very long chain would otherwise pass.
    bool clicked = ImGui::Selectable((name + "###cert").c_str(), v.selected == index, 0,
                                     ImVec2(std::max(list_width - indent, 20.0f), 0));
    // This describes the item drawn last, so it has to follow the Selectable directly.
    w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::Button, name);
    node.actions = w::action_bit(w::AccessAction::Click);
    node.states.selected = v.selected == index;
    // The request is asked for first, because a mouse click on the left of the "||" would leave it
    // untaken.
    clicked = cv_clicked_by_request(frame, node.id) || clicked;
    node.states.clicked = clicked;
    if (clicked)
      v.selected = index;
    ImGui::PopID();
  }
}

// Nothing is changed here: the button only puts an action into the result, and carrying it out is
// left to the caller.
void trust_page(w::Frame &frame, const theme::Tokens &t, const CertViewer &v,
               std::span<const x509::Certificate> trusted, ViewerResult &result) {
  const x509::Certificate &c = v.chain[v.selected];
  // What the user is about to trust or distrust, before the button.
  rows_grid(frame, t, "trust-rows",
            Rows{{"Subject", c.subject.display()},
                 {"Issuer", c.issuer.display()},
                 {"SHA-256 digest", sha256_hex(c)}});
  space(6);
  // The trusted list is no chain, and its neighbours have not issued one another. The certificate
  // is therefore passed alone, at index 0, so that an entry further down the list is not read as
  // one above it.
  const std::span<const x509::Certificate> chain =
      v.trusted_list ? std::span<const x509::Certificate>(&c, 1) : std::span(v.chain);
  const std::size_t index = v.trusted_list ? 0 : v.selected;
  label(frame, i18n::t(trust_sentence(chain, index, trusted)), theme::body_font, t.text,
        right_of_content());
  space(8);
  if (listed(trusted, c)) {
    if (widgets::pill_button(frame, i18n::t("Remove from Trusted Certificates"), false).clicked)
      result.action = ViewerAction{ViewerAction::Kind::UntrustSelected, c};
  } else if (widgets::pill_button(frame, i18n::t("Add to Trusted Certificates"), false).clicked) {
    result.action = ViewerAction{ViewerAction::Kind::TrustSelected, c};
  }
}

void selected_pane(w::Frame &frame, const theme::Tokens &t, CertViewer &v,
                   std::span<const x509::Certificate> trusted, ViewerResult &result) {
  // The position of a name is the number kept in v.tab, so the names have to stay in the order of
  // summary_tab, details_tab and trust_tab.
  static constexpr std::string_view tabs[] = {"Summary", "Details", "Trust"};
  for (std::uint8_t i = 0; i < 3; ++i) {
    if (i)
      ImGui::SameLine(0, 6);
    // The page below is chosen after this loop, so a click shows the new page in the same frame.
    if (widgets::pill_button(frame, i18n::t(tabs[i]), v.tab == i).clicked)
      v.tab = i;
  }
  space(8);
  const x509::Certificate &c = v.chain[v.selected];
  if (v.tab == summary_tab)
    rows_grid(frame, t, "cert-tab-0", summary_rows(c));
  else if (v.tab == details_tab)
    rows_grid(frame, t, "cert-tab-1", detail_rows(c));
  else
    trust_page(frame, t, v, trusted, result);
  space(8);
  if (widgets::pill_button(frame, i18n::t("Export\u2026"), false).clicked)
    result.action = ViewerAction{ViewerAction::Kind::ExportSelected, c};
}

} // namespace

void viewer_title(w::Frame &frame, std::string_view text) {
  label(frame, text, theme::semibold(18), theme::Tokens::get().text);
  space(4);
  ImGui::Separator();
}

// Draws the viewer for one frame and reports what the user asked for. The choice of row and tab is
// kept in v from frame to frame, while trusting, distrusting, exporting and closing are handed
// back in the result.
ViewerResult cert_viewer(w::Frame &frame, CertViewer &v,
                         std::span<const x509::Certificate> trusted, const theme::Tokens &t) {
  ViewerResult result;
  if (v.tab > trust_tab)
    v.tab = summary_tab;
  // The list can be shorter than in the last frame: with the third of three selected and two left,
  // index 2 becomes 1. An empty list is handled apart because size() - 1 would wrap round to a
  // huge number.
  v.selected = v.chain.empty() ? 0 : std::min(v.selected, v.chain.size() - 1);
  viewer_title(frame, i18n::t(v.trusted_list ? "Trusted Certificates" : "Certificate Viewer"));
  space(8);
  label(frame,
        i18n::t(v.trusted_list
                    ? "Signatures made with these certificates, or with certificates they issued, "
                      "show a known identity."
                    : "This dialog shows the details of a certificate and its chain."),
        theme::body_font, t.text_secondary, right_of_content());
  space(8);
  // An empty chain outside the trusted list gets neither the message nor the columns, just the
  // heading texts and the OK button. This test also keeps selected_pane from indexing an empty
  // chain.
  if (v.chain.empty() && v.trusted_list) {
    label(frame, i18n::t("No certificates are trusted yet."), theme::body_font, t.text_secondary);
  } else if (!v.chain.empty()) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(0, 0));
    if (ImGui::BeginTable("cert-columns", 2)) {
      ImGui::TableSetupColumn("chain", ImGuiTableColumnFlags_WidthFixed, list_width + 16);
      ImGui::TableSetupColumn("certificate", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      // The list comes before the pane, so that a row clicked now already decides what the pane
      // shows.
      chain_list(frame, v);
      ImGui::TableNextColumn();
      ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 2.5f));
      selected_pane(frame, t, v, trusted, result);
      ImGui::PopStyleVar();
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
  }
  space(10);
  if (widgets::pill_button(frame, i18n::t("OK"), true).clicked)
    result.close = true;
  return result;
}

} // namespace folvex_ui::sign_ui
