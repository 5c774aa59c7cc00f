// The line editor's controls in the tool pane and applying them at once.
#include "folvex/ui/edit_text_ui/app/line_pane.h"

#include <imgui.h>

#include <array>
#include <string>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::edit_text_ui {

namespace {

namespace w = folvex_platform::window;

constexpr std::array<double, 14> listed_sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
constexpr std::array<double, 4> listed_spacings{1, 1.15, 1.5, 2};
constexpr float size_list_width = 70;
constexpr float spacing_list_width = 110;
// The extras' ranges: tighter or looser than these is not text any more.
constexpr float least_char_spacing = -5, most_char_spacing = 50;
constexpr float least_h_scale = 10, most_h_scale = 400;

std::string size_text(double size) { return fmt::format("{} pt", size); }

// The re-read line's box and line count, when the page still has it.
void take_new_box(const folvex_engine::Document& record, LineEditor& editor) {
  // The paragraphs are read again from the record, because an applied size or spacing can move the
  // box and change the number of lines.
  const auto blocks = record.text_blocks(editor.page);
  if (editor.line >= blocks.size()) return;  // the old box stays
  const auto& block = blocks[editor.line];
  for (std::size_t i = 0; i < 4; ++i) editor.page_box[i] = static_cast<float>(block.bbox[i]);
  editor.multi_line = block.lines.size() >= 2;
}

}  // namespace

// Changes only the editor's value and reports whether it differs from before; line_pane turns that
// into an edit of the document.
bool size_row(w::Frame& frame, LineEditor& editor) {
  bool changed = false;
  ImGui::TextUnformatted(std::string(i18n::t("Font size")).c_str());
  if (prefs::begin_choice(frame, i18n::t("Font size"), size_text(editor.look.size), size_list_width)) {
    for (const double size : listed_sizes) {
      if (prefs::choice_entry(frame, size_text(size), editor.look.size == size)) {
        // Compared before the assignment below, so choosing the size already shown counts as no
        // change and leads to no edit.
        changed = editor.look.size != size;
        editor.look.size = size;
      }
    }
    prefs::end_choice();
  }
  return changed;
}

bool extras_panel(w::Frame& frame, LineEditor& editor) {
  bool changed = w::widgets::checkbox(frame, std::string(i18n::t("Underline")).c_str(), editor.underline);
  ImGui::TextUnformatted(std::string(i18n::t("Line spacing")).c_str());
  // A spacing of 0 means the line's own, so a dash is shown and no listed factor is marked as
  // chosen.
  const std::string shown =
      editor.line_spacing > 0 ? fmt::format("{:.2f}×", editor.line_spacing) : std::string("—");
  if (prefs::begin_choice(frame, i18n::t("Line spacing"), shown, spacing_list_width)) {
    for (const double factor : listed_spacings) {
      if (prefs::choice_entry(frame, fmt::format("{:.2f}×", factor), editor.line_spacing == factor)) {
        // Accumulates, so that a change of the underline box in the same frame is not lost.
        changed |= editor.line_spacing != factor;
        editor.line_spacing = factor;
      }
    }
    prefs::end_choice();
  }
  ImGui::TextUnformatted(std::string(i18n::t("Character spacing")).c_str());
  // The slider works on a float copy that is written back only when it moves. Copying it back each
  // frame would turn a stored 0.1 into about 0.1000000015, which changes() would then take for a
  // new value.
  float spacing = static_cast<float>(editor.char_spacing);
  if (w::widgets::slider(frame, "##char-spacing", spacing, least_char_spacing, most_char_spacing,
                         0.1f, "%.1f pt")) {
    editor.char_spacing = spacing;
    changed = true;
  }
  ImGui::TextUnformatted(std::string(i18n::t("Horizontal scale")).c_str());
  float scale = static_cast<float>(editor.h_scale);
  if (w::widgets::slider(frame, "##h-scale", scale, least_h_scale, most_h_scale, 1.0f, "%.0f %%")) {
    editor.h_scale = scale;
    changed = true;
  }
  return changed;
}

void line_pane(FolvexApp& app, w::Frame& frame) {
  canvas::DocView* view = app.active();
  if (!view || !view->inplace.editor) return;
  LineEditor& editor = *view->inplace.editor;
  widgets::section_title(frame, "Edit text");
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  bool changed = size_row(frame, editor);
  // The compound assignment calls extras_panel in every case; a short-circuiting or would leave
  // its controls undrawn in the frame where the size changes.
  changed |= extras_panel(frame, editor);
  const ImVec2 bottom = ImGui::GetCursorScreenPos();
  // The overlay compares presses with this rectangle, to tell a click on these controls from one
  // that leaves the field. It is stored before the early returns, so it is current in frames
  // without a change too.
  editor.controls = {top.x, top.y, top.x + width, bottom.y};
  if (!changed) return;
  // Empty when the values match the applied ones again, for example after the line spacing was the
  // only thing touched and is back at its applied factor.
  auto change = editor.changes();
  if (!change) return;
  // A refused edit keeps the editor's values, so that the user can correct them.
  if (!app.apply_edit(folvex_engine::Edit{std::move(*change)})) return;
  // The view may have been replaced while the edit was applied: look it up again.
  view = app.active();
  if (!view || !view->inplace.editor) return;
  // Makes the current values the new baseline, so that the next edit holds only later differences,
  // and gives the keyboard back to the field.
  view->inplace.editor->applied();
  if (const auto* record = app.session.find(view->doc)) take_new_box(*record, *view->inplace.editor);
}

}  // namespace folvex_ui::edit_text_ui
