// The thumbnail service on real render pools: the thread budget, pages dropped when a card
// collapses, the size limits of card and preview images, the texture budget, results of removed
// cards, and failed thumbnails drawn again after an unlock. Each test waits for the pools' own
// wake-ups, never for a guessed time.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine_grid/thumbs.h"

namespace thumbs_service_test {

using namespace folvex_ui::combine_grid;
namespace cu = folvex_ui::combine_ui;
namespace canvas = folvex_ui::canvas;
using Clock = std::chrono::steady_clock;

// Steady time, so the value handed to the service cannot run backwards between two frames,
// whatever happens to the wall clock.
double seconds_now() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Textures in memory that remember what was made, and a waker the tests wait on.
class WatchedTextures final : public canvas::TextureMaker {
 public:
  // Shared with the wakers: each callable from waker() holds its own reference, so a worker that
  // finishes late can still lock and count after the WatchedTextures is gone.
  struct Wakes {
    std::mutex lock;
    std::condition_variable changed;
    std::size_t count = 0;
  };
  // Ignores the pixels and keeps only a weak reference, so a texture lives exactly as long as the
  // code under test holds its handle. Ids come from the same counter as `made`, starting at 1,
  // which makes `made` the number of uploads so far.
  canvas::TextureHandle make(std::string name, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint32_t>) override {
    auto t = std::make_shared<canvas::Texture>();
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->gui_id = ++made;
    live.push_back(t);
    return t;
  }
  // Remembers only the latest request. frames_until clears it before a frame and reads a value of
  // zero after it as a wish for another frame at once.
  void request_redraw(std::chrono::nanoseconds after) override { last_redraw = after; }
  std::uint32_t max_side() const override { return 4096; }
  std::function<void()> waker() override {
    return [w = wakes] {
      std::lock_guard hold(w->lock);
      ++w->count;
      w->changed.notify_all();
    };
  }
  // Read this before starting the work to be waited for. Read afterwards, it could already include
  // that work's wake-up, and wait_past would then sit waiting for one more.
  std::size_t wake_count() {
    std::lock_guard hold(wakes->lock);
    return wakes->count;
  }
  // Until a worker wakes after `seen` wake-ups; false after the deadline.
  bool wait_past(std::size_t seen) {
    // The count is compared under the lock, so a wake-up that came between reading `seen` and this
    // wait is noticed at once and not lost.
    std::unique_lock hold(wakes->lock);
    return wakes->changed.wait_for(hold, std::chrono::seconds(60), [&] { return wakes->count > seen; });
  }
  // A weak reference expires with the last handle, so this falls when the service lets go of a
  // texture and shows that eviction really freed it.
  std::size_t alive() const {
    return static_cast<std::size_t>(std::ranges::count_if(live, [](const auto& w) { return !w.expired(); }));
  }

  std::shared_ptr<Wakes> wakes = std::make_shared<Wakes>();
  std::vector<std::weak_ptr<const canvas::Texture>> live;
  std::uint64_t made = 0;
  std::optional<std::chrono::nanoseconds> last_redraw;
};

// Threads of this process whose name starts "folvex-render".
std::size_t render_threads() {
  // Counts through Linux's /proc, where each thread has a directory with its name in `comm`. The
  // kernel keeps 15 bytes of a name and the prefix takes 13, so it is never cut. A thread that
  // ends before its file is read gives an empty name and counts as none.
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    n += name.starts_with("folvex-render");
  }
  return n;
}

// Earlier tests' retired pools end on their own; these tests count from none.
void wait_for_no_render_threads() {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (render_threads() > 0 && Clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(render_threads(), 0u);
}

// Object 1 is the catalog, 2 the page tree and the pages follow from 3: two pages give /Kids [3 0
// R 4 0 R ] and /Count 2. The numbers in `kids` and in the second loop must stay in step.
folvex_cos::bytes::SharedBuffer pages_pdf(std::size_t pages, int width, int height) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (std::size_t i = 0; i < pages; ++i) kids += fmt::format("{} 0 R ", 3 + i);
  objects.push_back({1, "<< /Type /Catalog /Pages 2 0 R >>"});
  objects.push_back({2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages)});
  for (std::size_t i = 0; i < pages; ++i)
    objects.push_back({static_cast<std::uint32_t>(3 + i),
                       fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] >>", width, height)});
  const std::string text = folvex_testing::pdf_with_objects(objects);
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

// The page count and sizes are taken on trust, not read from the bytes, so a one-page PDF can
// stand for forty pages where nothing is rendered. Id and origin are equal here, and thumbnails
// are keyed by origin.
cu::CombineFile staged(std::uint64_t id, folvex_cos::bytes::SharedBuffer bytes, std::size_t pages,
                       float width, float height) {
  cu::CombineFile f;
  f.name = fmt::format("file{}.pdf", id);
  f.id = f.origin = id;
  f.bytes = std::move(bytes);
  f.pages = pages;
  f.sizes = std::make_shared<const std::vector<std::pair<float, float>>>(pages, std::pair{width, height});
  f.auth = cu::next_auth();
  return f;
}

// What a card asks for: its page at scale 1 unless it has a usable texture already.
void card_wants(Thumbs& thumbs, const cu::CombineFile& file, std::size_t page, float scale = 0.25f) {
  // The key is rounded up to sixteens while the image is drawn at `scale`: a 200 by 300 page at
  // 0.25 asks under the key 64 by 80 and comes back 50 by 75. A fresh or failed entry adds no
  // want, so this can be called every frame.
  const auto [w, h] = (*file.sizes)[page];
  const SizeKey size = size_key(w * scale, h * scale);
  const Source source = source_of(file);
  if (std::holds_alternative<look::Stale>(thumbs.look(file.origin, page, source, page, size)))
    thumbs.wants.push_back({file.bytes, {file.origin, page}, source, page, size, file.password, scale, true});
}

// Frames until `done`, waiting for a worker between frames that took nothing.
template <typename Frame, typename Done>
void frames_until(WatchedTextures& textures, Frame frame, Done done) {
  // The bound ends a run in which every frame keeps asking for an immediate redraw and so never
  // reaches the wait.
  for (int i = 0; i < 10000; ++i) {
    // Taken before the frame, so that a worker started by the frame and finished before it returns
    // still counts as news.
    const std::size_t seen = textures.wake_count();
    textures.last_redraw.reset();
    frame();
    if (done()) return;
    // An empty optional is unequal to zero, so a frame that asked for nothing, or for a later
    // redraw, waits for a worker. Only a request for a redraw at once skips the wait, because work
    // is then left that no wake-up would announce.
    if (textures.last_redraw != std::chrono::nanoseconds(0)) ASSERT_TRUE(textures.wait_past(seen));
  }
  FAIL() << "never done";
}

bool ready(const ThumbState& s) { return std::holds_alternative<thumb_state::Ready>(s); }

TEST(CombineThumbsService, AnExpandedTenPageFileStartsThreePoolsAndReusesThem) {
  // Must come first: render_threads counts the whole process, so a pool still ending from an
  // earlier test would break the limit checked in every frame.
  wait_for_no_render_threads();
  auto app = folvex_ui::FolvexApp::make();
  WatchedTextures textures;
  app.combine_files.push_back(staged(1, pages_pdf(10, 200, 300), 10, 200, 300));
  app.combine.expanded = {1};
  // The reference holds only while combine_files does not grow or shrink, so add files above this
  // line.
  const auto& file = app.combine_files[0];
  const auto frame = [&] {
    for (std::size_t p = 0; p < 10; ++p) card_wants(app.combine_thumbs, file, p);
    app.combine_thumbs_frame(textures, seconds_now());
    EXPECT_LE(app.combine_thumbs.jobs.size(), max_thumb_threads);
    EXPECT_LE(render_threads(), max_thumb_threads);
  };
  frame();
  // Ten pages were asked for, yet one frame starts only three jobs; the other seven wait for a
  // later frame to ask again.
  EXPECT_EQ(app.combine_thumbs.jobs.size(), 3u);
  EXPECT_TRUE(app.combine_thumbs.opens.empty());
  EXPECT_TRUE(app.combine_thumbs.retiring.empty());
  frames_until(textures, frame, [&] {
    for (std::size_t p = 0; p < 10; ++p)
      if (!ready(app.combine_thumbs.state(1, p))) return false;
    return true;
  });
  // Every later page went to a pool that had finished with the same file: none was retired.
  EXPECT_TRUE(app.combine_thumbs.retiring.empty());
  EXPECT_EQ(debug_text(app.combine_thumbnails()[0]), "Ready { page: 0, width: 50, height: 75 }");
  // Pages were asked for again in each frame until they were ready, yet each was uploaded once.
  EXPECT_EQ(textures.made, 10u);
}

TEST(CombineThumbsService, CollapsingDropsTheOtherPagesAFrameLater) {
  auto app = folvex_ui::FolvexApp::make();
  WatchedTextures textures;
  app.combine_files.push_back(staged(4, pages_pdf(5, 100, 100), 5, 100, 100));
  // Three of the five pages are in the range, so the expanded card shows page indexes 0, 1 and 2.
  app.combine_files[0].range = "1-3";
  app.combine.expanded = {4};
  const auto& file = app.combine_files[0];
  frames_until(
      textures,
      [&] {
        for (std::size_t p = 0; p < 3; ++p) card_wants(app.combine_thumbs, file, p);
        app.combine_thumbs_frame(textures, seconds_now());
      },
      [&] { return ready(app.combine_thumbs.state(4, 0)) && ready(app.combine_thumbs.state(4, 1)) &&
                   ready(app.combine_thumbs.state(4, 2)); });
  // The answer is the file's position in the list, not its id, which is 4.
  EXPECT_EQ(app.combine_expanded(), std::vector<std::size_t>{0});
  EXPECT_EQ(textures.alive(), 3u);
  // Nothing is asked for in the next frame. Page 0 survives because the collapsed card still shows
  // it, while the other two entries go together with their textures.
  app.combine.expanded.clear();
  app.combine_thumbs_frame(textures, seconds_now());
  EXPECT_TRUE(ready(app.combine_thumbs.state(4, 0)));
  EXPECT_TRUE(std::holds_alternative<thumb_state::None>(app.combine_thumbs.state(4, 1)));
  EXPECT_TRUE(std::holds_alternative<thumb_state::None>(app.combine_thumbs.state(4, 2)));
  EXPECT_EQ(textures.alive(), 1u);
}

TEST(CombineThumbsService, LeavingTheTabClosesThePreview) {
  auto app = folvex_ui::FolvexApp::make();
  WatchedTextures textures;
  app.combine_files.push_back(staged(2, pages_pdf(3, 100, 100), 3, 100, 100));
  app.show_combine();
  app.combine.preview = cu::Preview{2, 1, 1, {}};
  // A frame runs before the checks to show that the preview survives it while the tab is current.
  app.combine_thumbs_frame(textures, seconds_now());
  ASSERT_TRUE(app.combine_preview());
  EXPECT_EQ(std::get<0>(*app.combine_preview()), "file2.pdf");
  EXPECT_EQ(std::get<1>(*app.combine_preview()), 1u);
  // Clearing the flag alone closes nothing; the next frame sees it and drops the preview.
  app.combine.current = false;
  app.combine_thumbs_frame(textures, seconds_now());
  EXPECT_FALSE(app.combine.preview);
  EXPECT_FALSE(app.combine_preview());
}

// The service on its own, with what is on show set by hand.
struct Service {
  Thumbs thumbs;
  WatchedTextures textures;
  Shown shown;
  std::optional<PreviewTarget> preview;
  void show(const cu::CombineFile& file, std::vector<std::size_t> pages) {
    shown[file.origin] = {std::move(pages), source_of(file)};
  }
  void frame() { serve(thumbs, shown, preview, seconds_now(), textures); }
};

TEST(CombineThumbsService, ACardImageOverTheSideLimitIsRefusedWhereAPreviewIsNot) {
  Service s;
  const auto wide = staged(9, pages_pdf(1, 1537, 100), 1, 1537, 100);
  s.show(wide, {0});
  frames_until(
      s.textures, [&] { card_wants(s.thumbs, wide, 0, 1.0f); s.frame(); },
      [&] { return !std::holds_alternative<thumb_state::None>(s.thumbs.state(9, 0)) &&
                   !std::holds_alternative<thumb_state::Pending>(s.thumbs.state(9, 0)); });
  EXPECT_EQ(debug_text(s.thumbs.state(9, 0)), "Failed(\"the thumbnail came back 1537\u00D7100 pixels\")");
  // The image is measured before it becomes a texture, so the refused one was never uploaded.
  EXPECT_EQ(s.textures.made, 0u);
  // The refusal keeps the pool for the next page of the file.
  EXPECT_EQ(s.thumbs.opens.size(), 1u);

  // Same file and page, but kept under preview_origin, so the card's failure does not answer for
  // the preview.
  s.preview = PreviewTarget{source_of(wide), 0};
  const SizeKey size = size_key(1537, 100);
  frames_until(
      s.textures,
      [&] {
        // States are told apart by their position in the variant: at 0 nothing is known and the
        // page is asked for, from 2 on it is settled as ready or failed. Reordering the
        // alternatives would break these checks.
        if (s.thumbs.state(preview_origin, 0).index() == 0)
          s.thumbs.wants.push_back({wide.bytes, {preview_origin, 0}, source_of(wide), 0, size, {}, 1.0f, true});
        s.frame();
      },
      [&] { return s.thumbs.state(preview_origin, 0).index() >= 2; });
  EXPECT_EQ(debug_text(s.thumbs.state(preview_origin, 0)), "Ready { page: 0, width: 1537, height: 100 }");
}

TEST(CombineThumbsService, CardTexturesOnScreenStayAndTheOthersGoOldestFirstToTheBudget) {
  Service s;
  // What one 512 by 512 texture takes at four bytes a pixel: 512 × 512 × 4 = 1048576.
  constexpr std::uint64_t mib = 1048576;
  cu::CombineFile file = staged(3, pages_pdf(1, 10, 10), 40, 10, 10);
  std::vector<std::size_t> pages;
  for (std::size_t p = 0; p < 40; ++p) {
    pages.push_back(p);
    // The entries are planted directly, so no page is rendered. Their source must match the
    // file's, since a lookup with another source does not mark an entry as used. The entry holds
    // the only handle, so alive() follows the entries.
    s.thumbs.entries[ThumbKey{3, p}] = Entry{s.textures.make("t", 512, 512, {}), {}, source_of(file), p, {512, 512}, 0, mib};
  }
  s.show(file, pages);
  // Forty on screen: looked up in this frame, nothing goes.
  for (std::size_t p = 0; p < 40; ++p) (void)s.thumbs.look(3, p, source_of(file), p, {512, 512});
  // The lookups above are made only for their side effect of stamping the entry with the current
  // frame. Being on screen outweighs the budget, so all forty stay.
  s.frame();
  EXPECT_EQ(s.thumbs.entries.size(), 40u);
  // Scrolled: the first ten were used a frame ago, the last twenty now; the ten in between
  // were used one frame earlier still.
  for (std::size_t p = 0; p < 10; ++p) (void)s.thumbs.look(3, p, source_of(file), p, {512, 512});
  s.frame();
  for (std::size_t p = 20; p < 40; ++p) (void)s.thumbs.look(3, p, source_of(file), p, {512, 512});
  s.frame();
  // Forty entries of one MiB leave 32, so eight had to go. Pages 10 to 19 are the least recently
  // used, and equal age goes by page number: 10 to 17 are dropped, 18 and 19 stay.
  EXPECT_EQ(s.thumbs.entries.size(), 32u);
  for (std::size_t p = 10; p < 18; ++p) EXPECT_FALSE(s.thumbs.entries.contains((ThumbKey{3, p}))) << p;
  for (std::size_t p : {0, 9, 18, 19, 20, 39}) EXPECT_TRUE(s.thumbs.entries.contains((ThumbKey{3, p}))) << p;
  EXPECT_EQ(s.textures.alive(), 32u);
}

TEST(CombineThumbsService, AResultForARemovedCardIsNeverUploaded) {
  Service s;
  const auto file = staged(6, pages_pdf(1, 200, 200), 1, 200, 200);
  s.show(file, {0});
  // Read before the job starts, or a quick worker's wake-up would be missed by the wait below.
  const std::size_t seen = s.textures.wake_count();
  card_wants(s.thumbs, file, 0);
  s.frame();
  ASSERT_EQ(s.thumbs.jobs.size(), 1u);
  ASSERT_TRUE(s.textures.wait_past(seen));  // the image is finished
  // The card goes after its image is finished but before a frame has collected it, the one moment
  // when a result exists that no card wants.
  s.shown.clear();
  s.frame();
  s.frame();
  EXPECT_TRUE(s.thumbs.jobs.empty());
  EXPECT_TRUE(s.thumbs.entries.empty());
  EXPECT_EQ(s.textures.made, 0u);
  // Holds only if `opens` is empty: the removed file's pool is not kept for reuse, though it may
  // still be among the retiring ones.
  EXPECT_EQ(s.thumbs.retiring.size() + s.thumbs.opens.size(), s.thumbs.retiring.size());
}

TEST(CombineThumbsService, AFailedThumbnailIsDrawnAgainOnlyAfterAnUnlock) {
  const auto path = folvex_testing::corpus_dir() / "qpdf" / "enc-XI-R6,V5,U=view,O=master.pdf";
  const auto raw = folvex_testing::read_file(path);
  Service s;
  auto file = staged(8, std::make_shared<const std::vector<std::uint8_t>>(raw), 1, 612, 792);
  s.show(file, {0});
  // True for ready as well as failed, so a wrong success ends the loop and is reported by the
  // assertion instead of running to the deadline.
  const auto settled = [&] { return s.thumbs.state(8, 0).index() >= 2; };
  frames_until(s.textures, [&] { card_wants(s.thumbs, file, 0); s.frame(); }, settled);
  ASSERT_TRUE(std::holds_alternative<thumb_state::Failed>(s.thumbs.state(8, 0)))
      << debug_text(s.thumbs.state(8, 0));
  // The same source is never asked again.
  const Source before = source_of(file);
  // Queued by hand because card_wants stops at the failed lookup and would ask for nothing. This
  // way the service itself has to turn the repeat down. The size is the one card_wants would use:
  // 612 × 0.25 = 153 and 792 × 0.25 = 198.
  s.thumbs.wants.push_back({file.bytes, {8, 0}, before, 0, size_key(153, 198), {}, 0.25f, true});
  s.frame();
  EXPECT_TRUE(s.thumbs.jobs.empty());
  EXPECT_TRUE(std::holds_alternative<thumb_state::Failed>(s.thumbs.state(8, 0)));

  file.password = std::make_shared<const cu::Secret>("view");
  // The new stamp gives the file a different source, so the stored failure no longer answers for
  // it and card_wants asks again. show() must follow, or the service would still hold the old
  // source as the one on display.
  file.auth = cu::next_auth();
  s.show(file, {0});
  frames_until(s.textures, [&] { card_wants(s.thumbs, file, 0); s.frame(); },
               [&] { return ready(s.thumbs.state(8, 0)); });
  EXPECT_EQ(s.textures.made, 1u);
}

}  // namespace thumbs_service_test
