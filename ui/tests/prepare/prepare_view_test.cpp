// The preparation selection: a plain choice, extending, leaving it, and the names it counts.
#include <gtest/gtest.h>

#include "folvex/ui/prepare/prepare_view.h"

namespace {

using folvex_ui::prepare::PrepareView;
using folvex_ui::prepare::Target;

TEST(PrepareSelection, ExtendsLeavesAndCountsEachFieldOnce) {
  PrepareView v;
  v.select({"a", 0}, true); // nothing selected: extend makes it the primary
  EXPECT_EQ(v.primary, (Target{"a", 0}));
  v.select({"b", 0}, true);
  v.select({"a", 1}, true); // another widget of the same field
  EXPECT_EQ(v.names(), (std::vector<std::string>{"a", "b"}));
  v.select({"a", 0}, true); // the primary leaves: the first further one takes its place
  EXPECT_EQ(v.primary, (Target{"b", 0}));
  EXPECT_EQ(v.further, (std::vector<Target>{{"a", 1}}));
  v.select({"a", 1}, true);
  EXPECT_TRUE(v.further.empty());
  v.select({"b", 0}, true);
  EXPECT_FALSE(v.primary);
  v.select({"c", 2}, false);
  v.select({"d", 0}, true);
  v.select({"e", 0}, false); // a plain choice stands alone
  EXPECT_EQ(v.names(), (std::vector<std::string>{"e"}));
  EXPECT_TRUE(v.selected({"e", 0}));
  EXPECT_FALSE(v.selected({"e", 1}));
}

} // namespace
