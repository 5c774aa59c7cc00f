// Which items of a toolbar row fit beside the overflow button.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "folvex/ui/look/overflow_menu.h"

namespace {

using folvex_ui::widgets::fit_row;
using folvex_ui::widgets::RowFit;

TEST(OverflowFit, ShowsWhatFitsAndKeepsRoomForTheButton) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<float> extents;
    float room;
    // How many leading items are shown, and whether the overflow button is needed.
    RowFit want;
  };
  // Gap 4 and a 30-point overflow button throughout.
  const Case cases[] = {
      {"the whole row fits exactly: no button", {30, 30, 30}, 98, {3, false}},
      {"one point short: the button needs the second item's place", {30, 30, 30}, 97, {1, true}},
      {"room for two and the button", {30, 30, 30, 30}, 98, {2, true}},
      {"no room even for the button", {30, 30}, 20, {0, true}},
      {"a wide last item alone goes", {30, 30, 200}, 200, {2, true}},
      {"an empty row", {}, 10, {0, false}},
      {"not-a-number counts as nothing", {nan, 30}, 34, {2, false}},
      {"a negative room is none", {30}, -5, {0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three items take 3 × 30 + 2 × 4 = 98, so 98 holds them without a button. At 97 the button
    // must fit too: two items with it need 98 again, so one stays. An item that is not a number
    // has no width but keeps its gap: 0 + 4 + 30 = 34.
    EXPECT_EQ(fit_row(c.extents, 4, c.room, 30), c.want);
  }
}

}  // namespace
