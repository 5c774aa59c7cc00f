#include "folvex/render/raster/render_pool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>

#include "../src/raster/worker_exit.h"
#include "pdf_maker.h"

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

// Drawings held until the test lets them go, so that a test knows which requests the workers
// took and that they are still drawing: the requests of `page` (of every page when -1) wait
// here; a cancelled one leaves at once only when `cancellable`. One for the process, as the
// renderer's hook is a plain function.
struct DrawGate {
  std::mutex lock;
  std::condition_variable changed;
  std::int64_t page = -1;
  bool cancellable = false;
  bool open = true;
  std::vector<RenderRequest> arrived;  // every request held, in the order they came
  int inside = 0;
  int cancelled = 0;  // held ones that left because their request was cancelled
};
DrawGate g_gate;

// A test that fails before opening the gate still ends.
constexpr auto gate_hold = 60s;

void wait_at_gate(const RenderRequest& r, const std::atomic<bool>* cancel) {
  std::unique_lock guard(g_gate.lock);
  if (g_gate.open || (g_gate.page >= 0 && static_cast<std::int64_t>(r.page) != g_gate.page))
    return;
  g_gate.arrived.push_back(r);
  ++g_gate.inside;
  g_gate.changed.notify_all();
  const auto until = std::chrono::steady_clock::now() + gate_hold;
  while (!g_gate.open && std::chrono::steady_clock::now() < until) {
    if (g_gate.cancellable && cancel && cancel->load()) {
      ++g_gate.cancelled;
      break;
    }
    // The cancellation flag notifies nobody: it is looked at every 2 ms.
    g_gate.changed.wait_for(guard, 2ms);
  }
  --g_gate.inside;
  g_gate.changed.notify_all();
}

// Polls `done` every 2 ms until it holds or `max` has passed; what it returned last.
template <typename Done>
bool eventually(std::chrono::milliseconds max, Done done) {
  for (const auto until = std::chrono::steady_clock::now() + max;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(2ms);
  }
}

// A pool's workers, and those a loaded machine is slow to wind down, end within this.
constexpr auto workers_end_within = 20s;

class RenderPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hang_page = -1;
    g_hangs = 0;
    {
      std::lock_guard guard(g_gate.lock);
      g_gate.page = -1;
      g_gate.cancellable = false;
      g_gate.open = true;
      g_gate.arrived.clear();
      g_gate.inside = 0;
      g_gate.cancelled = 0;
    }
    set_stall_hook_for_testing(hang);
  }
  void TearDown() override {
    g_hang_page = -1;
    open_gate();
    // Workers are not waited for when their pool goes, but they end on their own soon after.
    // The hook, the counts above and the process's render threads are shared by every test of
    // this process: the next test starts once this one's workers have all ended.
    EXPECT_TRUE(eventually(workers_end_within, [] { return worker_exit::live() == 0; }))
        << worker_exit::live() << " render workers outlived their pools";
    set_stall_hook_for_testing(nullptr);
  }
  static Bytes doc(int pages) { return make_pdf(std::vector<folvex_render_tests::PageSpec>(pages)); }

  // From now on drawings of `page` (of every page when -1) are held until open_gate().
  static void hold_drawings(std::int64_t page, bool cancellable) {
    {
      std::lock_guard guard(g_gate.lock);
      g_gate.page = page;
      g_gate.cancellable = cancellable;
      g_gate.open = false;
    }
    set_stall_hook_for_testing(wait_at_gate);
  }
  static void open_gate() {
    {
      std::lock_guard guard(g_gate.lock);
      g_gate.open = true;
    }
    g_gate.changed.notify_all();
  }
  // Waits until `done` holds for the gate, or 20 s (a loaded machine) have passed.
  template <typename Done>
  static bool gate_reaches(Done done) {
    std::unique_lock guard(g_gate.lock);
    return g_gate.changed.wait_for(guard, 20s, [&] { return done(g_gate); });
  }
  static std::vector<RenderRequest> held_so_far() {
    std::lock_guard guard(g_gate.lock);
    return g_gate.arrived;
  }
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
  // Each worker takes the most wanted request left and is held drawing it: the three held are
  // the three most wanted requests, which the duplicate would be among were it a request of
  // its own.
  hold_drawings(-1, true);
  pool.set_queue(want);
  ASSERT_TRUE(gate_reaches([](const DrawGate& g) { return g.arrived.size() >= 3; }));
  const auto held = held_so_far();
  EXPECT_EQ(held.size(), 3u);
  for (const auto& r : {image(2), image(0), image(3)})
    EXPECT_EQ(std::ranges::count(held, r), 1) << "page " << r.page << "; the duplicate was one request";
  open_gate();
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
  EXPECT_FALSE(pool.try_recv());  // the duplicate was one request: nothing more is drawn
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
  std::atomic<int> ready{0};  // outlives the pool, whose workers call the waker
  auto pool = RenderPool::with_mode(doc(4), 1, {}, false);
  std::vector<RenderRequest> want = {image(0), image(1), image(2), image(3)};
  pool.set_result_waker([&ready] { ++ready; });
  pool.set_queue(want);
  // All four finish before any is collected.
  ASSERT_TRUE(eventually(20s, [&] { return ready.load() == 4; })) << ready.load();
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
    if (!folvex_testing::read_proc_file(task.path() / "comm").starts_with(prefix)) continue;
    const std::string stat = folvex_testing::read_proc_file(task.path() / "stat");
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 > stat.size()) continue;
    std::istringstream rest(stat.substr(name_end + 2));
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
  // Earlier tests' workers have ended (see TearDown) and soon leave the list of threads: this
  // pool's one is then the only one.
  EXPECT_TRUE(one_worker_reaches(SCHED_BATCH, creator));
  pool.set_queue({image(0)});
  ASSERT_EQ(collect(pool, 1).size(), 1u);
  EXPECT_TRUE(one_worker_reaches(SCHED_BATCH, std::min(creator + 10, 19)));
  pool.set_queue({image(0), image(1)});
  ASSERT_EQ(collect(pool, 1).size(), 1u);
  EXPECT_TRUE(one_worker_reaches(SCHED_BATCH, std::min(creator + 10, 19)));
}

TEST_F(RenderPoolTest, OverrunsRequeueThenFailThenSkip) {
  // The limit is short only while the drawing that is to overrun it is held, so that no other
  // step of a worker (a parse, a slow start on a loaded machine) can overrun it first.
  hold_drawings(1, false);
  // two workers: each overrun spends one replacement and one is left to answer afterwards
  auto pool = RenderPool::with_mode(doc(3), 2, {}, false);
  pool.set_queue({image(1)});
  ASSERT_TRUE(gate_reaches([](const DrawGate& g) { return g.arrived.size() == 1; }));
  pool.set_time_limit_for_testing(150ms);
  // Given up, the worker stays held and a replacement starts beside the idle one; the request
  // goes back to the queue rather than failing.
  ASSERT_TRUE(eventually(5s, [&] {
    EXPECT_FALSE(pool.try_recv());
    return pool.threads() >= 3;
  }));
  pool.set_time_limit_for_testing(default_time_limit);
  ASSERT_TRUE(gate_reaches([](const DrawGate& g) { return g.arrived.size() == 2; }));
  pool.set_time_limit_for_testing(150ms);
  auto got = collect(pool, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error,
            "page 2 took longer than 1 s and was skipped; the page may be damaged or extremely "
            "complex");
  // once with the shared parse, once with a private one
  EXPECT_EQ(held_so_far().size(), 2u);
  open_gate();
  RenderRequest other = image(1, 0.5f);
  pool.set_queue({other});
  got = collect(pool, 1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error, "page 2 was skipped earlier because rendering failed or took too long");
  // text of the page is not marked
  RenderRequest text = image(1);
  text.kind = RenderKind::Text;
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

// A page-updates source that waits, inside a WaitingScope, until the test lets it go.
struct UpdatesGate {
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;
  void let_go() {
    {
      std::lock_guard guard(lock);
      open = true;
    }
    changed.notify_all();
  }
};

TEST_F(RenderPoolTest, WaitingForPageUpdatesIsNotCountedAsDrawing) {
  // In the program the source waits for the editing parse, which on a busy machine can take
  // longer than the limit. One worker and no replacement: given up for that wait, the page
  // would come back as every worker having exceeded its limit.
  auto gate = std::make_shared<UpdatesGate>();
  RenderConfig config;
  config.page_updates = std::make_shared<const folvex_platform::mupdf::PageUpdates>(
      [gate](std::uint32_t) {
        WaitingScope waiting;
        std::unique_lock guard(gate->lock);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait_for(guard, gate_hold, [&] { return gate->open; });
        return std::vector<folvex_platform::mupdf::ObjectUpdate>{};
      });
  struct LetGoAtEnd {
    UpdatesGate& gate;
    ~LetGoAtEnd() { gate.let_go(); }
  } let_go_at_end{*gate};
  auto pool = RenderPool::with_mode(doc(1), 1, config, false).without_replacements();
  pool.set_queue({image(0)});
  {
    std::unique_lock guard(gate->lock);
    ASSERT_TRUE(gate->changed.wait_for(guard, 20s, [&] { return gate->entered; }));
  }
  // The limit is short only while the source waits, so that the drawing after it (slow on a
  // loaded machine) cannot overrun it.
  constexpr auto limit = 20ms;
  pool.set_time_limit_for_testing(limit);
  const auto entered = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - entered < 10 * limit) {
    auto early = pool.try_recv();
    ASSERT_FALSE(early) << "answered while the updates were awaited: "
                        << early->error.value_or("an image");
  }
  pool.set_time_limit_for_testing(default_time_limit);
  gate->let_go();
  auto got = collect(pool, 1, 20s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].error) << *got[0].error;
  EXPECT_GT(got[0].width, 0u);
  EXPECT_EQ(pool.threads(), 1u);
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
  // The page is held drawing, cancelled or not, until the test lets it go: had dropping waited
  // for its worker it could not have returned before that.
  hold_drawings(0, false);
  auto pool = std::make_unique<RenderPool>(RenderPool::with_mode(doc(1), 2, {}, false));
  pool->set_queue({image(0)});
  ASSERT_TRUE(gate_reaches([](const DrawGate& g) { return g.inside == 1; }));
  ASSERT_EQ(held_so_far().size(), 1u);
  Retiring retiring = std::move(*pool).retire();
  pool.reset();
  {
    std::lock_guard guard(g_gate.lock);
    EXPECT_EQ(g_gate.inside, 1) << "dropping waited for the page being drawn";
  }
  open_gate();
  EXPECT_TRUE(eventually(workers_end_within, [&] { return retiring.running() == 0; }));
  EXPECT_EQ(retiring.running(), 0u);
}

// A pool dropped while a worker is in the result waker returns only after that call: the waker
// may hold references to its owner's state, gone once the pool is.
TEST_F(RenderPoolTest, DroppingWaitsForAWakerCallUnderWay) {
  std::atomic<bool> in_waker{false}, dropped{false}, dropped_during_call{false};
  auto pool = std::make_unique<RenderPool>(RenderPool::with_mode(doc(1), 1, {}, false));
  pool->set_result_waker([&] {
    if (in_waker.exchange(true)) return;
    // Had dropping not waited, it ends within this time; with the wait it cannot end before.
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (!dropped && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    dropped_during_call = dropped.load();
  });
  pool->set_queue({image(0)});
  ASSERT_TRUE(eventually(20s, [&] { return in_waker.load(); }));
  std::thread dropper([&] {
    pool.reset();
    dropped = true;
  });
  dropper.join();
  EXPECT_FALSE(dropped_during_call.load()) << "the pool was gone while its waker ran";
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
  // Earlier tests' workers have ended (see TearDown): the count is this pool's own.
  ASSERT_EQ(worker_exit::live(), 0);
  // The page is held until its request is cancelled, far longer than the exit step waits.
  hold_drawings(0, true);
  auto pool = RenderPool::with_mode(doc(1), 2, {}, false);
  pool.set_queue({image(0)});
  // The second worker may start after the first has taken the page: wait for both.
  ASSERT_TRUE(eventually(workers_end_within, [] {
    std::lock_guard guard(g_gate.lock);
    return g_gate.inside == 1 && worker_exit::live() >= 2;
  }));
  ASSERT_EQ(held_so_far().size(), 1u);
  ASSERT_GE(worker_exit::live(), 2);
  worker_exit::stop_all_and_wait();
  EXPECT_EQ(worker_exit::live(), 0);
  // The page ended because the exit step cancelled it, not because its hold ran out.
  std::lock_guard guard(g_gate.lock);
  EXPECT_EQ(g_gate.cancelled, 1);
  EXPECT_EQ(g_gate.inside, 0);
}

}  // namespace
}  // namespace folvex_render::raster
