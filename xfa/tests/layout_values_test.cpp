// Field values by name, date formats and widget borders of the field drawing.
#include <gtest/gtest.h>

#include "folvex/xfa/layout.h"

namespace {

namespace xm = folvex_xfa::model;
namespace xl = folvex_xfa::layout;

// Builds a node for a field with just a name and a value; the rest of the Field keeps its
// defaults. The value is taken by copy and moved on, so a caller can pass a temporary.
xm::Node field(const char *name, xm::Value value) {
  xm::Field f;
  f.common.name = name;
  f.value = std::move(value);
  return xm::Node(std::move(f));
}

xm::Value text(const char *t) { return {xm::Value::Text{t}}; }

// Builds one tree that holds "total" twice, at different depths. The later one in document order
// overwrites the earlier, so the map ends with "second". The draw and the exclusion group's field
// are in the tree but not in the expected map.
TEST(XfaLayoutValues, CollectsFieldValuesByNameTheLaterWinning) {
  xm::Subform inner;
  inner.children.push_back(field("total", text("first")));
  xm::Area area;
  area.children.push_back(field("total", text("second")));
  inner.children.push_back(xm::Node(std::move(area)));
  xm::RichText rich;
  // One run in each of two paragraphs, so the expected "a\nb" shows that the line feed comes from
  // the paragraph boundary.
  rich.paragraphs.resize(2);
  rich.paragraphs[0].runs.push_back({std::nullopt, "a", std::nullopt, {}, {}, {}});
  rich.paragraphs[1].runs.push_back({std::nullopt, "b", std::nullopt, {}, {}, {}});
  inner.children.push_back(field("notes", {xm::Value::Rich{rich}}));
  inner.children.push_back(field("picture", {xm::Value::Image{"", std::make_shared<std::vector<std::uint8_t>>()}}));
  xm::ExclGroup group;
  xm::Field button;
  button.common.name = "choice";
  group.fields.push_back(button);
  inner.children.push_back(xm::Node(std::move(group)));
  xm::Draw draw;
  draw.common.name = "label";
  draw.value = text("not a field");
  inner.children.push_back(xm::Node(std::move(draw)));
  xm::PageSet pages;
  // A field among a page area's fixed children counts too: "footer" is expected although it hangs
  // off page_set and not off children.
  pages.areas.emplace_back();
  pages.areas[0].content_areas.push_back({});
  pages.areas[0].children.push_back(field("footer", text("page")));
  inner.page_set = std::move(pages);
  std::vector<xm::Node> root;
  root.push_back(xm::Node(std::move(inner)));

  std::unordered_map<std::string, std::string> values;
  xl::collect_values(root, values, 0);
  EXPECT_EQ(values, (std::unordered_map<std::string, std::string>{
                        {"total", "second"}, {"notes", "a\nb"}, {"picture", ""}, {"footer", "page"}}));
  values.clear();
  // The third argument is the depth at which the walk starts. At 0 the whole tree is read, at 65
  // nothing is added. The map is cleared first so that whatever it holds afterwards comes from
  // this call.
  xl::collect_values(root, values, 65);
  EXPECT_TRUE(values.empty());
}

TEST(XfaLayoutValues, DatePatterns) {
  struct Case {
    std::optional<std::string_view> picture;
    const char *format;
  };
  // The pattern may stand bare or inside date{...}; its letters come back in lower case, and EEEE
  // becomes dddd. The body ends at the first closing brace, so "{DD}x}" gives "dd". An hour field,
  // a non-ASCII separator, an empty body and a missing picture give yyyy-mm-dd.
  const Case cases[] = {
      {"date{DD.MM.YYYY}", "dd.mm.yyyy"},
      {"date{MMMM D, YYYY}", "mmmm d, yyyy"},
      {"EEEE", "dddd"},
      {"date{MM/DD/YYYY}", "mm/dd/yyyy"},
      {" YYYY-MM-DD ", "yyyy-mm-dd"},
      {"date{YYYY\xE5\xB9\xB4MM}", "yyyy-mm-dd"},
      {"date{HH:MM}", "yyyy-mm-dd"},
      {"date{}", "yyyy-mm-dd"},
      {"{DD}x}", "dd"},
      {std::nullopt, "yyyy-mm-dd"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(xl::date_pattern(c.picture), c.format) << c.picture.value_or("(none)");
}

TEST(XfaLayoutValues, WidgetBorders) {
  // Makes a border on which just the listed edges show. Index 0 is the top, 2 the bottom and 3 the
  // left edge.
  const auto edges = [](std::initializer_list<int> shown, double thickness = 1) {
    xm::Border b;
    for (auto &e : b.edges)
      e.presence = xm::Presence::Hidden;
    for (int i : shown) {
      b.edges[i].presence = xm::Presence::Visible;
      b.edges[i].thickness = thickness;
      // The red part tells which edge a stroke was taken from: edge 2 gets 0.3. Adding 1 keeps
      // edge 0 apart from black.
      b.edges[i].color = {0.1 * (i + 1), 0, 0};
    }
    return b;
  };
  struct Case {
    const char *name;
    xm::Border border;
    xl::WidgetBorder::Style style;
    double width;
    double stroke_red; // -1: no stroke
  };
  // Underline needs the bottom edge alone; a lone left edge still gives a box. Width is held
  // between 0.1 and 12, so 0.01 becomes 0.1 and 20 becomes 12. With several edges shown the colour
  // is that of the lowest index: 0.3 for edges 2 and 3.
  const Case cases[] = {
      {"bottom only", edges({2}), xl::WidgetBorder::Underline, 1, 0.3},
      {"thick", edges({0, 1, 2, 3}, 20), xl::WidgetBorder::Box, 12, 0.1},
      {"thin", edges({1}, 0.01), xl::WidgetBorder::Box, 0.1, 0.2},
      {"bottom and left", edges({2, 3}), xl::WidgetBorder::Box, 1, 0.3},
      {"left only", edges({3}), xl::WidgetBorder::Box, 1, 0.4},
      {"none shown", edges({}), xl::WidgetBorder::None, 0.5, -1},
      {"zero thickness", edges({0}, 0), xl::WidgetBorder::None, 0.5, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = xl::widget_border(c.border, false);
    EXPECT_EQ(w.style, c.style);
    EXPECT_DOUBLE_EQ(w.width, c.width);
    EXPECT_EQ(w.stroke.has_value(), c.stroke_red >= 0);
    // 0.1 * 3 is not exactly 0.3 in binary, so the comparison allows for rounding.
    if (w.stroke)
      EXPECT_DOUBLE_EQ(w.stroke->r, c.stroke_red);
  }
  auto filled = edges({0, 1, 2, 3});
  filled.fill = xm::Color{0, 1, 0};
  EXPECT_EQ(xl::widget_border(filled, false).fill, filled.fill);
  // Hiding the border as a whole drops its fill and stroke. The flag is true here to show that the
  // default box does not replace a border that is present but hidden.
  filled.presence = xm::Presence::Hidden;
  const auto hidden = xl::widget_border(filled, true);
  EXPECT_EQ(hidden.style, xl::WidgetBorder::None);
  EXPECT_FALSE(hidden.fill || hidden.stroke);

  const auto fallback = xl::widget_border(std::nullopt, true);
  EXPECT_EQ(fallback.style, xl::WidgetBorder::Box);
  EXPECT_EQ(fallback.stroke, (xm::Color{0, 0, 0}));
  EXPECT_EQ(fallback.fill, (xm::Color{1, 1, 1}));
  EXPECT_EQ(fallback.width, 0.5);
  // Without a border and without the default the width is 0, not the 0.5 that a border with no
  // visible edge reports.
  const auto none = xl::widget_border(std::nullopt, false);
  EXPECT_EQ(none.style, xl::WidgetBorder::None);
  EXPECT_FALSE(none.stroke || none.fill);
  EXPECT_EQ(none.width, 0);
}

} // namespace
