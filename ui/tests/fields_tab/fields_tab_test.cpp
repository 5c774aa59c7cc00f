// The Fields tab's order over engine lists, hand-made and as the engine reads them from a file,
// the rows' targets and the selection they make, the value cut and the hover text.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "../support/app_test_support.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/fields_tab/fields_tab.h"

namespace {

namespace ft = folvex_ui::fields_tab;
namespace ri = folvex_render::inspect;

// An empty page stands for a field that is placed on no page.
ri::Field field(std::string name, std::optional<std::uint64_t> page) {
  ri::Field f;
  f.name = std::move(name);
  f.page = page;
  return f;
}

// Each widget is its page and its tab position there, either of which may be absent. A widget's
// index in this list is what a row's target refers to.
ft::EngineField engine(std::string name, std::vector<ft::EngineWidget> widgets) {
  ft::EngineField f;
  f.full_name = std::move(name);
  f.widgets = std::move(widgets);
  return f;
}

// (page or -1, field name, widget index or -1) per row, groups in order.
using Listed = std::vector<std::tuple<long, std::string, long>>;
// Rows hold indices into the fields, so this must be given the same vector that build_order was
// given.
Listed listed(const std::vector<ft::Group> &groups, const std::vector<ri::Field> &fields) {
  Listed out;
  for (const auto &g : groups)
    for (const auto &r : g.rows)
      out.emplace_back(g.page ? static_cast<long>(*g.page) : -1, fields[r.field].name,
                       r.target ? static_cast<long>(r.target->widget) : -1);
  return out;
}

TEST(FieldsTabOrder, GroupsByPageUnplacedFirstAndSortsByTabPosition) {
  // Both lists are deliberately out of order and are matched by name. "unknown" has no engine
  // entry, so it follows the placed fields of page 1 and gets no target, while "loose" has a
  // widget without a page and can still be targeted. For "radio" the field's own page, 2, decides:
  // widget 0 is on page 4, so the target is widget 1.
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
  // With no positions to sort by, fields of a page keep the order they came in, "b" before "a",
  // and the unplaced group still comes first.
  const std::vector<ri::Field> fields = {field("b", 1), field("a", 1), field("c", {})};
  EXPECT_EQ(listed(ft::build_order(fields, {}), fields),
            (Listed{{-1, "c", -1}, {1, "b", -1}, {1, "a", -1}}));
  // A field the engine knows without a widget on that page has no target either.
  const std::vector<ft::EngineField> list = {engine("b", {{3, 0}})};
  // Row 0 is the unplaced "c", so row 1 is "b", whose field says page 1 while its widget is on
  // page 3.
  EXPECT_EQ(std::get<2>(listed(ft::build_order(fields, list), fields)[1]), -1);
}

// Two pages: on page 0 eight text fields in /Annots order, so "late" (listed first in /Fields)
// stands at tab position 7 and "early" at 3; on page 1 "pair", one field with two widgets; and
// "loose", whose widget no page holds.
std::string form_with_tab_positions() {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  const std::vector<std::string> on_first = {"f0", "f1", "f2", "early", "f3", "f4", "f5", "late"};
  // Objects 12 and 8 are "late" and "early", at indices 7 and 3 of the list counted from 5. They
  // are named first here and skipped in the loop, so that each field is listed once and the order
  // in /Fields disagrees with the tab order.
  std::string annots, fields = "12 0 R 8 0 R ";
  for (std::size_t i = 0; i < on_first.size(); ++i) {
    // Numbers 1 to 4 are taken by the catalog, the page tree and the two pages, so the eight
    // widgets get 5 to 12 and the rest start at 13.
    const auto n = static_cast<std::uint32_t>(5 + i);
    annots += std::to_string(n) + " 0 R ";
    if (on_first[i] != "early" && on_first[i] != "late")
      fields += std::to_string(n) + " 0 R ";
    const int y = 700 - 40 * static_cast<int>(i);
    objects.emplace_back(n, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + on_first[i] +
                                ") /Rect [72 " + std::to_string(y) + " 272 " +
                                std::to_string(y + 20) + "] /P 3 0 R >>");
  }
  // The two widgets of "pair", 14 and 15, are not listed here because they are reached through
  // their parent, 13.
  fields += "13 0 R 16 0 R";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
                              "] >> >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  objects.emplace_back(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
                              annots + "] >>");
  objects.emplace_back(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [14 0 R "
                          "15 0 R] >>");
  // This object carries the name and value but no rectangle. Its two kids have no /T of their own,
  // which makes them widgets of one field and not two fields.
  objects.emplace_back(13, "<< /FT /Tx /T (pair) /V (shared) /Kids [14 0 R 15 0 R] >>");
  objects.emplace_back(14, "<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [72 600 272 620] "
                           "/P 4 0 R >>");
  objects.emplace_back(15, "<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [72 500 272 520] "
                           "/P 4 0 R >>");
  // It has no /P and stands in neither page's /Annots, so no page can be found for it.
  objects.emplace_back(16, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (loose) "
                           "/Rect [72 400 272 420] >>");
  return folvex_testing::pdf_with_objects(objects);
}

TEST(FieldsTabOrder, EngineListOfAFileOrdersByTabPositionAndSelectsEachFieldOnce) {
  folvex_testing::TempDir dir;
  const auto path = dir / "tabs.pdf";
  folvex_testing::write_file(path, form_with_tab_positions());
  auto app = folvex_ui_tests::opened_app(path);
  ASSERT_EQ(app.views.size(), 1u);
  const auto *record = app.session.find_settled(app.views[0].doc);
  ASSERT_NE(record, nullptr);
  // Two lists are in play: info.fields holds the fields that rows point to, and the record's own
  // fields are the engine's list with the tab positions. The latter may be absent, so it is
  // checked before it is dereferenced.
  ASSERT_TRUE(record->fields);
  const auto &fields = record->info.fields;
  const auto groups = ft::build_order(fields, *record->fields);
  // Position 3 before 7 although /Fields lists "late" first; "pair" once, its first widget.
  EXPECT_EQ(listed(groups, fields), (Listed{{-1, "loose", 0},
                                            {0, "f0", 0},
                                            {0, "f1", 0},
                                            {0, "f2", 0},
                                            {0, "early", 0},
                                            {0, "f3", 0},
                                            {0, "f4", 0},
                                            {0, "f5", 0},
                                            {0, "late", 0},
                                            {1, "pair", 0}}));
  // The rows' targets select: "late", then "pair" and its second widget count two fields.
  const auto target = [&](std::string_view name) {
    for (const auto &g : groups)
      for (const auto &r : g.rows)
        if (fields[r.field].name == name)
          return r.target;
    // Spelled out in full because a lambda with a deduced return type needs the same type from
    // each return, here that of a row's target.
    return std::optional<folvex_ui::prepare::Target>();
  };
  // Guards the dereferences below, as a name without a row gives an empty target.
  ASSERT_TRUE(target("late") && target("pair"));
  folvex_ui::prepare::PrepareView selection;
  // A target is a field name with a widget index, and true adds to what is already selected. Three
  // targets are chosen, "late" 0, "pair" 0 and "pair" 1, yet names() gives "pair" once.
  selection.select(*target("late"), false);
  selection.select(*target("pair"), true);
  selection.select({"pair", 1}, true);
  EXPECT_EQ(selection.names(), (std::vector<std::string>{"late", "pair"}));
  EXPECT_TRUE(selection.selected({"pair", 1}));
}

TEST(FieldsTabRows, ValueCutAfterSeventeenCharactersAndThreePartHoverText) {
  // Up to 18 characters are shown whole. From 19 on, 17 are kept and the ellipsis makes the 18th,
  // so cutting never yields a longer text than the limit. This first string has 17 characters,
  // whatever it says.
  EXPECT_EQ(ft::shown_value("exactly18characte"), "exactly18characte");
  EXPECT_EQ(ft::shown_value(std::string(18, 'x')), std::string(18, 'x'));
  EXPECT_EQ(ft::shown_value("nineteen characters"), "nineteen characte\u2026");
  // Characters, not bytes.
  EXPECT_EQ(ft::shown_value("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
            "\u00e9\u00e9\u00e9\u00e9");
  // Ten letters and nine accented ones make 19 characters in 28 bytes, so the cut keeps the ten
  // and seven of the nine, without splitting a two-byte character.
  EXPECT_EQ(ft::shown_value(std::string(10, 'a') +
                            "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            std::string(10, 'a') + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u2026");
  ri::Field box = field("agree", 0);
  box.kind = ri::FieldKind::CheckBox;
  // With no tooltip and no actions just the kind is shown, without a dangling dash or line break.
  EXPECT_EQ(ft::hover_text(box), "CheckBox field");
  box.tooltip = "Tick to agree";
  box.has_actions = true;
  EXPECT_EQ(ft::hover_text(box),
            "CheckBox field \u2014 Tick to agree\nHas JavaScript actions");
}

} // namespace
