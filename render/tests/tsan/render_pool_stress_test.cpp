#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "folvex/render/raster/render_pool.h"
#include "../../src/raster/worker_exit.h"
#include "../pdf_maker.h"

namespace folvex_render::raster {
namespace {

using namespace std::chrono_literals;

TEST(RenderPoolStressTest, RandomQueuesAndCollectingStayClean) {
  auto bytes = folvex_render_tests::make_pdf(std::vector<folvex_render_tests::PageSpec>(6));
  std::mt19937 rng(12345);
  for (int round = 0; round < 3; ++round) {
    auto pool = RenderPool::with_mode(bytes, 3, {}, false);
    auto until = std::chrono::steady_clock::now() + 1s;
    std::size_t received = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (rng() % 3 == 0) {
        std::vector<RenderRequest> want;
        std::size_t n = rng() % 8;
        for (std::size_t i = 0; i < n; ++i) {
          RenderRequest r;
          r.page = rng() % 7;  // one past the end now and then
          r.scale = 0.1f * static_cast<float>(1 + rng() % 3);
          r.kind = rng() % 4 == 0 ? RenderKind::Text : RenderKind::Image;
          if (rng() % 3 == 0) r.tile = Tile{static_cast<std::uint32_t>(rng() % 50), static_cast<std::uint32_t>(rng() % 50), 32, 32};
          want.push_back(r);
        }
        pool.set_queue(want);
      }
      while (auto r = pool.try_recv()) ++received;
      std::this_thread::sleep_for(1ms);
    }
    // The queue changed too often for anything to finish on a slow machine: one last request
    // is left to finish (20 s: a loaded machine under the thread checker).
    RenderRequest last;
    last.page = 0;
    last.scale = 0.1f;
    pool.set_queue({last});
    for (const auto stop = std::chrono::steady_clock::now() + 20s;
         received == 0 && std::chrono::steady_clock::now() < stop; std::this_thread::sleep_for(1ms)) {
      while (auto r = pool.try_recv()) ++received;
    }
    EXPECT_GT(received, 0u);
  }
  // The dropped pools' workers end on their own: under the sanitizer's eyes, not after it.
  const auto stop = std::chrono::steady_clock::now() + 20s;
  while (worker_exit::live() > 0 && std::chrono::steady_clock::now() < stop)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(worker_exit::live(), 0);
}

}  // namespace
}  // namespace folvex_render::raster
