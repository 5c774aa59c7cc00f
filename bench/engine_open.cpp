// Opening a document into an engine session until its first page is on screen: the session
// parses, summarises and starts the render pool, and the first page's image is received from
// the pool at 96 dpi. BM_OpenUntilFirstPage opens whole (Session::open); BM_FirstPageFirst opens
// at the first page (Session::open_first_page), so its time is page 1's work, and its "whole_s"
// counter is the time until the rest of the summary has been taken in; BM_FirstPageDrawnFirst
// opens as the program does, at the first page with page 1's image started before the parse
// (open_drawing_first), and asks the pool for that same image after. Inputs come from
// ../shared/bench/make-inputs.sh; bench/engine-open-vs-pdfinfo.sh times pdfinfo and
// `mutool draw -r 96` of page 1 on the same files in the same run. Target: the first image
// within 0.3 s, no later than mutool's.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_engine_open    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "folvex/engine/open_first.h"
#include "folvex/engine/session.h"
#include "folvex/render/raster/render_pool.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::bytes::SharedBuffer;

using folvex_bench::input;
using folvex_bench::inputs_dir;

constexpr auto give_up = std::chrono::seconds(30); // a first page this late once asked for is a failure

enum class Opening { Whole, FirstPage, DrawingFirst };

// Page 1 at 96 dpi, as the page view at 100 % asks for it.
const folvex_render::raster::RenderRequest page_one{.page = 0, .tile = {}, .scale = 96.0f / 72.0f};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Opened {
  double first_s = 0; // until page 1's image was in
  double open_s = 0;  // until the opening returned
  double whole_s = 0; // until the rest of the summary was taken in
  std::size_t pages = 0;
};

// One opening until page 1's image is in and the summary is whole, or why it failed. The session
// is closed, and with it the threads it waits for, before this returns.
std::expected<Opened, std::string> open_once(const std::string &name, const SharedBuffer &bytes,
                                             Opening opening) {
  folvex_engine::Session session;
  const auto start = Clock::now();
  const auto id =
      opening == Opening::Whole ? session.open(name, std::nullopt, bytes, std::nullopt)
      : opening == Opening::FirstPage
          ? session.open_first_page(name, std::nullopt, bytes, std::nullopt)
          : folvex_engine::open_drawing_first(
                session, name, std::nullopt, bytes, std::nullopt,
                [](const folvex_render::inspect::PageInfo &, std::size_t) { return page_one; },
                folvex_engine::OpenRest::Later);
  if (!id)
    return std::unexpected(id.error().message());
  Opened opened;
  opened.open_s = seconds_since(start);
  auto &record = session.documents.front();
  record.pool.set_queue({page_one});
  const auto asked = Clock::now();
  for (;;) {
    if (auto page = record.pool.try_recv()) {
      if (page->error)
        return std::unexpected(*page->error);
      if (page->width > 0)
        break;
    } else if (Clock::now() - asked > give_up) {
      return std::unexpected("the first page never arrived");
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  opened.first_s = seconds_since(start);
  session.settle(*id);
  opened.whole_s = seconds_since(start);
  opened.pages = record.info.pages.size();
  return opened;
}

// Ends the run with the reason. Not SkipWithError: the benchmark library (1.7.1, Debian 12)
// dereferences an unset statistics pointer when it aggregates repetitions whose first one was
// skipped, so a failure in a first repetition ended the run with a segmentation fault.
[[noreturn]] void fail(const std::string &name, const std::string &why) {
  fmt::print(stderr, "folvex_bench_engine_open: {}: {}\n", name, why);
  std::exit(1);
}

void first_page(benchmark::State &state, const std::string &name, Opening opening) {
  const SharedBuffer bytes = input(name);
  if (!bytes)
    fail(name, fmt::format("missing: run ../shared/bench/make-inputs.sh {}", inputs_dir().string()));
  std::size_t pages = 0;
  double open_seconds = 0;
  double whole_seconds = 0;
  for (auto _ : state) {
    auto opened = open_once(name, bytes, opening);
    if (!opened)
      fail(name, opened.error());
    // Closing the session afterwards is not part of opening.
    state.SetIterationTime(opened->first_s);
    open_seconds += opened->open_s;
    whole_seconds += opened->whole_s;
    pages = opened->pages;
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["open_s"] = benchmark::Counter(open_seconds, benchmark::Counter::kAvgIterations);
  state.counters["whole_s"] =
      benchmark::Counter(whole_seconds, benchmark::Counter::kAvgIterations);
}

void BM_OpenUntilFirstPage(benchmark::State &state, const std::string &name) {
  first_page(state, name, Opening::Whole);
}

void BM_FirstPageFirst(benchmark::State &state, const std::string &name) {
  first_page(state, name, Opening::FirstPage);
}

void BM_FirstPageDrawnFirst(benchmark::State &state, const std::string &name) {
  first_page(state, name, Opening::DrawingFirst);
}

BENCHMARK_CAPTURE(BM_OpenUntilFirstPage, text1500, std::string("text1500.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_OpenUntilFirstPage, big200k, std::string("big200k.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_FirstPageFirst, text1500, std::string("text1500.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_FirstPageFirst, big200k, std::string("big200k.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// Each iteration also waits for the whole summary (seconds) while the count the library would
// choose follows the first image's time (tens of milliseconds): a count of its own bounds the run.
constexpr benchmark::IterationCount drawn_first_iterations = 3;
BENCHMARK_CAPTURE(BM_FirstPageDrawnFirst, text1500, std::string("text1500.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(drawn_first_iterations);
BENCHMARK_CAPTURE(BM_FirstPageDrawnFirst, big200k, std::string("big200k.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(drawn_first_iterations);

} // namespace

BENCHMARK_MAIN();
