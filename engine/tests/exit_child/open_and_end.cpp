// A fresh program for the exit tests: opens a file as the program does (page 1 drawn first, the
// rest of the summary read after it), waits for page 1's image and ends at once, while the
// summary, render and freeing threads are still at work.
//   folvex_engine_open_and_end FILE return|exit
// return: main returns, closing the session on the way; exit: std::exit with the session open.
// Exits 0 once page 1 has arrived, 2 when the opening or the page failed; a sanitizer's report
// makes it fail too.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "folvex/engine/open_first.h"
#include "folvex/engine/session.h"

namespace {

constexpr auto page_wait = std::chrono::seconds(120); // a sanitizer build on a loaded machine

const folvex_render::raster::RenderRequest page_one{.page = 0, .tile = {}, .scale = 96.0f / 72.0f};

// Page 1's image from the record's pool; false when it failed or never came.
bool first_image(folvex_engine::Document &record) {
  struct Woken {
    std::mutex lock;
    std::condition_variable changed;
    bool ready = false;
  };
  auto woken = std::make_shared<Woken>();
  record.pool.set_result_waker([woken] {
    {
      std::lock_guard guard(woken->lock);
      woken->ready = true;
    }
    woken->changed.notify_all();
  });
  record.pool.set_queue({page_one});
  const auto until = std::chrono::steady_clock::now() + page_wait;
  for (;;) {
    if (auto page = record.pool.try_recv()) {
      if (page->error) {
        std::fprintf(stderr, "page 1 failed: %s\n", page->error->c_str());
        return false;
      }
      if (page->width > 0)
        return true;
    }
    std::unique_lock guard(woken->lock);
    // The pool's time limit is kept by try_recv: it is called now and then even without news.
    woken->changed.wait_for(guard, std::chrono::milliseconds(50), [&] { return woken->ready; });
    woken->ready = false;
    if (std::chrono::steady_clock::now() > until) {
      std::fprintf(stderr, "page 1 never arrived\n");
      return false;
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    return 64;
  const std::string mode = argv[2];
  std::ifstream in(argv[1], std::ios::binary);
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  auto session = std::make_unique<folvex_engine::Session>();
  auto id = folvex_engine::open_drawing_first(
      *session, "file.pdf", std::string(argv[1]), bytes, std::nullopt,
      [](const folvex_render::inspect::PageInfo &, std::size_t) { return page_one; },
      folvex_engine::OpenRest::Later);
  if (!id) {
    std::fprintf(stderr, "opening failed: %s\n", id.error().message().c_str());
    return 2;
  }
  if (!first_image(session->documents.front()))
    return 2;
  if (mode == "exit")
    std::exit(0);
  return 0;
}
