// Flattening all 160,000 comments of big200k.pdf (from ../shared/bench/make-inputs.sh): the file
// is opened, every comment drawn into its page and removed, and the whole file written again.
// Beforehand, outside the timing, every comment is given its appearance and the file is saved
// whole as big200k-appearances.pdf beside the input, so that qpdf flattens the same file.
// bench/flatten-vs-qpdf.sh puts qpdf --flatten-annotations=all of that file beside it.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_flatten_which   (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <string>

#include "folvex/annot/lists.h"
#include "folvex/cos/writer.h"
#include "folvex/edit/flatten.h"
#include "folvex/model/pages.h"

#include "bench_inputs.h"

namespace {

namespace doc_ns = folvex_cos::document;

const std::string input_name = "big200k.pdf";
const std::string prepared_name = "big200k-appearances.pdf";

std::expected<doc_ns::Document, std::string> open_bytes(folvex_cos::bytes::SharedBuffer bytes) {
  auto doc = doc_ns::Document::open_with_stream_limit(std::move(bytes), std::nullopt,
                                                      doc_ns::max_stream_limit);
  if (!doc) return std::unexpected(doc.error().message());
  return std::move(*doc);
}

// The input with an appearance for every annotation, written whole; kept beside the input.
folvex_cos::bytes::SharedBuffer prepared(std::string& error) {
  if (auto kept = folvex_bench::input(prepared_name)) return kept;
  const auto bytes = folvex_bench::input(input_name);
  if (!bytes) {
    error = fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", input_name,
                        folvex_bench::inputs_dir().string());
    return nullptr;
  }
  auto doc = open_bytes(bytes);
  if (!doc) {
    error = doc.error();
    return nullptr;
  }
  for (const auto& page : folvex_model::pages::pages(*doc)) {
    const auto* annots = page.dict.get("Annots");
    if (annots == nullptr) continue;
    const auto list = doc->resolve(*annots);
    if (list->as_array() == nullptr) continue;
    const auto elements = *list->as_array();
    for (const auto& element : elements)
      if (const auto ref = element.as_ref()) (void)folvex_annot::set_appearance(*doc, *ref);
  }
  auto written = folvex_cos::writer::write_full(*doc, {});
  if (!written) {
    error = written.error().message();
    return nullptr;
  }
  std::ofstream(folvex_bench::inputs_dir() / prepared_name, std::ios::binary)
      .write(reinterpret_cast<const char*>(written->data()),
             static_cast<std::streamsize>(written->size()));
  return folvex_bench::input(prepared_name);
}

void FlattenAllComments(benchmark::State& state) {
  std::string error;
  const auto bytes = prepared(error);
  if (!bytes) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::uint64_t drawn = 0;
  std::size_t size = 0;
  for (auto _ : state) {
    auto doc = open_bytes(bytes);
    if (!doc) {
      state.SkipWithError(doc.error().c_str());
      return;
    }
    std::vector<std::uint64_t> pages(folvex_model::pages::pages(*doc).size());
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = i;
    const auto done = folvex_edit::flatten::flatten_which(
        *doc, pages, {folvex_edit::flatten::FlattenChoice::Kinds{true, false}});
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    drawn = *done;
    const auto written = folvex_cos::writer::write_full(*doc, {});
    if (!written) {
      state.SkipWithError(written.error().message().c_str());
      return;
    }
    size = written->size();
  }
  state.counters["drawn"] = static_cast<double>(drawn);
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(FlattenAllComments)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
