// Flate decode and compress speed and output size, libdeflate next to zlib in the same run, on
// about 50 MB of document data: the decoded Flate streams of image-pages.pdf (pictures, from
// bench/optimize-vs-gs.sh) and text1500.pdf (page content, from ../shared/bench/make-inputs.sh),
// repeated, stored as zlib's default level makes it. Decoding: the two engines alone into one
// buffer made beforehand, and the FlateDecode filter as the object layer runs it (making its own
// output each time). Compressing: zlib at levels 6 and 9 beside libdeflate at several levels, on
// that data (second argument 0) and on the page content alone (1); output_MB is the size.
#include <benchmark/benchmark.h>

#include "bench_inputs.h"
#include "folvex/cos/document.h"
#include "folvex/filters/filters.h"
#include "folvex/platform/deflate.h"

namespace {

namespace deflate = folvex_platform::deflate;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t payload_size = 50'000'000;

// The decoded Flate streams of the named inputs, repeated to the payload size.
Bytes decoded_streams(std::initializer_list<const char *> names) {
  Bytes out;
  Bytes once;
  for (const char *name : names) {
    const auto file = folvex_bench::input(name);
    if (!file)
      return out;
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        file, std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc)
      return out;
    for (const std::uint32_t num : doc->object_numbers())
      if (const auto *stream = doc->get(num)->as_stream())
        if (stream->dict.name("Filter") == "FlateDecode")
          if (auto decoded = stream->decoded_within(payload_size))
            once.insert(once.end(), decoded->begin(), decoded->end());
  }
  while (!once.empty() && out.size() < payload_size)
    out.insert(out.end(), once.begin(), once.end());
  return out;
}

// Kind 0: pictures and page content; kind 1: page content alone.
const Bytes &payload(int kind = 0) {
  static const Bytes mixed = decoded_streams({"image-pages.pdf", "text1500.pdf"});
  static const Bytes content = decoded_streams({"text1500.pdf"});
  return kind == 0 ? mixed : content;
}

// The payload as a zlib stream at zlib's default level, as most writers store it.
const Bytes &packed() {
  static const Bytes data = deflate::compress_with_zlib(payload(), 6, payload().size() / 4);
  return data;
}

bool have_input(benchmark::State &state) {
  if (payload().empty()) {
    state.SkipWithError(
        "missing inputs: run ../shared/bench/make-inputs.sh and bench/optimize-vs-gs.sh");
    return false;
  }
  return true;
}

void InflateZlib(benchmark::State &state) {
  if (!have_input(state))
    return;
  const auto raw = std::span(packed()).subspan(2);
  Bytes out(payload().size() + 1);
  for (auto _ : state) {
    deflate::RawInflater inflater;
    std::size_t in = 0, done = 0;
    for (;;) {
      const auto step = inflater.step(raw.subspan(in), std::span(out).subspan(done));
      in += step.consumed;
      done += step.produced;
      if (step.status != deflate::RawInflater::Status::Progress)
        break;
    }
    if (done != payload().size()) {
      state.SkipWithError("zlib decoded the wrong size");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload().size()));
}

void InflateLibdeflate(benchmark::State &state) {
  if (!have_input(state))
    return;
  const auto raw = std::span(packed()).subspan(2);
  Bytes out(payload().size() + 1);
  for (auto _ : state) {
    bool too_small = false;
    const auto done = deflate::inflate_raw_into(raw, out, too_small);
    if (done != payload().size()) {
      state.SkipWithError("libdeflate decoded the wrong size");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload().size()));
}

void FlateDecodeFilter(benchmark::State &state) {
  if (!have_input(state))
    return;
  const folvex_filters::Chain chain = {{folvex_filters::Filter::from_name("FlateDecode"), {}}};
  for (auto _ : state) {
    auto out = folvex_filters::run(chain, packed(), folvex_filters::max_output, true);
    if (!out || out->size() != payload().size())
      state.SkipWithError("the filter decoded the wrong size");
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload().size()));
}

// Compresses with the given engine at the level of the first argument, the payload of the
// second.
void Compress(benchmark::State &state,
              std::vector<std::uint8_t> (*engine)(std::span<const std::uint8_t>, int,
                                                  std::size_t)) {
  if (!have_input(state))
    return;
  const Bytes &data = payload(static_cast<int>(state.range(1)));
  std::size_t size = 0;
  for (auto _ : state)
    size = engine(data, static_cast<int>(state.range(0)), 0).size();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.counters["output_MB"] = static_cast<double>(size) / 1e6;
}

BENCHMARK(InflateZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateLibdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(FlateDecodeFilter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress, zlib, deflate::compress_with_zlib)
    ->ArgsProduct({{6, 9}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress, libdeflate, deflate::compress_zlib)
    ->ArgsProduct({{6, 9, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
