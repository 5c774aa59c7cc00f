// The picture signature drag preview against a fake pool and texture maker: which selection
// gets layers, the picture's shown proportions, the background's scale and results, when the
// preview stands in for the page, and how edits and new page images end it.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/signature_drag.h"
#include "../support/canvas_test_support.h"

namespace signature_drag_test {
namespace {

namespace sd = folvex_ui::signature_drag;
namespace ed = folvex_engine::edits;
using folvex_render::raster::RenderedPage;
using folvex_render::raster::RenderRequest;
using Tool = folvex_ui::comments::ActiveTool::Kind;
using folvex_ui::comments::Gesture;

// What the fake pool was asked and what it hands back, kept outside the layers that own it.
struct PoolLog {
  // One entry for each set_queue call, holding the whole list it got, so the size tells how often
  // a render was asked for and queues[1][0] is the first request of the second call.
  std::vector<std::vector<RenderRequest>> queues;
  // Results waiting to be fetched. Tests push to the back and the pool takes from the front, so
  // they arrive in the order pushed.
  std::deque<RenderedPage> done;
};

// The log is shared, so it can still be read after the layers that own the pool are dropped. It
// must be set before the pool is used, as both methods dereference it unchecked.
struct LoggedPool final : folvex_ui::canvas::RenderSource {
  std::shared_ptr<PoolLog> log;
  void set_queue(const std::vector<RenderRequest>& r) override { log->queues.push_back(r); }
  // Hands out one result per call, or none when the log is empty. The front is moved out before
  // pop_front, which destroys the element.
  std::optional<RenderedPage> try_recv() override {
    if (log->done.empty()) return std::nullopt;
    auto r = std::move(log->done.front());
    log->done.pop_front();
    return r;
  }
  bool is_inline() const override { return false; }
};

// The rectangle is the same for all records, so they differ in page, index, subtype and lock
// alone.
folvex_render::inspect::Annotation record(std::uint64_t page, std::uint64_t index,
                                          std::string subtype, bool locked = false) {
  folvex_render::inspect::Annotation a;
  a.page = page;
  a.index = index;
  a.subtype = std::move(subtype);
  a.locked = locked;
  a.rect = {100, 100, 196, 132};
  return a;
}

// The picture is three times as wide as high, so a quarter turn shows in its aspect. Its buffer
// has four bytes per pixel: 300 * 100 * 4 = 120000.
folvex_engine::signature_image::ImageSignaturePreview picture_preview(std::uint32_t rotation,
                                                                      float opacity) {
  folvex_engine::signature_image::ImageSignaturePreview p;
  p.image.width = 300;
  p.image.height = 100;
  p.image.rgba = std::make_shared<const folvex_cos::bytes::Buffer>(300u * 100 * 4, 128);
  p.rotation = rotation;
  p.opacity = opacity;
  return p;
}

// A summary of two pages, the second turned a quarter, with comments on both; and sources that
// answer with a picture for the stamps of index 2 and count the questions.
struct DragFixture {
  folvex_render::inspect::DocInfo info = folvex_ui_tests::letter_pages(2);
  folvex_ui_tests::RecordingTextures textures;
  std::shared_ptr<PoolLog> log = std::make_shared<PoolLog>();
  int asked = 0;
  // Read when the preview source is called, so a test that wants another answer must set it before
  // select().
  sd::PreviewResult answer = picture_preview(0, 0.5f);
  sd::Sources sources;
  sd::Preview preview;

  // The source functions capture this fixture's address, so it must stay where it was built and
  // not be copied or moved.
  DragFixture() {
    info.pages[1].rotation = 90;
    info.pages[1].view_width = 792;
    info.pages[1].view_height = 612;
    // The index is the comment's number on its page, not its place in this list. Index 2 occurs on
    // both pages, so a lookup has to compare the page too.
    info.annotations = {record(0, 1, "Square"), record(0, 2, "Stamp"), record(0, 3, "Stamp", true),
                        record(1, 2, "Stamp"), record(0, 4, "Stamp")};
    // Counts before it looks at the index, so a stamp without a picture still shows up as a
    // question asked.
    sources.preview = [this](std::size_t, std::size_t index) -> sd::PreviewResult {
      ++asked;
      if (index == 4) return std::nullopt;  // a stamp without a picture
      return answer;
    };
    // A pool made later writes to the same log, so requests add up over the life of the fixture.
    sources.pool = [this](const auto&) {
      auto pool = std::make_unique<LoggedPool>();
      pool->log = log;
      return pool;
    };
    sources.textures = &textures;
  }
  // Repeating a call with the same three numbers gives an equal key. Passing another change count
  // stands for the document after an edit.
  void select(std::uint64_t page, std::uint64_t index, std::uint64_t changes = 5) {
    sd::change_key(preview, sd::Key{changes, page, index}, info, sources);
  }
};

TEST(SignatureDrag, TheKeyFollowsTheSelectionWithSelectOrFillSignWhileCommentsShow) {
  const std::optional<folvex_ui::comments::CommentRef> selected{{0, 2}};
  // The last flag is the expected result: a key needs one of the two tools, visible comments and a
  // selection, all at once. Each refused row breaks exactly one of these conditions.
  struct Case {
    Tool tool;
    bool hidden;
    bool selection;
    bool key;
  } cases[] = {
      {Tool::Select, false, true, true},   {Tool::FillSign, false, true, true},
      {Tool::Comment, false, true, false}, {Tool::Other, false, true, false},
      {Tool::Select, true, true, false},   {Tool::Select, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.tool) << c.hidden << c.selection);
    const auto key = sd::wanted_key(c.tool, c.hidden, c.selection ? selected : std::nullopt, 9);
    EXPECT_EQ(key.has_value(), c.key);
    // The 9 passed in comes back as the key's first part, followed by the page and index of the
    // selected comment.
    if (key) EXPECT_EQ(*key, (sd::Key{9, 0, 2}));
  }
}

TEST(SignatureDrag, OnlyAnUnlockedStampWithAPictureGetsLayers) {
  // The asks flag tells two kinds of refusal apart. A square, a locked stamp and a missing comment
  // are ruled out from the document summary alone, while a stamp without a picture and an error
  // are known only from the source's answer.
  struct Case {
    const char* name;
    std::uint64_t page, index;
    bool error;
    bool asks;
    bool layers;
  } cases[] = {
      {"a picture signature", 0, 2, false, true, true},
      {"a square", 0, 1, false, false, false},
      {"a locked stamp", 0, 3, false, false, false},
      {"a stamp without a picture", 0, 4, false, true, false},
      {"no such comment", 0, 9, false, false, false},
      {"a preview error", 0, 2, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DragFixture f;
    if (c.error) f.answer = std::unexpected(std::string("the signature image is damaged"));
    f.select(c.page, c.index);
    // The key is stored even when no layers result, so the refusal is remembered for this
    // selection.
    EXPECT_EQ(f.preview.key, (sd::Key{5, c.page, c.index}));
    EXPECT_EQ(f.asked, c.asks ? 1 : 0);
    EXPECT_EQ(f.preview.layers.has_value(), c.layers);
    EXPECT_EQ(f.preview.image_aspect.has_value(), c.layers);
    if (!c.layers) continue;
    // The picture's texture is the only one made by the key change. The background's comes later,
    // from upkeep().
    EXPECT_EQ(f.textures.made, std::vector<std::string>{"signature-drag-image"});
    EXPECT_EQ(f.preview.layers->opacity, 0.5f);
    EXPECT_FALSE(f.preview.layers->hold);
    // The same key again asks nothing; none drops the layers.
    f.select(c.page, c.index);
    EXPECT_EQ(f.asked, 1);
    sd::change_key(f.preview, std::nullopt, f.info, f.sources);
    EXPECT_FALSE(f.preview.layers);
    EXPECT_FALSE(f.preview.image_aspect);
  }
}

TEST(SignatureDrag, ImageAspectAsThePageShowsThePicture) {
  // The two turns add up: an even number of quarter turns leaves 300 / 100 = 3, an odd number
  // gives 1/3. For example 270 + 90 is a full turn and keeps 3, while 0 + 270 swaps the sides.
  struct Case {
    int page_rotation, picture_rotation;
    float aspect;
  } cases[] = {
      {0, 0, 3.0f},   {90, 0, 1 / 3.0f}, {90, 90, 3.0f},  {270, 90, 3.0f},
      {0, 270, 1 / 3.0f}, {180, 0, 3.0f}, {0, 90, 1 / 3.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(sd::image_aspect(300, 100, c.page_rotation, c.picture_rotation), c.aspect)
        << c.page_rotation << " " << c.picture_rotation;
  // Through the key change: the quarter-turned second page with an unturned picture.
  DragFixture f;
  // The page is turned by 90 and the picture by 0, one quarter turn in all, so the aspect is 1/3.
  f.select(1, 2);
  ASSERT_TRUE(f.preview.image_aspect);
  EXPECT_FLOAT_EQ(*f.preview.image_aspect, 1 / 3.0f);
}

TEST(SignatureDrag, BackgroundScaleIsCappedAndKeyedInThousandths) {
  // The longer side is held to 2048 pixels: 4096 at scale 2 would be 8192, so the scale falls to
  // 2048 / 4096 = 0.5. A page of 792 at 1.5 needs 1188 and keeps its scale. A size of zero leaves
  // the scale as it is, with no division by zero. For 1.2345 the key is 1234, so what lies below a
  // thousandth is lost.
  struct Case {
    float render, w, h, scale;
    std::uint64_t key;
  } cases[] = {
      {2.0f, 4096, 100, 0.5f, 500},   {1.5f, 612, 792, 1.5f, 1500}, {8.0f, 100, 4096, 0.5f, 500},
      {3.0f, 0, 0, 3.0f, 3000},       {1.2345f, 612, 792, 1.2345f, 1234},
  };
  for (const auto& c : cases) {
    const float s = sd::background_scale(c.render, c.w, c.h);
    EXPECT_FLOAT_EQ(s, c.scale) << c.w << "x" << c.h;
    EXPECT_EQ(sd::scale_key(s), c.key) << c.w << "x" << c.h;
  }
  // Opacity is spread over 0 to 255 and rounded: 0.5 * 255 = 127.5 becomes 128.
  EXPECT_EQ(sd::tint_level(0.5f), 128);
  EXPECT_EQ(sd::tint_level(1.0f), 255);
  EXPECT_EQ(sd::tint_level(0.0f), 0);
}

TEST(SignatureDrag, BackgroundUpkeepDropsStaleResultsAndEndsOnAFailedRender) {
  DragFixture f;
  f.select(0, 2);
  ASSERT_TRUE(f.preview.layers);
  // Asks once for the page at the capped scale, and keeps asking for frames until it arrives.
  EXPECT_TRUE(sd::upkeep(f.preview, f.info, 2.0f, f.textures));
  // The second call still wants frames because nothing has arrived, but it must not send the
  // request again, as the single queue entry below shows.
  EXPECT_TRUE(sd::upkeep(f.preview, f.info, 2.0f, f.textures));
  ASSERT_EQ(f.log->queues.size(), 1u);
  ASSERT_EQ(f.log->queues[0].size(), 1u);
  // A copy, not a reference: a later request appends to queues, which may move its elements.
  const RenderRequest asked = f.log->queues[0][0];
  EXPECT_EQ(asked.page, 0u);
  // The tag carries the scale key, 2.0 * 1000. The page's longer side would be 792 * 2 = 1584
  // pixels, below the cap, so the scale stays 2.
  EXPECT_EQ(asked.tag, 2000u);
  EXPECT_EQ(asked.scale, 2.0f);
  EXPECT_FALSE(asked.tile);
  // A result of another scale is dropped.
  RenderedPage stale;
  stale.request = asked;
  // The page and scale still match the request, so the tag alone marks this result as stale.
  stale.request.tag = 1500;
  stale.width = stale.height = 1;
  stale.pixels = {0xffffffffu};
  f.log->done.push_back(stale);
  // True again: the dropped result does not count as the answer, so frames are still needed.
  EXPECT_TRUE(sd::upkeep(f.preview, f.info, 2.0f, f.textures));
  EXPECT_FALSE(f.preview.layers->background);
  // The wanted one becomes the background.
  RenderedPage wanted = stale;
  // Restores the tag 2000, the one difference from the dropped result.
  wanted.request = asked;
  f.log->done.push_back(wanted);
  // False ends the asking for frames, since the background is now there.
  EXPECT_FALSE(sd::upkeep(f.preview, f.info, 2.0f, f.textures));
  ASSERT_TRUE(f.preview.layers->background);
  EXPECT_EQ(f.preview.layers->background->name, "signature-drag-background");
  EXPECT_EQ(f.preview.layers->received, 2000u);
  // A zoom whose key is unchanged asks nothing; another scale asks again.
  EXPECT_FALSE(sd::upkeep(f.preview, f.info, 2.0004f, f.textures));
  EXPECT_EQ(f.log->queues.size(), 1u);
  EXPECT_TRUE(sd::upkeep(f.preview, f.info, 1.0f, f.textures));
  ASSERT_EQ(f.log->queues.size(), 2u);
  // A failed render ends the preview for this selection, not to be tried again.
  RenderedPage failed = wanted;
  // Takes the second request's tag, 1000, so the failure belongs to the render now awaited and is
  // not a stale result.
  failed.request = f.log->queues[1][0];
  failed.error = "the page can't be drawn";
  f.log->done.push_back(failed);
  EXPECT_FALSE(sd::upkeep(f.preview, f.info, 1.0f, f.textures));
  EXPECT_FALSE(f.preview.layers);
  // The key outlived the layers, so the same selection counts as unchanged and the source is not
  // asked a second time.
  f.select(0, 2);
  EXPECT_FALSE(f.preview.layers);
  EXPECT_EQ(f.asked, 1);
}

TEST(SignatureDrag, ShowsWhileTheStampMovesOrWaits) {
  const Gesture move{Gesture::Move{0, 2, {1, 1}}};
  // The comment's page and index, 0 and 2, follow the two leading numbers here, and in the queued
  // resize they follow the rectangle. A mix-up would make these cases name another comment.
  const Gesture resize{Gesture::Resize{1, 1, 0, 2, {1, 1}}};
  const Gesture other{Gesture::Move{0, 1, {1, 1}}};
  const folvex_engine::Edit queued_move{ed::MoveComment{0, 2, 5, 5}};
  const folvex_engine::Edit queued_resize{ed::ResizeComment{{0, 0, 9, 9}, 0, 2}};
  const folvex_engine::Edit queued_other{ed::MoveComment{0, 1, 5, 5}};
  // The preview shows when a gesture, a queued edit or the hold concerns the selected stamp. Page,
  // tool and visibility come first: the rows for another page and for hidden comments have both a
  // move and the hold set and still expect false.
  struct Case {
    const char* name;
    std::size_t page;
    Tool tool;
    bool hidden;
    std::optional<Gesture> gesture;
    const folvex_engine::Edit* queued;
    bool hold;
    bool shows;
  } cases[] = {
      {"at rest", 0, Tool::Select, false, std::nullopt, nullptr, false, false},
      {"moving", 0, Tool::Select, false, move, nullptr, false, true},
      {"resizing with Fill & Sign", 0, Tool::FillSign, false, resize, nullptr, false, true},
      {"another comment moving", 0, Tool::Select, false, other, nullptr, false, false},
      {"a move waiting", 0, Tool::Select, false, std::nullopt, &queued_move, false, true},
      {"a resize waiting", 0, Tool::Select, false, std::nullopt, &queued_resize, false, true},
      {"another move waiting", 0, Tool::Select, false, std::nullopt, &queued_other, false, false},
      {"held after the edit", 0, Tool::Select, false, std::nullopt, nullptr, true, true},
      {"another page", 1, Tool::Select, false, move, nullptr, true, false},
      {"the comment tool", 0, Tool::Comment, false, move, nullptr, false, false},
      {"comments hidden", 0, Tool::Select, true, move, nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DragFixture f;
    f.select(0, 2);
    ASSERT_TRUE(f.preview.layers);
    // Set by hand in place of an applied edit. The fixture is new for each case, so no hold
    // carries over.
    f.preview.layers->hold = c.hold;
    EXPECT_EQ(sd::shows(f.preview, c.page, c.tool, c.hidden, c.gesture, c.queued), c.shows);
  }
}

TEST(SignatureDrag, AnAppliedMoveHoldsThePreviewUntilThePageImageArrives) {
  DragFixture f;
  f.select(0, 2);
  // An edit of the selected stamp moves the key from count 5 to 6 along with the document. Without
  // that, the next select() would see a different key and rebuild the layers, losing the hold.
  sd::after_edit(f.preview, folvex_engine::Edit{ed::MoveComment{0, 2, 5, 5}}, 6);
  ASSERT_TRUE(f.preview.layers);
  EXPECT_EQ(f.preview.key, (sd::Key{6, 0, 2}));
  EXPECT_TRUE(f.preview.layers->hold);
  // The next frame's key (the document's new counter) keeps the layers.
  f.select(0, 2, 6);
  ASSERT_TRUE(f.preview.layers);
  EXPECT_EQ(f.asked, 1);
  // An image of page 1 says nothing about the stamp on page 0, so the hold stays until page 0
  // arrives.
  sd::page_received(f.preview, 1);
  EXPECT_TRUE(f.preview.layers->hold);
  sd::page_received(f.preview, 0);
  EXPECT_FALSE(f.preview.layers->hold);
  // A resize holds again; any other edit drops the layers and the key.
  sd::after_edit(f.preview, folvex_engine::Edit{ed::ResizeComment{{0, 0, 9, 9}, 0, 2}}, 7);
  EXPECT_TRUE(f.preview.layers->hold);
  // This edit is of comment 1, not the selected 2, so the preview can't be carried over to the new
  // count.
  sd::after_edit(f.preview, folvex_engine::Edit{ed::MoveComment{0, 1, 5, 5}}, 8);
  EXPECT_FALSE(f.preview.layers);
  EXPECT_FALSE(f.preview.key);

  // Through the view: its page image's arrival ends the hold, and an inactive tab drops all.
  folvex_ui::canvas::DocView view = folvex_ui::canvas::DocView::make({}, f.info, {});
  // The layers get their background pool from the fixture. The view's own page images come from
  // the separate pool below, with its own log.
  sd::change_key(view.signature_preview, sd::Key{5, 0, 2}, f.info, f.sources);
  ASSERT_TRUE(view.signature_preview.layers);
  view.signature_preview.layers->hold = true;
  LoggedPool pool;
  pool.log = std::make_shared<PoolLog>();
  RenderedPage page;
  // Page image tags use the scale times 65536, so scale 1 has the tag 65536, where a background
  // request would have 1000.
  page.request = RenderRequest{0, static_cast<std::uint64_t>(std::llround(1.0 * 65536.0)),
                               std::nullopt, 1.0f};
  page.width = 612;
  page.height = 792;
  page.pixels.assign(612u * 792, 0xffffffffu);
  // Stands in for a frame that asked for page 0 and had it in view, as no frame is drawn in this
  // test.
  view.sent_requests = {page.request};
  view.visible_pages = {0};
  pool.log->done.push_back(page);
  view.receive(f.textures, pool);
  // Shows the image was really taken in, so the end of the hold below comes from its arrival.
  ASSERT_TRUE(view.page_tex.contains(0));
  ASSERT_TRUE(view.signature_preview.layers);
  EXPECT_FALSE(view.signature_preview.layers->hold);
  view.give_up_render(pool);
  EXPECT_FALSE(view.signature_preview.layers);
}

}  // namespace
}  // namespace signature_drag_test
