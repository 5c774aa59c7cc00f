// The Document JavaScripts dialog body and the window the script dialogs are drawn in.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/console/js_scripts.h"
#include "folvex/ui/console/js_ui.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "base/text_util.h"
#include "console/js_ui_parts.h"

namespace folvex_ui::js_ui {

namespace w = folvex_platform::window;
namespace pw = folvex_platform::window::widgets;

std::optional<folvex_engine::Edit> save_edit(const DocJsDraft& draft) {
  const std::string name(text::trim(draft.name));
  if (name.empty()) return std::nullopt;
  return folvex_engine::Edit{folvex_engine::edits::SetDocumentJavaScript{name, draft.source}};
}

std::optional<folvex_engine::Edit> delete_edit(const DocJsDraft& draft,
                                               std::span<const NamedScript> scripts) {
  const std::string_view name = text::trim(draft.name);
  for (const NamedScript& script : scripts) {
    if (script.name == name)
      return folvex_engine::Edit{
          folvex_engine::edits::SetDocumentJavaScript{std::string(name), std::nullopt}};
  }
  return std::nullopt;
}

bool document_js_body(w::Frame& frame, FolvexApp& app) {
  std::vector<NamedScript> scripts;
  if (const canvas::DocView* view = app.active()) {
    const auto* doc = app.session.find(view->doc);
    if (doc && doc->editor) scripts = document_scripts(doc->editor->doc);
  }
  DocJsDraft& draft = app.doc_js;

  pw::label(frame, i18n::t("Script Name:"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(240);
  ImGui::InputText("##script-name", &draft.name);
  w::WidgetNode& field = pw::record_last_item(frame, w::Role::TextInput, "Script name");
  if (auto request = frame.take_access_request(field.id, w::AccessAction::SetValue))
    draft.name = request->text;
  field.text = draft.name;
  field.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  ImGui::Dummy(ImVec2(0, 4));

  if (parts::begin_framed("##script-list", 120)) {
    if (scripts.empty()) {
      parts::secondary_line(frame, i18n::t("This document has no document-level scripts."));
    }
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const bool selected = scripts[i].name == draft.name;
      const bool clicked = ImGui::Selectable(scripts[i].name.c_str(), selected);
      w::WidgetNode& node = pw::record_last_item(frame, w::Role::Button, scripts[i].name);
      node.states.selected = selected;
      node.actions = w::action_bit(w::AccessAction::Click);
      if (clicked || frame.take_access_request(node.id, w::AccessAction::Click)) {
        draft.name = scripts[i].name;
        draft.source = scripts[i].source;
      }
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
  ImGui::Dummy(ImVec2(0, 6));

  parts::code_editor(frame, "##script-source", "Script source", draft.source, 8, {});
  ImGui::Dummy(ImVec2(0, 8));
  const auto clicked = buttons(frame, "Save", {"Close", "Delete"});
  if (clicked == "Save") {
    if (auto edit = save_edit(draft)) app.apply_edit(std::move(*edit));
  } else if (clicked == "Delete") {
    if (auto edit = delete_edit(draft, scripts)) {
      draft = {};
      app.apply_edit(std::move(*edit));
    }
  }
  return clicked == "Close";
}

}  // namespace folvex_ui::js_ui
