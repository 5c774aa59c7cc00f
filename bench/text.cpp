// Page text of every page of text1500.pdf on one thread (as pdftotext works) and through the
// render pool with its default worker count (as the application asks for it), and the merging of
// line pieces on an adversarial page of 20,000 pieces: 200 lines whose glyphs are painted
// interleaved, one glyph of each line in turn, so that every glyph starts a piece of its own.
// Inputs: ../shared/bench/make-inputs.sh; folder from FOLVEX_BENCH_INPUTS (default
// $TMPDIR/bench-inputs).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "folvex/render/raster/raster.h"
#include "folvex/render/raster/render_pool.h"
#include "folvex/render/text/text.h"

namespace {

using folvex_render::raster::PageRenderer;
using folvex_render::raster::RenderKind;
using folvex_render::raster::RenderRequest;
using folvex_render::text::CapturedGlyph;

constexpr std::size_t text1500_pages = 1500;
constexpr std::size_t adversarial_lines = 200, adversarial_glyphs_per_line = 100;

std::filesystem::path inputs() {
  if (const char *d = std::getenv("FOLVEX_BENCH_INPUTS"))
    return d;
  const char *tmp = std::getenv("TMPDIR");
  return std::filesystem::path(tmp ? tmp : "/tmp") / "bench-inputs";
}

folvex_render::raster::Bytes load(const char *name) {
  std::ifstream in(inputs() / name, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>());
}

void BM_TextOfEveryPage(benchmark::State &state) {
  auto bytes = load("text1500.pdf");
  if (bytes->empty()) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  std::size_t glyphs = 0;
  for (auto _ : state) {
    PageRenderer renderer(bytes, {});
    for (std::size_t p = 0; p < text1500_pages; ++p) {
      RenderRequest r;
      r.page = p;
      r.kind = RenderKind::Text;
      auto out = renderer.render(r);
      if (out.error || !out.text) {
        state.SkipWithError("text extraction failed");
        return;
      }
      glyphs += out.text->glyphs.size();
    }
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(text1500_pages) *
                                                     static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["glyphs/page"] =
      static_cast<double>(glyphs) / static_cast<double>(text1500_pages * state.iterations());
}
BENCHMARK(BM_TextOfEveryPage)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same text requests through the render pool, as the application makes them.
void BM_TextOfEveryPagePool(benchmark::State &state) {
  auto bytes = load("text1500.pdf");
  if (bytes->empty()) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t workers = cores == 0 ? 3 : std::clamp<std::size_t>(cores, 2, 8) - 1;
  std::vector<RenderRequest> want;
  for (std::size_t p = 0; p < text1500_pages; ++p) {
    RenderRequest r;
    r.page = p;
    r.kind = RenderKind::Text;
    want.push_back(r);
  }
  for (auto _ : state) {
    auto pool = folvex_render::raster::RenderPool::with_mode(bytes, workers, {}, false);
    pool.set_queue(want);
    std::size_t got = 0;
    while (got < text1500_pages) {
      if (auto r = pool.try_recv()) {
        if (r->error || !r->text) {
          state.SkipWithError("text extraction failed");
          return;
        }
        benchmark::DoNotOptimize(r->text->glyphs.data());
        ++got;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(text1500_pages) *
                                                     static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["workers"] = static_cast<double>(workers);
}
BENCHMARK(BM_TextOfEveryPagePool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same pages captured but not arranged: the share of the interpreter and glyph capture.
void BM_CaptureOnlyEveryPage(benchmark::State &state) {
  auto bytes = load("text1500.pdf");
  if (bytes->empty()) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  for (auto _ : state) {
    auto doc = folvex_platform::mupdf::Document::parse(bytes, {});
    if (!doc) {
      state.SkipWithError("parse failed");
      return;
    }
    for (std::size_t p = 0; p < text1500_pages; ++p) {
      folvex_platform::mupdf::RunControl control;
      auto list = doc->record(p, control);
      folvex_render::text::TextDevice device;
      if (list) {
        folvex_platform::mupdf::run_glyphs(*list, device);
      }
      benchmark::DoNotOptimize(device.glyphs().data());
    }
  }
}
BENCHMARK(BM_CaptureOnlyEveryPage)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reading order alone: the captured glyphs of the first pages of text1500.pdf, arranged again
// and again (each pass copies them first, as arrange consumes its list).
void BM_ArrangeTextPages(benchmark::State &state) {
  auto bytes = load("text1500.pdf");
  auto doc = bytes->empty() ? nullptr : folvex_platform::mupdf::Document::parse(bytes, {});
  if (!doc) {
    state.SkipWithError("run ../shared/bench/make-inputs.sh first");
    return;
  }
  constexpr std::size_t pages = 10;
  std::vector<std::vector<CapturedGlyph>> captured;
  for (std::size_t p = 0; p < pages; ++p) {
    folvex_platform::mupdf::RunControl control;
    auto list = doc->record(p, control);
    folvex_render::text::TextDevice device;
    if (list) {
      folvex_platform::mupdf::run_glyphs(*list, device);
    }
    captured.push_back(device.take());
  }
  for (auto _ : state) {
    for (const auto &page : captured) {
      auto text = folvex_render::text::arrange(page, 612, 792);
      benchmark::DoNotOptimize(text.glyphs.data());
    }
  }
  state.counters["pages/s"] = benchmark::Counter(
      static_cast<double>(pages) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ArrangeTextPages)->Unit(benchmark::kMillisecond);

CapturedGlyph glyph(float x, float y, float w, float h, const char *text) {
  CapturedGlyph g;
  g.glyph.text = text;
  g.glyph.rect = {x, y - h, x + w, y};
  g.glyph.quad = {{{x, y}, {x + w, y}, {x + w, y - h}, {x, y - h}}};
  g.glyph.dir = {1, 0};
  return g;
}

// Every line's glyphs painted in turn with the other lines' (glyph 0 of each line, then glyph 1
// of each line, ...), so no two neighbours in painting order share a baseline.
std::vector<CapturedGlyph> interleaved_page() {
  std::vector<CapturedGlyph> page;
  const char *letters[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  for (std::size_t k = 0; k < adversarial_glyphs_per_line; ++k)
    for (std::size_t line = 0; line < adversarial_lines; ++line)
      page.push_back(glyph(10.0f + 3.0f * static_cast<float>(k),
                           20.0f + 4.0f * static_cast<float>(line), 3.0f, 3.6f,
                           letters[(k + line) % 8]));
  return page;
}

void BM_ArrangeAdversarialPieces(benchmark::State &state) {
  const auto page = interleaved_page();
  std::size_t lines = 0;
  for (auto _ : state) {
    auto text = folvex_render::text::arrange(page, 612, 2000);
    lines = text.lines.empty() ? 0 : text.lines.back() + 1;
    benchmark::DoNotOptimize(text.glyphs.data());
  }
  state.counters["pieces"] = static_cast<double>(page.size());
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ArrangeAdversarialPieces)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
