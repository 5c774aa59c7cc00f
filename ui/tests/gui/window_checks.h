#pragma once
// What the window tests share: the private X display of a suite, the outside renderer's image
// of a page, and the comparison of a screenshot's rectangle with it.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "folvex/platform/window.h"
#include "folvex/testing/pnm.h"
#include "folvex/ui/canvas/page_xform.h"
#include "xvfb.h"

namespace folvex_ui_tests {

// One private X display for every test of the suite.
class XvfbSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xvfb_ = new folvex_platform::window::testing::Xvfb(); }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(xvfb_->ok()) << xvfb_->error(); }
  static inline folvex_platform::window::testing::Xvfb* xvfb_ = nullptr;
};

using folvex_testing::Rgb;

// The outside renderer's image of a page (one-based) at `dpi`, turned by `rotate` degrees;
// empty when it could not be made.
Rgb reference(const std::filesystem::path& file, int page, double dpi, int rotate = 0);

struct Diff {
  std::size_t compared = 0, off = 0;  // off: a channel differs by more than 64
  double mean = 0;                    // mean absolute difference per channel
};

// Compares the screenshot inside `clip` (points = pixels here) with the reference placed with
// its top left at the page's top left.
Diff compare(const folvex_platform::window::Image& shot, const Rgb& ref,
             folvex_ui::canvas::Rect page, folvex_ui::canvas::Rect clip);

}  // namespace folvex_ui_tests
