// The sheet layout: every refusal, then the geometry of each arrangement worked out by hand for
// small cases (US Letter paper, 18-point margins, 6-point gaps).
#include "folvex/print/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace layout_test {

using namespace folvex_print;
using Sizes = std::vector<std::pair<double, double>>;

const Sizes letter_pages(std::size_t count) { return Sizes(count, {612, 792}); }

Settings settings_of(Arrangement arrangement, std::vector<std::uint64_t> pages,
                     Orientation orientation = Orientation::Auto, double w = 612, double h = 792) {
  Settings s;
  s.pages = std::move(pages);
  s.arrangement = arrangement;
  s.paper_width = w;
  s.paper_height = h;
  s.orientation = orientation;
  return s;
}

void expect_matrix(const Placement& p, std::array<double, 6> want) {
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(p.matrix[i], want[i], 1e-3) << "entry " << i;
}

struct Refusal {
  const char* what;
  Sizes sizes;
  Settings settings;
  std::string message;
};

TEST(SheetLayout, RefusesWhatCannotBePrintedWithItsMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Sizes one = letter_pages(1);
  const std::vector<Refusal> cases = {
      {"no pages", one, settings_of(Size{}, {}), "there are no pages to print"},
      {"only pages past the end", one, settings_of(Size{}, {1, 7}), "there are no pages to print"},
      {"paper below an inch", one, settings_of(Size{}, {0}, Orientation::Auto, 71.9, 792),
       "invalid paper size"},
      {"paper of NaN", one, settings_of(Size{}, {0}, Orientation::Auto, 612, nan),
       "invalid paper size"},
      {"paper without end", one, settings_of(Size{}, {0}, Orientation::Auto, inf, 792),
       "invalid paper size"},
      {"custom scale 0", one, settings_of(Size{{SizeModeKind::Custom, 0}}, {0}),
       "the scale must be more than 0%"},
      {"custom scale NaN", one, settings_of(Size{{SizeModeKind::Custom, nan}}, {0}),
       "the scale must be more than 0%"},
      {"grid of no cells", one, settings_of(Multiple{0, 3}, {0}),
       "invalid number of pages per sheet"},
      {"grid of 257 cells", one, settings_of(Multiple{257, 1}, {0}),
       "invalid number of pages per sheet"},
      {"grid overflowing", one, settings_of(Multiple{1ull << 33, 1ull << 33}, {0}),
       "invalid number of pages per sheet"},
      {"grid too fine for the paper", one, settings_of(Multiple{16, 16}, {0}, Orientation::Auto, 100, 100),
       "the page grid does not fit on the paper"},
      {"grid page without size", Sizes{{0, 792}}, settings_of(Multiple{2, 2}, {0}),
       "invalid page size"},
      {"grid page of NaN", Sizes{{612, nan}}, settings_of(Multiple{1, 2}, {0}),
       "invalid page size"},
      {"grid page too small to scale", Sizes{{1e-320, 1e-320}}, settings_of(Multiple{1, 2}, {0}),
       "page size cannot be scaled to the grid"},
      {"tile scale 0", one, settings_of(Poster{0, 0, false}, {0}), "invalid tile scale or overlap"},
      {"negative overlap", one, settings_of(Poster{100, -1, false}, {0}),
       "invalid tile scale or overlap"},
      {"overlap half the tile", one, settings_of(Poster{100, 288, false}, {0}, Orientation::Portrait),
       "the overlap is larger than the tile"},
      {"poster of 33 × 32 tiles", Sizes{{33 * 576.0, 32 * 756.0}},
       settings_of(Poster{100, 0, false}, {0}, Orientation::Portrait),
       "the poster would need more than 1024 sheets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = layout(c.sizes, c.settings);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.message);
    EXPECT_EQ(got.error().kind, c.message == "there are no pages to print"
                                    ? PrintError::Kind::NoPages
                                    : PrintError::Kind::Invalid);
  }
}

TEST(SheetLayout, AcceptsTheSmallestPaperAndTheLargestPoster) {
  EXPECT_TRUE(layout(letter_pages(1), settings_of(Size{}, {0}, Orientation::Auto, 72, 72)));
  const auto poster = layout(Sizes{{32 * 576.0, 32 * 756.0}},
                             settings_of(Poster{100, 0, false}, {0}, Orientation::Portrait));
  ASSERT_TRUE(poster);
  EXPECT_EQ(poster->size(), 1024u);
  const auto overlap = layout(letter_pages(1), settings_of(Poster{100, 287.9, false}, {0}));
  EXPECT_TRUE(overlap);
}

TEST(SheetLayout, OneSizeSheetPerPageCentredOnTheWholeSheet) {
  const Sizes sizes = {{612, 792}, {1000, 500}};
  // Pages past the end are dropped, the others kept in order with repeats.
  auto fit = layout(sizes, settings_of(Size{}, {1, 5, 0, 1}));
  ASSERT_TRUE(fit);
  ASSERT_EQ(fit->size(), 3u);
  // The wide page turns the sheet landscape and fits within the margins.
  EXPECT_EQ((*fit)[0].width, 792);
  EXPECT_EQ((*fit)[0].height, 612);
  const double s = std::min(756.0 / 1000, 576.0 / 500);
  expect_matrix((*fit)[0].placements[0], {s, 0, 0, s, (792 - s * 1000) / 2, (612 - s * 500) / 2});
  EXPECT_EQ((*fit)[0].placements[0].clip, (Box{0, 0, 1000, 500}));
  EXPECT_EQ((*fit)[1].placements[0].page, 0u);
  EXPECT_EQ((*fit)[1].width, 612);

  // Actual size on a sheet smaller than the page: centred, overflowing both edges.
  auto actual = layout(Sizes{{1000, 1000}}, settings_of(Size{{SizeModeKind::ActualSize}}, {0},
                                                        Orientation::Portrait));
  ASSERT_TRUE(actual);
  expect_matrix((*actual)[0].placements[0], {1, 0, 0, 1, -194, -104});
  // Shrinking leaves a small page alone; a custom scale is a percentage.
  auto shrink = layout(Sizes{{100, 100}}, settings_of(Size{{SizeModeKind::ShrinkOversized}}, {0}));
  expect_matrix((*shrink)[0].placements[0], {1, 0, 0, 1, 256, 346});
  auto custom = layout(Sizes{{100, 100}}, settings_of(Size{{SizeModeKind::Custom, 50}}, {0}));
  expect_matrix((*custom)[0].placements[0], {0.5, 0, 0, 0.5, 281, 371});
  EXPECT_TRUE((*custom)[0].borders.empty() && (*custom)[0].lines.empty());
}

TEST(SheetLayout, TwoUpIsLandscapeWhenAutoAndStackedWhenPortrait) {
  const auto pages = letter_pages(3);
  auto wide = layout(pages, settings_of(Multiple{1, 2, PageOrder::Horizontal, true, false}, {0, 1, 2}));
  ASSERT_TRUE(wide);
  ASSERT_EQ(wide->size(), 2u);
  EXPECT_EQ((*wide)[0].width, 792);
  EXPECT_EQ((*wide)[0].height, 612);
  // Cells 375 × 576; the page scaled by 375/612 fills the cell's width.
  const double s = 375.0 / 612;
  const double f = 18 + (576 - s * 792) / 2;
  ASSERT_EQ((*wide)[0].placements.size(), 2u);
  expect_matrix((*wide)[0].placements[0], {s, 0, 0, s, 18, f});
  expect_matrix((*wide)[0].placements[1], {s, 0, 0, s, 18 + 381, f});
  ASSERT_EQ((*wide)[0].borders.size(), 2u);
  EXPECT_NEAR((*wide)[0].borders[1][0], 399, 1e-9);
  EXPECT_NEAR((*wide)[0].borders[1][2], 774, 1e-9);
  EXPECT_NEAR((*wide)[0].borders[1][3] - (*wide)[0].borders[1][1], s * 792, 1e-9);
  EXPECT_EQ((*wide)[1].placements.size(), 1u);

  auto tall = layout(pages, settings_of(Multiple{1, 2}, {0, 1}, Orientation::Portrait));
  ASSERT_TRUE(tall);
  EXPECT_EQ((*tall)[0].width, 612);
  // One column of two rows of 576 × 375: the first page on top.
  const double t = 375.0 / 792;
  expect_matrix((*tall)[0].placements[0], {t, 0, 0, t, 18 + (576 - t * 612) / 2, 399});
  expect_matrix((*tall)[0].placements[1], {t, 0, 0, t, 18 + (576 - t * 612) / 2, 18});
}

TEST(SheetLayout, ASquareGridFollowsTheFirstSelectedPage) {
  const Sizes sizes = {{792, 612}, {612, 792}};
  auto wide_first = layout(sizes, settings_of(Multiple{3, 3}, {0, 1}));
  auto tall_first = layout(sizes, settings_of(Multiple{3, 3}, {1, 0}));
  ASSERT_TRUE(wide_first && tall_first);
  EXPECT_EQ((*wide_first)[0].width, 792);
  EXPECT_EQ((*tall_first)[0].width, 612);
}

TEST(SheetLayout, CutAndStackDealsSlotsAcrossSheetsWithCutTicks) {
  auto got = layout(letter_pages(5),
                    settings_of(Multiple{2, 2, PageOrder::CutAndStack}, {0, 1, 2, 3, 4}));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  std::vector<std::uint64_t> first, second;
  for (const auto& p : (*got)[0].placements) first.push_back(p.page);
  for (const auto& p : (*got)[1].placements) second.push_back(p.page);
  EXPECT_EQ(first, (std::vector<std::uint64_t>{0, 2, 4}));
  EXPECT_EQ(second, (std::vector<std::uint64_t>{1, 3}));
  // Page 4 is in cell 2: the lower-left one.
  EXPECT_LT((*got)[0].placements[2].matrix[4], 306);
  EXPECT_LT((*got)[0].placements[2].matrix[5], 396);
  // The gaps' middles are the sheet's middle lines: x = 306, y = 396.
  const std::vector<Box> ticks = {
      {306, 18, 306, 26}, {306, 766, 306, 774}, {18, 396, 26, 396}, {586, 396, 594, 396}};
  for (const auto& sheet : *got) {
    ASSERT_EQ(sheet.lines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(sheet.lines[i][j], ticks[i][j], 1e-9);
  }
}

TEST(SheetLayout, OrdersFillTheGridAsNamed) {
  struct Case {
    PageOrder order;
    std::vector<std::uint64_t> cells;  // page in top-left, top-right, bottom-left, bottom-right
  };
  const std::vector<Case> cases = {
      {PageOrder::Horizontal, {0, 1, 2, 3}},
      {PageOrder::HorizontalReversed, {1, 0, 3, 2}},
      {PageOrder::Vertical, {0, 2, 1, 3}},
      {PageOrder::VerticalReversed, {2, 0, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(label(c.order)));
    auto got = layout(letter_pages(4), settings_of(Multiple{2, 2, c.order}, {0, 1, 2, 3}));
    ASSERT_TRUE(got);
    std::vector<std::uint64_t> cells(4);
    for (const auto& p : (*got)[0].placements) {
      const int column = p.matrix[4] < 306 ? 0 : 1;
      const int row = p.matrix[5] > 396 ? 0 : 1;
      cells[row * 2 + column] = p.page;
    }
    EXPECT_EQ(cells, c.cells);
  }
}

TEST(SheetLayout, AutoRotateTurnsPagesAgainstTheCellButNotNearSquares) {
  // Two-up landscape cells are tall (375 × 576): a wide page turns, one within a point does not.
  const Sizes sizes = {{792, 612}, {500.5, 500}};
  auto got = layout(sizes, settings_of(Multiple{1, 2, PageOrder::Horizontal, false, true}, {0, 1}));
  ASSERT_TRUE(got);
  const auto& turned = (*got)[0].placements[0];
  const double s = std::min(375.0 / 612, 576.0 / 792);
  expect_matrix(turned, {0, s, -s, 0, 18 + (375 - s * 612) / 2 + s * 612, 18 + (576 - s * 792) / 2});
  EXPECT_EQ((*got)[0].placements[1].matrix[1], 0);
}

TEST(SheetLayout, BookletPadsToFourAndPairsOutsideSlots) {
  auto both = layout(letter_pages(5), settings_of(Booklet{}, {0, 1, 2, 3, 4}));
  ASSERT_TRUE(both);
  // Fronts (7 blank, 0), (5 blank, 2); backs (1, 6 blank), (3, 4).
  struct SideWant {
    std::vector<std::pair<std::uint64_t, bool>> pages;  // page, in the right half
  };
  const std::vector<SideWant> want = {
      {{{0, true}}}, {{{1, false}}}, {{{2, true}}}, {{{3, false}, {4, true}}}};
  ASSERT_EQ(both->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& side = (*both)[i];
    EXPECT_EQ(side.width, 792);
    EXPECT_EQ(side.height, 612);
    ASSERT_EQ(side.placements.size(), want[i].pages.size()) << "side " << i;
    for (std::size_t j = 0; j < side.placements.size(); ++j) {
      EXPECT_EQ(side.placements[j].page, want[i].pages[j].first);
      EXPECT_EQ(side.placements[j].matrix[4] >= 396, want[i].pages[j].second);
    }
  }
  // Each half is 378 × 576: the Letter page is scaled to the half's width.
  const double s = 378.0 / 612;
  expect_matrix((*both)[0].placements[0], {s, 0, 0, s, 396, 18 + (576 - s * 792) / 2});

  auto backs = layout(letter_pages(5), settings_of(Booklet{BookletSubset::BackOnly}, {0, 1, 2, 3, 4}));
  ASSERT_TRUE(backs);
  ASSERT_EQ(backs->size(), 2u);
  EXPECT_EQ((*backs)[1].placements.size(), 2u);
  auto right = layout(letter_pages(5), settings_of(Booklet{BookletSubset::FrontOnly, Binding::Right},
                                                  {0, 1, 2, 3, 4}));
  ASSERT_TRUE(right);
  ASSERT_EQ(right->size(), 2u);
  EXPECT_LT((*right)[0].placements[0].matrix[4], 396);  // the first page moves to the left half
  // A sheet side with two blank halves is still a side.
  auto blank = layout(letter_pages(1), settings_of(Booklet{}, {0}));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->size(), 2u);
  EXPECT_TRUE((*blank)[1].placements.empty());
}

TEST(SheetLayout, PosterTilesCoverTheEnlargedPageRowByRowFromTheTop) {
  auto exact = layout(Sizes{{576, 756}}, settings_of(Poster{}, {0}, Orientation::Portrait));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), 1u);

  // At 200 % with 10 points of overlap a Letter page needs 3 × 3 tiles of 576 × 756.
  auto got = layout(letter_pages(1), settings_of(Poster{200, 10, true}, {0}, Orientation::Portrait));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 9u);
  const auto& second = (*got)[1].placements[0];  // row 0, column 1
  expect_matrix(second, {2, 0, 0, 2, 18 - 566, 774 - 1584});
  EXPECT_NEAR(second.clip[0], 283, 1e-9);
  EXPECT_NEAR(second.clip[1], (1584 - 756) / 2.0, 1e-9);
  EXPECT_NEAR(second.clip[2], (566 + 576) / 2.0, 1e-9);
  EXPECT_NEAR(second.clip[3], 792, 1e-9);
  const auto& fourth = (*got)[3].placements[0];  // row 1, column 0
  EXPECT_NEAR(fourth.clip[3], (1584 - 746) / 2.0, 1e-9);
  ASSERT_EQ((*got)[0].lines.size(), 8u);
  EXPECT_EQ((*got)[0].lines[0], (Box{16, 18, 2, 18}));
  EXPECT_EQ((*got)[0].lines[7], (Box{594, 776, 594, 790}));
}

TEST(SheetLayout, ChoicesCarryTheDialogsLabels) {
  EXPECT_EQ(label(SizeModeKind::ShrinkOversized), "Shrink oversized pages");
  EXPECT_EQ(label(SizeModeKind::Custom), "Custom scale:");
  EXPECT_EQ(label(Orientation::Auto), "Auto portrait/landscape");
  EXPECT_EQ(label(PageOrder::CutAndStack), "Cut and stack");
  EXPECT_EQ(label(Binding::Right), "Right");
  EXPECT_EQ(label(BookletSubset::FrontOnly), "Front side only");
  EXPECT_EQ(label(Content::DocumentAndStamps), "Document and stamps");
  EXPECT_EQ(label(Content::FormFieldsOnly), "Form fields only");
}

}  // namespace layout_test
