// Tab and Shift+Tab through the fillable widgets of the document, in its tab order.
#include <algorithm>

#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::forms_ui {

namespace {

bool typed_kind(folvex_forms::FieldKind kind) {
  using folvex_forms::FieldKind;
  return kind == FieldKind::Text || kind == FieldKind::Combo || kind == FieldKind::List;
}

struct TabEntry {
  FieldWidget at;
  std::size_t tab = 0;
};

}  // namespace

std::optional<FieldWidget> tab_step(Fields fields, std::string_view name, std::size_t widget,
                                    bool forward) {
  std::vector<TabEntry> entries;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const auto& field = fields[f];
    if ((field.flags & folvex_forms::flag_read_only) || !typed_kind(field.kind)) continue;
    for (std::size_t w = 0; w < field.widgets.size(); ++w) {
      const auto& wd = field.widgets[w];
      if (!wd.page || wd.hidden) continue;
      entries.push_back({{f, w}, wd.tab});
    }
  }
  // Stable: widgets of equal position keep the order of their fields and widgets.
  std::ranges::stable_sort(entries, {}, &TabEntry::tab);
  std::optional<std::size_t> here;
  for (std::size_t i = 0; i < entries.size() && !here; ++i)
    if (fields[entries[i].at.field].name == name && entries[i].at.widget == widget) here = i;
  for (std::size_t i = 0; i < entries.size() && !here; ++i)
    if (fields[entries[i].at.field].name == name) here = i;
  if (!here) return std::nullopt;
  const std::size_t n = entries.size();
  return entries[forward ? (*here + 1) % n : (*here + n - 1) % n].at;
}

}  // namespace folvex_ui::forms_ui
