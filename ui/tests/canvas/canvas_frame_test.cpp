// The end of a frame against a real document and its render pool: the active tab's page
// arrives as a texture of the page's size, an inactive tab gives everything up.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "folvex/ui/canvas/page_layout.h"
#include "../support/app_test_support.h"
#include "../support/canvas_test_support.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;


void want_first_page(DocView& view, float scale) {
  view.visible_pages = {0};
  view.frame_requests = {{0, render_key(scale), std::nullopt, scale}};
}

TEST(CanvasFrame, ActivePageBecomesATextureAndHiddenTabsGiveUp) {
  auto app = folvex_ui::FolvexApp::make();
  folvex_testing::TempDir dir;
  app.open_path(copy_of_minimal(dir, "first.pdf"));
  app.open_path(copy_of_minimal(dir, "second.pdf"));
  ASSERT_EQ(app.views.size(), 2u);
  app.active_view = 0;
  const auto* doc = app.session.find(app.views[0].doc);
  ASSERT_TRUE(doc);
  const auto& page = doc->info.pages.at(0);
  RecordingTextures textures;
  const float scale = render_scale(1.0f, 1.0f);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!app.views[0].page_tex.contains(0) && std::chrono::steady_clock::now() < deadline) {
    want_first_page(app.views[0], scale);
    app.finish_render_frame(textures, 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(app.views[0].page_tex.contains(0)) << "the page never arrived";
  const auto& tex = *app.views[0].page_tex.at(0).tex;
  EXPECT_EQ(tex.name, "page-" + app.views[0].doc.debug_text() + "-0");
  EXPECT_EQ(tex.width, static_cast<std::uint32_t>(std::ceil(page.view_width * scale - 0.01f)));
  EXPECT_EQ(tex.height, static_cast<std::uint32_t>(std::ceil(page.view_height * scale - 0.01f)));
  EXPECT_FALSE(textures.redraws.empty());

  // Switch tabs: the hidden view empties its textures and queue at the end of that frame.
  app.active_view = 1;
  app.finish_render_frame(textures, 1.0f);
  EXPECT_TRUE(app.views[0].page_tex.empty());
  EXPECT_TRUE(app.views[0].sent_requests.empty());
  EXPECT_EQ(app.views[0].raster_memory(), RasterMemory{});
}

}  // namespace
}  // namespace folvex_ui_tests
