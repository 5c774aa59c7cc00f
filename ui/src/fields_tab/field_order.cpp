// The Fields tab's order: the summary's fields grouped by page and sorted by tab position, the
// engine's fields found by name through an index, all of it made once per change.
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "folvex/ui/fields_tab/fields_tab.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::fields_tab {

namespace ri = folvex_render::inspect;

std::vector<Group> build_order(const std::vector<ri::Field> &fields,
                               const std::vector<EngineField> &engine) {
  std::unordered_map<std::string_view, std::size_t> by_name;
  by_name.reserve(engine.size());
  for (std::size_t i = 0; i < engine.size(); ++i)
    by_name.try_emplace(engine[i].full_name, i);
  struct Key {
    std::uint64_t page; // 0: unplaced, else page + 1
    std::uint64_t position;
    std::size_t index;
  };
  std::vector<Key> keys;
  keys.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::uint64_t position = no_position;
    if (const auto it = by_name.find(fields[i].name); it != by_name.end()) {
      for (const EngineWidget &w : engine[it->second].widgets)
        if (w.tab)
          position = std::min(position, *w.tab);
    }
    keys.push_back({fields[i].page ? *fields[i].page + 1 : 0, position, i});
  }
  std::ranges::stable_sort(keys, [](const Key &a, const Key &b) {
    if (a.page != b.page)
      return a.page < b.page;
    return a.position < b.position;
  });
  std::vector<Group> groups;
  for (const Key &k : keys) {
    const ri::Field &f = fields[k.index];
    if (groups.empty() || groups.back().page != f.page)
      groups.push_back({f.page, {}});
    Row row{k.index, std::nullopt};
    if (const auto it = by_name.find(f.name); it != by_name.end()) {
      const auto &widgets = engine[it->second].widgets;
      // The field's first widget on this page (for unplaced ones, the first on no page).
      for (std::size_t w = 0; w < widgets.size(); ++w) {
        if (widgets[w].page == f.page) {
          row.target = prepare::Target{f.name, w};
          break;
        }
      }
    }
    groups.back().rows.push_back(std::move(row));
  }
  return groups;
}

std::string hover_text(const ri::Field &field) {
  static constexpr std::string_view kind_names[] = {"Text",  "CheckBox", "Radio",     "PushButton",
                                                    "Combo", "List",     "Signature", "Unknown"};
  const auto kind = static_cast<std::size_t>(field.kind);
  const std::string_view name = kind < std::size(kind_names) ? kind_names[kind] : "Unknown";
  std::string out = i18n::fmt(i18n::t("{kind} field"), {{"kind", std::string(i18n::t(name))}});
  if (field.tooltip)
    out += i18n::fmt(i18n::t(" — {}"), {{"", *field.tooltip}});
  if (field.has_actions) {
    out += '\n';
    out += i18n::t("Has JavaScript actions");
  }
  return out;
}

std::string shown_value(std::string_view value) {
  // Characters are counted, not bytes: continuation bytes do not start one.
  std::size_t count = 0, cut = value.size();
  for (std::size_t i = 0; i < value.size(); ++i) {
    if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80)
      continue;
    if (count == value_chars - 1)
      cut = i;
    ++count;
  }
  if (count <= value_chars)
    return std::string(value);
  return i18n::fmt(i18n::t("{}…"), {{"", std::string(value.substr(0, cut))}});
}

} // namespace folvex_ui::fields_tab
