// Applying redaction through the session to text1500.pdf (from ../shared/bench/make-inputs.sh):
// one mark over the first text line of every page, applied with the engine's apply-redactions
// edit (verification included), then the whole save. The marked file is made beforehand,
// outside the timing, and kept beside the input as text1500-marks.pdf.
// bench/redact-vs-mutool.sh puts mutool's applyRedactions of the same marks beside it.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_redact_apply   (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fstream>
#include <string>

#include "bench_inputs.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/session.h"
#include "folvex/model/pages.h"

namespace {

namespace doc_ns = folvex_cos::document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

const std::string input_name = "text1500.pdf";
const std::string marked_name = "text1500-marks.pdf";

// The first line of every page ("Page N", Helvetica 9 at y 760).
const double first_line[4] = {70, 755, 560, 770};

// The input with a black-filled Redact annotation over the first line of each page.
folvex_cos::bytes::SharedBuffer marked(std::string &error) {
  if (auto kept = folvex_bench::input(marked_name))
    return kept;
  const auto bytes = folvex_bench::input(input_name);
  if (!bytes) {
    error = fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", input_name,
                        folvex_bench::inputs_dir().string());
    return nullptr;
  }
  auto doc = doc_ns::Document::open_with_stream_limit(bytes, std::nullopt, doc_ns::max_stream_limit);
  if (!doc) {
    error = doc.error().message();
    return nullptr;
  }
  for (const auto &page : folvex_model::pages::pages(*doc)) {
    Dict mark;
    mark.set("Type", Object::name("Annot"));
    mark.set("Subtype", Object::name("Redact"));
    mark.set("Rect", Object(Array{Object(first_line[0]), Object(first_line[1]),
                                  Object(first_line[2]), Object(first_line[3])}));
    mark.set("IC", Object(Array{Object(0), Object(0), Object(0)}));
    const auto ref = doc->add(Object(std::move(mark)));
    Object stored = *doc->get(page.id.num);
    if (Dict *dict = stored.as_dict_mut()) {
      dict->set("Annots", Object(Array{Object(ref)}));
      doc->set(page.id.num, page.id.gen, std::move(stored));
    }
  }
  auto written = folvex_cos::writer::write_full(*doc, {});
  if (!written) {
    error = written.error().message();
    return nullptr;
  }
  std::ofstream(folvex_bench::inputs_dir() / marked_name, std::ios::binary)
      .write(reinterpret_cast<const char *>(written->data()),
             static_cast<std::streamsize>(written->size()));
  return folvex_bench::input(marked_name);
}

void ApplyRedactionsAndSave(benchmark::State &state) {
  std::string error;
  const auto bytes = marked(error);
  if (!bytes) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) {
    auto owner = std::make_unique<folvex_engine::Session>();
    folvex_engine::Session &session = *owner;
    const auto id = session.open(marked_name, std::nullopt, bytes, std::nullopt);
    if (!id) {
      state.SkipWithError(id.error().message().c_str());
      return;
    }
    session.settle(*id);
    if (auto done = session.apply(*id, folvex_engine::edits::ApplyRedactions{}); !done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    const auto saved = session.save_bytes(*id);
    if (!saved) {
      state.SkipWithError(saved.error().message().c_str());
      return;
    }
    size = (*saved)->size();
    state.PauseTiming(); // closing the session is no part of the edit
    owner.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(ApplyRedactionsAndSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
