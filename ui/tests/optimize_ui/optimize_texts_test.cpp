// The optimisation job's texts and the optimizer's choice rules, as tables.
#include <gtest/gtest.h>

#include "folvex/ui/optimize_ui/optimize_ui.h"

namespace {

using namespace folvex_ui::optimize_ui;
using Stage = folvex_engine::optimizer::OptimizeStage;
using Kind = Stage::Kind;

// The unit follows the raw count, before any rounding. 1048575 is one short of 1 << 20, so it is
// still divided by 1024, and 1023.999 rounds to "1024.0 KB" rather than moving up to "1.0 MB".
TEST(OptimizeTexts, SizesAreBytesThenKilobytesThenMegabytes) {
  const struct {
    std::uint64_t bytes;
    std::string shown;
  } cases[] = {{0, "0 bytes"},          {1, "1 bytes"},           {1023, "1023 bytes"},
               {1024, "1.0 KB"},        {1536, "1.5 KB"},         {1048575, "1024.0 KB"},
               {1048576, "1.0 MB"},     {5u << 20, "5.0 MB"}};
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.shown) << c.bytes;
}

TEST(OptimizeTexts, EachStageHasItsTextAndFraction) {
  const struct {
    Stage stage;
    bool cancel;
    std::string text;
    float fraction;
  } cases[] = {
      {{Kind::RemovingUserData}, false, "Optimizing… removing user data", 0},
      {{Kind::Image, 0, 0}, false, "Optimizing… image 1 of 1", 0.8f},
      {{Kind::Image, 0, 4}, false, "Optimizing… image 1 of 4", 0.05f},
      {{Kind::Image, 2, 4}, false, "Optimizing… image 3 of 4", 0.425f},
      {{Kind::Image, 5, 5}, false, "Optimizing… image 5 of 5", 0.8f},
      {{Kind::CleaningUp}, false, "Optimizing… cleaning up", 0.8f},
      {{Kind::Merging}, false, "Optimizing… merging identical objects", 0.85f},
      {{Kind::Writing}, false, "Optimizing… writing the copy", 0.9f},
      // A cancel keeps the stage's place and offers no second Cancel.
      {{Kind::Image, 2, 4}, true, "Cancelling…", 0.425f},
  };
  for (const auto& c : cases) {
    const auto notice = stage_notice(c.stage, c.cancel);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(notice.text, c.text);
    // The fractions are computed in floating point, so they are compared within a tolerance and
    // not for equality.
    EXPECT_NEAR(notice.fraction, c.fraction, 1e-6);
    EXPECT_EQ(notice.cancellable, !c.cancel);
  }
}

TEST(OptimizeTexts, DetailCountsImagesAndDiscardedItemsForTheDialogsJobsAndLeftImagesForBoth) {
  using folvex_redact::sanitize::Hidden;
  folvex_engine::optimizer::OptimizeOutcome both;
  // Downsampled and recompressed images are added into one figure: 2 + 1 is the "3 images
  // optimized" below.
  both.report.images_downsampled = 2;
  both.report.images_recompressed = 1;
  both.hidden = {{Hidden::Bookmarks, 1}};
  folvex_engine::optimizer::OptimizeOutcome one_image;
  one_image.report.images_recompressed = 1;
  folvex_engine::optimizer::OptimizeOutcome items;
  // Discarded items are summed over their kinds, 2 + 1 = 3, and the kinds themselves are not
  // named.
  items.hidden = {{Hidden::Bookmarks, 2}, {Hidden::Metadata, 1}};
  using folvex_optimize::LeftAlone;
  // Starts as a copy of one_image, so its text must give the one optimized image as well as those
  // left alone.
  folvex_engine::optimizer::OptimizeOutcome left = one_image;
  // images_left holds one count for each reason, indexed by the enum's value. The colour space is
  // set second and has the smaller count, yet the text names it first, so neither the order of
  // setting nor the size of the count decides the order.
  left.report.images_left[static_cast<std::size_t>(LeftAlone::Encoding)] = 2;
  left.report.images_left[static_cast<std::size_t>(LeftAlone::ColourSpace)] = 1;
  const struct {
    const folvex_engine::optimizer::OptimizeOutcome* outcome;
    bool explicit_job;
    std::string detail;
  } cases[] = {
      {&both, true, "; 3 images optimized, 1 item discarded"},
      {&both, false, ""},
      {&one_image, true, "; 1 image optimized"},
      {&items, true, "; 3 items discarded"},
      {&items, false, ""},
      // Pictures left alone are named on both jobs, so a file that stays large says why.
      {&left, true,
       "; 1 image optimized, 1 image left as it was: colour space not grey or RGB, 2 images left "
       "as they were: stored in filters that can't be re-encoded (such as JPEG 2000 or JBIG2)"},
      {&left, false,
       "; 1 image left as it was: colour space not grey or RGB, 2 images left as they were: "
       "stored in filters that can't be re-encoded (such as JPEG 2000 or JBIG2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail_text(*c.outcome, c.explicit_job), c.detail);
  // With nothing to report, even the leading "; " is missing, so the detail can be appended to a
  // message without a check.
  EXPECT_EQ(detail_text({}, true), "");
}

// The flag picks the suffix: true for the dialog's job, false for the preset. Only the last
// extension is taken off, so "scan.final.pdf" keeps "scan.final", and a name with no dot is kept
// whole.
TEST(OptimizeTexts, CopyNamesCutAtTheLastDot) {
  EXPECT_EQ(copy_name("scan.final.pdf", true), "scan.final (optimized).pdf");
  EXPECT_EQ(copy_name("Report.pdf", false), "Report (reduced).pdf");
  EXPECT_EQ(copy_name("Notes", true), "Notes (optimized).pdf");
}

TEST(OptimizeTexts, SavedMessagesGiveBothSizesAndTheSaving) {
  // The saving is (1 - 1024 / 2048) * 100 = 50, and the detail follows the bracket unchanged.
  EXPECT_EQ(saved_text("/tmp/a.pdf", 2048, 1024, "; 1 image optimized"),
            "Saved /tmp/a.pdf: 2.0 KB → 1.0 KB (50% smaller); 1 image optimized");
  EXPECT_EQ(saved_text("/tmp/a.pdf", 1000, 1000, ""), "Saved /tmp/a.pdf: 1000 bytes → 1000 bytes (not smaller)");
  // A copy that grew gets the same words as one of equal size, never a negative percentage. Each
  // size picks its own unit: 1200 / 1024 is shown as 1.2 KB beside a plain 1000 bytes.
  EXPECT_EQ(saved_text("b.pdf", 1000, 1200, ""), "Saved b.pdf: 1000 bytes → 1.2 KB (not smaller)");
}

// 35 and 36, like 70 and 71, stand on either side of a border between two presets, and the lower
// of each pair keeps the lower label. 0 and 100 show that the ends of the range still find a
// label.
TEST(OptimizerChoices, QualityShowsTheNearestPresetTiesToTheLower) {
  const struct {
    std::uint8_t quality;
    std::string_view label;
  } cases[] = {{25, "Minimum"}, {35, "Minimum"}, {36, "Low"},     {50, "Low"}, {60, "Medium"},
               {70, "Medium"},  {71, "High"},    {95, "Maximum"}, {100, "Maximum"}, {0, "Minimum"}};
  // The cast makes a failure print the quality as a number; a std::uint8_t would be streamed as a
  // character.
  for (const auto& c : cases) EXPECT_EQ(quality_label(c.quality), c.label) << int(c.quality);
}

// The second argument is the index of the kind chosen: 0 for JPEG, 1 for ZIP, 2 for retain.
TEST(OptimizerChoices, JpegKeepsItsQualityAndStartsAtSixtyFromAnotherKind) {
  using C = folvex_optimize::Compression;
  EXPECT_EQ(choose_compression(C::zip(), 0), C::jpeg(60));
  EXPECT_EQ(choose_compression(C::retain(), 0), C::jpeg(60));
  // A quality between presets stays as it is until a preset is chosen.
  EXPECT_EQ(choose_compression(C::jpeg(50), 0), C::jpeg(50));
  EXPECT_EQ(choose_compression(C::jpeg(50), 1), C::zip());
  // The quality lives only inside the JPEG value, so a detour through ZIP loses the 80 and JPEG
  // starts again at 60.
  EXPECT_EQ(choose_compression(choose_compression(C::jpeg(80), 1), 0), C::jpeg(60));
  EXPECT_EQ(choose_compression(C::jpeg(80), 2), C::retain());
}

TEST(OptimizerChoices, DiscardBoxesAppendOnceAndClearEveryOccurrence) {
  using folvex_redact::sanitize::Hidden;
  std::vector<Hidden> discard;
  set_discard(discard, Hidden::Bookmarks, true);
  set_discard(discard, Hidden::Metadata, true);
  set_discard(discard, Hidden::Bookmarks, true);
  EXPECT_EQ(discard, (std::vector<Hidden>{Hidden::Bookmarks, Hidden::Metadata}));
  // The repeated Bookmarks is written in by hand, as set_discard would not add it twice. Erasing
  // only the first match would leave the box ticked after it was cleared; the other entries keep
  // their order.
  discard = {Hidden::Bookmarks, Hidden::Comments, Hidden::Bookmarks, Hidden::Metadata};
  set_discard(discard, Hidden::Bookmarks, false);
  EXPECT_EQ(discard, (std::vector<Hidden>{Hidden::Comments, Hidden::Metadata}));
}

TEST(SpaceAudit, RowsWithoutBytesAreLeftOutAndTheTotalIsAlwaysAHundredPercent) {
  using folvex_optimize::audit::SpaceCategory;
  using folvex_optimize::audit::SpaceEntry;
  const std::vector<SpaceEntry> rows = {{100, 100.0 / 3, SpaceCategory::Images},
                                        {0, 0, SpaceCategory::Fonts},
                                        {200, 200.0 / 3, SpaceCategory::DocumentOverhead}};
  const auto lines = audit_lines(rows);
  // Two rows with bytes and the total make three; the Fonts row has none and gets no line. The
  // check is an ASSERT because the lines below index into the vector.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].label, "Images");
  EXPECT_EQ(lines[0].bytes, "100");
  EXPECT_EQ(lines[0].percent, "33.33%");
  EXPECT_EQ(lines[1].label, "Document Overhead");
  EXPECT_EQ(lines[1].percent, "66.67%");
  EXPECT_EQ(lines[2].label, "Total");
  EXPECT_EQ(lines[2].bytes, "300");
  EXPECT_EQ(lines[2].percent, "100.00%");

  const auto whole = audit_lines({{4096, 100.0, SpaceCategory::ContentStreams}});
  EXPECT_EQ(whole.front().percent, "100.00%");
  // No rows still give the total line, at 0 bytes and 100.00%, so the percentage can't come from
  // dividing by the sum.
  const auto none = audit_lines({});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.front().bytes, "0");
  EXPECT_EQ(none.front().percent, "100.00%");
}

}  // namespace
