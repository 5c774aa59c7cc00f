// The field properties dialog's rules over the draft: tabs and titles by kind, the quarter turn,
// the comb of characters, the item list, the ordered actions, format categories, the range check
// and the calculation's list of fields.
#include <gtest/gtest.h>

#include "folvex/forms/af_values.h"
#include "folvex/ui/prepare/props_rules.h"

namespace {

namespace pr = folvex_ui::prepare;
namespace af = folvex_forms::af;
namespace fa = folvex_forms::actions;
using folvex_forms::FieldKind;
using pr::FieldDraft;
using pr::FieldTab;

// Tab lists are compared as vectors, so their order counts as well as their content. Signature has
// to match PushButton and Combo has to match Text: a tab given to one of a pair must be given to
// the other.
TEST(FieldPropsRules, EachKindHasItsTitleAndTabs) {
  using T = FieldTab;
  EXPECT_EQ(pr::tabs_for(FieldKind::PushButton),
            (std::vector<T>{T::General, T::Appearance, T::Position, T::Actions}));
  EXPECT_EQ(pr::tabs_for(FieldKind::CheckBox),
            (std::vector<T>{T::General, T::Appearance, T::Position, T::Options, T::Actions}));
  EXPECT_EQ(pr::tabs_for(FieldKind::Signature), pr::tabs_for(FieldKind::PushButton));
  EXPECT_EQ(pr::tabs_for(FieldKind::Text).size(), 8u);
  EXPECT_EQ(pr::tabs_for(FieldKind::Combo), pr::tabs_for(FieldKind::Text));
  EXPECT_EQ(pr::tabs_for(FieldKind::List).size(), 5u);
  EXPECT_EQ(pr::title(FieldKind::Combo), "Dropdown Properties");
  EXPECT_EQ(pr::title(FieldKind::Signature), "Digital Signature Properties");
}

TEST(FieldPropsRules, AQuarterTurnSwapsTheSidesAboutTheCentre) {
  FieldDraft d;
  // The centre is (50 + 100/2, 700 + 20/2) = (100, 710). Sideways the box is 20 wide and 100 high,
  // so its left is 100 - 10 = 90 and its bottom 710 - 50 = 660.
  d.left = 50, d.bottom = 700, d.width = 100, d.height = 20;
  pr::turn(d, 90);
  EXPECT_EQ((std::array<double, 4>{d.left, d.bottom, d.width, d.height}),
            (std::array<double, 4>{90, 660, 20, 100}));
  // 90 and 270 both lie sideways, so the sides must not swap a second time; only the rotation
  // changes.
  pr::turn(d, 270);  // still sideways
  pr::turn(d, 270);  // the same one again
  EXPECT_EQ((std::array<double, 4>{d.left, d.bottom, d.width, d.height}),
            (std::array<double, 4>{90, 660, 20, 100}));
  EXPECT_EQ(d.rotation, 270);
  // Upright again: the sides swap back about the same centre, which gives the starting box without
  // drift.
  pr::turn(d, 0);
  EXPECT_EQ((std::array<double, 4>{d.left, d.bottom, d.width, d.height}),
            (std::array<double, 4>{50, 700, 100, 20}));
}

TEST(FieldPropsRules, ACombTakesALimitAndDropsWhatItCannotHave) {
  FieldDraft d;
  d.multiline = true;
  // A comb excludes multiline and password. The 2 is a bit that keep_comb has to pass through
  // untouched.
  d.flags = pr::password_bit | pr::comb_bit | 2;
  pr::keep_comb(d);
  EXPECT_FALSE(d.multiline);
  EXPECT_TRUE(d.limit_on);
  EXPECT_EQ(d.max_len, 10u);
  EXPECT_EQ(d.flags, pr::comb_bit | 2);
  // A limit already entered is kept: keep_comb switches it back on but leaves the 4 instead of
  // going to 10.
  d.max_len = 4;
  d.limit_on = false;
  pr::keep_comb(d);
  EXPECT_EQ(d.max_len, 4u);
  EXPECT_TRUE(d.limit_on);
  // Without the comb bit, multiline stays as chosen.
  FieldDraft plain;
  plain.multiline = true;
  pr::keep_comb(plain);
  EXPECT_TRUE(plain.multiline);
}

TEST(FieldPropsRules, ItemsAreAddedTrimmedAndMovedUp) {
  FieldDraft d;
  d.new_option = " Red ";
  EXPECT_TRUE(pr::add_option(d));
  // Spaces alone trim to nothing, so no item is added and the typed text is left in place.
  d.new_option = "   ";
  EXPECT_FALSE(pr::add_option(d));
  EXPECT_EQ(d.new_option, "   ");
  d.new_option = "Green";
  pr::add_option(d);
  d.new_option = "Blue";
  pr::add_option(d);
  // The list is Red, Green, Blue here. Index 2 swaps Blue with Green; index 0 has nothing above it
  // and 9 is past the end, so both leave the list alone.
  pr::move_up(d.options, 2);
  pr::move_up(d.options, 0);
  pr::move_up(d.options, 9);
  EXPECT_EQ(d.options, (std::vector<std::string>{"Red", "Blue", "Green"}));
}

TEST(FieldPropsRules, ActionsStayOnePerTriggerInTriggerOrder) {
  FieldDraft d;
  // add_action returns the reason when it refuses and nothing when the action was added.
  d.new_action = {"", pr::ActionDraft::Link};
  EXPECT_EQ(pr::add_action(d), "Enter a URL");
  EXPECT_TRUE(d.actions.empty());
  d.new_trigger = 5;  // On Blur
  d.new_action = {"https://b", pr::ActionDraft::Link};
  EXPECT_FALSE(pr::add_action(d));
  // Adding empties the value but keeps the kind, ready for another action of the same sort.
  EXPECT_EQ(d.new_action.value, "");
  EXPECT_EQ(d.new_action.kind, pr::ActionDraft::Link);
  d.new_trigger = 1;  // Mouse Down
  d.new_action.value = "+3";
  d.new_action.kind = pr::ActionDraft::Page;
  pr::add_action(d);
  d.new_action.value = "4";  // replaces Mouse Down's
  pr::add_action(d);
  // Blur was added first, yet Mouse Down comes before it: the list follows the triggers' order,
  // not the order of adding.
  ASSERT_EQ(d.actions.size(), 2u);
  EXPECT_EQ(d.actions[0].first, fa::Trigger::MouseDown);
  // The typed page counts from 1 and the stored one from 0, so "4" becomes GoToPage{3}.
  EXPECT_EQ(d.actions[0].second, (fa::FieldAction{fa::FieldAction::GoToPage{3}}));
  EXPECT_EQ(d.actions[1].first, fa::Trigger::Blur);
}

TEST(FieldPropsRules, ANewCategoryStartsFromItsDefaults) {
  af::Format f;
  pr::set_category(f, 1);
  std::get<af::Format::Number>(f.value).decimals = 5;
  pr::set_category(f, 1);  // the same category keeps its settings
  EXPECT_EQ(std::get<af::Format::Number>(f.value).decimals, 5);
  // Going to another category and back discards the 5 decimals; Number returns with its default 2.
  pr::set_category(f, 2);
  pr::set_category(f, 1);
  EXPECT_EQ(f, (af::Format{af::Format::Number{2, 0, 0, "", true}}));
  EXPECT_EQ(pr::sample_of(f), "-1234.5");
  EXPECT_EQ(af::format_value(f, pr::sample_of(f)), "-1,234.50");
  // category_of goes by the value held, so a format assigned directly, without set_category, still
  // has its category.
  f.value = af::Format::Mask{"999-999"};
  EXPECT_EQ(pr::category_of(f), 5);
  f.value = af::Format::Special{2};
  EXPECT_EQ(pr::sample_of(f), "5551234567");
}

TEST(FieldPropsRules, RangeAndCalculationChoices) {
  FieldDraft d;
  pr::set_range_checked(d, true);
  ASSERT_TRUE(d.range);
  EXPECT_EQ(*d.range, (af::Validate::Range{0.0, 100.0}));
  // A range may be open at one end. Checking it again must not fill the missing minimum with 0.
  d.range->min.reset();
  pr::set_range_checked(d, true);  // already on: kept as it is
  EXPECT_FALSE(d.range->min);
  pr::set_range_checked(d, false);
  EXPECT_FALSE(d.range);
  pr::set_calculation(d, 1);
  pr::tick_calculated(d, "B", true);
  pr::tick_calculated(d, "A", true);
  pr::tick_calculated(d, "C", true);
  // Unticking removes the name. The others stay in the order they were ticked, B before A, not
  // sorted.
  pr::tick_calculated(d, "C", false);
  EXPECT_EQ(std::get<af::Calculate::Simple>(d.calculate->value).fields,
            (std::vector<std::string>{"B", "A"}));
  pr::set_calculation(d, 2);
  EXPECT_EQ(pr::calculation_of(d), 2);
  // Choice 0 removes the calculation altogether rather than storing an empty one.
  pr::set_calculation(d, 0);
  EXPECT_FALSE(d.calculate);
}

TEST(FieldPropsRules, ThicknessNames) {
  // The values sit on both sides of each step: 1 is still Thin and 1.5 already Medium, 2 is still
  // Medium and 2.5 already Thick.
  EXPECT_EQ(pr::thickness_name(1), "Thin");
  EXPECT_EQ(pr::thickness_name(1.5), "Medium");
  EXPECT_EQ(pr::thickness_name(2), "Medium");
  EXPECT_EQ(pr::thickness_name(2.5), "Thick");
}

}  // namespace
