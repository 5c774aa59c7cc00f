// Closing a document gives up all it held: the view's textures and page texts, the record with
// the file's bytes, the render threads with their parse of the file, and the snapshot renderer;
// the other documents keep theirs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/app/zoom_snap.h"
#include "folvex/ui/canvas/page_layout.h"
#include "../support/canvas_text_support.h"
#include "../support/fake_textures.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
using namespace std::chrono_literals;

// Render threads end within this, also on a loaded machine under the sanitizers.
constexpr auto close_ends_within = 60s;

// True once `done` holds, polling it; false when it did not within `max`.
bool close_eventually(std::chrono::milliseconds max, const std::function<bool()>& done) {
  for (const auto until = std::chrono::steady_clock::now() + max;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(2ms);
  }
}

// Hands out textures and follows them: a texture lives while anything holds its handle.
struct FollowedTextures final : TextureMaker {
  std::vector<std::weak_ptr<const Texture>> made;
  TextureHandle make(std::string name, std::uint32_t w, std::uint32_t h,
                     std::span<const std::uint32_t>) override {
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = w;
    t->height = h;
    made.push_back(t);
    return t;
  }
  void request_redraw(std::chrono::nanoseconds) override {}
  std::size_t live() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(made, [](const auto& t) { return !t.expired(); }));
  }
};

// Frames of the active view wanting its first page's image and every page's text, until both
// have arrived.
bool draw_and_read(folvex_ui::FolvexApp& app, FollowedTextures& textures) {
  DocView& view = *app.active();
  const float scale = render_scale(1.0f, 1.0f);
  return close_eventually(close_ends_within, [&] {
    view.visible_pages = {0};
    view.frame_requests = {{0, render_key(scale), std::nullopt, scale}};
    for (std::size_t p = 0; p < view.page_count; ++p)
      if (!view.page_texts.contains(p))
        view.frame_requests.push_back(
            {p, 0, std::nullopt, 1.0f, folvex_render::raster::RenderKind::Text});
    app.finish_render_frame(textures, 1.0f);
    return view.page_tex.contains(0) && view.page_texts.size() == view.page_count;
  });
}

TEST(ClosingDocuments, ClosingGivesUpTexturesTextsThreadsAndTheFile) {
  folvex_testing::TempDir dir;
  const auto path = dir.path() / "foxes.pdf";
  std::vector<std::vector<std::string>> pages(12, {"the quick brown fox", "a fox again"});
  folvex_testing::write_file(path, text_pdf(pages));
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  app.open_path(corpus_file("minimal-1.pdf"));
  ASSERT_EQ(app.views.size(), 2u) << toast_text(app);

  // The other document read first, so that what it keeps can be seen to stay; its textures go
  // once its tab is hidden.
  FollowedTextures textures;
  app.active_view = 1;
  ASSERT_TRUE(draw_and_read(app, textures));
  app.active_view = 0;
  ASSERT_TRUE(draw_and_read(app, textures));
  DocView& view = app.views[0];
  view.find.emplace().query = "fox";
  view.rerun_find();
  ASSERT_EQ(view.find->matches.size(), 24u);
  app.settle_document(view.doc);
  view.page_rects = {{0, Rect{0, 0, 612, 792}}};
  ASSERT_TRUE(app.fit_visible(0));
  ASSERT_EQ(app.page_renderers().size(), 1u);
  const auto* record = app.session.find(view.doc);
  ASSERT_TRUE(record);
  ASSERT_GT(record->pool.threads(), 0u) << "the pool draws on threads of its own";
  const std::weak_ptr<const folvex_cos::bytes::Buffer> bytes = record->bytes;
  const std::weak_ptr<const folvex_cos::bytes::Buffer> display = record->display_bytes;
  ASSERT_GT(textures.live(), 0u);

  folvex_ui::testing::FakeTextures window_textures;
  app.textures = &window_textures;
  app.close_tab(0);
  EXPECT_EQ(app.session.documents.size(), 1u);
  EXPECT_EQ(app.page_renderers().size(), 0u);
  EXPECT_EQ(textures.live(), 0u) << "a closed view's textures are held";
  // The threads end on their own; each frame looks whether they have.
  EXPECT_TRUE(close_eventually(close_ends_within, [&] { return !app.release_closed(); }))
      << "the closed document's render threads did not end";
  EXPECT_TRUE(app.closing_pools.empty());
  EXPECT_EQ(window_textures.spares_dropped, 1) << "the renderer's spare textures are kept";
  // Every holder of the file's bytes is gone once the threads' own copies are.
  EXPECT_TRUE(close_eventually(close_ends_within,
                               [&] { return bytes.expired() && display.expired(); }))
      << "something still holds the closed file's bytes";

  // The document left open keeps its texts and its render threads.
  ASSERT_EQ(app.views.size(), 1u);
  EXPECT_EQ(app.views[0].page_texts.size(), app.views[0].page_count);
  const auto* kept = app.session.find(app.views[0].doc);
  ASSERT_TRUE(kept);
  EXPECT_GT(kept->pool.threads(), 0u);
}

}  // namespace
}  // namespace folvex_ui_tests
