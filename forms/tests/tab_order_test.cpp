// Tab numbers of the widgets: annotation order, rows and columns.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/forms/read.h"
#include "support.h"

namespace tab_order_tests {

using folvex_forms::fields_with_adopted;

struct Box {
  std::string name;
  double x0, y0, x1, y1;
};

// One page with the boxes as text fields merged with their widgets, listed in /Annots in the
// given order; `tabs` is the page's /Tabs entry. Answers the names in tab order.
std::vector<std::string> tab_order(const std::vector<Box> &boxes, const std::string &tabs,
                                   const std::vector<std::size_t> &annots_order = {}) {
  folvex_forms_tests::Objects objects;
  std::string fields = "[", annots = "[";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const auto &b = boxes[i];
    objects.emplace_back(static_cast<std::uint32_t>(10 + i),
                         fmt::format("<< /T ({}) /FT /Tx /Subtype /Widget /Rect [{} {} {} {}] >>",
                                     b.name, b.x0, b.y0, b.x1, b.y1));
    fields += fmt::format("{} 0 R ", 10 + i);
  }
  for (std::size_t k = 0; k < boxes.size(); ++k)
    annots += fmt::format("{} 0 R ", 10 + (annots_order.empty() ? k : annots_order[k]));
  const auto doc =
      folvex_forms_tests::form_doc("<< /Fields " + fields + "] >>", {annots + "]"}, objects, tabs);
  const auto listed = fields_with_adopted(doc);
  std::vector<std::string> order(listed.fields.size());
  for (const auto &f : listed.fields) {
    EXPECT_EQ(f.widgets.size(), 1u);
    if (f.widgets.size() == 1 && f.widgets[0].tab < order.size())
      order[f.widgets[0].tab] = f.name;
  }
  return order;
}

using Names = std::vector<std::string>;

TEST(TabOrder, RowsByTopEdgeWithinHalfTheFirstHeight) {
  // Tops 700 and 699 (20 high) form one row ordered by left edge; 650 comes after.
  const std::vector<Box> boxes = {
      {"low", 10, 630, 50, 650}, {"right", 300, 680, 350, 700}, {"left", 100, 679, 150, 699}};
  EXPECT_EQ(tab_order(boxes, "/Tabs /R"), (Names{"left", "right", "low"}));
}

TEST(TabOrder, RowToleranceIsAtLeastTwoPoints) {
  // Two points high: half is 1, but tops 1.5 apart still share a row.
  const std::vector<Box> boxes = {{"b", 200, 698, 220, 700}, {"a", 100, 696.5, 120, 698.5}};
  EXPECT_EQ(tab_order(boxes, "/Tabs /R"), (Names{"a", "b"}));
  const std::vector<Box> apart = {{"b", 200, 698, 220, 700}, {"a", 100, 695.9, 120, 697.9}};
  EXPECT_EQ(tab_order(apart, "/Tabs /R"), (Names{"b", "a"}));
}

TEST(TabOrder, ColumnsByLeftEdge) {
  const std::vector<Box> boxes = {{"c2-top", 300, 700, 350, 720},
                                  {"c1-low", 100, 500, 150, 520},
                                  {"c1-top", 110, 700, 160, 720}, // within half the width of c1-low
                                  {"c2-low", 320, 400, 370, 420}};
  EXPECT_EQ(tab_order(boxes, "/Tabs /C"), (Names{"c1-top", "c1-low", "c2-top", "c2-low"}));
}

TEST(TabOrder, AnnotationOrderOtherwise) {
  const std::vector<Box> boxes = {{"W1", 0, 700, 10, 710}, {"W2", 0, 600, 10, 610}};
  // /Annots lists W2 before W1.
  for (const std::string tabs : {"", "/Tabs /S", "/Tabs /RR", "/Tabs (R)", "/Tabs /W"}) {
    SCOPED_TRACE(tabs);
    EXPECT_EQ(tab_order(boxes, tabs, {1, 0}), (Names{"W2", "W1"}));
  }
  EXPECT_EQ(tab_order(boxes, "/Tabs /R", {1, 0}), (Names{"W1", "W2"}));
}

TEST(TabOrder, PagesInOrderAndWidgetsOffPagesLast) {
  const auto doc =
      folvex_forms_tests::form_doc("<< /Fields [10 0 R 11 0 R 12 0 R] >>", {"[11 0 R]", "[10 0 R]"},
                                   {{10, "<< /T (second) /FT /Tx /Rect [0 0 1 1] >>"},
                                    {11, "<< /T (first) /FT /Tx /Rect [0 0 1 1] >>"},
                                    {12, "<< /T (nowhere) /FT /Tx /Rect [0 0 1 1] >>"}});
  const auto fields = fields_with_adopted(doc);
  ASSERT_EQ(fields.fields.size(), 3u);
  EXPECT_EQ(fields.fields[0].widgets[0].tab, 1u);
  EXPECT_EQ(fields.fields[1].widgets[0].tab, 0u);
  EXPECT_EQ(fields.fields[2].widgets[0].tab, folvex_forms::no_tab);
  EXPECT_EQ(fields.fields[2].widgets[0].page, std::nullopt);
}

} // namespace tab_order_tests
