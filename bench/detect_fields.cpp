// Detecting fields in flat forms through the session: every page of text1500.pdf (each page's
// text read and grouped into words, its content read for shapes, then the detector), and one
// hostile page of 200,000 small squares. bench/detect-vs-mutool.sh times mutool's text
// extraction of the same file in the same run. Targets: text1500 at most 1.5 times mutool; the
// page of squares under a second.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_detect_fields    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "folvex/engine/session.h"

#include "bench_inputs.h"

namespace {

// Detects on every page of the file, once per iteration.
void detect_every_page(benchmark::State &state, const char *name,
                       const folvex_cos::bytes::SharedBuffer &bytes) {
  folvex_engine::Session session;
  const auto id = session.open(name, std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  session.settle(*id);
  std::size_t found = 0;
  for (auto _ : state) {
    const auto list = session.detect_fields(*id, {});
    found = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  const double pages = static_cast<double>(session.find(*id)->info.pages.size());
  state.counters["pages/s"] = benchmark::Counter(pages * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["proposals"] = static_cast<double>(found);
}

void BM_DetectFieldsOfEveryPage(benchmark::State &state) {
  const auto bytes = folvex_bench::input("text1500.pdf");
  if (!bytes) {
    state.SkipWithError(fmt::format("text1500.pdf missing: run ../shared/bench/make-inputs.sh {}",
                                    folvex_bench::inputs_dir().string())
                            .c_str());
    return;
  }
  detect_every_page(state, "text1500.pdf", bytes);
}
BENCHMARK(BM_DetectFieldsOfEveryPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// One page drawing 200,000 stroked 10-point squares, 500 to a row.
folvex_cos::bytes::SharedBuffer squares_page() {
  std::string content;
  for (int row = 0; row < 400; ++row)
    for (int column = 0; column < 500; ++column)
      content += fmt::format("{} {} 1 1 re S\n", column * 1.2, row * 1.2);
  content = "0 0 m\n10 0 0 10 0 0 cm\n" + content;
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  const auto object = [&](const std::string &body) {
    offsets.push_back(pdf.size());
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", offsets.size(), body);
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 6000 4800] /Contents 4 0 R >>");
  object(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  const std::size_t xref = pdf.size();
  pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (const std::size_t at : offsets)
    pdf += fmt::format("{:010} 00000 n \n", at);
  pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                     offsets.size() + 1, xref);
  return std::make_shared<const folvex_cos::bytes::Buffer>(pdf.begin(), pdf.end());
}

void BM_DetectFieldsOfAPageOfSquares(benchmark::State &state) {
  detect_every_page(state, "squares.pdf", squares_page());
}
BENCHMARK(BM_DetectFieldsOfAPageOfSquares)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
