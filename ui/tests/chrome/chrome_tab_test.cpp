// The document tab's texts and the strip's width budget: pure tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "folvex/ui/chrome/right_rail.h"
#include "folvex/ui/chrome/tab.h"
#include "folvex/ui/chrome/tab_strip.h"

namespace folvex_ui::chrome {
namespace {

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// 10 points per character, whatever the character.
float ten_per_char(std::string_view s) {
  float chars = 0;
  for (const unsigned char c : s)
    if ((c & 0xC0) != 0x80) chars += 1;
  return chars * 10;
}

TEST(DocumentTab, NamesAreCutAfter27CharactersWithAnEllipsis) {
  EXPECT_EQ(tab_name(repeat("a", 28)), repeat("a", 28));
  EXPECT_EQ(tab_name(repeat("a", 29)), repeat("a", 27) + "\u2026");
  // Characters, not bytes: 28 Greek letters stay whole, 29 are cut.
  EXPECT_EQ(tab_name(repeat("\u03b1", 28)), repeat("\u03b1", 28));
  EXPECT_EQ(tab_name(repeat("\u03b1", 29)), repeat("\u03b1", 27) + "\u2026");
  EXPECT_EQ(tab_name(""), "");
}

TEST(DocumentTab, LabelsFitUnderTheCap) {
  struct Case {
    std::string label;
    std::optional<float> cap;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"Report.pdf", std::nullopt, "Report.pdf"},
      {repeat("w", 40), std::nullopt, repeat("w", 27) + "\u2026"},  // no cap: only the name cut
      {"Report.pdf", 64, "\u2026"},                                // limit 0
      {"Report.pdf", 10, "\u2026"},
      {"", 64, ""},                                                // an empty label fits
      {"Report.pdf", 164, "Report.pdf"},                           // 100 points: fits
      {"Report.pdf", 154, "Report.p\u2026"},                       // 90 points: 8 and "…"
      {repeat("a", 29), 344, repeat("a", 27) + "\u2026"},         // the cut name fits as it is
      {repeat("a", 29), 334, repeat("a", 26) + "\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_label(c.label, c.cap, ten_per_char), c.shown) << c.label;
}

TEST(DocumentTab, RightToLeftNamesAreCutInLogicalOrder) {
  // Hebrew "shalom olam": the characters dropped are the logical last ones.
  const std::string name = "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd";
  EXPECT_EQ(fit_label(name, 64 + 60, ten_per_char), "\u05e9\u05dc\u05d5\u05dd \u2026");
}

TEST(DocumentTab, ControlCharactersShowAsSpaces) {
  EXPECT_EQ(one_line("Annual\nreport\r\t2024"), "Annual report  2024");
  EXPECT_EQ(one_line(std::string("a\0b", 3)), "a b");
  EXPECT_EQ(one_line("del\x7f" "c1\xc2\x85" "end"), "del c1 end");  // U+007F and U+0085
  EXPECT_EQ(one_line("caf\u00e9 \u00a0ok"), "caf\u00e9 \u00a0ok");   // U+00A0 is not a control
}

TEST(DocumentTab, HoverTextJoinsTheFileNameAndMarksUnsavedChanges) {
  EXPECT_EQ(tab_hover_text("Annual report", std::nullopt, false), "Annual report");
  EXPECT_EQ(tab_hover_text("Annual report", "report.pdf", false), "Annual report\nreport.pdf");
  EXPECT_EQ(tab_hover_text("Annual report", "report.pdf", true),
            "Annual report\nreport.pdf \u2014 unsaved changes");
}

TEST(TabStrip, CapSharesTheRestAndNeverSqueezesBelow180) {
  struct Case {
    std::vector<float> widths;
    float avail;
    std::optional<float> cap;
  };
  const std::vector<Case> cases = {
      {{150, 400}, 450 + 4, 300},          // the narrow tab keeps 150, the wide one gets 300
      {{150, 400}, 600, std::nullopt},     // everything fits
      {{100, 100, 100}, 200, 180},         // a share below 180: raised, so narrow tabs keep theirs
      {{500, 500, 500}, 300, 180},         // a share below 180 is raised to 180
      {{}, 0, std::nullopt},
      {{300, 300}, 404, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(tab_cap(c.widths, c.avail), c.cap) << c.avail;
}

TEST(TabStrip, OverflowCountsEachTabAsAtMost180) {
  const std::vector<float> two_wide = {400, 400};
  EXPECT_FALSE(tabs_overflow(two_wide, 180 + 4 + 180));
  EXPECT_TRUE(tabs_overflow(two_wide, 180 + 4 + 179));
  EXPECT_FALSE(tabs_overflow({}, 0));
  const std::vector<float> one = {50};
  EXPECT_FALSE(tabs_overflow(one, 50));
}

TEST(RightRail, PreviousAndNextStepBySpreadsInTheTwoPageLayout) {
  using canvas::PageLayout;
  struct Case {
    PageLayout layout;
    bool cover;
    std::size_t from, next, previous;
  };
  const Case cases[] = {
      {PageLayout::TwoUp, true, 0, 1, 0},   {PageLayout::TwoUp, true, 4, 5, 1},
      {PageLayout::TwoUp, true, 3, 5, 1},   {PageLayout::TwoUp, true, 1, 3, 0},
      {PageLayout::TwoUp, true, 2, 3, 0},   {PageLayout::TwoUp, false, 3, 4, 0},
      {PageLayout::TwoUp, false, 0, 2, 0},  {PageLayout::TwoUp, false, 5, 6, 2},
      {PageLayout::Continuous, false, 0, 1, 0}, {PageLayout::Single, true, 7, 8, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(neighbour_page(c.layout, c.cover, c.from, true), c.next) << c.from;
    EXPECT_EQ(neighbour_page(c.layout, c.cover, c.from, false), c.previous) << c.from;
  }
}

}  // namespace
}  // namespace folvex_ui::chrome
