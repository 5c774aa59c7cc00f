// The Fields tab's order over engine lists as the form engine makes them, the rows' targets,
// the value cut and the hover text.
#include <gtest/gtest.h>

#include "folvex/ui/fields_tab/fields_tab.h"

namespace {

namespace ft = folvex_ui::fields_tab;
namespace ri = folvex_render::inspect;

ri::Field field(std::string name, std::optional<std::uint64_t> page) {
  ri::Field f;
  f.name = std::move(name);
  f.page = page;
  return f;
}

ft::EngineField engine(std::string name, std::vector<ft::EngineWidget> widgets) {
  return {std::move(name), std::move(widgets)};
}

// (page or -1, field name, widget index or -1) per row, groups in order.
using Listed = std::vector<std::tuple<long, std::string, long>>;
Listed listed(const std::vector<ft::Group> &groups, const std::vector<ri::Field> &fields) {
  Listed out;
  for (const auto &g : groups)
    for (const auto &r : g.rows)
      out.emplace_back(g.page ? static_cast<long>(*g.page) : -1, fields[r.field].name,
                       r.target ? static_cast<long>(r.target->widget) : -1);
  return out;
}

TEST(FieldsTabOrder, GroupsByPageUnplacedFirstAndSortsByTabPosition) {
  const std::vector<ri::Field> fields = {field("seven", 1), field("three", 1),   field("loose", {}),
                                         field("radio", 2), field("unknown", 1), field("first", 0)};
  const std::vector<ft::EngineField> list = {
      engine("seven", {{1, 7}}),
      engine("three", {{1, 3}}),
      engine("loose", {{std::nullopt, std::nullopt}}),
      // A radio group with widgets on pages 4 and 2: its target is its first on page 2.
      engine("radio", {{4, 0}, {2, 5}, {2, 6}}),
      engine("first", {{0, 1}}),
  };
  EXPECT_EQ(listed(ft::build_order(fields, list), fields), (Listed{{-1, "loose", 0},
                                                                   {0, "first", 0},
                                                                   {1, "three", 0},
                                                                   {1, "seven", 0},
                                                                   {1, "unknown", -1},
                                                                   {2, "radio", 1}}));
}

TEST(FieldsTabOrder, WithoutTheEngineListEveryFieldIsListedUnselectable) {
  const std::vector<ri::Field> fields = {field("b", 1), field("a", 1), field("c", {})};
  EXPECT_EQ(listed(ft::build_order(fields, {}), fields),
            (Listed{{-1, "c", -1}, {1, "b", -1}, {1, "a", -1}}));
  // A field the engine knows without a widget on that page has no target either.
  const std::vector<ft::EngineField> list = {engine("b", {{3, 0}})};
  EXPECT_EQ(std::get<2>(listed(ft::build_order(fields, list), fields)[1]), -1);
}

TEST(FieldsTabRows, ValueCutAfterSeventeenCharactersAndThreePartHoverText) {
  EXPECT_EQ(ft::shown_value("exactly18characte"), "exactly18characte");
  EXPECT_EQ(ft::shown_value(std::string(18, 'x')), std::string(18, 'x'));
  EXPECT_EQ(ft::shown_value("nineteen characters"), "nineteen characte\u2026");
  // Characters, not bytes.
  EXPECT_EQ(ft::shown_value("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
            "\u00e9\u00e9\u00e9\u00e9");
  EXPECT_EQ(ft::shown_value(std::string(10, 'a') +
                            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            std::string(10, 'a') + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u2026");
  ri::Field box = field("agree", 0);
  box.kind = ri::FieldKind::CheckBox;
  EXPECT_EQ(ft::hover_text(box), "CheckBox field");
  box.tooltip = "Tick to agree";
  box.has_actions = true;
  EXPECT_EQ(ft::hover_text(box),
            "CheckBox field \u2014 Tick to agree\nHas JavaScript actions (run in M6)");
}

} // namespace
