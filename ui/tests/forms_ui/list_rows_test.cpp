// A click on a list box's row: which option the row shows, checked against the rows the
// widget's own appearance draws, and the values the click leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "folvex/forms/appearance.h"
#include "folvex/forms/read.h"
#include "folvex/testing/documents.h"
#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::forms_ui {
namespace {

using folvex_forms::Field;
using folvex_forms::FieldKind;

Field list_field(std::string name, std::vector<std::string> values, std::uint32_t flags) {
  Field f;
  f.name = std::move(name);
  f.kind = FieldKind::List;
  f.values = std::move(values);
  f.flags = flags;
  f.options = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
  f.widgets.resize(1);
  f.widgets[0].page = 0;
  return f;
}

// The row the appearance marks as chosen, as page heights (bottom, top), when it draws one.
std::optional<std::pair<double, double>> marked_row(const std::string& content, double bottom) {
  const std::string fill = "0.6 0.75 0.86 rg\n";
  const auto at = content.find(fill);
  if (at == std::string::npos) return std::nullopt;
  double x = 0, y = 0, w = 0, h = 0;
  if (std::sscanf(content.c_str() + at + fill.size(), "%lf %lf %lf %lf re f", &x, &y, &w, &h) != 4)
    return std::nullopt;
  return std::pair{bottom + y, bottom + y + h};
}

// Every option of list boxes with and without a border, scrolled by /TI, at named and automatic
// sizes, one whose last rows the bottom cuts: the appearance drawn with that option chosen marks
// a row, and a click anywhere inside that row names the option; an option the appearance does
// not show is named nowhere.
TEST(FormListRows, AClickNamesTheRowTheAppearanceDrawsThere) {
  const std::string cases[] = {
      "/DA (/Helv 10 Tf 0 g)",
      "/DA (/Helv 10 Tf 0 g) /MK << /BC [0 0 0] >> /BS << /W 3 >>",
      "/DA (/Helv 0 Tf 0 g) /TI 2 /MK << /BC [0 0 1] >>",
      "/DA (/Helv 14 Tf 0 g) /TI 1 /BS << /W 2 >>",  // a width without a colour draws none
  };
  for (const std::string& entries : cases) {
    SCOPED_TRACE(entries);
    const auto doc = folvex_testing::form_document(
        "<< /Fields [5 0 R] >>", {"[5 0 R]"},
        {{5, "<< /Type /Annot /Subtype /Widget /T (l) /FT /Ch /P 3 0 R /Rect [100 500 200 560] "
             "/Opt [(a) (b) (c) (d) (e) (f)] " + entries + " >>"}});
    const auto fields = folvex_forms::fields_with_adopted(doc);
    ASSERT_EQ(fields.fields.size(), 1u);
    const Field& list = fields.fields[0];
    std::size_t shown = 0;
    for (std::size_t k = 0; k < list.options.size(); ++k) {
      SCOPED_TRACE(list.options[k].first);
      const auto stream = folvex_forms::appearance::field_appearance_as(
          doc, list, list.widgets[0], {list.options[k].first}, false);
      const auto bytes = stream.decoded_within(1 << 20);
      ASSERT_TRUE(bytes);
      if (const auto row = marked_row(std::string(bytes->begin(), bytes->end()), 500)) {
        ++shown;
        for (const double f : {0.05, 0.5, 0.95})
          EXPECT_EQ(list_row_at(list, 0, row->first + f * (row->second - row->first)), k) << f;
      } else {
        for (double y = 499; y <= 561; y += 0.25) EXPECT_NE(list_row_at(list, 0, y), k) << y;
      }
    }
    EXPECT_GE(shown, 2u) << "the appearance shows rows to click";
    EXPECT_LT(shown, list.options.size()) << "and leaves some out";
  }
}

TEST(FormListRows, NoRowOfATurnedWidgetOrAnotherKindOfField) {
  Field list = list_field("l", {}, 0);
  list.widgets[0].rect = {100, 500, 200, 560};
  ASSERT_TRUE(list_row_at(list, 0, 555));
  list.widgets[0].rotation = 90;
  EXPECT_FALSE(list_row_at(list, 0, 555)) << "a turned widget's rows are not guessed";
  Field text = list_field("t", {}, 0);
  text.kind = FieldKind::Text;
  text.widgets[0].rect = {100, 500, 200, 560};
  EXPECT_FALSE(list_row_at(text, 0, 555));
}

// The row clicked becomes the value of a one-choice list, and turns its tick over in a list of
// several choices; clicking the one chosen row changes nothing.
TEST(FormListRows, AClickChoosesOrTurnsATickOver) {
  const Field one = list_field("one", {}, 0);
  const Field many = list_field("many", {}, folvex_forms::flag_multi_select);
  using Values = std::vector<std::string>;
  struct Case {
    const Field* field;
    std::size_t option;
    Values chosen;
    std::optional<Values> left;
  };
  const Case cases[] = {
      {&one, 1, {"a"}, Values{"b"}},       {&one, 0, {"a"}, std::nullopt},
      {&one, 0, {}, Values{"a"}},          {&many, 1, {"a"}, Values{"a", "b"}},
      {&many, 0, {"a", "b"}, Values{"b"}}, {&many, 3, {"a"}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list_click(*c.field, c.option, c.chosen), c.left) << c.field->name << " " << c.option;
}

}  // namespace
}  // namespace folvex_ui::forms_ui
