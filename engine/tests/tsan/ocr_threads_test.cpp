// Two recognition jobs share the one engine on threads of their own while the UI thread draws
// the document's pages, then both are applied on the UI thread.
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../session_test_support.h"
#include "folvex/engine/session.h"

namespace {

// An image-only page of words drawn by ImageMagick, 200 pixels an inch (gray samples).
std::string scanned_page(const folvex_testing::TempDir &tmp) {
  // At 200 pixels an inch, 900 by 260 pixels become 324 by 93 points: 260 * 72 / 200 is 93.6,
  // which integer division cuts to 93.
  constexpr int w = 900, h = 260;
  const std::string raw = (tmp / "page.gray").string();
  const auto made = folvex_testing::run_tool(
      {"convert", "-size", fmt::format("{}x{}", w, h), "xc:white", "-font", "DejaVu-Sans",
       "-pointsize", "30", "-fill", "black", "-annotate", "+40+80",
       "Seven ships sailed east at dawn\nwhile gulls circled the old harbour\nand bells rang "
       "over the quiet town",
       "-depth", "8", "gray:" + raw});
  EXPECT_EQ(made.exit_code, 0) << "ImageMagick is needed (scripts/install-deps)";
  const auto px = folvex_testing::read_file(raw);
  // Raw gray output has no header and one byte a pixel, so 900 * 260 gives exactly 234,000 bytes.
  EXPECT_EQ(px.size(), std::size_t(w) * h);
  const std::string content = fmt::format("q {} 0 0 {} 0 0 cm /Im1 Do Q", w * 72 / 200, h * 72 / 200);
  // The object references count from 1 in list order. Pages 3 and 6 share content 4 and image 5,
  // so both jobs have the same words to find.
  return folvex_engine_tests::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
       fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Contents 4 0 R "
                   "/Resources << /XObject << /Im1 5 0 R >> >> >>",
                   w * 72 / 200, h * 72 / 200),
       fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
       fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceGray "
                   "/BitsPerComponent 8 /Length {} >>\nstream\n{}\nendstream",
                   w, h, px.size(), std::string(px.begin(), px.end())),
       fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Contents 4 0 R "
                   "/Resources << /XObject << /Im1 5 0 R >> >> >>",
                   w * 72 / 200, h * 72 / 200)});
}

TEST(OcrThreads, TwoJobsShareTheEngineWhileTheUiThreadDraws) {
  folvex_testing::TempDir tmp;
  folvex_engine::Session session;
  auto id = session.open("scan.pdf", std::nullopt, folvex_engine_tests::buffer_of(scanned_page(tmp)),
                         std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const std::vector<std::size_t> first{0}, second{1};
  auto job_a = session.ocr_job(*id, first, {"en", 200, true});
  auto job_b = session.ocr_job(*id, second, {"en", 200, true});
  ASSERT_TRUE(job_a && job_b);

  // Each job's progress is an event the UI thread draws a page at, until both jobs end.
  std::mutex lock; // guards events and finished
  std::condition_variable changed;
  int events = 0, finished = 0;
  std::vector<folvex_engine::ocr::OcrPage> pages_a, pages_b;
  // Each thread fills its own vector without the lock, which holds because the main thread reads
  // them only after both joins. If the engine is unavailable or the job throws, the vector stays
  // empty and the size checks below report it.
  const auto work = [&](const folvex_engine::ocr::OcrJob &job, std::vector<folvex_engine::ocr::OcrPage> &out) {
    try {
      pthread_setname_np(pthread_self(), "folvex-ocr");
      auto engine = folvex_engine::ocr::engine();
      if (engine)
        out = job.run(**engine, [&](std::size_t, std::size_t) {
          std::lock_guard guard(lock);
          ++events;
          changed.notify_all();
          return true;
        });
    } catch (...) {
    }
    // Counted after a failure as well: the drawing loop ends only when finished reaches 2, and
    // would otherwise wait forever.
    std::lock_guard guard(lock);
    ++finished;
    changed.notify_all();
  };
  std::thread a(work, std::cref(*job_a), std::ref(pages_a));
  std::thread b(work, std::cref(*job_b), std::ref(pages_b));
  folvex_render::raster::PageRenderer ui(session.find(*id)->display_bytes, {});
  std::size_t drawn = 0;
  for (int seen = 0;;) {
    {
      std::unique_lock guard(lock);
      // Events that arrive during a draw are merged: if seen is 1 and events has reached 4, one
      // page is drawn and seen becomes 4. Once both jobs have ended the loop stops, even with
      // events not yet drawn.
      changed.wait(guard, [&] { return events > seen || finished == 2; });
      if (finished == 2)
        break;
      seen = events;
    }
    // The lock is released by now, so the jobs can go on reporting progress while the page is
    // drawn.
    folvex_render::raster::RenderRequest request;
    // Alternates between the two pages, 0, 1, 0 and so on.
    request.page = drawn % 2;
    request.scale = 0.5f;
    EXPECT_FALSE(ui.render(request).error);
    ++drawn;
  }
  a.join();
  b.join();
  EXPECT_GT(drawn, 0u);
  ASSERT_EQ(pages_a.size(), 1u);
  ASSERT_EQ(pages_b.size(), 1u);
  // The three lines of the scan hold 6, 6 and 7 words.
  EXPECT_EQ(pages_a[0].words.size(), 19u);
  EXPECT_EQ(pages_b[0].words.size(), 19u);
  // Both results go into one vector so that a single call applies them, giving 19 + 19 = 38 words.
  pages_a.insert(pages_a.end(), pages_b.begin(), pages_b.end());
  const auto applied = session.apply_ocr(*id, pages_a);
  ASSERT_TRUE(applied) << applied.error().message();
  EXPECT_EQ(*applied, 38u);
}

} // namespace
