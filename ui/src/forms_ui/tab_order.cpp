// Tab and Shift+Tab through the widgets of the document that take a value or a press, in its
// tab order; the arrow keys through the buttons of one radio group.
#include <algorithm>

#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::forms_ui {

namespace {

using folvex_forms::FieldKind;

struct TabEntry {
  FieldWidget at;
  std::size_t tab = 0;
};

bool reachable(const folvex_forms::Widget& w) { return w.page && !w.hidden; }

// The group's shown buttons on pages, in tab order.
std::vector<TabEntry> radio_buttons(Fields fields, std::size_t f) {
  std::vector<TabEntry> out;
  const auto& widgets = fields[f].widgets;
  for (std::size_t w = 0; w < widgets.size(); ++w)
    if (reachable(widgets[w])) out.push_back({{f, w}, widgets[w].tab});
  std::ranges::stable_sort(out, {}, &TabEntry::tab);
  return out;
}

// Where the keyboard lands in a radio group: its chosen button, else its first.
FieldWidget radio_landing(Fields fields, const std::vector<TabEntry>& buttons) {
  const auto& field = fields[buttons.front().at.field];
  if (!field.values.empty())
    for (const TabEntry& b : buttons)
      if (field.widgets[b.at.widget].on_state == field.values.front()) return b.at;
  return buttons.front().at;
}

// Every stop of the document's tab order: each shown widget on a page of a field that takes
// the keyboard, a radio group once, where its first button stands.
std::vector<TabEntry> tab_stops(Fields fields);

}  // namespace

bool takes_keyboard(const folvex_forms::Field& field) {
  if (field.flags & folvex_forms::flag_read_only) return false;
  switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::Combo:
    case FieldKind::List:
    case FieldKind::CheckBox:
    case FieldKind::Radio:
    case FieldKind::PushButton:
    case FieldKind::Signature: return true;
  }
  return false;
}

namespace {

std::vector<TabEntry> tab_stops(Fields fields) {
  std::vector<TabEntry> entries;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const auto& field = fields[f];
    if (!takes_keyboard(field)) continue;
    if (field.kind == FieldKind::Radio) {
      // A group is one stop, where its first button stands in the order.
      const auto buttons = radio_buttons(fields, f);
      if (!buttons.empty()) entries.push_back(buttons.front());
      continue;
    }
    for (std::size_t w = 0; w < field.widgets.size(); ++w)
      if (reachable(field.widgets[w])) entries.push_back({{f, w}, field.widgets[w].tab});
  }
  // Stable: widgets of equal position keep the order of their fields and widgets.
  std::ranges::stable_sort(entries, {}, &TabEntry::tab);
  return entries;
}

// Where the keyboard lands on a stop: a radio group's chosen button.
FieldWidget landing(Fields fields, FieldWidget to) {
  if (fields[to.field].kind == FieldKind::Radio)
    return radio_landing(fields, radio_buttons(fields, to.field));
  return to;
}

}  // namespace

std::optional<FieldWidget> tab_step(Fields fields, std::string_view name, std::size_t widget,
                                    bool forward) {
  const std::vector<TabEntry> entries = tab_stops(fields);
  std::optional<std::size_t> here;
  for (std::size_t i = 0; i < entries.size() && !here; ++i)
    if (fields[entries[i].at.field].name == name && entries[i].at.widget == widget) here = i;
  for (std::size_t i = 0; i < entries.size() && !here; ++i)
    if (fields[entries[i].at.field].name == name) here = i;
  if (!here) return std::nullopt;
  const std::size_t n = entries.size();
  return landing(fields, entries[forward ? (*here + 1) % n : (*here + n - 1) % n].at);
}

std::optional<FieldWidget> tab_entry(Fields fields, std::size_t page, bool forward) {
  const std::vector<TabEntry> entries = tab_stops(fields);
  if (entries.empty()) return std::nullopt;
  const auto on_page = [&](const TabEntry& e) {
    return fields[e.at.field].widgets[e.at.widget].page == page;
  };
  if (forward) {
    if (const auto it = std::ranges::find_if(entries, on_page); it != entries.end())
      return landing(fields, it->at);
    // A page without fields: the next stop after it, else the document's first.
    const auto later = std::ranges::find_if(entries, [&](const TabEntry& e) {
      return *fields[e.at.field].widgets[e.at.widget].page > page;
    });
    return landing(fields, (later != entries.end() ? *later : entries.front()).at);
  }
  const auto last = std::ranges::find_if(entries.rbegin(), entries.rend(), on_page);
  if (last != entries.rend()) return landing(fields, last->at);
  const auto earlier =
      std::ranges::find_if(entries.rbegin(), entries.rend(), [&](const TabEntry& e) {
        return *fields[e.at.field].widgets[e.at.widget].page < page;
      });
  return landing(fields, (earlier != entries.rend() ? *earlier : entries.back()).at);
}

std::optional<FieldWidget> radio_step(Fields fields, std::string_view name, std::size_t widget,
                                      bool forward) {
  const folvex_forms::Field* field = find_field(fields, name);
  if (!field || field->kind != FieldKind::Radio) return std::nullopt;
  const auto f = static_cast<std::size_t>(field - fields.data());
  const auto buttons = radio_buttons(fields, f);
  const auto it = std::ranges::find(buttons, widget, [](const TabEntry& e) { return e.at.widget; });
  if (it == buttons.end()) return std::nullopt;
  const std::size_t i = static_cast<std::size_t>(it - buttons.begin()), n = buttons.size();
  return buttons[forward ? (i + 1) % n : (i + n - 1) % n].at;
}

}  // namespace folvex_ui::forms_ui
