// An export job runs on its own thread while the document it came from is edited and closed.
#include <pthread.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "../session_test_support.h"
#include "folvex/engine/export.h"
#include "folvex/engine/session.h"

namespace {

// Takes the export source from the open document first and moves it into the job, whose code then
// leaves the session alone while the main thread edits and clears it. The job writes text and
// images without a lock, so they are read only after the join.
TEST(ExportThread, RunsWhileTheDocumentIsEditedAndClosed) {
  constexpr int pages = 6;
  folvex_engine::Session session;
  auto id = session.open("job.pdf", std::nullopt,
                         folvex_engine_tests::buffer_of(folvex_engine_tests::text_pages_pdf(pages)),
                         std::nullopt);
  ASSERT_TRUE(id);
  auto source = session.find(*id)->export_source();
  std::atomic<int> done{0};
  std::string text;
  std::size_t images = 0;
  std::thread job([&, source = std::move(source)]() mutable {
    try {
      pthread_setname_np(pthread_self(), "folvex-export");
      folvex_engine::export_::Exporter exporter(std::move(source));
      for (std::uint64_t p = 0; p < pages; ++p) {
        if (auto png = exporter.image(p, 0, 0, 72)) ++images;
        if (auto t = exporter.text(p)) text += *t;
      }
    } catch (...) {
    }
    // Reached after an exception too, so a failed export shows in the image and text checks below.
    done = 1;
  });
  // Meanwhile: turn pages, then close the document.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{0, 1}, 90}));
  session.documents.clear();
  job.join();
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(images, std::size_t{pages});
  // One "Page" for each of the six pages.
  EXPECT_EQ(text, "PagePagePagePagePagePage");
}

} // namespace
