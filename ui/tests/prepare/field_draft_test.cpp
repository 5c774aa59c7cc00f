// A field's draft: what it reads from the field, the properties its changes make (and those it
// leaves out), the new action typed on the Actions tab, and the font and size of a default
// appearance.
#include <gtest/gtest.h>

#include "folvex/ui/prepare/field_draft.h"

namespace {

namespace fa = folvex_forms::actions;
namespace af = folvex_forms::af;
using folvex_forms::Field;
using folvex_ui::prepare::ActionDraft;
using folvex_ui::prepare::FieldDraft;

// Most tests here start from this field: one widget, 100 wide and 20 high with its lower left
// corner at (10, 20), and no default value, actions or rotation. Changing a number here shifts the
// expected values below.
Field zip_field() {
  Field f;
  f.name = "form.address.zip";
  f.da = "/Helv 12 Tf 0 g";
  f.max_len = 10;
  f.flags = 2 | 8192;  // required, password
  folvex_forms::Widget w;
  w.rect = {10, 20, 110, 40};
  f.widgets.push_back(w);
  return f;
}

TEST(FieldDraft, ReadsTheFieldAndMakesNothingWhenUnchanged) {
  FieldDraft d = FieldDraft::make(zip_field(), 0);
  // The draft holds only the part after the last dot of "form.address.zip", so a rename is typed
  // without its parents.
  EXPECT_EQ(d.name, "zip");
  EXPECT_EQ(d.font_size, 12);
  EXPECT_TRUE(d.required);
  EXPECT_TRUE(d.limit_on);
  EXPECT_EQ(d.max_len, 10u);
  EXPECT_EQ(d.width, 100);
  EXPECT_FALSE(d.props());
  d.name = " zip ";  // only blanks around it: the same name
  // Sizes are compared with a tolerance: a difference of 0.0000001 is not an edit.
  d.font_size = 12.0000001;
  EXPECT_FALSE(d.props());
  // With no snapshot even a real rename gives no properties.
  d.snapshot.reset();  // nothing to compare against
  d.name = "postcode";
  EXPECT_FALSE(d.props());
  // A widget index out of range gives no geometry.
  const FieldDraft outside = FieldDraft::make(zip_field(), 3);
  // The field has one widget, so index 3 falls back to zero and empty values rather than failing.
  EXPECT_EQ(outside.width, 0);
  EXPECT_EQ(outside.export_value, "");
}

TEST(FieldDraft, EachChangeBecomesItsOwnProperty) {
  // Captureless lambdas convert to these plain function pointers, and the pointer type fixes what
  // the generic "const auto&" parameters stand for.
  struct Case {
    const char* what;
    void (*change)(FieldDraft&);
    void (*check)(const folvex_forms::author::FieldProps&);
  };
  // Where a check compares nested optionals, the outer one says the property changes and the inner
  // one holds its new value; an empty inner one removes it.
  const Case cases[] = {
      {"a thin widget grows to the smallest side",
       [](FieldDraft& d) {
         // The lower left corner stays put: a width of 2 is raised to 4, so x runs from 10 to 14,
         // and a height of 30 takes y from 20 to 50.
         d.width = 2;
         d.height = 30;
       },
       [](const auto& p) {
         ASSERT_TRUE(p.rect);
         EXPECT_EQ(p.rect->second, (std::array<double, 4>{10, 20, 14, 50}));
       }},
      {"limit switched off removes it",
       [](FieldDraft& d) { d.limit_on = false; },
       [](const auto& p) { EXPECT_EQ(p.max_len, std::optional<std::optional<std::size_t>>(std::in_place, std::nullopt)); }},
      {"limit of 0 removes it too",
       [](FieldDraft& d) { d.max_len = 0; },
       [](const auto& p) { EXPECT_EQ(p.max_len, std::optional<std::optional<std::size_t>>(std::in_place, std::nullopt)); }},
      {"a new limit",
       [](FieldDraft& d) { d.max_len = 5; },
       [](const auto& p) { EXPECT_EQ(p.max_len, std::optional<std::optional<std::size_t>>(5)); }},
      {"automatic size",
       [](FieldDraft& d) { d.font_size = 0; },
       [](const auto& p) { EXPECT_EQ(p.font_size, 0.0); }},
      {"the trimmed name",
       [](FieldDraft& d) { d.name = " code "; },
       [](const auto& p) { EXPECT_EQ(p.name, "code"); }},
      {"flags in their fixed order, read-only on its own",
       [](FieldDraft& d) {
         // Clears one flag and sets three. The expected list keeps a fixed order that is not
         // numeric, and bit 1 is missing from it because read-only has its own property.
         d.flags = (d.flags & ~8192u) | 16777216u | 8388608u | 1u;
         d.read_only = true;
       },
       [](const auto& p) {
         EXPECT_EQ(p.flags, (std::vector<std::pair<std::uint32_t, bool>>{
                                {8388608, true}, {8192, false}, {16777216, true}}));
         EXPECT_EQ(p.read_only, true);
         // Required was already on and stays on, so it is left out.
         EXPECT_FALSE(p.required);
       }},
      {"an emptied default removes it",
       [](FieldDraft& d) {
         d.default_value = "";
         // The field starts without a default, so emptying it alone would be no change. The
         // snapshot points to const data, so an altered copy with "12345" replaces it.
         d.snapshot = std::make_shared<const FieldDraft>([&] {
           FieldDraft s = *d.snapshot;
           s.default_value = "12345";
           return s;
         }());
       },
       [](const auto& p) {
         EXPECT_EQ(p.default_value, std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
       }},
      {"a range added, a calculation added",
       [](FieldDraft& d) {
         d.range = af::Validate::Range{0, 100};
         d.calculate = af::Calculate{af::Calculate::Simple{af::SimpleOp::Sum, {"B", "A"}}};
       },
       [](const auto& p) {
         ASSERT_TRUE(p.validate);
         EXPECT_EQ(p.validate->value.index(), 1u);
         ASSERT_TRUE(p.calculate);
         // The operands keep the order they were given in, not a sorted one.
         EXPECT_EQ(std::get<af::Calculate::Simple>(p.calculate->value).fields,
                   (std::vector<std::string>{"B", "A"}));
       }},
      {"a turned widget",
       [](FieldDraft& d) { d.rotation = 90; },
       [](const auto& p) { EXPECT_EQ(p.rotation, (std::pair<std::size_t, std::int64_t>{0, 90})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldDraft d = FieldDraft::make(zip_field(), 0);
    c.change(d);
    const auto p = d.props();
    // Stops before the check reads an absent result.
    ASSERT_TRUE(p);
    c.check(*p);
  }
}

TEST(FieldDraft, RemovesARangeAndACalculationItStartedWith) {
  Field f = zip_field();
  f.actions.validate = af::Validate{af::Validate::Range{1, 9}};
  f.actions.calculate = af::Calculate{af::Calculate::Notation{"A + B"}};
  FieldDraft d = FieldDraft::make(f, 0);
  ASSERT_TRUE(d.range);
  ASSERT_TRUE(d.calculate);
  d.range.reset();
  d.calculate.reset();
  const auto p = d.props();
  ASSERT_TRUE(p);
  // Removal is a property that is present but holds none; an untouched action, such as the format
  // below, is absent altogether.
  EXPECT_TRUE(p->validate && p->validate->is_none());
  EXPECT_TRUE(p->calculate && p->calculate->is_none());
  EXPECT_FALSE(p->format);
}

TEST(FieldDraft, LoadedLookAndActionsCountAsUnchangedUntilEdited) {
  FieldDraft d = FieldDraft::make(zip_field(), 0);
  d.look = folvex_forms::author::Look{};
  d.actions = {{fa::Trigger::MouseUp, fa::FieldAction{fa::FieldAction::Uri{"https://a"}}}};
  // Makes the current values the new baseline, so a look and actions filled in after make() do not
  // count as edits.
  d.remember();
  EXPECT_FALSE(d.props());
  d.look->text_color = {1, 0, 0};
  const auto p = d.props();
  ASSERT_TRUE(p && p->look);
  EXPECT_EQ(p->look->text_color, (folvex_forms::author::Rgb{1, 0, 0}));
  EXPECT_FALSE(p->actions);
}

TEST(ActionDraft, TurnsTypedTextIntoAnActionOrAPrompt) {
  using A = fa::FieldAction;
  // An empty action marks a row that must fail with the given prompt.
  struct Case {
    std::uint8_t kind;
    const char* typed;
    std::optional<A> action;
    const char* prompt;
  };
  // Typed pages count from 1 and stored ones from 0, so "+3" gives 2. Lists are split at commas,
  // trimmed and stripped of blank entries: " a , ,b " gives "a" and "b". Links lose their outer
  // blanks, while script text is kept exactly as typed.
  const Case cases[] = {
      {ActionDraft::Page, "+3", A{A::GoToPage{2}}, ""},
      {ActionDraft::Page, "0", std::nullopt, "Enter a page number"},
      {ActionDraft::Page, "3x", std::nullopt, "Enter a page number"},
      {ActionDraft::Page, "-1", std::nullopt, "Enter a page number"},
      {ActionDraft::Page, "+", std::nullopt, "Enter a page number"},
      {ActionDraft::Page, "99999999999999999999", std::nullopt, "Enter a page number"},
      {ActionDraft::Reset, " a , ,b ", A{A::ResetForm{{"a", "b"}}}, ""},
      {ActionDraft::Reset, "", A{A::ResetForm{}}, ""},
      {ActionDraft::Show, ",", A{A::ShowHide{{}, false}}, ""},
      {ActionDraft::Hide, " ", std::nullopt, "Enter the field names"},
      {ActionDraft::Hide, "x,y", A{A::ShowHide{{"x", "y"}, true}}, ""},
      {ActionDraft::Link, "  ", std::nullopt, "Enter a URL"},
      {ActionDraft::Submit, " https://s ", A{A::SubmitForm{"https://s"}}, ""},
      {ActionDraft::Menu, "", A{A::Named{"Print"}}, ""},
      {ActionDraft::Script, " app.alert(1) ", A{A::JavaScript{" app.alert(1) "}}, ""},
      {ActionDraft::Script, "", A{A::JavaScript{""}}, ""},
  };
  for (const Case& c : cases) {
    // The cast makes the kind print as a number; a std::uint8_t would print as a character.
    SCOPED_TRACE(testing::Message() << int(c.kind) << " '" << c.typed << "'");
    const auto got = ActionDraft{c.typed, c.kind}.action();
    if (c.action) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.action);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.prompt);
    }
  }
}

TEST(DefaultAppearance, FontAndSizeComeFromTheLastTf) {
  struct Case {
    const char* da;
    const char* font;
    double size;
  };
  // "Helv" is the fallback only when there is no Tf at all: "12 Tf" has a size but no name, so its
  // font is empty. A negative, infinite or unreadable size becomes 0, and extra leading slashes
  // are dropped from the name.
  const Case cases[] = {
      {"/Helv 12 Tf 0 g", "Helv", 12},
      {"0 g", "Helv", 0},
      {"12 Tf", "", 12},
      {"/Helv 12 Tf /Cour 9 Tf", "Cour", 9},
      {"/Helv 0 Tf 0 g", "Helv", 0},
      {"/Helv -3 Tf", "Helv", 0},
      {"/Helv x Tf", "Helv", 0},
      {"/Helv inf Tf", "Helv", 0},
      {"//Arial\t10.5 Tf\n0 g", "Arial", 10.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.da);
    EXPECT_EQ(folvex_ui::prepare::da_font(c.da), c.font);
    EXPECT_EQ(folvex_ui::prepare::da_size(c.da), c.size);
  }
}

}  // namespace
