// The office export of text1500.pdf as DOCX (the engine's export pages and the DOCX writer), and
// the ZIP writer's Deflate of that package's word/document.xml. bench/office-vs-tools.sh times
// pdftotext on the same PDF and `zip -6 -X` on the same XML in the same run.
// Targets: the export at most pdftotext's time; the entry at most zip's time.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_office_export    (default DIR: /tmp/bench-inputs)
// The export writes DIR/text1500.docx, from which the script takes word/document.xml.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>

#include "folvex/engine/data_exchange.h"
#include "folvex/engine/session.h"
#include "folvex/export/zip.h"

#include "bench_inputs.h"

namespace {

void BM_ExportDocx(benchmark::State &state) {
  const auto bytes = folvex_bench::input("text1500.pdf");
  if (!bytes) {
    state.SkipWithError("text1500.pdf missing: run ../shared/bench/make-inputs.sh");
    return;
  }
  folvex_engine::Session session;
  const auto id = session.open("text1500.pdf", std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError("text1500.pdf does not open");
    return;
  }
  folvex_cos::bytes::SharedBuffer out;
  for (auto _ : state) {
    auto docx = folvex_engine::export_office(*session.find(*id), folvex_engine::OfficeFormat::Docx);
    if (!docx) {
      state.SkipWithError(docx.error().message().c_str());
      return;
    }
    out = *docx;
  }
  std::ofstream(folvex_bench::inputs_dir() / "text1500.docx", std::ios::binary)
      .write(reinterpret_cast<const char *>(out->data()),
             static_cast<std::streamsize>(out->size()));
  state.counters["bytes"] = static_cast<double>(out->size());
}
BENCHMARK(BM_ExportDocx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipDeflateDocumentXml(benchmark::State &state) {
  const auto xml = folvex_bench::input("text1500-document.xml");
  if (!xml) {
    state.SkipWithError("text1500-document.xml missing: run bench/office-vs-tools.sh");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    folvex_export::zip::Zip zip;
    zip.add("word/document.xml", *xml, true);
    const auto archive = zip.finish();
    size = archive.size();
    benchmark::DoNotOptimize(archive.data());
  }
  state.counters["archive"] = static_cast<double>(size);
}
BENCHMARK(BM_ZipDeflateDocumentXml)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
