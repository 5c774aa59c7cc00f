// The field properties dialog's Appearance tab (size, font, colours, border) and Options tab
// (text layout with the comb rules, check box and radio button options, the item list).
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/field.h"
#include "folvex/ui/prepare/props_rules.h"
#include "home/home_draw.h"
#include "prepare/app/props_tabs.h"

namespace folvex_ui::prepare {

namespace {

namespace w = folvex_platform::window;
namespace author = folvex_forms::author;
using folvex_forms::FieldKind;

constexpr float look_choice_width = 200, item_width = 240, default_width = 260;
constexpr double min_font = 2, max_font = 100, max_limit = 10000, max_comb = 500;
constexpr float items_height = 140;

// "No color" and the swatches over a colour that may be absent.
void colour_row(Frame& frame, int id, std::optional<author::Rgb>& colour) {
  // The border and fill rows draw the same controls under the same labels, so the row's id keeps
  // their ImGui IDs apart.
  ImGui::PushID("field-color");
  ImGui::PushID(id);
  bool none = !colour;
  // The box already holds its new state. Unticking needs some colour to start from, and black is
  // used until a swatch is picked.
  if (w::widgets::checkbox(frame, std::string(i18n::t("No color")).c_str(), none))
    colour = none ? std::nullopt : std::optional<author::Rgb>(author::Rgb{0, 0, 0});
  // Picking a swatch also gives a colour to a row that had none, so the "No color" box shows
  // unticked from the next frame.
  if (const auto picked = comments::swatch_grid(frame, colour)) colour = *picked;
  // A colour the file gave that is none of the swatches is shown as it is.
  if (colour && std::ranges::none_of(comments::swatches, [&](const comments::Swatch& s) {
        return comments::rings(colour, s.rgb);
      })) {
    // Turns a component from 0 to 1 into a byte: 0.5 gives 127.5, rounded to 128, or 80 in hex.
    // NaN is replaced first because clamp would pass it through and lround has no defined result
    // for it.
    const auto byte = [](double v) {
      return static_cast<int>(std::lround(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 255));
    };
    const int r = byte((*colour)[0]), g = byte((*colour)[1]), b = byte((*colour)[2]);
    const std::string hex = fmt::format("#{:02X}{:02X}{:02X}", r, g, b);
    // The circle is sized by the text line so that it matches the label beside it.
    const float side = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 centre(at.x + side / 2, at.y + side / 2);
    dl->AddCircleFilled(centre, side / 2 - 1, IM_COL32(r, g, b, 255));
    dl->AddCircle(centre, side / 2 + 1, IM_COL32(20, 115, 230, 255), 0, 1.5f);
    // Drawing into the draw list does not move the cursor, so this item reserves the circle's
    // room. Its width already includes the gap of 6, hence SameLine with no spacing of its own.
    ImGui::Dummy(ImVec2(side + 6, side));
    ImGui::SameLine(0, 0);
    home::draw::label(frame, i18n::fmt(i18n::t("Custom color {hex}"), {{"hex", hex}}),
                      theme::body_font, theme::Tokens::get().text);
  }
  ImGui::PopID();
  ImGui::PopID();
}

void size_row(Frame& frame, FieldDraft& d) {
  props_row(frame, "Font Size:");
  // A font size of 0 stands for automatic; there is no separate flag in the draft.
  bool automatic = d.font_size == 0;
  // Unticking Auto must leave a size other than 0, or the box would tick itself again in the next
  // frame; 12 is the starting size.
  if (w::widgets::checkbox(frame, std::string(i18n::t("Auto")).c_str(), automatic))
    d.font_size = automatic ? 0 : 12;
  ImGui::SameLine(0, 12);
  ImGui::BeginDisabled(automatic);
  // The number field edits a copy, so the 12 shown while Auto is ticked never replaces the 0 in
  // the draft.
  double shown = automatic ? 12 : d.font_size;
  if (dialogs::number_field(frame, i18n::t("Font Size:"), shown, min_font, max_font,
                            "%.2f pt", 120) &&
      !automatic)
    d.font_size = shown;
  ImGui::EndDisabled();
}

void text_options(Frame& frame, FieldDraft& d) {
  if (begin_props_grid("field-text-options", 8)) {
    props_row(frame, "Alignment:");
    constexpr std::array<std::string_view, 3> sides{"Left", "Center", "Right"};
    // Values out of range are shown as the nearest side, so -1 reads as Left and 7 as Right. The
    // draft keeps its own value until a side is chosen.
    const std::size_t side = d.alignment <= 0 ? 0 : d.alignment >= 2 ? 2 : 1;
    if (const auto c = props_choice(frame, i18n::t("Alignment:"), sides, side, look_choice_width))
      d.alignment = static_cast<std::int64_t>(*c);
    props_row(frame, "Default Value:");
    ImGui::SetNextItemWidth(default_width);
    panels::labelled_field(frame, "##default", i18n::t("Default Value:"), d.default_value);
    end_props_grid();
  }
  home::draw::space(6);
  w::widgets::checkbox(frame, std::string(i18n::t("Multi-line")).c_str(), d.multiline);
  // Inverted: the box is ticked while the bit is clear, and ticking it clears the bit. "Check
  // spelling" below works the same way.
  flag_box(frame, d.flags, 8388608, true, "Scroll long text");
  flag_box(frame, d.flags, 33554432, false, "Allow Rich Text Formatting");
  w::widgets::checkbox(frame, std::string(i18n::t("Limit of")).c_str(), d.limit_on);
  ImGui::SameLine();
  ImGui::BeginDisabled(!d.limit_on);
  // This number and the comb's cell count below both edit max_len, so a change in one shows in the
  // other.
  dialogs::whole_field(frame, i18n::t("Limit of"), d.max_len, 0, max_limit, 100);
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::TextUnformatted(std::string(i18n::t("characters")).c_str());
  flag_box(frame, d.flags, password_bit, false, "Password");
  flag_box(frame, d.flags, file_select_bit, false, "Field is used for file selection");
  flag_box(frame, d.flags, 4194304, true, "Check spelling");
  flag_box(frame, d.flags, comb_bit, false, "Comb of");
  // Runs after the boxes above so that it sees this frame's ticks, and before the comb bit is
  // read, so that the cell count is enabled by the flags it leaves behind.
  keep_comb(d);
  ImGui::SameLine();
  const bool comb = (d.flags & comb_bit) != 0;
  ImGui::BeginDisabled(!comb);
  ImGui::PushID("comb");
  // A copy, because this field has a narrower range, 1 to 500, than the limit, and max_len may
  // hold something else while the comb is off.
  std::size_t cells = static_cast<std::size_t>(d.max_len);
  // Both operands matter: the field is drawn in every frame, but its number reaches max_len only
  // while the comb is on.
  if (dialogs::whole_field(frame, i18n::t("Comb of"), cells, 1, max_comb, 100) && comb)
    d.max_len = cells;
  ImGui::PopID();
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::TextUnformatted(std::string(i18n::t("characters")).c_str());
}

void check_options(Frame& frame, FieldDraft& d) {
  const bool radio = d.kind == FieldKind::Radio;
  home::draw::label(frame, i18n::fmt(i18n::t("Export Value: {on}"), {{"on", d.export_value}}),
                    theme::body_font, theme::Tokens::get().text);
  // The default is stored as the export value itself. The test for empty keeps a button whose
  // export value is empty from showing as checked when there is no default.
  bool by_default = !d.default_value.empty() && d.default_value == d.export_value;
  const std::string box(
      i18n::t(radio ? "Button is checked by default" : "Check box is checked by default"));
  if (w::widgets::checkbox(frame, box.c_str(), by_default))
    d.default_value = by_default ? d.export_value : std::string();
  // The style is optional in the draft, and without one the row is left out.
  if (d.check_style) {
    const std::string_view label = radio ? "Button Style:" : "Check Box Style:";
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(std::string(i18n::t(label)).c_str());
    ImGui::SameLine(0, 12);
    constexpr std::array<std::string_view, 6> styles{"Check",   "Circle", "Cross",
                                                     "Diamond", "Square", "Star"};
    if (const auto c = props_choice(frame, i18n::t(label), styles, d.check_style->value,
                                    look_choice_width))
      d.check_style->value = static_cast<author::CheckStyle::Value>(*c);
  }
  if (radio)
    flag_box(frame, d.flags, 33554432, false,
             "Buttons with the same name and value are selected in unison");
}

void item_options(Frame& frame, FieldDraft& d, const theme::Tokens& t) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(i18n::t("Item:")).c_str());
  ImGui::SameLine(0, 12);
  ImGui::SetNextItemWidth(item_width);
  panels::labelled_field(frame, "##item", i18n::t("Item:"), d.new_option);
  // Has to be read before the Add button is drawn, since it asks about the last item. Enter in the
  // box then counts as pressing Add.
  const bool entered = ImGui::IsItemDeactivated() && frame.key_pressed(w::Key::Enter);
  ImGui::SameLine(0, 8);
  // A box still being typed in keeps its own copy of the text and would write it back over the
  // emptied item: an Add pressed without the pointer (a click request) lets it go.
  if ((widgets::pill_button(frame, i18n::t("Add"), false).clicked || entered) && add_option(d) &&
      ImGui::GetActiveID() != 0)
    ImGui::ClearActiveID();
  home::draw::space(6);
  widgets::section_title(frame, "Item List");
  // The loop only notes what was pressed. Changing the list inside it would shift the items under
  // the running index.
  std::optional<std::size_t> deleted, raised;
  // The list grows with its items up to items_height and scrolls beyond it: at 25 a row, 3 items
  // take 75 and 10 items take 140 instead of 250. An empty list still asks for a height of 1.
  const float rows = static_cast<float>(d.options.size()) * (ImGui::GetFrameHeightWithSpacing());
  if (w::widgets::begin_scroll_area(frame, "field-items",
                                    {ImGui::GetContentRegionAvail().x,
                                     std::min(items_height, std::max(rows, 1.0f))})) {
    for (std::size_t i = 0; i < d.options.size(); ++i) {
      // Each row's buttons show the same words, so the index keeps their IDs apart, even where two
      // items have equal text.
      ImGui::PushID(static_cast<int>(i));
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(d.options[i].c_str());
      // Starts the buttons at a fixed distance from the right edge, so they line up whatever the
      // length of the item's text.
      ImGui::SameLine(ImGui::GetContentRegionMax().x - 110);
      // The item's text goes into the button's name, which tells the rows apart in the widget tree
      // and in the tooltip.
      const std::string hover = i18n::fmt(i18n::t("Delete {o}"), {{"o", d.options[i]}});
      if (named_button(frame, i18n::t("Delete"), hover)) deleted = i;
      // The first item has nothing above it to change places with.
      if (i > 0) {
        ImGui::SameLine();
        const std::string up = i18n::fmt(i18n::t("Up {o}"), {{"o", d.options[i]}});
        if (named_button(frame, i18n::t("Up"), up)) raised = i;
      }
      ImGui::PopID();
    }
  }
  // Called whether or not begin gave true, unlike end_props_grid().
  w::widgets::end_scroll_area(frame, "field-items");
  // At most one change is made per frame, and a deletion goes before a move.
  if (deleted) d.options.erase(d.options.begin() + static_cast<std::ptrdiff_t>(*deleted));
  else if (raised) move_up(d.options, *raised);
  if (d.options.empty()) muted(frame, t, "Add the choices people pick from.");
  home::draw::space(6);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(i18n::t("Default:")).c_str());
  ImGui::SameLine(0, 12);
  // The entries are views of the strings in d.options, so they are gathered after the deletion or
  // move above; the list must not change again until the choice has been read.
  std::vector<std::string_view> entries{"(none)"};
  std::size_t current = 0;
  for (std::size_t i = 0; i < d.options.size(); ++i) {
    entries.push_back(d.options[i]);
    // Entry 0 is "(none)", so item i is entry i + 1: a default equal to the second item gives 2.
    // The test for 0 keeps the first of equal items, and a default that matches no item shows as
    // "(none)".
    if (current == 0 && d.options[i] == d.default_value) current = i + 1;
  }
  // Shown as is, since the items are the user's own text. The index is shifted back on the way
  // out: entry 2 stores d.options[1], and entry 0 empties the default.
  if (const auto c = props_choice(frame, i18n::t("Default:"), entries, current, look_choice_width,
                                  true))
    d.default_value = *c == 0 ? std::string() : d.options[*c - 1];
  flag_box(frame, d.flags, 524288, false, "Sort items");
  if (d.kind == FieldKind::Combo) {
    flag_box(frame, d.flags, 262144, false, "Allow user to enter custom text");
    flag_box(frame, d.flags, 4194304, true, "Check spelling");
  } else {
    flag_box(frame, d.flags, 2097152, false, "Multiple selection");
  }
  flag_box(frame, d.flags, 67108864, false, "Commit selected value immediately");
}

}  // namespace

// A draft without a look gets the font size row alone; everything else here reads or writes
// d.look.
void appearance_tab(Frame& frame, FieldDraft& d) {
  if (begin_props_grid("field-look", 10)) {
    size_row(frame, d);
    if (d.look) {
      props_row(frame, "Font:");
      constexpr std::array<std::string_view, 3> fonts{"Helvetica", "Times Roman", "Courier"};
      // The font's enum value is the index into the names, so their order must follow FieldFont.
      if (const auto c = props_choice(frame, i18n::t("Font:"), fonts,
                                      static_cast<std::size_t>(d.look->font), look_choice_width,
                                      true))
        d.look->font = static_cast<author::FieldFont>(*c);
      props_row(frame, "Text Color:");
      if (const auto picked = comments::swatch_grid(frame, d.look->text_color))
        d.look->text_color = *picked;
    }
    end_props_grid();
  }
  if (!d.look) return;
  widgets::section_title(frame, "Borders and Colors");
  if (begin_props_grid("field-borders", 8)) {
    props_row(frame, "Border Color:");
    colour_row(frame, 0, d.look->border);
    props_row(frame, "Fill Color:");
    colour_row(frame, 1, d.look->background);
    props_row(frame, "Line Thickness:");
    constexpr std::array<std::string_view, 3> widths{"Thin", "Medium", "Thick"};
    const std::string_view now = thickness_name(d.look->border_width);
    // Any name other than the first two selects Thick, so there is always a current entry.
    const std::size_t current = now == "Thin" ? 0 : now == "Medium" ? 1 : 2;
    // The width is written only when an entry is chosen, as index + 1: Thin gives 1, Medium 2,
    // Thick 3. Merely opening the tab leaves an in-between width untouched.
    if (const auto c = props_choice(frame, i18n::t("Line Thickness:"), widths, current,
                                    look_choice_width))
      d.look->border_width = static_cast<double>(*c + 1);
    props_row(frame, "Line Style:");
    constexpr std::array<std::string_view, 5> styles{"Solid", "Dashed", "Beveled", "Inset",
                                                     "Underline"};
    // As with the fonts, the names must stay in the order of BorderStyle, because the index is
    // cast both ways.
    if (const auto c = props_choice(frame, i18n::t("Line Style:"), styles,
                                    static_cast<std::size_t>(d.look->border_style),
                                    look_choice_width))
      d.look->border_style = static_cast<author::BorderStyle>(*c);
    end_props_grid();
  }
}

void options_tab(Frame& frame, FieldDraft& d, const theme::Tokens& t) {
  // Check boxes share one set of controls with radio buttons, and combo boxes another with lists;
  // those functions look at d.kind again for the differences. Other kinds draw nothing.
  switch (d.kind) {
    case FieldKind::Text: text_options(frame, d); break;
    case FieldKind::CheckBox:
    case FieldKind::Radio: check_options(frame, d); break;
    case FieldKind::Combo:
    case FieldKind::List: item_options(frame, d, t); break;
    default: break;
  }
}

}  // namespace folvex_ui::prepare
