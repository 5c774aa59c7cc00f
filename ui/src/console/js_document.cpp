// The Document JavaScripts dialog body and the window the script dialogs are drawn in.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "folvex/forms/scripting.h"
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

std::vector<NamedScript> listed_document_scripts(const folvex_cos::document::Document& doc) {
  std::vector<NamedScript> out;
  for (auto& [name, source] : folvex_forms::scripting::document_scripts_named(doc)) {
    if (source.size() > max_script_bytes) {
      // Cut before a continuation byte, so the editor gets whole characters.
      std::size_t end = max_script_bytes;
      while (end > 0 && (static_cast<unsigned char>(source[end]) & 0xC0) == 0x80) --end;
      source.resize(end);
    }
    out.push_back({std::move(name), std::move(source)});
  }
  return out;
}

namespace {

// The active document's scripts, read once per change of the document.
const std::vector<NamedScript>& listed_scripts(FolvexApp& app) {
  ListedScripts& listed = app.doc_js_listed;
  const folvex_engine::Document* doc = nullptr;
  if (const canvas::DocView* view = app.active()) doc = app.session.find(view->doc);
  const void* editor = doc && doc->editor ? &*doc->editor : nullptr;
  const std::uint64_t id = doc ? doc->id.value : 0, changes = doc ? doc->changes : 0;
  if (listed.read && listed.doc == id && listed.editor == editor && listed.changes == changes)
    return listed.scripts;
  listed = {id, editor, changes, true, editor ? listed_document_scripts(doc->editor->doc)
                                              : std::vector<NamedScript>{}};
  return listed.scripts;
}

}  // namespace

bool document_js_body(w::Frame& frame, FolvexApp& app) {
  const std::vector<NamedScript>& scripts = listed_scripts(app);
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
    // Only the rows in sight are laid out: a document may hold thousands of scripts.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(scripts.size()), ImGui::GetTextLineHeightWithSpacing());
    while (clipper.Step()) {
      for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
        const NamedScript& script = scripts[static_cast<std::size_t>(row)];
        ImGui::PushID(row);
        // The row of the script the name field names, as Save and Delete read it: trimmed.
        const bool selected = script.name == text::trim(draft.name);
        const bool clicked = ImGui::Selectable(script.name.c_str(), selected);
        w::WidgetNode& node = pw::record_last_item(frame, w::Role::Button, script.name);
        node.states.selected = selected;
        node.actions = w::action_bit(w::AccessAction::Click);
        if (clicked || frame.take_access_request(node.id, w::AccessAction::Click)) {
          draft.name = script.name;
          draft.source = script.source;
        }
        ImGui::PopID();
      }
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
    // Emptied only once the engine took the edit: a refused Delete keeps what was typed.
    if (auto edit = delete_edit(draft, scripts); edit && app.apply_edit(std::move(*edit))) {
      draft = {};
      // A field still being edited would keep showing its own copy of the old text.
      ImGui::ClearActiveID();
    }
  }
  return clicked == "Close";
}

}  // namespace folvex_ui::js_ui
