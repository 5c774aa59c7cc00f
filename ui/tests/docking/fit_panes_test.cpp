// Side panes giving way to the page in a narrow window: the widths, the folds and the layout
// that is drawn, which leaves the stored one as it is.
#include <gtest/gtest.h>

#include <vector>

#include "folvex/ui/docking/fit_panes.h"
#include "folvex/ui/docking/split_path.h"

namespace {

using namespace folvex_ui::docking;

// The default panes: tools 272 (at least 240), inspector 330 (at least 260), with 4-point gaps.
const SideWant default_panes[] = {{272, 240}, {330, 260}};

TEST(FitSides, PanesNarrowThenFoldInOrder) {
  struct Case {
    const char* what;
    float area;
    std::vector<std::size_t> order;
    std::vector<SideFit> want;
  };
  const Case cases[] = {
      {"a wide window keeps both as they are", 1392, {0, 1}, {{272, false}, {330, false}}},
      {"just enough for the page", 1090, {0, 1}, {{272, false}, {330, false}}},
      // 40 points short; the tools give 32 × 40/102 and the inspector 70 × 40/102.
      {"both narrow in proportion", 1050, {0, 1}, {{259.451f, false}, {302.549f, false}}},
      {"even their minimum widths leave too little: the tools fold", 976, {0, 1},
       {{0, true}, {330, false}}},
      {"the inspector folds when the tools were asked for last", 976, {1, 0},
       {{272, false}, {0, true}}},
      {"one left and narrowed", 772, {0, 1}, {{0, true}, {288, false}}},
      {"nothing leaves the page its width: both fold", 400, {0, 1}, {{0, true}, {0, true}}},
      {"panes that may not fold stop at their minimum", 400, {}, {{240, false}, {260, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = fit_sides(c.area, 4, page_min_width, default_panes, c.order);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].folded, c.want[i].folded) << i;
      EXPECT_NEAR(got[i].width, c.want[i].width, 0.01) << i;
    }
  }
}

float first_size(const Layout& l) { return l.root->split()->size.value; }
float inner_size(const Layout& l) { return l.root->split()->second->split()->size.value; }

TEST(FitLayout, ChangesOnlyTheDisplayedLayout) {
  const Layout stored = Workspace::make_default().layout;
  {
    SCOPED_TRACE("wide: drawn as stored");
    const FittedLayout f = fit_layout(stored, 1392, 4, std::nullopt);
    EXPECT_EQ(f.displayed, stored);
    EXPECT_TRUE(f.closed.empty());
  }
  {
    SCOPED_TRACE("narrower: both splits keep their kinds with smaller panes");
    const FittedLayout f = fit_layout(stored, 1050, 4, std::nullopt);
    EXPECT_TRUE(f.closed.empty());
    EXPECT_EQ(f.folded, stored);
    EXPECT_EQ(f.displayed.root->split()->size.kind, SplitSize::Kind::FixedFirst);
    EXPECT_NEAR(first_size(f.displayed), 259.451, 0.01);
    EXPECT_EQ(f.displayed.root->split()->second->split()->size.kind, SplitSize::Kind::FixedSecond);
    EXPECT_NEAR(inner_size(f.displayed), 302.549, 0.01);
  }
  for (const Panel keep : {Panel::inspector, Panel::tools}) {
    SCOPED_TRACE(keep == Panel::tools ? "the tools stay" : "the inspector stays");
    const FittedLayout f = fit_layout(stored, 976, 4, keep);
    const Panel gone = keep == Panel::tools ? Panel::inspector : Panel::tools;
    EXPECT_EQ(f.closed, std::vector<Panel>{gone});
    EXPECT_FALSE(f.displayed.contains(gone));
    EXPECT_TRUE(f.displayed.contains(keep));
    EXPECT_TRUE(f.displayed.contains(Panel::canvas));
    EXPECT_NEAR(first_size(f.displayed), keep == Panel::tools ? 272 : 330, 0.01);
    // A drag of the divider that is left is a drag of the stored layout's split.
    EXPECT_EQ(saved_split_path(f.folded, stored, {}, f.closed),
              keep == Panel::tools ? std::vector<bool>{} : std::vector<bool>{true});
  }
}

}  // namespace
