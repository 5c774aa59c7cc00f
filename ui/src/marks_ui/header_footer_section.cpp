// The header and footer section of the page marks body: the shared font size, colour and
// margins, the six boxes, and the buttons that insert page-number and date tokens.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <string>

#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "files/page_dialog_controls.h"
#include "preferences/pref_controls.h"
#include "marks_ui/marks_parts.h"

namespace folvex_ui::marks_ui::parts {

namespace {

namespace w = folvex_platform::window;

constexpr float box_width = 220, box_height = 40;
constexpr float box_gap = 10;        // the grid's cell padding on both sides between two boxes
constexpr float min_box_width = 120;  // below this a box shows too little of its text
constexpr float margin_width = 64;
constexpr float token_width = 110;
constexpr std::uint32_t max_start = 999999;
constexpr std::array<std::string_view, 6> box_names = {
    "Left Header Text", "Center Header Text", "Right Header Text",
    "Left Footer Text", "Center Footer Text", "Right Footer Text"};
constexpr std::array<std::string_view, 4> margin_names = {"Top", "Bottom", "Left", "Right"};

// A list of tokens shown without their brackets (never translated); the index chosen.
template <std::size_t N>
void token_list(w::Frame& frame, std::string_view english,
                const std::array<std::string_view, N>& tokens, std::size_t& chosen) {
  chosen = std::min(chosen, N - 1);
  if (!prefs::begin_choice(frame, i18n::t(english), std::string(token_face(tokens[chosen])),
                           token_width))
    return;
  for (std::size_t i = 0; i < N; ++i)
    if (prefs::choice_entry(frame, token_face(tokens[i]), i == chosen)) chosen = i;
  prefs::end_choice();
}

// A box still being typed in would keep its own copy of the text and write it back over the
// token: the button's press (which a click request makes without the pointer) lets it go.
void release_box() {
  if (ImGui::GetActiveID() != 0) ImGui::ClearActiveID();
}

void first_row(w::Frame& frame, folvex_edit::HeaderFooter& hf) {
  row_label(frame, "Font: Helvetica");
  row_label(frame, "Size");
  dialogs::number_field(frame, i18n::t("Font size"), hf.size, 4, 72, "%.1f", 64);
  ImGui::SameLine();
  w::widgets::checkbox(frame, std::string(i18n::t("Underline")).c_str(), hf.underline);
  ImGui::SameLine();
  colour_button(frame, "Text colour", hf.color);
  ImGui::SameLine(0, 16);
  row_label(frame, "Margins (in)");
  for (std::size_t i = 0; i < margin_names.size(); ++i) {
    if (i == 2) ImGui::NewLine();  // the dialog is too narrow for all four on one row
    row_label(frame, margin_names[i]);
    double* margins[] = {&hf.margin_top, &hf.margin_bottom, &hf.margin_left, &hf.margin_right};
    double inches = margin_inches(*margins[i]);
    if (dialogs::number_field(frame, i18n::t(margin_names[i]), inches, 0, 10, "%.2f",
                              margin_width))
      *margins[i] = margin_points(inches);
    ImGui::SameLine();
  }
  ImGui::NewLine();
}

// The first Bates token's prefix, start and digits, written back into it as they change.
void bates_row(w::Frame& frame, folvex_edit::HeaderFooter& hf) {
  const auto token = find_bates(hf);
  if (!token) return;
  BatesNumber number = token->number;
  row_label(frame, "Bates number:");
  row_label(frame, "Prefix");
  ImGui::SetNextItemWidth(110);
  ImGui::InputText("##bates-prefix", &number.prefix);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, i18n::t("Prefix"));
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue)
    number.prefix = request->text;
  node.text = number.prefix;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  ImGui::SameLine(0, 12);
  row_label(frame, "Start");
  std::size_t start = static_cast<std::size_t>(number.start);
  dialogs::whole_field(frame, i18n::t("Bates start number"), start, 1, max_bates_start, 100);
  number.start = start;
  ImGui::SameLine(0, 12);
  row_label(frame, "Digits");
  dialogs::whole_field(frame, i18n::t("Bates digits"), number.digits, 1, max_bates_digits, 60);
  if (bates_token(number) != bates_token(token->number)) set_bates(hf, number);
}

}  // namespace

void header_footer_section(w::Frame& frame, const theme::Tokens&, MarksDraft& d) {
  first_row(frame, d.hf);
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 2));
  // Three boxes side by side at their full width where the dialog has room, narrower where it
  // has not (a short window's scroll bar takes a strip of it).
  const float width = std::clamp((ImGui::GetContentRegionAvail().x - 2 * box_gap) / 3,
                                 min_box_width, box_width);
  if (ImGui::BeginTable("hf-boxes", 3, ImGuiTableFlags_SizingFixedFit)) {
    for (std::size_t row = 0; row < 2; ++row) {
      ImGui::TableNextRow();
      for (std::size_t col = 0; col < 3; ++col) {
        ImGui::TableNextColumn();
        w::widgets::label(frame, i18n::t(box_names[row * 3 + col]));
      }
      ImGui::TableNextRow();
      for (std::size_t col = 0; col < 3; ++col) {
        ImGui::TableNextColumn();
        const std::size_t i = row * 3 + col;
        if (text_box(frame, box_names[i], *folvex_edit::slots(d.hf)[i], width, box_height, {}))
          d.focus = i;
      }
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  token_list(frame, "Page number format", page_tokens, d.page_format);
  ImGui::SameLine();
  if (widgets::pill_button(frame, i18n::t("Insert Page Number"), false).clicked) {
    release_box();
    insert_page_number(d);
  }
  ImGui::SameLine(0, 12);
  token_list(frame, "Date format", date_tokens, d.date_format);
  ImGui::SameLine();
  if (widgets::pill_button(frame, i18n::t("Insert Date"), false).clicked) {
    release_box();
    insert_date(d);
  }
  ImGui::SameLine(0, 12);
  row_label(frame, "Start page number");
  std::size_t start = d.hf.start_number;
  dialogs::whole_field(frame, i18n::t("Start page number"), start, 1, max_start, 80);
  d.hf.start_number = static_cast<std::uint32_t>(start);
  bates_row(frame, d.hf);
}

}  // namespace folvex_ui::marks_ui::parts
