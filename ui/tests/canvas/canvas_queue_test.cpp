// The view's render queue and texture caches against a fake render pool and texture maker:
// budgets, kept pages, thumbnails, stale images, discarded results and the per-frame limits.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/render/text/text.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/find_bar.h"
#include "../support/canvas_test_support.h"
#include "../support/warning_capture.h"

namespace folvex_ui_tests {
namespace {

using folvex_render::inspect::DocInfo;
using folvex_render::inspect::PageInfo;
using folvex_render::raster::RenderedPage;
using folvex_render::raster::RenderKind;
using folvex_render::raster::RenderRequest;
using folvex_render::raster::Tile;
using namespace folvex_ui::canvas;

struct FakePool final : RenderSource {
  std::vector<std::vector<RenderRequest>> queues;  // every list handed over
  std::deque<RenderedPage> done;
  bool inline_mode = false;
  void set_queue(const std::vector<RenderRequest>& r) override { queues.push_back(r); }
  std::optional<RenderedPage> try_recv() override {
    if (done.empty()) return std::nullopt;
    auto r = std::move(done.front());
    done.pop_front();
    return r;
  }
  // As the render pool: the finished texts, in order, leaving the images.
  std::vector<RenderedPage> try_recv_texts(std::size_t max) override {
    std::vector<RenderedPage> out;
    for (auto it = done.begin(); it != done.end() && out.size() < max;) {
      if (it->request.kind != RenderKind::Text) {
        ++it;
        continue;
      }
      out.push_back(std::move(*it));
      it = done.erase(it);
    }
    return out;
  }
  bool is_inline() const override { return inline_mode; }
};



constexpr float scale96 = 4.0f / 3.0f;
const std::uint64_t key96 = static_cast<std::uint64_t>(std::llround(scale96 * 65536.0));

RenderRequest page_request(std::size_t p, float scale = scale96) {
  return {p, static_cast<std::uint64_t>(std::llround(scale * 65536.0)), std::nullopt, scale,
          RenderKind::Image};
}

RenderedPage result_for(const RenderRequest& r, std::uint32_t w = 816, std::uint32_t h = 1056) {
  RenderedPage out;
  out.request = r;
  out.width = w;
  out.height = h;
  out.pixels.assign(std::size_t{w} * h, 0xffffffffu);
  return out;
}

struct Fixture {
  DocInfo info = letter_pages(40);
  DocView view = DocView::make({}, info, ViewDefaults{});
  FakePool pool;
  RecordingTextures textures;
  void frame(float ppp = 1.0f) {
    view.prepare_render_queue(pool, info.pages, ppp);
    view.receive(textures, pool);
  }
};

TEST(CanvasQueue, ThirtyHiddenPagesKeepTwentyFour) {
  Fixture f;
  for (std::size_t p = 0; p < 30; ++p) f.view.frame_requests.push_back(page_request(p));
  f.view.frame_requests.push_back(page_request(3));  // twice in one frame: once
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  ASSERT_EQ(f.pool.queues.size(), 1u);
  ASSERT_EQ(f.pool.queues[0].size(), 24u);
  for (std::size_t p = 0; p < 24; ++p) EXPECT_EQ(f.pool.queues[0][p].page, p);
  // The same list again leaves the pool alone.
  for (std::size_t p = 0; p < 30; ++p) f.view.frame_requests.push_back(page_request(p));
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  EXPECT_EQ(f.pool.queues.size(), 1u);
  // An empty list is sent once, then nothing.
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  ASSERT_EQ(f.pool.queues.size(), 2u);
  EXPECT_TRUE(f.pool.queues[1].empty());
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  EXPECT_EQ(f.pool.queues.size(), 2u);
}

// Until every visible page has something to paint, only their images go to the pool; the
// neighbours, texts, thumbnails and print previews follow once each shows its image, an error
// or a tile.
TEST(CanvasQueue, ABlankVisiblePageHasThePoolToItself) {
  RenderRequest text = page_request(0);
  text.kind = RenderKind::Text;
  text.scale = 1.0f;
  text.tag = 0;
  const std::vector<RenderRequest> wanted = {page_request(0), page_request(1), page_request(2), text};
  struct Case {
    const char* name;
    void (*paintable)(DocView&);
    std::size_t sent;
  };
  const Case cases[] = {
      {"nothing yet", [](DocView&) {}, 2},
      {"page 1 only", [](DocView& v) { v.page_tex[0] = PageTex{nullptr, 1}; }, 2},
      {"both shown", [](DocView& v) {
         v.page_tex[0] = PageTex{nullptr, 1};
         v.page_tex[1] = PageTex{nullptr, 1};
       }, 4},
      {"an error and a stale image", [](DocView& v) {
         v.render_errors[0] = "broken";
         v.page_tex[1] = PageTex{nullptr, stale_key};
       }, 4},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.view.visible_pages = {0, 1};
    c.paintable(f.view);
    f.view.frame_requests = wanted;
    f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
    ASSERT_EQ(f.pool.queues.size(), 1u) << c.name;
    const auto& sent = f.pool.queues[0];
    EXPECT_EQ(sent.size(), c.sent) << c.name;
    for (const auto& r : sent) {
      if (c.sent == 2) {
        EXPECT_EQ(r.kind, RenderKind::Image) << c.name;
        EXPECT_LT(r.page, 2u) << c.name;
      }
    }
  }
}

TEST(CanvasQueue, VisiblePagesIgnoreTheCount) {
  Fixture f;
  for (std::size_t p = 0; p < 30; ++p) {
    f.view.visible_pages.insert(p);
    f.view.frame_requests.push_back(page_request(p));
  }
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  EXPECT_EQ(f.pool.queues.at(0).size(), 30u);
}

TEST(CanvasQueue, FreshTexturesAreNotAskedForAgainAndStaleOnesStayOnScreen) {
  Fixture f;
  f.view.visible_pages = {0};
  f.view.frame_requests = {page_request(0)};
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  f.pool.done.push_back(result_for(page_request(0)));
  f.view.first_seen[0] = 1.0;
  f.view.receive(f.textures, f.pool);
  ASSERT_TRUE(f.view.page_tex.contains(0));
  EXPECT_EQ(f.view.page_tex[0].key, key96);
  EXPECT_EQ(f.textures.made, (std::vector<std::string>{"page-DocId(0)-0"}));
  EXPECT_FALSE(f.view.first_seen.contains(0));
  EXPECT_FALSE(f.textures.redraws.empty());

  f.view.frame_requests = {page_request(0)};
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  EXPECT_TRUE(f.pool.queues.back().empty()) << "the texture matches: not requested";

  f.view.page_changed(0);
  EXPECT_EQ(f.view.page_tex[0].key, stale_key);
  ASSERT_TRUE(f.view.page_tex[0].tex) << "the stale texture stays until its replacement";
  f.view.frame_requests = {page_request(0)};
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  ASSERT_EQ(f.pool.queues.back().size(), 1u);
  EXPECT_TRUE(f.view.page_tex.contains(0));
}

TEST(CanvasQueue, WithdrawnResultsAreDiscarded) {
  Fixture f;
  f.view.frame_requests = {page_request(1)};
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  f.pool.done.push_back(result_for(page_request(3)));  // asked for earlier, no longer wanted
  f.pool.done.push_back(result_for(page_request(1), 10, 10));
  f.pool.done.back().pixels.resize(5);  // pixel count disagrees with the size
  f.view.receive(f.textures, f.pool);
  EXPECT_TRUE(f.view.page_tex.empty());
  EXPECT_TRUE(f.textures.made.empty());
}

TEST(CanvasQueue, InlineModeTakesOneResultPerFrameAndTheLimitIsEight) {
  Fixture f;
  for (std::size_t p = 0; p < 12; ++p) f.view.frame_requests.push_back(page_request(p, 0.1f));
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  for (std::size_t p = 0; p < 12; ++p) f.pool.done.push_back(result_for(page_request(p, 0.1f), 62, 80));
  f.pool.inline_mode = true;
  f.view.receive(f.textures, f.pool);
  EXPECT_EQ(f.view.page_tex.size(), 1u);
  f.pool.inline_mode = false;
  // A frame also stops once it has taken 4 ms, which a loaded machine can reach first. No frame
  // takes more than eight; one that took less than 4 ms in all was ended by the count alone
  // and takes exactly eight. Results are put back until such a frame has been seen.
  bool counted = false;
  // (a loaded machine still gives one frame 4 ms to itself within this)
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (std::size_t again = 0; !counted && std::chrono::steady_clock::now() < until;) {
    while (f.pool.done.size() < 11)
      f.pool.done.push_back(result_for(page_request(again++ % 12, 0.1f), 62, 80));
    const std::size_t waiting = f.pool.done.size();
    const auto start = std::chrono::steady_clock::now();
    f.view.receive(f.textures, f.pool);
    const bool within_time =
        std::chrono::steady_clock::now() - start < std::chrono::milliseconds(4);
    const std::size_t taken = waiting - f.pool.done.size();
    EXPECT_LE(taken, 8u) << "at most 8 results a frame";
    if (within_time) {
      EXPECT_EQ(taken, 8u) << "a frame within its time takes 8 results";
      counted = true;
    }
  }
  EXPECT_TRUE(counted) << "no frame ran within its time";
  // Every result arrives; each frame takes at least one.
  while (!f.pool.done.empty()) f.view.receive(f.textures, f.pool);
  EXPECT_EQ(f.view.page_tex.size(), 12u);
}

TEST(CanvasQueue, FailedRendersAreLoggedAndReported) {
  folvex_ui_test::WarningCapture capture;
  Fixture f;
  f.view.frame_requests = {page_request(0)};
  RenderRequest text{2, 0, std::nullopt, 1.0f, RenderKind::Text};
  f.view.frame_requests.push_back(text);
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  ASSERT_EQ(f.pool.queues.back().size(), 2u);
  EXPECT_EQ(f.pool.queues.back()[1].kind, RenderKind::Text) << "text requests come last";
  auto bad = result_for(page_request(0), 0, 0);
  bad.error = "the content stream is damaged";
  f.pool.done.push_back(bad);
  auto no_text = result_for(text, 0, 0);
  no_text.error = "no glyphs";
  f.pool.done.push_back(no_text);
  f.view.receive(f.textures, f.pool);
  // A frame stops taking results after 4 ms; on a loaded machine the next frame takes the rest.
  f.view.receive(f.textures, f.pool);
  EXPECT_EQ(capture.warnings(), (std::vector<std::string>{
                                    "folvex_ui::canvas: page 1: the content stream is damaged",
                                    "folvex_ui::canvas: page 3 text: no glyphs"}));
  EXPECT_EQ(f.view.page_errors(),
            (std::vector<std::pair<std::size_t, std::string>>{{0, "the content stream is damaged"}}));
  EXPECT_TRUE(f.view.text_failed.contains(2));
  // No thumbnail or print preview for a failed page until it changes.
  f.view.need_thumbnail(0, true);
  f.view.queue_print_previews({{0, 1.0f}});
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  EXPECT_TRUE(f.pool.queues.back().empty());
  f.view.page_changed(0);
  EXPECT_TRUE(f.view.page_errors().empty());
}

TEST(CanvasQueue, ThumbnailDemandAndDensity) {
  Fixture f;
  f.view.page_count = 400;
  f.info = letter_pages(400);
  for (std::size_t p = 0; p < 256; ++p) f.view.need_thumbnail(p, false);
  f.view.need_thumbnail(300, false);
  EXPECT_EQ(f.view.thumb_demand.size(), 256u);
  EXPECT_FALSE(f.view.thumb_demand.contains(300)) << "the 257th hidden demand is ignored";
  f.view.need_thumbnail(301, true);
  EXPECT_EQ(f.view.thumb_demand.size(), 256u);
  EXPECT_TRUE(f.view.thumb_demand.at(301)) << "a visible one replaces a hidden entry";
  f.view.need_thumbnail(999, true);
  EXPECT_FALSE(f.view.thumb_demand.contains(999));

  // One thumbnail at 2 pixels per point: density 2.
  Fixture one;
  one.view.need_thumbnail(0, true);
  std::vector<RenderRequest> out;
  one.view.thumbnail_requests(one.info.pages, 2.0f, out);
  ASSERT_EQ(out.size(), 1u);
  const float fit = std::min(240.0f / 612.0f, 320.0f / 792.0f);
  EXPECT_FLOAT_EQ(out[0].scale, 2.0f * fit);
  EXPECT_EQ(out[0].tag, std::bit_cast<std::uint32_t>(out[0].scale) | thumb_key_bit);

  // Nine thumbnails: each gets 24 MiB / 16.
  Fixture nine;
  for (std::size_t p = 0; p < 9; ++p) nine.view.need_thumbnail(p, p == 8);
  out.clear();
  nine.view.thumbnail_requests(nine.info.pages, 4.0f, out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].page, 8u) << "visible first";
  const float density = static_cast<float>(std::sqrt(25165824.0 / 16 / 307200.0) * 0.98);
  EXPECT_FLOAT_EQ(out[0].scale, density * fit);
}

// The hidden cells near the screen wait while a visible one has no image, so that after a jump
// the visible cells have the workers; a visible cell showing an older image does not hold them.
TEST(CanvasQueue, HiddenThumbnailsWaitForABlankVisibleOne) {
  const auto pages_of = [](const std::vector<RenderRequest>& list) {
    std::vector<std::size_t> out;
    for (const auto& r : list) out.push_back(r.page);
    return out;
  };
  const auto demand = [](DocView& v) {
    v.need_thumbnail(3, false);
    v.need_thumbnail(4, true);
    v.need_thumbnail(5, true);
    v.need_thumbnail(6, false);
  };
  Fixture f;
  demand(f.view);
  f.frame();
  ASSERT_EQ(f.pool.queues.size(), 1u);
  EXPECT_EQ(pages_of(f.pool.queues[0]), (std::vector<std::size_t>{4, 5}));
  // One visible image arrives: the other visible cell is still blank.
  f.pool.done.push_back(result_for(f.pool.queues[0][0], 100, 130));
  demand(f.view);
  f.frame();
  demand(f.view);
  f.frame();
  EXPECT_EQ(pages_of(f.pool.queues.back()), (std::vector<std::size_t>{5}));
  // Both shown: the neighbours follow.
  f.pool.done.push_back(result_for(f.pool.queues.back()[0], 100, 130));
  demand(f.view);
  f.frame();
  demand(f.view);
  f.frame();
  EXPECT_EQ(pages_of(f.pool.queues.back()), (std::vector<std::size_t>{3, 6}));
  // A changed visible page keeps its older image meanwhile: nothing waits for it.
  f.view.page_changed(4);
  demand(f.view);
  f.frame();
  EXPECT_EQ(pages_of(f.pool.queues.back()), (std::vector<std::size_t>{4, 3, 6}));
}

TEST(CanvasQueue, PrintPreviewScales) {
  Fixture f;
  f.view.queue_print_previews({{0, 0.0f},
                               {1, -1.0f},
                               {2, std::numeric_limits<float>::infinity()},
                               {3, std::numeric_limits<float>::quiet_NaN()},
                               {4, 0.5f}});
  ASSERT_EQ(f.view.frame_requests.size(), 1u);
  EXPECT_EQ(f.view.frame_requests[0].page, 4u);
  EXPECT_EQ(f.view.frame_requests[0].tag, 32768u | print_key_bit);
}

// Keeps the pixels of each texture it makes and gives each a toolkit id.
struct PixelTextures final : TextureMaker {
  std::vector<std::vector<std::uint32_t>> pixels;
  TextureHandle make(std::string name, std::uint32_t w, std::uint32_t h,
                     std::span<const std::uint32_t> given) override {
    pixels.emplace_back(given.begin(), given.end());
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = w;
    t->height = h;
    t->gui_id = pixels.size();
    return t;
  }
  void request_redraw(std::chrono::nanoseconds) override {}
};

std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::array<std::uint8_t, 4> bytes{r, g, b, a};  // memory order, as the renderer gives
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data(), 4);
  return v;
}

// A grayscale job's preview images are asked for apart from the colour ones and arrive grey,
// each channel the pixel's BT.601 luma; neither kind, nor a thumbnail, stands in for the other.
TEST(CanvasQueue, GreyPrintPreviewsArriveGreyAndColourImagesStandAside) {
  Fixture f;
  PixelTextures textures;
  const std::vector<std::uint32_t> colours = {rgba(255, 0, 0, 255), rgba(0, 255, 0, 255),
                                              rgba(0, 0, 255, 255), rgba(255, 255, 255, 255),
                                              rgba(128, 64, 0, 128)};
  const auto arrive = [&](std::uint64_t tag) {
    f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
    ASSERT_EQ(f.pool.queues.back().size(), 1u);
    EXPECT_EQ(f.pool.queues.back()[0].tag, tag);
    RenderedPage r = result_for(f.pool.queues.back()[0], 5, 1);
    r.pixels = colours;
    f.pool.done.push_back(r);
    f.view.receive(textures, f.pool);
  };
  f.view.queue_print_previews({{0, 1.0f}});
  arrive(65536u | print_key_bit);
  ASSERT_EQ(textures.pixels.size(), 1u);
  EXPECT_EQ(textures.pixels[0], colours);
  EXPECT_EQ(f.view.print_image(0, false), 1u);
  EXPECT_EQ(f.view.print_image(0, true), std::nullopt) << "a colour image is not shown in grey";

  f.view.queue_print_previews({{0, 1.0f}}, true);
  arrive(65536u | print_key_bit | print_grey_bit);
  ASSERT_EQ(textures.pixels.size(), 2u);
  EXPECT_EQ(textures.pixels[1],
            (std::vector<std::uint32_t>{rgba(76, 76, 76, 255), rgba(150, 150, 150, 255),
                                        rgba(29, 29, 29, 255), rgba(255, 255, 255, 255),
                                        rgba(76, 76, 76, 128)}));
  EXPECT_EQ(f.view.print_image(0, true), 2u);
  EXPECT_EQ(f.view.print_image(0, false), std::nullopt) << "nor a grey one in colour";
  // Asked for again in grey: the image at hand is the one wanted.
  f.view.queue_print_previews({{0, 1.0f}}, true);
  EXPECT_TRUE(f.view.frame_requests.empty());

  // A page without a preview image shows its thumbnail in colour only.
  f.view.thumbs[1] = PageTex{textures.make("thumb", 1, 1, colours), thumb_key_bit};
  EXPECT_EQ(f.view.print_image(1, false), 3u);
  EXPECT_EQ(f.view.print_image(1, true), std::nullopt);
}

TEST(CanvasQueue, TilesAndAnInactiveView) {
  Fixture f;
  f.view.visible_pages = {0};
  const RenderRequest tile{0, 0x90000, Tile{1024, 0, 1024, 1024}, 9.0f, RenderKind::Image};
  f.view.frame_requests = {tile};
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  f.pool.done.push_back(result_for(tile, 1024, 1024));
  f.view.receive(f.textures, f.pool);
  EXPECT_EQ(f.textures.made, (std::vector<std::string>{"tile-DocId(0)-0-1024-0"}));
  const auto m = f.view.raster_memory();
  EXPECT_EQ(m.tile_count, 1u);
  EXPECT_EQ(m.tile_bytes, 1024u * 1024 * 4);
  EXPECT_EQ(m.pending_requests, 1u);
  f.pool.done.push_back(result_for(tile, 1024, 1024));
  f.view.give_up_render(f.pool);
  EXPECT_TRUE(f.view.tile_tex.empty());
  EXPECT_TRUE(f.view.sent_requests.empty());
  EXPECT_TRUE(f.pool.queues.back().empty()) << "the pool's queue is emptied";
  EXPECT_TRUE(f.pool.done.empty()) << "finished results are thrown away";
}

TEST(CanvasQueue, PageBudgetEvictsTheFarthest) {
  Fixture f;
  f.view.page = 10;
  // 30 MiB a page (2560 x 3072): four fit into 128 MiB.
  const auto big = [](std::size_t p) { return result_for(page_request(p), 2560, 3072); };
  for (std::size_t p : {2u, 9u, 11u, 20u}) f.view.frame_requests.push_back(page_request(p));
  f.view.frame_requests.push_back(page_request(12));
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  for (std::size_t p : {2u, 9u, 11u, 20u}) f.pool.done.push_back(big(p));
  f.view.receive(f.textures, f.pool);
  EXPECT_EQ(f.view.page_tex.size(), 1u) << "16 MiB of accepted images end the frame";
  for (int i = 0; i < 3; ++i) f.view.receive(f.textures, f.pool);
  ASSERT_EQ(f.view.page_tex.size(), 4u);
  f.pool.done.push_back(big(12));
  f.view.receive(f.textures, f.pool);
  EXPECT_FALSE(f.view.page_tex.contains(20)) << "the farthest from page 10 goes";
  EXPECT_TRUE(f.view.page_tex.contains(12));
  EXPECT_LE(f.view.raster_memory().page_bytes, page_budget);
}

// A search takes many texts a frame (none makes a texture), and the texts held stay within their
// budget after every one of them, not only once the frame ends; the dropped pages keep their
// matches and count as searched.
TEST(CanvasQueue, TextsOfASearchComeInTogetherWithinTheirBudget) {
  Fixture f;
  auto text = std::make_shared<folvex_render::text::PageText>();
  for (const char c : std::string("fox")) {
    folvex_render::text::TextGlyph g;
    g.text = std::string(1, c);
    g.rect = {72, 100, 78, 112};
    text->glyphs.push_back(g);
    text->lines.push_back(0);
    text->breaks.push_back(false);
  }
  f.view.find.emplace().query = "fox";
  f.view.rerun_find();
  const std::size_t pages = 12;
  for (std::size_t p = 0; p < pages; ++p) {
    f.view.frame_requests.push_back({p, 0, std::nullopt, 1.0f, RenderKind::Text});
  }
  f.view.prepare_render_queue(f.pool, f.info.pages, 1.0f);
  f.view.visible_pages = {0};
  f.view.page_texts[0] = text;
  const std::uint64_t one = f.view.page_text_bytes();
  f.view.page_texts.clear();
  f.view.text_budget_bytes = 3 * one;
  for (std::size_t p = 0; p < pages; ++p) {
    RenderedPage r;
    r.request = {p, 0, std::nullopt, 1.0f, RenderKind::Text};
    r.text = text;
    f.pool.done.push_back(std::move(r));
  }
  const auto start = std::chrono::steady_clock::now();
  f.view.receive(f.textures, f.pool);
  // The frame's 4 ms may run out on a loaded machine; then the rest comes next frame.
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3)) {
    EXPECT_TRUE(f.pool.done.empty()) << "more than eight texts in one frame";
  }
  while (!f.pool.done.empty()) f.view.receive(f.textures, f.pool);
  EXPECT_LE(f.view.page_text_bytes(), f.view.text_budget_bytes);
  EXPECT_EQ(f.view.find->matches.size(), pages) << "dropped pages keep their matches";
  EXPECT_EQ(pages_searched(f.view), pages);
  EXPECT_TRUE(f.view.page_texts.contains(0)) << "on screen";
}

}  // namespace
}  // namespace folvex_ui_tests
