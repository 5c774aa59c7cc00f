// Sharing a tab strip's width: natural widths, even shrinking, and overflow.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "folvex/quarn-ui/tabs.h"

namespace tabs_fit_test {

using namespace quarn_ui::tabs;
using Shown = std::vector<std::pair<std::size_t, float>>;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

void expect_shown(const Shown& got, const Shown& want) {
  // Stops this helper on a size mismatch, before the loop could index past the end of got; the
  // calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first);
    EXPECT_NEAR(got[i].second, want[i].second, 0.01f);
  }
}

TEST(TabsFit, CasesOfTheStrip) {
  struct Case {
    const char* name;
    std::vector<float> widths;
    std::size_t active;
    float available;
    Shown shown;
    std::vector<std::size_t> hidden;
    float overflow;
  };
  // Tabs shrink to 40 at the least, and hiding some costs 22 for the overflow. In the last row the
  // minima 40 + 40 + 30 exceed 100, which leaves 78: active tab 0 takes 40, tab 1 no longer fits,
  // tab 2 does with 30, and tab 0 then grows to 48. An active index of 9 falls back to the last
  // tab, and a NaN or negative space counts as 0.
  const Case cases[] = {
      {"all fit", {100, 120, 90}, 0, 400, {{0, 100}, {1, 120}, {2, 90}}, {}, 0},
      {"shrunk evenly", {100, 120, 90}, 0, 150, {{0, 50}, {1, 50}, {2, 50}}, {}, 0},
      {"overflow keeps the active tab", {100, 120, 90}, 2, 100, {{2, 78}}, {0, 1}, 22},
      {"a narrow tab keeps its width", {30, 200}, 0, 100, {{0, 30}, {1, 70}}, {}, 0},
      {"a single tab below the minimum", {300}, 0, 30, {{0, 30}}, {}, 0},
      {"no space at all", {100, 120}, 1, nan, {{1, 0}}, {0}, 0},
      {"negative space", {100, 120}, 0, -5, {{0, 0}}, {1}, 0},
      {"active beyond the list", {100, 120, 90}, 9, 100, {{2, 78}}, {0, 1}, 22},
      {"an infinite width counts as 0", {inf, 50}, 0, 60, {{0, 0}, {1, 50}}, {}, 0},
      {"a later narrower tab is still chosen", {100, 120, 30}, 0, 100, {{0, 48}, {2, 30}}, {1}, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TabFit f = fit(c.widths, c.active, c.available, 40, 22);
    expect_shown(f.shown, c.shown);
    EXPECT_EQ(f.hidden, c.hidden);
    EXPECT_FLOAT_EQ(f.overflow_width, c.overflow);
  }
  EXPECT_TRUE(fit({}, 0, 100, 40, 22).shown.empty());
}

TEST(TabsSqueeze, KeepsTheSelectionOrderAndCountsMissingTabsAsEmpty) {
  const std::vector<float> widths{100, 120, 90};
  // Index 7 has no width: it stays in the result with 0 and takes nothing from the others, so 2
  // and 0 share 150 as 75 each.
  const std::vector<std::size_t> order{2, 0, 7};
  expect_shown(squeeze(150, 40, widths, order), {{2, 75}, {0, 75}, {7, 0}});
  EXPECT_TRUE(squeeze(150, 40, widths, {}).empty());
}

}  // namespace tabs_fit_test
