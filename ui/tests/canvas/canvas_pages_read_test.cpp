// A document opens at its first page with every page laid out at that page's size; when its pages
// have been read the layout takes their own sizes, the page at the top of the canvas staying
// where it is on the screen, and a page count that was too large takes the view with it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/page_layout.h"
#include "../support/canvas_test_support.h"
#include "../support/frame_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::canvas::Fit;
using folvex_ui::canvas::Rect;

std::atomic<bool> pages_held{false};

void hold_pages(folvex_engine::OpenStep step) {
  if (step != folvex_engine::OpenStep::Pages) return;
  while (pages_held.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct HoldPages {
  HoldPages() {
    pages_held = true;
    folvex_engine::set_open_hook_for_testing(&hold_pages);
  }
  ~HoldPages() {
    pages_held = false;
    folvex_engine::set_open_hook_for_testing(nullptr);
  }
};

// Four pages, the second smaller than the others; the tree says `count`.
std::string four_pages(int count) {
  const auto page = [](int w, int h) {
    return fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] >>", w, h);
  };
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, fmt::format("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count {} >>", count)},
      {3, page(612, 792)},
      {4, page(300, 400)},
      {5, page(612, 792)},
      {6, page(612, 792)},
  });
}

class PagesRead : public ::testing::Test {
 protected:
  void open(int count) {
    path = dir.path() / "four.pdf";
    folvex_testing::write_file(path, four_pages(count));
    h.app.texture_maker = &textures;
    h.app.view_defaults.fit = Fit::None;
    h.app.view_defaults.zoom = 1.0f;
    h.start();
    h.app.open_path(path);
    ASSERT_TRUE(h.app.active()) << toast_text(h.app);
    for (int i = 0; i < 3; ++i) h.frame();
  }
  const folvex_engine::Document& record() { return *h.app.session.find(h.app.active()->doc); }
  std::optional<Rect> rect_of(std::size_t page) {
    for (const auto& [p, r] : h.app.active()->page_rects)
      if (p == page) return r;
    return std::nullopt;
  }
  // Frames until the record's pages have been read.
  bool frames_until_read() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      h.frame();
      if (record().info.pages.size() == 4 && record().info.pages[1].view_width == 300) {
        h.frame();  // laid out with the sizes read
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  RecordingTextures textures;
  folvex_testing::TempDir dir;
  std::filesystem::path path;
  FrameHarness h;
};

TEST_F(PagesRead, TheLayoutTakesThePagesSizesKeepingThePageAtTheTopInPlace) {
  HoldPages hold;
  open(4);
  ASSERT_EQ(record().info.pages.size(), 4u);
  // A quarter of the third page is scrolled past: the smaller second page lies above it.
  h.app.active()->scroll_request = folvex_ui::canvas::ScrollRequest{2, 0.25f};
  h.frame();
  h.frame();
  const auto third = rect_of(2);
  ASSERT_TRUE(third);
  ASSERT_LT(third->y0, h.app.active()->canvas_rect.y0) << "the third page must be scrolled into";
  ASSERT_GT(third->y1, h.app.active()->canvas_rect.y0);
  const float height = third->height();

  pages_held = false;
  ASSERT_TRUE(frames_until_read()) << "the pages never arrived";
  const auto after = rect_of(2);
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->y0, third->y0, 0.5f);
  EXPECT_NEAR(after->x0, third->x0, 0.5f);
  EXPECT_NEAR(after->height(), height, 0.5f);
  // The second page now has its own size, in proportion to the third.
  h.app.active()->scroll_request = folvex_ui::canvas::ScrollRequest{1, 0.0f};
  h.frame();
  h.frame();
  const auto second = rect_of(1), next = rect_of(2);
  ASSERT_TRUE(second && next);
  EXPECT_NEAR(second->height() / next->height(), 400.0f / 792.0f, 0.01f);
  EXPECT_NEAR(second->width() / next->width(), 300.0f / 612.0f, 0.01f);
}

TEST_F(PagesRead, ACountBeyondThePagesHeldShrinksToThePagesFound) {
  HoldPages hold;
  open(6);
  EXPECT_EQ(h.app.active()->page_count, 6u) << "opened with the count the tree gives";
  h.app.active()->go_to_page(5);
  h.frame();
  pages_held = false;
  ASSERT_TRUE(frames_until_read()) << "the pages never arrived";
  EXPECT_EQ(h.app.active()->page_count, 4u);
  EXPECT_EQ(h.app.active()->page, 3u);
  EXPECT_EQ(h.app.active()->page_heights.size(), 4u);
  h.frame();
  EXPECT_TRUE(rect_of(3));
}

}  // namespace
}  // namespace folvex_ui_tests
