// The field properties dialog's Actions tab (one action per trigger, in trigger order) and its
// Format, Validate and Calculate tabs (the field's native format, range check and calculation).
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <array>
#include <set>
#include <string>

#include "files/page_dialog_controls.h"
#include "folvex/forms/af_values.h"
#include "folvex/platform/window_tree.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/field.h"
#include "folvex/ui/prepare/props_rules.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"
#include "prepare/app/props_tabs.h"

namespace folvex_ui::prepare {

namespace {

namespace w = folvex_platform::window;
namespace af = folvex_forms::af;
namespace fa = folvex_forms::actions;

constexpr float action_choice_width = 220, value_width = 340, pattern_width = 170;
constexpr float mask_width = 160, expression_width = 420, calc_list_height = 110;

// What one kind of action shows: its menu entry, the caption of its value field and the hint while
// that field is empty. The texts are English keys, translated where they are drawn.
struct KindRow {
  std::string_view menu, value_label, hint;
};
// The position in this table is the number stored in the draft's kind, so the rows must stay in
// the order of those numbers.
constexpr std::array<KindRow, 8> kinds{{
    {"Run a JavaScript", "Script:", "JavaScript"},
    {"Open a web link", "Value:", "https://…"},
    {"Reset a form", "Value:", "Fields to reset (comma-separated; empty: all)"},
    {"Execute a menu item", "Value:", "Print, NextPage, PrevPage, FirstPage or LastPage"},
    {"Go to a page view", "Value:", "Page number"},
    {"Show a field", "Value:", "Field names (comma-separated)"},
    {"Hide a field", "Value:", "Field names (comma-separated)"},
    {"Submit a form", "Value:", "URL to submit to"},
}};

// Positions are what category_of returns and set_category takes; reordering the texts alone would
// select the wrong format.
constexpr std::array<std::string_view, 6> categories{"None", "Number", "Percentage",
                                                     "Date", "Time", "Special"};
// The position is stored as sep_style, for numbers and percentages alike, so the order is part of
// the data. Choosing "1.234,56" stores 2.
constexpr std::array<std::string_view, 5> separators{"1,234.56", "1234.56", "1.234,56",
                                                     "1234,56", "1'234.56"};
// The position is stored as neg_style; choosing "(1,234.01)" stores 2.
constexpr std::array<std::string_view, 4> negatives{"-1,234.01", "1,234.01 (red)", "(1,234.01)",
                                                    "(1,234.01) (red)"};
// Apart from the first entry, which stands for an empty symbol, the text itself is stored,
// including the space that ends "CHF ".
constexpr std::array<std::string_view, 6> currencies{"None", "$", "€", "£", "¥", "CHF "};
// Chosen entries are copied into the format as text, so these can be reordered or extended without
// changing the meaning of stored patterns.
constexpr std::array<std::string_view, 18> date_patterns{
    "m/d",          "m/d/yy",         "mm/dd/yy",      "mm/yy",        "d-mmm",
    "d-mmm-yy",     "dd-mmm-yy",      "yy-mm-dd",      "mmm-yy",       "mmmm-yy",
    "mmm d, yyyy",  "mmmm d, yyyy",   "m/d/yy h:MM tt", "m/d/yy HH:MM", "m/d/yyyy",
    "mm/dd/yyyy",   "yyyy-mm-dd",     "dd/mm/yyyy"};
constexpr std::array<std::string_view, 4> time_patterns{"HH:MM", "h:MM tt", "HH:MM:ss",
                                                        "h:MM:ss tt"};
// The first four positions are the index of a Special format. The fifth is no index but switches
// the format to a Mask, and format_tab tests for it as 4.
constexpr std::array<std::string_view, 5> specials{"Zip Code", "Zip Code + 4", "Phone Number",
                                                   "Social Security Number", "Arbitrary Mask"};
// The position is cast straight to SimpleOp, so the order has to match that enumeration.
constexpr std::array<std::string_view, 5> operations{"sum (+)", "product (x)", "average",
                                                     "minimum", "maximum"};

// A text field of `width`, named `label`, with a hint while empty.
void hinted_field(Frame& frame, const char* id, std::string_view label, std::string& text,
                  std::string_view hint, float width, bool multiline = false) {
  // The box for several lines is three text lines high with a little padding. ImGui's multiline
  // input takes no hint, so the hint is ignored here.
  if (multiline) {
    ImGui::InputTextMultiline(id, &text, ImVec2(width, ImGui::GetTextLineHeight() * 3 + 8));
    // Describes the item drawn last, so it has to follow the input directly, with no other widget
    // between them.
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
    node.text = text;
    node.actions = w::action_bit(w::AccessAction::Focus);
    return;
  }
  ImGui::SetNextItemWidth(width);
  // A string_view need not end in a null character, which ImGui requires, so the hint is copied
  // first.
  const std::string h(hint);
  ImGui::InputTextWithHint(id, h.c_str(), &text);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  node.text = text;
  node.actions = w::action_bit(w::AccessAction::Focus);
}

// A round choice button; true when it was chosen this frame.
bool choice_dot(Frame& frame, std::string_view english, bool active) {
  // The radio helper selects by number: this button stands for 1, and 0 means some other button is
  // active. Clicking a button that is already active returns false, so callers don't set the same
  // choice again over the user's details.
  int choice = active ? 1 : 0;
  return dialogs::radio(frame, i18n::t(english), choice, 1) && !active;
}

// Edits the format in place, row by row. If the grid doesn't open, nothing is drawn and
// end_props_grid must not be called.
void number_grid(Frame& frame, af::Format::Number& n) {
  if (!begin_props_grid("format-number", 10)) return;
  props_row(frame, "Decimal places:");
  // The field works on a size_t, so the byte is widened and narrowed again afterwards. Its limits
  // of 0 and 10 fit easily.
  std::size_t places = n.decimals;
  dialogs::whole_field(frame, i18n::t("Decimal places:"), places, 0, 10, 100);
  n.decimals = static_cast<std::uint8_t>(places);
  props_row(frame, "Separator style:");
  if (const auto c = props_choice(frame, i18n::t("Separator style:"), separators, n.sep_style,
                                  pattern_width, true))
    n.sep_style = static_cast<std::uint8_t>(*c);
  props_row(frame, "Currency symbol:");
  // Starts at None and looks from the second entry on, because the first is a caption and not a
  // symbol. A symbol that isn't in the list, such as "kr", shows as None but stays stored until an
  // entry is chosen.
  std::size_t symbol = 0;
  for (std::size_t i = 1; i < currencies.size(); ++i)
    if (n.currency == currencies[i]) symbol = i;
  if (const auto c = props_choice(frame, i18n::t("Currency symbol:"), currencies, symbol, 70,
                                  true))
    n.currency = *c == 0 ? std::string() : std::string(currencies[*c]);
  ImGui::SameLine(0, 12);
  w::widgets::checkbox(frame, std::string(i18n::t("Before the number")).c_str(),
                       n.currency_prepend);
  props_row(frame, "Negative number style:");
  if (const auto c = props_choice(frame, i18n::t("Negative number style:"), negatives,
                                  n.neg_style, pattern_width, true))
    n.neg_style = static_cast<std::uint8_t>(*c);
  end_props_grid();
}

// The list and the custom field edit the same string. Choosing an entry replaces whatever was
// typed, and a typed pattern appears in the closed list even when it isn't one of the entries.
void pattern_rows(Frame& frame, std::string& pattern, std::span<const std::string_view> list) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(i18n::t("Format:")).c_str());
  ImGui::SameLine(0, 12);
  if (prefs::begin_choice(frame, i18n::t("Format:"), pattern, pattern_width)) {
    for (const std::string_view entry : list)
      if (prefs::choice_entry(frame, entry, pattern == entry)) pattern = entry;
    prefs::end_choice();
  }
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(i18n::t("Custom:")).c_str());
  ImGui::SameLine(0, 12);
  ImGui::SetNextItemWidth(pattern_width);
  panels::labelled_field(frame, "##custom", i18n::t("Custom:"), pattern);
}

}  // namespace

// The upper part edits a new action held in the draft, and Add hands it to add_action. The lower
// part lists d.actions with a Delete button for each. Both parts work on the draft passed in.
void actions_tab(Frame& frame, FieldDraft& d, const theme::Tokens& t) {
  home::draw::label(frame, i18n::t("Add an Action"), theme::semibold(13), t.text);
  if (begin_props_grid("action-new", 10)) {
    props_row(frame, "Select Trigger:");
    constexpr std::array<std::string_view, 6> triggers{"Mouse Up", "Mouse Down", "Mouse Enter",
                                                       "Mouse Exit", "On Focus", "On Blur"};
    if (const auto c = props_choice(frame, i18n::t("Select Trigger:"), triggers, d.new_trigger,
                                    action_choice_width))
      d.new_trigger = static_cast<std::uint8_t>(*c);
    props_row(frame, "Select Action:");
    std::array<std::string_view, 8> menu{};
    for (std::size_t i = 0; i < kinds.size(); ++i) menu[i] = kinds[i].menu;
    // A kind beyond the table is shown as the first row so that it can't index past the end; the
    // stored number isn't corrected.
    const std::size_t kind = d.new_action.kind < kinds.size() ? d.new_action.kind : 0;
    if (const auto c = props_choice(frame, i18n::t("Select Action:"), menu, kind,
                                    action_choice_width))
      d.new_action.kind = static_cast<std::uint8_t>(*c);
    // Looked up again because the menu just above may have changed the kind, so caption and hint
    // already match the new one in this frame.
    const KindRow& row = kinds[d.new_action.kind < kinds.size() ? d.new_action.kind : 0];
    props_row(frame, row.value_label);
    hinted_field(frame, "##action-value", i18n::t(row.value_label), d.new_action.value,
                 i18n::t(row.hint), value_width, d.new_action.kind == ActionDraft::Script);
    end_props_grid();
  }
  if (widgets::pill_button(frame, i18n::t("Add"), false).clicked) {
    // An empty result means the action was added; otherwise it holds the message to show. It lives
    // in the draft so that the message stays on screen until the next click on Add.
    d.action_prompt = add_action(d);
    // A value box still being typed in keeps its own text: let go of it so it shows the
    // emptied value.
    if (!d.action_prompt) ImGui::ClearActiveID();
  }
  if (d.action_prompt)
    home::draw::label(frame, i18n::t(*d.action_prompt), theme::body_font, t.text);
  home::draw::space(8);
  home::draw::label(frame, i18n::t("Actions"), theme::semibold(13), t.text);
  // Only noted while the rows are drawn and carried out after the loop. Erasing at once would
  // shift the later actions while the loop still reads them by index.
  std::optional<std::size_t> deleted;
  if (d.actions.empty()) {
    muted(frame, t, "No actions");
  } else if (begin_props_grid("action-list", 10)) {
    for (std::size_t i = 0; i < d.actions.size(); ++i) {
      // The Delete buttons all carry the same text, so the row number keeps their ImGui ids apart.
      ImGui::PushID(static_cast<int>(i));
      props_row(frame, trigger_label(d.actions[i].first));
      const std::string line = d.actions[i].second.describe();
      ImGui::AlignTextToFramePadding();
      home::draw::label(frame, line, theme::body_font, t.text);
      ImGui::SameLine(0, 16);
      // The recorded name includes the trigger, as in "Delete Mouse Up", to tell the buttons apart
      // where only the names are read.
      const std::string name =
          i18n::fmt(i18n::t("Delete {o}"), {{"o", i18n::t(trigger_label(d.actions[i].first))}});
      if (named_button(frame, i18n::t("Delete"), name)) deleted = i;
      ImGui::PopID();
    }
    end_props_grid();
  }
  if (deleted) d.actions.erase(d.actions.begin() + static_cast<std::ptrdiff_t>(*deleted));
}

// Draws the controls of whichever format the draft holds. A new category is stored before the
// alternatives are tested, so its controls appear in the same frame.
void format_tab(Frame& frame, FieldDraft& d, const theme::Tokens& t) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(std::string(i18n::t("Select format category:")).c_str());
  ImGui::SameLine(0, 12);
  if (const auto c = props_choice(frame, i18n::t("Select format category:"), categories,
                                  category_of(d.format), pattern_width))
    set_category(d.format, static_cast<std::uint8_t>(*c));
  home::draw::space(6);
  // Refers to the variant itself and not to the alternative inside it, so it remains valid when
  // another format is assigned below.
  auto& v = d.format.value;
  if (std::holds_alternative<af::Format::None>(v)) {
    muted(frame, t, "The value is shown as typed.");
    return;
  }
  if (auto* n = std::get_if<af::Format::Number>(&v)) number_grid(frame, *n);
  if (auto* p = std::get_if<af::Format::Percent>(&v)) {
    if (begin_props_grid("format-percent", 10)) {
      props_row(frame, "Decimal places:");
      // Widened for the field and narrowed back, as in number_grid.
      std::size_t places = p->decimals;
      dialogs::whole_field(frame, i18n::t("Decimal places:"), places, 0, 10, 100);
      p->decimals = static_cast<std::uint8_t>(places);
      props_row(frame, "Separator style:");
      if (const auto c = props_choice(frame, i18n::t("Separator style:"), separators,
                                      p->sep_style, pattern_width, true))
        p->sep_style = static_cast<std::uint8_t>(*c);
      end_props_grid();
    }
  }
  if (auto* date = std::get_if<af::Format::Date>(&v)) pattern_rows(frame, date->format, date_patterns);
  if (auto* time = std::get_if<af::Format::Time>(&v)) pattern_rows(frame, time->format, time_patterns);
  const bool special = std::holds_alternative<af::Format::Special>(v);
  if (special || std::holds_alternative<af::Format::Mask>(v)) {
    const auto* s = std::get_if<af::Format::Special>(&v);
    // Position 4 stands for a mask. An index above 3 is shown as the last special format, which
    // keeps it from being taken for the mask entry; the stored index is unchanged.
    const std::size_t current = s ? std::min<std::size_t>(s->index, 3) : 4;
    if (const auto c = props_choice(frame, i18n::t("Special"), specials, current, pattern_width)) {
      // Assigning to v destroys the Special that s points to, so s must not be used after this. A
      // new mask starts from an editable pattern rather than an empty one.
      if (*c == 4) v = af::Format::Mask{"999-999"};
      else v = af::Format::Special{static_cast<std::uint8_t>(*c)};
    }
  }
  // Tested after the choice above, so choosing Arbitrary Mask shows the field at once. A mask
  // returns here and gets no example line.
  if (auto* m = std::get_if<af::Format::Mask>(&v)) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(std::string(i18n::t("Mask:")).c_str());
    ImGui::SameLine(0, 12);
    ImGui::SetNextItemWidth(mask_width);
    panels::labelled_field(frame, "##mask", i18n::t("Mask:"), m->mask);
    muted(frame, t, "9 digit, A letter, O letter or digit, X any character");
    return;
  }
  home::draw::space(6);
  // Formatted after all the controls have run, so the example reflects an edit made in this frame.
  const std::string sample = af::format_value(d.format, sample_of(d.format));
  home::draw::label(frame, i18n::fmt(i18n::t("Example: {sample}"), {{"sample", sample}}),
                    theme::body_font, t.text);
}

// The range is an optional: absent means no validation, present means the bounds apply. Each side
// of it is optional too, so a field can have a lower bound without an upper one.
void validate_tab(Frame& frame, FieldDraft& d) {
  if (choice_dot(frame, "Field value is not validated", !d.range)) set_range_checked(d, false);
  if (choice_dot(frame, "Field value is in range:", d.range.has_value()))
    set_range_checked(d, true);
  // Looks at the range again, since either button above may just have created or removed it.
  if (!d.range) return;
  std::optional<std::string> refused;
  // Draws one side of the range. Ticking the box sets the bound to `shown`, and clearing it
  // removes the bound, which leaves that side open.
  const auto bound = [&](std::string_view label, std::optional<double>& value, double shown) {
    bool on = value.has_value();
    if (w::widgets::checkbox(frame, std::string(i18n::t(label)).c_str(), on))
      value = on ? std::optional<double>(shown) : std::nullopt;
    ImGui::SameLine();
    // Runs in both states because it must be paired with EndDisabled; a false argument leaves the
    // field usable.
    ImGui::BeginDisabled(!on);
    // An open side still displays its default, greyed out: To shows 100 while no upper bound is
    // stored. The number is written back only while the box is ticked.
    double v = value.value_or(shown);
    const dialogs::Typed typed = dialogs::number_field(frame, i18n::t(label), v, -1e15, 1e15, "%g", 120);
    if (typed && on) value = v;
    // The message so far comes first, so if both sides are refused, the one for From is shown.
    if (on) refused = dialogs::first_refusal({refused, typed.refusal});
    ImGui::EndDisabled();
  };
  bound("From:", d.range->min, 0);
  ImGui::SameLine(0, 16);
  bound("To:", d.range->max, 100);
  dialogs::refusal_line(frame, refused);
}

// The number from calculation_of selects the button: 0 for none, 1 for an operation over fields, 2
// for the notation. d.calculate is examined afresh after the buttons, so the controls of a newly
// chosen kind show in the same frame.
void calculate_tab(Frame& frame, FieldDraft& d, const theme::Tokens& t) {
  const std::uint8_t now = calculation_of(d);
  if (choice_dot(frame, "Value is not calculated", now == 0)) set_calculation(d, 0);
  if (choice_dot(frame, "Value is the", now == 1)) set_calculation(d, 1);
  // The optional is tested before its variant is read, because a field without a calculation has
  // nothing to look into.
  if (auto* simple = d.calculate ? std::get_if<af::Calculate::Simple>(&d.calculate->value)
                                 : nullptr) {
    ImGui::Indent(24);
    if (const auto c = props_choice(frame, i18n::t("Value is the"), operations,
                                    static_cast<std::size_t>(simple->op), pattern_width))
      simple->op = static_cast<af::SimpleOp>(*c);
    ImGui::SameLine(0, 8);
    ImGui::TextUnformatted(std::string(i18n::t("of the following fields:")).c_str());
    // A set makes the lookup for each row quick even when many fields are ticked.
    const std::set<std::string> ticked(simple->fields.begin(), simple->fields.end());
    // The change is held back until the list is finished, so the calculation isn't altered while
    // its rows are being drawn. The name is copied along with the new state.
    std::optional<std::pair<std::string, bool>> toggled;
    const float row_height = ImGui::GetFrameHeightWithSpacing();
    // The list is as tall as its rows, up to 110, and scrolls beyond that. With rows of 27, three
    // fields need 81, while ten would need 270 and get 110. Without fields the height is 1 rather
    // than 0.
    const float wanted = static_cast<float>(d.other_fields.size()) * row_height;
    if (w::widgets::begin_scroll_area(frame, "calculated-fields",
                                      {ImGui::GetContentRegionAvail().x,
                                       std::min(calc_list_height, std::max(wanted, 1.0f))})) {
      // Only the rows in view are drawn: a form may have many thousands of fields.
      ImGuiListClipper clipper;
      // Given the height, the clipper can work out the visible rows without measuring one. Each
      // row must therefore stay exactly one checkbox high, or the scroll position would drift.
      clipper.Begin(static_cast<int>(d.other_fields.size()), row_height);
      while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const std::string& name = d.other_fields[static_cast<std::size_t>(i)];
          bool on = ticked.contains(name);
          // The index serves as the id, so rows with equal names remain separate checkboxes.
          ImGui::PushID(i);
          if (w::widgets::checkbox(frame, name.c_str(), on)) toggled = std::pair{name, on};
          ImGui::PopID();
        }
    }
    // Called whether or not the area was opened, unlike the choice lists and grids, which are
    // ended only after a successful begin.
    w::widgets::end_scroll_area(frame, "calculated-fields");
    ImGui::Unindent(24);
    if (toggled) tick_calculated(d, toggled->first, toggled->second);
  }
  if (choice_dot(frame, "Simplified field notation:", now == 2)) set_calculation(d, 2);
  // Looked up after the last button, so switching to the notation shows its field straight away.
  // The expression is edited in place as plain text and isn't evaluated here.
  if (auto* notation = d.calculate ? std::get_if<af::Calculate::Notation>(&d.calculate->value)
                                   : nullptr) {
    ImGui::Indent(24);
    hinted_field(frame, "##notation", i18n::t("Simplified field notation:"), notation->expression,
                 i18n::t("Price * Quantity"), expression_width);
    muted(frame, t, "Field names with + - * / and parentheses; put \\ before spaces in names.");
    ImGui::Unindent(24);
  }
}

}  // namespace folvex_ui::prepare
