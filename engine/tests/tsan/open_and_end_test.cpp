// A program that ends right after page 1 of a large file is drawn, with the summary, render and
// freeing threads still at work: it must end cleanly, as the window does when closed at once.
#include <gtest/gtest.h>

#include <string>

#include "folvex/testing/testing.h"

namespace {

TEST(OpenAndEnd, EndingRightAfterTheFirstPageIsClean) {
  folvex_testing::TempDir dir;
  const auto file = dir / "many.pdf";
  // Over 65,536 objects: the summary then frees its object structure on a thread of its own.
  const auto made = folvex_testing::run_tool(
      {"python3", (folvex_testing::shared_dir() / "bench" / "many_objects.py").string(),
       file.string(), "66000"});
  ASSERT_EQ(made.exit_code, 0) << "many_objects.py failed";
  for (const std::string mode : {"return", "exit"}) {
    for (int run = 0; run < 2; ++run) {
      // Standard error stays the test's, so that a sanitizer's report is seen with the failure.
      const auto ended = folvex_testing::run_tool({FOLVEX_OPEN_AND_END, file.string(), mode}, true);
      EXPECT_EQ(ended.exit_code, 0) << mode << ", run " << run;
    }
  }
}

} // namespace
