// The field tools: their commands, labels and sizes, the field each makes, and the rectangle a
// click or a drag gives the new widget.
#include <gtest/gtest.h>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/prepare/page_input.h"

namespace {

namespace pr = folvex_ui::prepare;
using pr::FieldTool;
using NF = folvex_forms::author::NewField;

TEST(FieldTools, CommandsLabelsAndSizesInTheToolsOrder) {
  struct Row {
    std::string_view id, label;
    double w, h;
  };
  const Row rows[] = {
      {"form.add.text", "Text field", 144, 22},       {"form.add.checkbox", "Checkbox", 14, 14},
      {"form.add.radio", "Radio button", 14, 14},     {"form.add.combo", "Drop-down list", 144, 22},
      {"form.add.list", "List box", 144, 54},         {"form.add.button", "Button", 72, 22},
      {"form.add.image", "Image field", 144, 108},    {"form.add.date", "Date field", 108, 22},
      {"form.add.signature", "Digital signature", 180, 36},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].id);
    const auto tool = pr::from_command(rows[i].id);
    ASSERT_TRUE(tool);
    EXPECT_EQ(static_cast<std::size_t>(*tool), i);
    EXPECT_EQ(pr::label(*tool), rows[i].label);
    EXPECT_EQ(pr::command_of(*tool), rows[i].id);
    EXPECT_EQ(pr::default_size(*tool), (pr::FieldSize{rows[i].w, rows[i].h}));
  }
  for (std::string_view other : {"form.add.", "form.add.Text", "form.add.text ", "text"})
    EXPECT_FALSE(pr::from_command(other)) << other;
}

folvex_forms::Field radio_group(std::vector<std::optional<std::string>> states) {
  folvex_forms::Field f;
  f.name = "Group";
  f.kind = folvex_forms::FieldKind::Radio;
  for (auto& s : states) {
    folvex_forms::Widget w;
    w.on_state = s;
    f.widgets.push_back(w);
  }
  return f;
}

TEST(FieldTools, ARadioButtonJoinsTheSelectedGroupWithTheFirstFreeChoice) {
  const auto group = radio_group({"Choice1", std::nullopt, "Choice3"});
  EXPECT_EQ(pr::new_field(FieldTool::Radio, &group), (NF{NF::Radio{"Choice2", "Group"}}));
  const auto full = radio_group({"Choice2", "Choice1"});
  EXPECT_EQ(pr::new_field(FieldTool::Radio, &full), (NF{NF::Radio{"Choice3", "Group"}}));
  // No selection, or a selected field of another kind: a new group.
  EXPECT_EQ(pr::new_field(FieldTool::Radio, nullptr), (NF{NF::Radio{"Choice1", std::nullopt}}));
  folvex_forms::Field text;
  text.kind = folvex_forms::FieldKind::Text;
  EXPECT_EQ(pr::new_field(FieldTool::Radio, &text), (NF{NF::Radio{"Choice1", std::nullopt}}));
  // The other tools ask for plain fields whatever is selected.
  EXPECT_EQ(pr::new_field(FieldTool::Text, &group), (NF{NF::Text{false}}));
  EXPECT_EQ(pr::new_field(FieldTool::Date, nullptr), (NF{NF::Date{}}));
  EXPECT_EQ(pr::new_field(FieldTool::Image, nullptr), (NF{NF::Image{}}));
  EXPECT_EQ(pr::new_field(FieldTool::Signature, nullptr), (NF{NF::Signature{}}));
}

TEST(FieldTools, AClickPlacesTheDefaultWidgetBelowAndRightOfThePoint) {
  const std::array<float, 4> letter_box{0, 0, 612, 792};
  EXPECT_EQ(pr::click_rect(FieldTool::Signature, {100, 700}, letter_box),
            (pr::UserRect{100, 664, 280, 700}));
  EXPECT_EQ(pr::click_rect(FieldTool::Checkbox, {0, 14}, letter_box), (pr::UserRect{0, 0, 14, 14}));
}

TEST(FieldTools, ANewWidgetNearAnEdgeIsMovedInsideTheCropBox) {
  // A crop box that does not start at the origin; the signature's default is 180 × 36.
  const std::array<float, 4> crop{36, 18, 576, 774};
  struct Case {
    FieldTool tool;
    std::array<double, 2> top_left;
    pr::UserRect want;
  };
  const Case cases[] = {
      // 130 points from the right edge: pushed left, its size kept.
      {FieldTool::Signature, {446, 400}, {396, 364, 576, 400}},
      // Past the left and bottom edges together.
      {FieldTool::Signature, {10, 30}, {36, 18, 216, 54}},
      // Above the top edge.
      {FieldTool::Signature, {200, 790}, {200, 738, 380, 774}},
      // Inside already: unchanged.
      {FieldTool::Checkbox, {300, 300}, {300, 286, 314, 300}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pr::click_rect(c.tool, c.top_left, crop), c.want) << c.top_left[0] << "," << c.top_left[1];
  // A box smaller than the widget: shrunk to the box along that axis.
  EXPECT_EQ(pr::click_rect(FieldTool::Signature, {0, 100}, {0, 0, 100, 200}),
            (pr::UserRect{0, 64, 100, 100}));
  EXPECT_EQ(pr::kept_inside({-5, -5, 50, 50}, {0, 0, 20, 20}), (pr::UserRect{0, 0, 20, 20}));
}

folvex_render::inspect::PageInfo letter() {
  folvex_render::inspect::PageInfo p;
  p.bounds = {0, 0, 612, 792};
  p.view_width = 612;
  p.view_height = 792;
  return p;
}

TEST(FieldTools, ADragDrawsItsRectangleClippedToThePageUnlessTooThin) {
  const pr::Pages pages{letter()};
  // Shown at twice its size, at (100, 50).
  const folvex_ui::canvas::PageXform xf{{100, 50, 1324, 1634}, {612, 792}, 0};
  const auto near = [](const pr::UserRect& a, const pr::UserRect& b) {
    for (std::size_t i = 0; i < 4; ++i)
      if (std::abs(a[i] - b[i]) > 1e-3) return false;
    return true;
  };
  // 200 × 100 screen points from page point (50, 742) downward: 100 × 50 points.
  EXPECT_TRUE(near(pr::drawn_rect(FieldTool::Text, xf, pages, 0, {200, 150}, {400, 250}),
                   {50, 692, 150, 742}));
  // Drawn upward and leftward: the same rectangle.
  EXPECT_TRUE(near(pr::drawn_rect(FieldTool::Text, xf, pages, 0, {400, 250}, {200, 150}),
                   {50, 692, 150, 742}));
  // Past the page's left and top edges: cut at them.
  EXPECT_TRUE(near(pr::drawn_rect(FieldTool::Text, xf, pages, 0, {0, 0}, {200, 150}),
                   {0, 742, 50, 792}));
  // Three screen points wide: the default text field at the press point.
  EXPECT_TRUE(near(pr::drawn_rect(FieldTool::Text, xf, pages, 0, {200, 150}, {203, 230}),
                   {50, 720, 194, 742}));
}

}  // namespace
