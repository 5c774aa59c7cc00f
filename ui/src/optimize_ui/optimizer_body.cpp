// The PDF Optimizer's body: four tabs bound straight to the draft, the audit request and OK and
// Cancel; and the Space Audit's grid.
#include <imgui.h>

#include <array>
#include <string>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/optimize_ui/optimize_ui.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::optimize_ui {

namespace {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;
using C = folvex_optimize::Compression;

// Draws the optimizer dialog and the audit grid anew each frame, writing edits into the caller's
// draft as they happen. Two kinds of choice are kept there: plain flags and image settings in
// draft.settings, and hidden content as membership in draft.discard, which discard_box reads and
// changes through set_discard. The bodies start no work themselves: optimizer_body reports its
// buttons in the returned value and asks for an audit by a flag in the draft, and audit_body
// returns whether OK was clicked.
constexpr float ppi_field_width = 110;
constexpr float combo_width = 170;
constexpr double min_ppi = 9, max_ppi = 2400;  // the range the resolution fields offer

// The order is a contract: compression_kind indexes this list with the variant's index, and
// choose_compression takes the same position as its kind. Reordering one without the others would
// show one method and set another.
constexpr std::array<std::string_view, 3> compression_labels = {"JPEG", "ZIP", "Retain existing"};
// These are the values the quality list can store; their captions come from quality_label, so they
// must stay the same constants as its presets.
constexpr std::array<std::uint8_t, 5> quality_values = {
    folvex_optimize::quality_minimum, folvex_optimize::quality_low, folvex_optimize::quality_medium,
    folvex_optimize::quality_high, folvex_optimize::quality_maximum};

std::size_t compression_kind(const C& c) { return c.value.index(); }

void checkbox(w::Frame& frame, std::string_view english, bool& value) {
  const std::string shown(i18n::t(english));
  w::widgets::checkbox(frame, shown.c_str(), value);
}

// A box that is always ticked and cannot be cleared: work the optimiser always does.
void fixed_box(w::Frame& frame, std::string_view english) {
  // A local that is true again on every call, so no setting stands behind the box and nothing can
  // be read from it.
  bool on = true;
  ImGui::BeginDisabled();
  checkbox(frame, english, on);
  ImGui::EndDisabled();
}

void images_tab(w::Frame& frame, const theme::Tokens& t, OptimizeDraft& draft) {
  image_row(frame, "color", "Color Images", draft.settings.colour);
  image_row(frame, "gray", "Grayscale Images", draft.settings.grey);
  // The last argument is the right edge of the content area in screen coordinates: the cursor's x
  // plus the width still available.
  label(frame,
        i18n::t("Each image is measured where pages draw it; an image is replaced only if the "
                "result is smaller."),
        theme::small_font, t.text_muted, ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
}

// Boxes drawn with checkbox set a flag in the settings, while those drawn with discard_box add or
// remove a Hidden kind. The two are mixed here to follow the dialog's order, not where the choice
// is stored.
void objects_tab(w::Frame& frame, OptimizeDraft& draft) {
  auto& s = draft.settings;
  discard_box(frame, draft.discard, Hidden::LinksAndScripts, "Discard all links, actions and JavaScript");
  checkbox(frame, "Discard alternate images", s.discard_alternates);
  checkbox(frame, "Discard embedded page thumbnails", s.discard_thumbnails);
  checkbox(frame, "Discard document tags", s.discard_tags);
  checkbox(frame, "Discard embedded print settings", s.discard_print_settings);
  discard_box(frame, draft.discard, Hidden::Bookmarks, "Discard bookmarks");
  discard_box(frame, draft.discard, Hidden::FormFields, "Flatten form fields");
  discard_box(frame, draft.discard, Hidden::HiddenLayers, "Discard hidden layer content");
}

void user_data_tab(w::Frame& frame, OptimizeDraft& draft) {
  discard_box(frame, draft.discard, Hidden::Comments, "Discard all comments, forms and multimedia");
  discard_box(frame, draft.discard, Hidden::Metadata, "Discard document information and metadata");
  discard_box(frame, draft.discard, Hidden::FileAttachments,
              "Discard all object data (file attachments)");
  discard_box(frame, draft.discard, Hidden::PrivateData,
              "Discard private data of other applications");
  discard_box(frame, draft.discard, Hidden::HiddenText, "Discard hidden text");
}

void clean_up_tab(w::Frame& frame, OptimizeDraft& draft) {
  auto& s = draft.settings;
  checkbox(frame, "Use Flate to encode streams that are not encoded", s.flate_streams);
  checkbox(frame, "Remove invalid links and bookmarks", s.remove_invalid_links);
  checkbox(frame, "Remove unreferenced named destinations", s.remove_unreferenced_dests);
  fixed_box(frame, "Compress document structure (object streams)");
  fixed_box(frame, "Remove unused objects and merge identical ones");
}

}  // namespace

void image_row(w::Frame& frame, std::string_view id, std::string_view heading,
               ImageSettings& settings) {
  const theme::Tokens t = theme::Tokens::get();
  // Both image rows reuse the same checkbox text and the "compression" and "quality" ids; this
  // outer id keeps the color and gray controls apart.
  ImGui::PushID(std::string(id).c_str());
  label(frame, i18n::t(heading), theme::semibold(13), t.text);
  checkbox(frame, "Bicubic downsampling to", settings.downsample);
  ImGui::SameLine();
  // The fields are greyed while downsampling is off, but their values stay in the settings and
  // return when it is ticked again. The text between them is drawn outside the disabled blocks.
  ImGui::BeginDisabled(!settings.downsample);
  const std::string name(heading);
  dialogs::number_field(frame, name + " target", settings.target_ppi, min_ppi, max_ppi,
                        "%.0f ppi", ppi_field_width);
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  label(frame, i18n::t("for images above"), theme::body_font, t.text);
  ImGui::SameLine();
  ImGui::BeginDisabled(!settings.downsample);
  // The threshold is raised after both fields are drawn, so it follows an edit of either one: a
  // target of 200 with a threshold of 150 leaves both at 200.
  dialogs::number_field(frame, name + " above", settings.above_ppi, min_ppi, max_ppi,
                        "%.0f ppi", ppi_field_width);
  ImGui::EndDisabled();
  // Only images drawn above the target can be brought down to it.
  if (settings.above_ppi < settings.target_ppi) settings.above_ppi = settings.target_ppi;

  ImGui::AlignTextToFramePadding();
  label(frame, i18n::t("Compression"), theme::body_font, t.text);
  ImGui::SameLine();
  // Taken before the list is drawn, so the caption and the marked entry agree for the whole frame
  // even if a pick changes the setting.
  const std::size_t kind = compression_kind(settings.compression);
  ImGui::PushID("compression");
  if (prefs::begin_choice(frame, name + " compression",
                          std::string(i18n::t(compression_labels[kind])), combo_width)) {
    for (std::size_t k = 0; k < compression_labels.size(); ++k)
      if (prefs::choice_entry(frame, i18n::t(compression_labels[k]), k == kind))
        settings.compression = choose_compression(settings.compression, k);
    prefs::end_choice();
  }
  ImGui::PopID();
  // Looked up after the compression list has run, because a pick there replaces the variant's
  // value. A pointer taken earlier could refer to a JPEG value that is gone; taken here, the
  // quality list also appears or vanishes in the same frame.
  if (auto* jpeg = std::get_if<C::Jpeg>(&settings.compression.value)) {
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    label(frame, i18n::t("Quality"), theme::body_font, t.text);
    ImGui::SameLine();
    const std::string_view shown = quality_label(jpeg->quality);
    ImGui::PushID("quality");
    if (prefs::begin_choice(frame, name + " quality", std::string(i18n::t(shown)), combo_width)) {
      // Entries are compared by label, not by number, so a quality between presets marks its
      // nearest one. The stored number stays as it is until an entry is picked.
      for (const std::uint8_t q : quality_values)
        if (prefs::choice_entry(frame, i18n::t(quality_label(q)), quality_label(q) == shown))
          jpeg->quality = q;
      prefs::end_choice();
    }
    ImGui::PopID();
  }
  space(8);
  ImGui::PopID();
}

// The tick is worked out from the list on each call, so the list remains the one place that holds
// the choice, and it is touched only when the checkbox reports a change.
void discard_box(w::Frame& frame, std::vector<Hidden>& discard, Hidden kind,
                 std::string_view english_label) {
  bool ticked = std::ranges::find(discard, kind) != discard.end();
  const std::string shown(i18n::t(english_label));
  if (w::widgets::checkbox(frame, shown.c_str(), ticked)) set_discard(discard, kind, ticked);
}

OptimizerPressed optimizer_body(w::Frame& frame, const theme::Tokens& t, OptimizeDraft& draft) {
  label(frame, i18n::t("PDF Optimizer"), theme::semibold(18), t.text);
  space(6);
  constexpr std::array<std::string_view, 4> tabs = {"Images", "Discard Objects",
                                                    "Discard User Data", "Clean Up"};
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (i) ImGui::SameLine();
    // The cap matches the switch's default below: a stored tab of 7 highlights "Clean Up" and
    // draws its body.
    const bool selected = std::min<std::size_t>(draft.tab, 3) == i;
    if (widgets::mode_tab(frame, i18n::t(tabs[i]), selected).clicked)
      draft.tab = static_cast<std::uint8_t>(i);
  }
  ImGui::Separator();
  space(6);
  // Runs after the tab row, so a click there already shows the new tab's body in this frame.
  switch (draft.tab) {
    case 0: images_tab(frame, t, draft); break;
    case 1: objects_tab(frame, draft); break;
    case 2: user_data_tab(frame, draft); break;
    default: clean_up_tab(frame, draft); break;
  }
  space(12);
  OptimizerPressed pressed;
  // Only leaves a request in the draft; the audit itself isn't run while the dialog is being
  // drawn.
  if (widgets::pill_button(frame, i18n::t("Audit space usage…"), false).clicked)
    draft.audit_requested = true;
  ImGui::SameLine();
  ImGui::Dummy({24, 1});
  ImGui::SameLine();
  bool close = false;
  pressed.confirm = dialogs::confirm_row(frame, "OK", true, close);
  // Copied only after confirm_row has run, since that call is what can change close.
  pressed.close = close;
  return pressed;
}

bool audit_body(w::Frame& frame, const theme::Tokens& t,
                const std::vector<folvex_optimize::audit::SpaceEntry>& rows) {
  label(frame, i18n::t("Space Audit"), theme::semibold(18), t.text);
  space(8);
  const std::vector<AuditLine> lines = audit_lines(rows);
  // The push is matched by the pop after the table's block, so the style stack stays balanced even
  // when BeginTable returns false; EndTable, in contrast, belongs inside the block.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {12, 2});
  if (ImGui::BeginTable("space-audit", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
    const auto row = [&](std::string_view a, std::string_view b, std::string_view c,
                         theme::FontId font, theme::Color colour) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      label(frame, a, font, colour);
      ImGui::TableNextColumn();
      label(frame, b, font, colour);
      ImGui::TableNextColumn();
      label(frame, c, font, colour);
    };
    row(i18n::t("Description"), i18n::t("Bytes"), i18n::t("Percentage"), theme::semibold(13),
        t.text_secondary);
    // Stops one short of the end, as the last line is the total and gets its own heavier font.
    // Writing i + 1 < size avoids the unsigned wrap that size - 1 would have on an empty list.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      row(i18n::t(lines[i].label), lines[i].bytes, lines[i].percent, theme::body_font, t.text);
    const AuditLine& total = lines.back();
    row(i18n::t(total.label), total.bytes, total.percent, theme::semibold(13), t.text);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  space(12);
  return widgets::pill_button(frame, i18n::t("OK"), true).clicked;
}

}  // namespace folvex_ui::optimize_ui
