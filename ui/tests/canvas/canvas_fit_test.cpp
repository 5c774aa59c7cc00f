// Fitting in whole frames: a page turned on its side in the single-page view fitted to the page
// is fitted again and shown whole, whether the document's page or only the view was turned.
#include <gtest/gtest.h>

#include "folvex/engine/edit.h"
#include "folvex/testing/testing.h"
#include "../support/canvas_test_support.h"
#include "../support/frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::canvas::Fit;
using folvex_ui::canvas::PageLayout;

// One landscape page, three times as wide as high: turned, it is too tall for the width fit.
std::string landscape() {
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 900 300] >>"},
  });
}

TEST(CanvasFit, ATurnedPageIsFittedAgainAndShownWhole) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "wide.pdf", landscape());
  for (const bool document : {true, false}) {
    SCOPED_TRACE(document ? "the page turned" : "the view turned");
    FrameHarness h;
    RecordingTextures textures;  // the page view is drawn only with a texture maker
    h.app.texture_maker = &textures;
    h.start();
    h.open(dir / "wide.pdf");
    auto* view = h.app.active();
    view->layout = PageLayout::Single;
    view->fit = Fit::Page;
    for (int i = 0; i < 3; ++i) h.frame();
    ASSERT_EQ(h.app.active()->page_rects.size(), 1u);
    const auto before = h.app.active()->page_rects.front().second;
    EXPECT_GT(before.width(), 2.5f * before.height());
    if (document) {
      ASSERT_TRUE(h.app.apply_edit(folvex_engine::edits::RotatePages{{0}, 90}));
    } else {
      h.app.active()->rotation = 90;
    }
    for (int i = 0; i < 4; ++i) h.frame();
    view = h.app.active();
    ASSERT_EQ(view->page_rects.size(), 1u);
    const auto r = view->page_rects.front().second;
    const auto& c = view->canvas_rect;
    EXPECT_GT(r.height(), 2.5f * r.width()) << "drawn upright";
    EXPECT_EQ(view->fit, Fit::Page);
    EXPECT_GE(r.y0, c.y0);
    EXPECT_LE(r.y1, c.y1) << "the turned page is not cut off at the bottom";
    EXPECT_GT(r.height(), 0.8f * c.height()) << "and fills the height";
  }
}

}  // namespace
