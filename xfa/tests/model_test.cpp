// The model's attribute readers, saved values, plain text, font families and copies.
#include <gtest/gtest.h>

#include "folvex/xfa/model.h"
#include "folvex/xfa/text.h"

namespace {

namespace xm = folvex_xfa::model;

TEST(XfaModel, ColorsAlignmentsAndLayouts) {
  struct ColorCase {
    const char *text;
    std::optional<xm::Color> color;
  };
  // Parts outside 0 to 255 are clamped before the division, so 300 gives 1 and -5 gives 0. Blanks
  // around a part and a fourth part are ignored. Fewer than three parts, an empty part or letters
  // give no colour.
  const ColorCase colors[] = {
      {"255,128,0", xm::Color{1, 128 / 255.0, 0}},
      {"300,-5,12", xm::Color{1, 0, 12 / 255.0}},
      {" 1 , 2 , 3 ,4", xm::Color{1 / 255.0, 2 / 255.0, 3 / 255.0}},
      {"10,20", std::nullopt},
      {"10,,20", std::nullopt},
      {"a,b,c", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &c : colors) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xm::Color::parse(c.text), c.color);
  }
  EXPECT_EQ(xm::HAlign::parse(" center "), xm::HAlign{xm::HAlign::Center});
  EXPECT_EQ(xm::HAlign::parse("justifyAll"), xm::HAlign{xm::HAlign::Justify});
  // An unknown alignment and a missing one both give no value, so a caller can tell them from an
  // explicit choice. Layout below differs: a missing attribute gives 0, the same as "position".
  EXPECT_EQ(xm::HAlign::parse("radix"), std::nullopt);
  EXPECT_EQ(xm::HAlign::parse(std::nullopt), std::nullopt);
  EXPECT_EQ(xm::Layout::parse("lr-tb").value, 2);
  EXPECT_EQ(xm::Layout::parse(" row ").value, xm::Layout::Row);
  EXPECT_EQ(xm::Layout::parse(std::nullopt).value, 0);
  EXPECT_EQ(xm::Layout::parse("position").value, 0);
}

TEST(XfaModel, FontFamilies) {
  using F = folvex_xfa::text::Family;
  // The name is searched for words without regard to case, and their order of precedence matters:
  // "Sans Mono" is Mono, and "Sans Serif" is Sans although it contains "Serif". An empty name
  // gives Sans.
  const std::pair<const char *, F::Value> cases[] = {
      {"Courier New", F::Mono}, {"Sans Mono", F::Mono},   {"Times New Roman", F::Serif},
      {"Garamond", F::Serif},   {"Noto Serif", F::Serif}, {"Sans Serif", F::Sans},
      {"Arial", F::Sans},       {"", F::Sans},            {"MINION Pro", F::Serif},
  };
  for (const auto &[name, family] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(F::of(name).value, family);
  }
}

TEST(XfaModel, SavedValuesOfChoiceLists) {
  // The two lists pair up by index: "Yes" is shown for the saved "1" and "No" for "0".
  xm::Field list;
  list.ui = xm::UiKind::ChoiceList;
  list.items = {"Yes", "No"};
  list.save_items = {"1", "0"};
  struct Case {
    bool multi;
    const char *text;
    const char *saved;
  };
  // A shown item maps to its saved one, while a saved or unknown text stays as it is. A single
  // choice takes the first non-blank line, trimmed, so "\n  No \nYes" gives "0". A multiple choice
  // maps each line and drops repeats; of the distinct a, b and c two remain, with two items in the
  // list.
  const Case cases[] = {
      {false, "Yes", "1"},        {false, "1", "1"},          {false, "Maybe", "Maybe"},
      {false, "\n  No \nYes", "0"}, {false, " \n", ""},       {true, "Yes\r\nNo\r\nYes", "1\n0"},
      {true, "a\na\nb\nc", "a\nb"}, {true, " \n No \n", "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    list.multi_select = c.multi;
    EXPECT_EQ(xm::Field::saved_value(list, c.text), c.saved);
  }
  // A field that is not a choice list gets its text back untouched, blanks and line feed included.
  xm::Field text;
  EXPECT_EQ(xm::Field::saved_value(text, " Yes \n"), " Yes \n");
  xm::Field unsaved = list;
  unsaved.save_items.clear();
  // The last case above left multi_select true on the list this was copied from, so it is set back
  // for the single-choice path. Without saved items the trimmed shown text is the saved value.
  unsaved.multi_select = false;
  EXPECT_EQ(xm::Field::saved_value(unsaved, " Yes "), "Yes");
}

TEST(XfaModel, CopiesAreDeepButShareImmutablePictures) {
  xm::Draw picture;
  picture.common.name = "pic";
  // The bytes are const behind a shared pointer, which is what lets two trees hold the same
  // picture without one changing it under the other.
  picture.value.content = xm::Value::Image{
      "image/png", std::make_shared<const std::vector<std::uint8_t>>(1024, std::uint8_t{7})};
  xm::Subform inner;
  inner.children.emplace_back(picture);
  xm::Subform outer;
  outer.children.emplace_back(inner);
  const std::vector<xm::Node> copy = xm::clone_nodes(outer.children);
  const auto &copied_draw = *copy[0].as<xm::Subform>()->children[0].as<xm::Draw>();
  const auto &original_draw = *outer.children[0].as<xm::Subform>()->children[0].as<xm::Draw>();
  // Different addresses show that the nodes were copied. The next check compares the shared
  // pointers themselves, not the bytes, so it holds just when the picture data is shared.
  EXPECT_NE(&copied_draw, &original_draw);
  EXPECT_EQ(std::get<xm::Value::Image>(copied_draw.value.content).data,
            std::get<xm::Value::Image>(original_draw.value.content).data);
  // Every other member is the copy's own.
  outer.children[0].as<xm::Subform>()->children[0].common().name = "changed";
  EXPECT_EQ(copy[0].as<xm::Subform>()->children[0].common().name, "pic");

  // The parts kept out of line are the copy's own too, and an absent one stays absent.
  xm::Field field;
  field.caption = xm::Caption{};
  field.caption->reserve = 10;
  field.common.border = xm::Border{};
  field.common.para = xm::Para{};
  field.common.para->line_height = 12;
  field.calculate = xm::Script{"calculate", "1 + 1", true};
  std::vector<xm::Node> fields;
  fields.emplace_back(field);
  // The clone has to be taken before the original is changed below; each later check then compares
  // the old value in the copy with a new one in the original.
  const std::vector<xm::Node> field_copy = xm::clone_nodes(fields);
  auto &original_field = *fields[0].as<xm::Field>();
  original_field.caption->reserve = 20;
  original_field.common.para->line_height = 24;
  original_field.calculate->source = "2";
  // Removing the original's border must leave the copy's in place, which would fail if both
  // pointed to one border.
  original_field.common.border.reset();
  const auto &copied_field = *field_copy[0].as<xm::Field>();
  EXPECT_EQ(copied_field.caption->reserve, 10);
  EXPECT_EQ(copied_field.common.para->line_height, 12);
  EXPECT_EQ(copied_field.calculate->source, "1 + 1");
  EXPECT_TRUE(copied_field.common.border);
  EXPECT_FALSE(copied_field.widget_border);
  EXPECT_FALSE(copied_field.validate);
  // An absent para can still be read through or_default(), which gives an empty one whose line
  // height is unset.
  EXPECT_EQ(xm::Field{}.common.para.or_default().line_height, std::nullopt);

  xm::RichText r;
  // Runs of a paragraph join without a separator and the embed run adds no text, so the first
  // paragraph is "ab". A line feed stands between paragraphs, not after the last.
  r.paragraphs = {{{{.text = "a"}, {.embed = "x"}, {.text = "b"}}, {}}, {{{.text = "c"}}, {}}};
  EXPECT_EQ(r.plain(), "ab\nc");
}

} // namespace
