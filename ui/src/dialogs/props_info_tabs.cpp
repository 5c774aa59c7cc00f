// The Document Properties tabs that report: Security (the method, how the file was opened and
// what it allows, with the protection commands), Fonts, and Advanced (the file's facts, its
// revisions, binding and language, and the repairs made when it was read).
#include <imgui.h>

#include <fmt/format.h>

#include <cctype>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/props_rows.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "dialogs/props_grid.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"

namespace folvex_ui::dialogs {

namespace {

namespace w = folvex_platform::window;

// Draws rows from the document record each frame into the table the body has opened. Commands,
// revision choices and the request for the permissions password are not carried out here: they are
// left in `out` for the dialog's caller. Font texts, the revision count and the repair log come
// from reads kept per document, so drawing every frame does not repeat them. Binding and language
// are the exception to reporting, as they edit `app.view_draft`, the same draft the Initial View
// tab edits.
std::string props_tr(std::string_view english) { return std::string(i18n::t(english)); }
std::string props_number(std::size_t n) { return fmt::format("{}", n); }

// Draws a button and, on a click, leaves the command's name in `out`; without a click `out` is
// untouched.
void props_command(Frame& frame, std::string_view english, std::string_view command,
                    DialogOutcome& out) {
  if (widgets::pill_button(frame, i18n::t(english), false).clicked) out.command = std::string(command);
}

void revisions_row(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                   const folvex_engine::Document& record, DialogOutcome& out) {
  const std::size_t count = revision_count(app, record);
  // A single revision is the file as it stands, so there is no earlier one to offer and the row is
  // left out.
  if (!record.editor || count < 2) return;
  props_label(frame, t, "Revisions");
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, props_number(count));
  // Cursor position plus the width left gives the cell's right edge in screen coordinates, the
  // same space the wrap test below uses.
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  // The numbers come newest first and leave out the current revision: a count of 4 starts at 3.
  for (const std::size_t n : revision_buttons(count)) {
    const std::string label = i18n::fmt(i18n::t("View revision {n}"), {{"n", props_number(n)}});
    // Buttons wrap onto the next line of the cell when the row is full.
    ImGui::SameLine();
    // The width is worked out before the button is drawn, because an item cannot be moved to
    // another line afterwards.
    if (ImGui::GetCursorScreenPos().x + widgets::pill_width(label) > right) ImGui::NewLine();
    if (widgets::pill_button(frame, label, false).clicked) out.revision = n;
    theme::tooltip_after_delay(i18n::t("Open the file as it was saved then"));
  }
}

// Edits a copy of the view draft and stores it back only when the document may be modified, so a
// read-only document shows the values but keeps its draft unchanged.
void binding_and_language(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                          const folvex_engine::Document& record) {
  if (!app.view_draft) return;
  const bool editable = can_modify(record);
  auto view = app.view_draft->view;
  ImGui::BeginDisabled(!editable);
  props_label(frame, t, "Binding");
  // The radio buttons share one int, 0 for left and 1 for right, which is turned back into the
  // bool after both are drawn.
  int rtl = view.right_to_left ? 1 : 0;
  radio(frame, props_tr("Left Edge"), rtl, 0);
  ImGui::SameLine();
  radio(frame, props_tr("Right Edge"), rtl, 1);
  view.right_to_left = rtl == 1;
  props_label(frame, t, "Language");
  std::string language = view.lang.value_or("");
  ImGui::SetNextItemWidth(std::min(200.0f, ImGui::GetContentRegionAvail().x));
  if (unlabelled_text(frame, props_tr("Language"), language)) {
    // The view points into `language`, which outlives it. The cast to unsigned char is needed
    // because isspace is undefined for negative char values, which bytes of non-ASCII text can be.
    const std::string_view trimmed = [&] {
      std::string_view s = language;
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
      return s;
    }();
    // " en-US " is stored as "en-US", and an entry of spaces alone as no value. An optional
    // holding empty text is not equal to an empty optional, and `draft_changes` compares whole
    // views.
    view.lang = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
  }
  // IsItemActive and GetItemRectMin refer to the last item, so this must directly follow the text
  // field. The hint disappears as soon as the field is being edited.
  if (language.empty() && !ImGui::IsItemActive()) {
    // The hint, drawn over the empty field.
    const ImVec2 at = ImGui::GetItemRectMin();
    // The end pointer is passed because the translation is used by pointer and size. Drawing
    // through the draw list adds no item and does not move the layout.
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(at.x + ImGui::GetStyle().FramePadding.x, at.y + ImGui::GetStyle().FramePadding.y),
        home::draw::col(t.text_muted), i18n::t("e.g. en-US").data(),
        i18n::t("e.g. en-US").data() + i18n::t("e.g. en-US").size());
  }
  ImGui::EndDisabled();
  if (editable) app.view_draft->view = std::move(view);
}

// Shows "None" or the number of notes, and with at least one note a collapsible log beneath it in
// the value cell.
void repairs_rows(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                  const folvex_engine::Document& record) {
  const auto& notes = repair_notes(app, record);
  props_row(frame, t, "Repairs", notes.empty() ? props_tr("None") : props_number(notes.size()));
  if (notes.empty()) return;
  props_empty_label(frame);
  const std::string heading = props_tr("Repair log");
  // The section's state is kept here, so that a click request can open it like a click.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID open_id = ImGui::GetID("repair-log-open");
  // The kept state is forced on the header every frame; CollapsingHeader then returns that state
  // with this frame's mouse click already applied.
  ImGui::SetNextItemOpen(memory->GetBool(open_id, false), ImGuiCond_Always);
  bool open = ImGui::CollapsingHeader(heading.c_str());
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, heading);
  node.actions = w::action_bit(w::AccessAction::Click);
  // A click request from accessibility flips the state after the header was drawn, so the header
  // itself shows it from the next frame, while the notes below follow at once.
  if (frame.take_access_request(node.id, w::AccessAction::Click)) open = !open;
  // Saved only after both kinds of click have been applied, and the node then reports the same
  // final state.
  memory->SetBool(open_id, open);
  node.states.toggled = open;
  if (!open) return;
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  for (const auto& note : notes) home::draw::label(frame, note, theme::body_font, t.text, right);
}

}  // namespace

void props_security(Frame& frame, const theme::Tokens& t, const folvex_engine::Document& record,
                  DialogOutcome& out) {
  const auto security = record.security_summary();
  // True only with an editor, and with either no restrictions or every permission flag granted. It
  // decides whether the protection commands are offered.
  const bool all = all_permissions(record);
  if (!security) {
    props_row(frame, t, "Security method", props_tr("No security"));
    props_row(frame, t, "Restrictions", props_tr("None \u2014 everything is allowed"));
    // Without an editor the rows still report "No security", but there is no button to add
    // protection.
    if (all) {
      props_empty_label(frame);
      props_command(frame, "Protect using password\u2026", "protect.password", out);
    }
    return;
  }
  const bool unrestricted = security->full_rights;
  props_row(frame, t, "Security method", props_tr("Password security"));
  props_row(frame, t, "Encryption", security->method);
  // The unsaved change is tested first: while it is pending, the row says so instead of naming a
  // password.
  props_row(frame, t, "Opened with",
           security->changed_unsaved ? props_tr("\u2014 (protection is applied when you save)")
           : unrestricted            ? props_tr("Owner password (no restrictions apply)")
                                     : props_tr("User password"));
  if (all) {
    props_empty_label(frame);
    props_command(frame, "Change settings\u2026", "protect.password", out);
    ImGui::SameLine();
    // SameLine before this keeps both commands side by side in the one value cell.
    props_command(frame, "Remove security", "protect.remove", out);
  } else if (record.editor && !unrestricted && !security->changed_unsaved) {
    // The restrictions bind only until the permissions password is given.
    props_empty_label(frame);
    if (widgets::pill_button(frame, i18n::t("Enter permissions password\u2026"), false).clicked)
      out.permissions_password = true;
  }
  // Owner access overrides the flags here and in each row below. Without it, a row reads "Allowed"
  // if at least one bit of its mask is set.
  props_row(frame, t, "Printing", props_tr(printing_text(unrestricted, security->permissions)));
  for (const auto& row : permission_rows)
    props_row(frame, t, row.label,
             props_tr(allowed(unrestricted, security->permissions, row.mask) ? "Allowed" : "Not allowed"));
}

void props_fonts(FolvexApp& app, Frame& frame, const theme::Tokens& t,
               const folvex_engine::Document& record) {
  const auto& fonts = record.info.fonts;
  if (fonts.empty()) {
    props_row(frame, t, "Fonts", props_tr("No fonts are referenced by the pages."));
    return;
  }
  const auto& texts = font_texts(app, record);
  // Only the rows in sight are drawn: a document may list thousands of fonts.
  ImGuiListClipper clipper;
  // The texts are indexed alongside the fonts, so the shorter list sets the row count and neither
  // is read past its end.
  clipper.Begin(static_cast<int>(std::min(texts.size(), fonts.size())));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const auto n = static_cast<std::size_t>(i);
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      // Font names are data, so they skip the translation that `props_label` would do.
      props_label_text(frame, t, fonts[n].name);
      ImGui::TableSetColumnIndex(1);
      home::draw::label(frame, texts[n], theme::body_font, t.text);
    }
}

void props_advanced(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                  const folvex_engine::Document& record, DialogOutcome& out) {
  const auto& info = record.info;
  props_row(frame, t, "PDF version", info.version);
  // A document without a path passes empty text, which the row shows as a dash; a page size
  // without pages ends up the same way.
  props_row(frame, t, "Location", record.path ? bidi::visual(*record.path).str() : "");
  props_row(frame, t, "File size", file_size_text(info.file_size));
  props_row(frame, t, "Page size", page_size_text(info));
  props_row(frame, t, "Number of pages", props_number(info.pages.size()));
  props_row(frame, t, "Tagged PDF", yes(info.tagged));
  props_row(frame, t, "Form fields", props_number(info.fields.size()));
  props_row(frame, t, "Comments", props_number(info.annotations.size()));
  props_row(frame, t, "Layers", props_number(info.layers.size()));
  props_row(frame, t, "Attachments", props_number(info.attachments.size()));
  props_row(frame, t, "JavaScript", yes(info.has_scripts));
  revisions_row(app, frame, t, record, out);
  binding_and_language(app, frame, t, record);
  repairs_rows(app, frame, t, record);
}

}  // namespace folvex_ui::dialogs
