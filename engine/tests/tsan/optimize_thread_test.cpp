// An optimisation job works on its own thread while the UI thread draws and edits the document
// it came from: the two share only the parsed-object caches.
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "../session_test_support.h"
#include "folvex/engine/optimizer.h"
#include "folvex/engine/session.h"

namespace {

TEST(OptimizeThread, WorksWhileTheDocumentIsDrawnAndEdited) {
  constexpr int pages = 6;
  folvex_engine::Session session;
  auto id = session.open("job.pdf", std::nullopt,
                         folvex_engine_tests::buffer_of(folvex_engine_tests::text_pages_pdf(pages)),
                         std::nullopt);
  ASSERT_TRUE(id);
  auto job = session.optimize_job(*id, folvex_optimize::reduce_file_size_defaults(), {});
  ASSERT_TRUE(job);

  std::optional<std::size_t> written;
  std::string failure;
  std::thread worker([&, job = std::move(*job)]() mutable {
    try {
      pthread_setname_np(pthread_self(), "folvex-optimize");
      auto done = folvex_engine::optimizer::OptimizeJob::work(std::move(job), {});
      if (done)
        written = done->bytes->size();
      else
        failure = done.error().message();
    } catch (...) {
    }
  });

  // Meanwhile: draw the first page a few times, waiting for each result, and edit.
  auto &record = *session.find(*id);
  std::mutex lock;
  std::condition_variable ready;
  bool woken = false;
  for (int round = 0; round < 3; ++round) {
    {
      std::lock_guard guard(lock);
      woken = false;
    }
    // An edit gives the record a new pool: each round wakes on the one it draws with.
    record.pool.set_result_waker([&] {
      std::lock_guard guard(lock);
      woken = true;
      ready.notify_one();
    });
    record.pool.set_queue({folvex_render::raster::RenderRequest{.page = 0, .scale = 1.0f}});
    std::optional<folvex_render::raster::RenderedPage> page;
    while (!(page = record.pool.try_recv())) {
      std::unique_lock guard(lock);
      ready.wait(guard, [&] { return woken; });
      woken = false;
    }
    EXPECT_FALSE(page->error);
    record.pool.set_queue({});
    record.pool.set_result_waker({});
    EXPECT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{0}, 90}));
  }
  worker.join();
  ASSERT_TRUE(written) << failure;
  EXPECT_GT(*written, 0u);
}

} // namespace
