// The Create Custom Stamp body over the application's draft, and what its OK does.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/stamps_ui/stamps_ui.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::stamps_ui {

namespace w = folvex_platform::window;

namespace {

// Shows the naming form for a stamp whose file is already in the application's draft, and turns
// that draft into a stored stamp. The body edits the draft in place, so typed text lasts from
// frame to frame, and reports OK or closing in its result. Adding the stamp is a separate step
// that empties the draft, after which the body has nothing to show.
constexpr float heading_size = 18;
constexpr float field_width = 200;
constexpr float list_button_width = 24;

// A one-line field named by its row's label, with a hint while empty.
void text_field(w::Frame &frame, std::string_view label, std::string_view hint, std::string &text) {
  const std::string id = "##" + std::string(label);
  ImGui::SetNextItemWidth(field_width);
  const std::string shown_hint(hint);
  ImGui::InputTextWithHint(id.c_str(), shown_hint.c_str(), &text);
  // Must follow the input directly, since it records ImGui's last item. Text sent by an access
  // request is taken before node.text is set, so the tree shows the new value in the same frame.
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue))
    text = request->text;
  node.text = text;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
}

} // namespace

CreateResult create_body(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  StampDraft &draft = app.stamp_draft;
  // Taken by an earlier OK, or never made: nothing to show.
  if (!draft.data)
    return {false, true};
  home::draw::label(frame, i18n::t("Create Custom Stamp"), theme::semibold(heading_size), t.text);
  home::draw::space(8);
  home::draw::label(frame, i18n::fmt(i18n::t("From {file}"), {{"file", draft.file}}),
                    theme::body_font, t.text_secondary);
  home::draw::space(8);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 4)); // 10 across, 8 down
  // EndTable may be called only when BeginTable returned true, whereas the style pushed above is
  // popped either way.
  if (ImGui::BeginTable("##stamp-naming", 2, ImGuiTableFlags_SizingFixedFit)) {
    dialogs::grid_label(frame, t, "Category:");
    text_field(frame, i18n::t("Category:"), i18n::t("e.g. My stamps"), draft.category);
    if (!app.custom_stamps.empty()) {
      ImGui::SameLine(0, 4);
      if (prefs::begin_choice(frame, i18n::t("Existing categories"), "", list_button_width)) {
        // The list is a temporary that lives until the loop ends, so a choice is copied into the
        // draft.
        for (const std::string &c : categories(app.custom_stamps))
          if (prefs::choice_entry(frame, c, c == draft.category))
            draft.category = c;
        prefs::end_choice();
      }
    }
    dialogs::grid_label(frame, t, "Name:");
    text_field(frame, i18n::t("Name:"), "", draft.name);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  home::draw::space(12);
  CreateResult out;
  // OK needs a name and a category that aren't blank, because from_draft trims both and would
  // otherwise store an empty one.
  out.confirmed =
      dialogs::confirm_row(frame, "OK", filled(draft.name) && filled(draft.category), out.closed);
  // OK closes the dialog too; a close without it leaves `confirmed` false.
  out.closed |= out.confirmed;
  return out;
}

void add_from_draft(FolvexApp &app) {
  // The exchange leaves an empty draft without data, which create_body takes as its sign to close.
  app.custom_stamps.push_back(from_draft(std::exchange(app.stamp_draft, StampDraft{})));
  app.page_tool = PageTool::plain(PageTool::Kind::CustomStamp);
  // Read after the push, so it is the new stamp's index: with two stamps stored before, it is 2.
  app.page_tool.custom_stamp = app.custom_stamps.size() - 1;
}

} // namespace folvex_ui::stamps_ui
