#include "folvex/render/render_pool.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>

#include "pdf_maker.h"
#include "../src/worker_exit.h"

namespace folvex_render::raster {
namespace {

using namespace std::chrono_literals;
using folvex_render_tests::make_pdf;

// Pages listed here hang in drawing until their request is cancelled (or 5 s pass).
std::atomic<std::int64_t> g_hang_page{-1};
std::atomic<int> g_hangs{0};

void hang(const RenderRequest& r, const std::atomic<bool>* cancel) {
  if (static_cast<std::int64_t>(r.page) != g_hang_page.load()) return;
  ++g_hangs;
  auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until && !(cancel && cancel->load()))
    std::this_thread::sleep_for(2ms);
}

class RenderPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hang_page = -1;
    g_hangs = 0;
    set_stall_hook_for_testing(hang);
  }
  void TearDown() override {
    g_hang_page = -1;
    set_stall_hook_for_testing(nullptr);
  }
  static Bytes doc(int pages) { return make_pdf(std::vector<folvex_render_tests::PageSpec>(pages)); }
};

RenderRequest image(std::uint64_t page, float scale = 0.25f) {
  RenderRequest r;
  r.page = page;
  r.scale = scale;
  return r;
}

// Collects results until `n` arrived or the time runs out.
std::vector<RenderedPage> collect(RenderPool& pool, std::size_t n, std::chrono::milliseconds max = 10s) {
  std::vector<RenderedPage> out;
  auto until = std::chrono::steady_clock::now() + max;
  while (out.size() < n && std::chrono::steady_clock::now() < until) {
    if (auto r = pool.try_recv()) out.push_back(std::move(*r));
    else std::this_thread::sleep_for(2ms);
  }
  return out;
}

TEST_F(RenderPoolTest, RendersWantedPagesOnWorkersAndDropsUnwanted) {
  auto pool = RenderPool::with_mode(doc(4), 3, {}, false);
  EXPECT_EQ(pool.threads(), 3u);
  std::vector<RenderRequest> want = {image(2), image(0), image(0), image(3)};
  RenderRequest text = image(1);
  text.kind = RenderKind::Text;
  want.push_back(text);
  pool.set_queue(want);
  auto got = collect(pool, 4);
  ASSERT_EQ(got.size(), 4u);
  for (auto& r : got) {
    EXPECT_FALSE(r.error) << *r.error;
    if (r.request.kind == RenderKind::Text) {
      ASSERT_TRUE(r.text);
      EXPECT_EQ(r.text->glyphs.size(), 5u);  // Hello
    } else {
      EXPECT_EQ(r.width, 153u);
    }
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(pool.try_recv());  // the duplicate was one request
}

// The owner waits on the waker instead of polling: every queued result calls it once, and a
// result is ready to collect when it runs.
TEST_F(RenderPoolTest, TheResultWakerRunsOncePerQueuedResult) {
  auto pool = RenderPool::with_mode(doc(3), 2, {}, false);
  std::mutex lock;
  std::condition_variable changed;
  int wakes = 0;
  pool.set_result_waker([&] {
    std::lock_guard guard(lock);
    ++wakes;
    changed.notify_all();
  });
  pool.set_queue({image(0), image(2)});
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, 10s, [&] { return wakes >= 2; }));
  }
  EXPECT_EQ(collect(pool, 2, 1s).size(), 2u);
  // Without a waker the results still come, and the old one is no longer called.
  pool.set_result_waker({});
  pool.set_queue({image(1)});
  EXPECT_EQ(collect(pool, 1).size(), 1u);
  std::lock_guard guard(lock);
  EXPECT_EQ(wakes, 2);
}

TEST_F(RenderPoolTest, DeliversMostWantedFirst) {
  auto pool = RenderPool::with_mode(doc(4), 1, {}, false);
  std::vector<RenderRequest> want = {image(0), image(1), image(2), image(3)};
  pool.set_queue(want);
  // let all four finish without collecting
  std::this_thread::sleep_for(1500ms);
  std::vector<RenderRequest> order = {image(3), image(0), image(1), image(2)};
  pool.set_queue(order);
  auto got = collect(pool, 4);
  ASSERT_EQ(got.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i].request, order[i]);
  pool.set_queue({});
  EXPECT_FALSE(pool.try_recv());
}

// Finished texts come out together, most wanted first and no more than asked for; the images
// finished among them stay for try_recv.
TEST_F(RenderPoolTest, FinishedTextsComeTogetherInOrderAndImagesStay) {
  std::atomic<int> ready{0};  // outlives the pool, whose workers call the waker
  auto pool = RenderPool::with_mode(doc(4), 2, {}, false);
  const auto text = [](std::uint64_t page) {
    RenderRequest r = image(page);
    r.kind = RenderKind::Text;
    return r;
  };
  pool.set_result_waker([&ready] { ++ready; });
  pool.set_queue({text(0), image(1), text(1), text(2), image(2), text(3)});
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (ready.load() < 6 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(ready.load(), 6);
  const std::vector<RenderRequest> order = {image(2), text(3), text(1), image(1), text(0), text(2)};
  pool.set_queue(order);
  std::vector<RenderRequest> got;
  for (const auto& r : pool.try_recv_texts(3)) {
    EXPECT_TRUE(r.text);
    got.push_back(r.request);
  }
  EXPECT_EQ(got, (std::vector<RenderRequest>{text(3), text(1), text(0)}));
  const auto last = pool.try_recv_texts(3);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].request, text(2));
  EXPECT_TRUE(pool.try_recv_texts(3).empty());
  for (const auto& want : {image(2), image(1)}) {
    const auto r = pool.try_recv();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->request, want);
  }
  EXPECT_FALSE(pool.try_recv());
}

// A parse handed to the pool is the one its workers draw from: told apart here by a parse of
// other bytes whose page is narrower (76 pixels at this scale instead of 153). Once a worker
// has parsed for itself, or when the pool draws inline, the handed parse is refused.
TEST_F(RenderPoolTest, DrawsFromAnAdoptedParseTakenBeforeAnyWorkerParsed) {
  const Bytes narrow = make_pdf({folvex_render_tests::PageSpec{.media = "0 0 304 792"}});
  const auto narrow_parse = [&] { return parse(narrow, RenderConfig{}.parse_settings()); };
  ASSERT_TRUE(narrow_parse());
  {
    auto pool = RenderPool::with_mode(doc(1), 2, {}, false);
    EXPECT_TRUE(pool.adopt_parse(narrow_parse()));
    pool.set_queue({image(0)});
    auto got = collect(pool, 1);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_FALSE(got[0].error) << *got[0].error;
    EXPECT_EQ(got[0].width, 76u);
    EXPECT_FALSE(pool.adopt_parse(narrow_parse()));  // already has one
  }
  {
    auto pool = RenderPool::with_mode(doc(1), 2, {}, false);
    pool.set_queue({image(0)});
    auto got = collect(pool, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(pool.adopt_parse(narrow_parse()));
    pool.set_queue({image(0, 0.5f)});
    got = collect(pool, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].width, 306u);  // its own parse still
  }
  {
    auto pool = RenderPool::with_mode(doc(1), 0, {}, true);
    EXPECT_FALSE(pool.adopt_parse(narrow_parse()));
    pool.set_queue({image(0)});
    auto got = pool.try_recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 153u);
  }
}

TEST_F(RenderPoolTest, SingleThreadModeRendersOnePerCall) {
  auto pool = RenderPool::with_mode(doc(2), 0, {}, true);
  EXPECT_EQ(pool.threads(), 0u);
  pool.set_queue({image(0), image(1)});
  auto a = pool.try_recv();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->request, image(0));
  auto b = pool.try_recv();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->request, image(1));
  EXPECT_FALSE(pool.try_recv());
}

TEST_F(RenderPoolTest, ZeroWorkersStartsOne) {
  auto pool = RenderPool::with_mode(doc(1), 0, {}, false);
  EXPECT_EQ(pool.threads(), 1u);
}

namespace {

// Scheduling policy and niceness of this process's threads named `prefix`…, as the kernel
// reports them in /proc/self/task/*/stat (fields 41 and 19).
std::vector<std::pair<int, int>> policies_and_nices(const std::string& prefix) {
  std::vector<std::pair<int, int>> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (!name.starts_with(prefix)) continue;
    std::ifstream stat_file(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
    if (fields.size() > 38) out.emplace_back(std::stoi(fields[38]), std::stoi(fields[16]));
  }
  return out;
}

}  // namespace

// Waits until this process has exactly one render worker thread in the wanted state.
bool one_worker_reaches(int policy, int nice) {
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(5ms)) {
    const auto seen = policies_and_nices("folvex-render-");
    if (seen.size() == 1 && seen[0] == std::pair{policy, nice}) return true;
  }
  return false;
}

TEST_F(RenderPoolTest, AWorkerIsABatchThreadThatRunsTenBelowItsCreatorAfterItsFirstPage) {
  errno = 0;
  const int creator = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  auto pool = RenderPool::with_mode(doc(2), 1, {}, false);
  // Workers of earlier tests' pools stop on their own; this pool's one is then the only one.
  EXPECT_TRUE(one_worker_reaches(SCHED_BATCH, creator));
  pool.set_queue({image(0)});
  ASSERT_EQ(collect(pool, 1).size(), 1u);
  EXPECT_TRUE(one_worker_reaches(SCHED_BATCH, std::min(creator + 10, 19)));
  pool.set_queue({image(0), image(1)});
  ASSERT_EQ(collect(pool, 1).size(), 1u);
  EXPECT_TRUE(one_worker_reaches(SCHED_BATCH, std::min(creator + 10, 19)));
}

TEST_F(RenderPoolTest, OverrunsRequeueThenFailThenSkip) {
  g_hang_page = 1;
  // two workers: each overrun spends one replacement and one is left to answer afterwards
  auto pool = RenderPool::with_mode(doc(3), 2, {}, false);
  pool.set_time_limit_for_testing(150ms);
  pool.set_queue({image(1)});
  auto got = collect(pool, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error,
            "page 2 took longer than 1 s and was skipped; the page may be damaged or extremely "
            "complex");
  EXPECT_EQ(g_hangs.load(), 2);  // once with the shared parse, once with a private one
  RenderRequest other = image(1, 0.5f);
  pool.set_queue({other});
  got = collect(pool, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error, "page 2 was skipped earlier because rendering failed or took too long");
  // text of the page is not marked
  RenderRequest text = image(1);
  text.kind = RenderKind::Text;
  g_hang_page = -1;
  pool.set_queue({text});
  got = collect(pool, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].error);
}

TEST_F(RenderPoolTest, EveryWorkerGivenUpAnswersPendingRequests) {
  g_hang_page = 0;
  auto pool = RenderPool::with_mode(doc(3), 1, {}, false).without_replacements();
  pool.set_time_limit_for_testing(100ms);
  pool.set_queue({image(0), image(1), image(2)});
  auto got = collect(pool, 2, 5s);
  ASSERT_EQ(got.size(), 2u);
  for (auto& r : got) {
    EXPECT_EQ(r.error, "all render workers exceeded their time limits; close and reopen the "
                       "document to try again");
  }
}

TEST_F(RenderPoolTest, AbandonedRequestAskedAgainIsRendered) {
  // The worker waits in the shared parse while the request is withdrawn; asking for it again
  // must render it, not leave it marked as taken.
  auto pool = RenderPool::with_mode(doc(2), 1, {}, false);
  for (int i = 0; i < 20; ++i) {
    pool.set_queue({image(0)});
    pool.set_queue({});
  }
  pool.set_queue({image(0)});
  auto got = collect(pool, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].error);
}

TEST_F(RenderPoolTest, DroppingWhileBusyReturnsAtOnce) {
  g_hang_page = 0;
  auto pool = std::make_unique<RenderPool>(RenderPool::with_mode(doc(1), 2, {}, false));
  pool->set_queue({image(0)});
  auto until = std::chrono::steady_clock::now() + 2s;
  while (g_hangs.load() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(g_hangs.load(), 1);
  auto start = std::chrono::steady_clock::now();
  Retiring retiring = std::move(*pool).retire();
  pool.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
  until = std::chrono::steady_clock::now() + 5s;
  while (retiring.running() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(retiring.running(), 0u);
}

TEST_F(RenderPoolTest, FullResultBudgetStopsWorkers) {
  std::atomic<int> ready{0};  // outlives the pool, whose workers call the waker
  auto pool = RenderPool::with_mode(doc(1), 2, {}, false);
  std::vector<RenderRequest> want;
  for (int i = 0; i < 40; ++i) {
    RenderRequest r = image(0, 0.05f);
    r.tag = static_cast<std::uint64_t>(i);
    want.push_back(r);
  }
  // Wait for the budget's worth of results rather than a fixed time, which a loaded machine
  // can outlast.
  pool.set_result_waker([&ready] { ++ready; });
  pool.set_queue(want);
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (ready.load() < static_cast<int>(work_queue::default_count_budget) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  ASSERT_GE(ready.load(), static_cast<int>(work_queue::default_count_budget));
  // The workers stopped at the budget; collecting lets them make the rest. Every wanted page
  // comes once. (Two workers, and a full budget handing back its least wanted result to be made
  // again, make the order of delivery depend on timing.)
  auto got = collect(pool, 40, 10s);
  ASSERT_EQ(got.size(), 40u);
  std::vector<std::uint64_t> tags;
  for (const auto& page : got) tags.push_back(page.request.tag);
  std::sort(tags.begin(), tags.end());
  for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], i);
}

// At exit the workers of a pool that is still alive, one in the middle of a page and one idle,
// are halted and waited for: none is left running while the process tears down.
TEST_F(RenderPoolTest, TheExitStepHaltsTheWorkersOfALivePoolAndWaitsForThem) {
  // Workers of pools that earlier tests of this process dropped may still be winding down (on a
  // loaded machine for a while): the count must be this pool's own.
  const auto settled = std::chrono::steady_clock::now() + 20s;
  while (worker_exit::live() > 0 && std::chrono::steady_clock::now() < settled)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(worker_exit::live(), 0);
  g_hang_page = 0;
  auto pool = RenderPool::with_mode(doc(1), 2, {}, false);
  pool.set_queue({image(0)});
  auto until = std::chrono::steady_clock::now() + 2s;
  // The second worker may start after the first has taken the page: wait for both.
  while ((g_hangs.load() == 0 || worker_exit::live() < 2) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(g_hangs.load(), 1);
  ASSERT_GE(worker_exit::live(), 2);
  const auto start = std::chrono::steady_clock::now();
  worker_exit::stop_all_and_wait();
  EXPECT_EQ(worker_exit::live(), 0);
  // The page hangs for 5 s unless cancelled; the wait ends long before.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace folvex_render::raster
