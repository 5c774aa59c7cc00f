// The measure tool's snapping: collecting the geometry of the heaviest page of text1500.pdf
// (snap::geometry, which includes filing it in a grid) and one snapping query over a geometry of
// 20,000 segments (Geometry::snap), next to the filing alone.
// bench/snap-vs-mutool.sh times mutool's content interpretation of the same page in the same
// run. Targets: snapping under 1 ms per pointer move, collection under one 16 ms frame.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_snap    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <expected>
#include <random>
#include <string>

#include "folvex/cos/document.h"
#include "folvex/measure/snap.h"
#include "folvex/model/pages.h"

#include "bench_inputs.h"

namespace {

using folvex_measure::Point;

// The page whose content streams decode to the most bytes.
std::size_t heaviest_page(const folvex_cos::document::Document &doc) {
  const auto pages = folvex_model::pages::pages(doc);
  std::size_t best = 0, best_bytes = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto *contents = pages[i].dict.get("Contents");
    if (!contents)
      continue;
    std::size_t bytes = 0;
    const auto add = [&](const folvex_cos::object::Object &value) {
      const auto resolved = doc.resolve(value);
      if (const auto *stream = resolved->as_stream())
        if (const auto data = stream->decoded_within(folvex_measure::snap::max_decoded))
          bytes += data->size();
    };
    const auto resolved = doc.resolve(*contents);
    if (const auto *items = resolved->as_array())
      for (const auto &item : *items)
        add(item);
    else
      add(*contents);
    if (bytes > best_bytes) {
      best_bytes = bytes;
      best = i;
    }
  }
  return best;
}

// text1500.pdf opened as the engine opens it, or why it could not be.
std::expected<folvex_cos::document::Document, std::string> text1500() {
  const auto bytes = folvex_bench::input("text1500.pdf");
  if (!bytes)
    return std::unexpected(fmt::format("text1500.pdf missing: run ../shared/bench/make-inputs.sh {}",
                                       folvex_bench::inputs_dir().string()));
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc)
    return std::unexpected(doc.error().message());
  return std::move(*doc);
}

void BM_GeometryOfHeaviestPage(benchmark::State &state) {
  const auto doc = text1500();
  if (!doc) {
    state.SkipWithError(doc.error().c_str());
    return;
  }
  const std::size_t page = heaviest_page(*doc);
  std::size_t segments = 0;
  for (auto _ : state) {
    const auto geometry = folvex_measure::snap::geometry(*doc, page);
    segments = geometry ? geometry->segments.size() : 0;
    benchmark::DoNotOptimize(segments);
  }
  state.counters["page"] = static_cast<double>(page + 1);
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_GeometryOfHeaviestPage)->Unit(benchmark::kMillisecond);

// The grid filing that snap::geometry ends with, alone.
void BM_IndexOfHeaviestPage(benchmark::State &state) {
  const auto doc = text1500();
  if (!doc) {
    state.SkipWithError(doc.error().c_str());
    return;
  }
  auto geometry = folvex_measure::snap::geometry(*doc, heaviest_page(*doc));
  if (!geometry) {
    state.SkipWithError(geometry.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    geometry->build_index();
    benchmark::DoNotOptimize(geometry->grid);
  }
}
BENCHMARK(BM_IndexOfHeaviestPage)->Unit(benchmark::kMicrosecond);

// A drawing at the caps: 20,000 short strokes over a page, the first 13,333 of them with their
// ends and middles (40,000 snap points less one stroke's worth).
folvex_measure::snap::Geometry strokes(std::mt19937 &random) {
  folvex_measure::snap::Geometry geometry;
  std::uniform_real_distribution<double> coordinate(0, 600);
  std::uniform_real_distribution<double> step(-20, 20);
  while (geometry.segments.size() < folvex_measure::snap::max_segments) {
    const Point a{coordinate(random), coordinate(random)};
    const Point b{a.x + step(random), a.y + step(random)};
    geometry.segments.push_back({a, b});
    if (geometry.endpoints.size() + geometry.midpoints.size() + 3 <= folvex_measure::snap::max_points) {
      geometry.endpoints.push_back(a);
      geometry.endpoints.push_back(b);
      geometry.midpoints.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
    }
  }
  return geometry;
}

// Filing the strokes in the grid that queries use: once per collected geometry.
void BM_IndexOver20000Segments(benchmark::State &state) {
  std::mt19937 random(45);
  auto geometry = strokes(random);
  for (auto _ : state) {
    geometry.build_index();
    benchmark::DoNotOptimize(geometry.grid);
  }
}
BENCHMARK(BM_IndexOver20000Segments)->Unit(benchmark::kMicrosecond);

void BM_SnapOver20000Segments(benchmark::State &state) {
  std::mt19937 random(45);
  auto geometry = strokes(random);
  geometry.build_index();
  std::uniform_real_distribution<double> coordinate(0, 600);
  std::vector<Point> pointers;
  for (int i = 0; i < 256; ++i)
    pointers.push_back({coordinate(random), coordinate(random)});
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto snapped = geometry.snap(pointers[i++ % pointers.size()], {}, 6);
    hits += snapped && *snapped ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.counters["segments"] = static_cast<double>(geometry.segments.size());
  state.counters["points"] =
      static_cast<double>(geometry.endpoints.size() + geometry.midpoints.size());
}
BENCHMARK(BM_SnapOver20000Segments)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
