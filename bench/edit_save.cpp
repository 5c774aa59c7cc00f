// Saving a one-object change of a large file (big200k.pdf from ../shared/bench/make-inputs.sh:
// 20,000 pages, 200,000 objects): the document information's /Title is changed and the document
// written, as an update appended to the file and as a whole-file rewrite. Each iteration starts
// from a freshly opened document (opening and the change are outside the timed part), so every
// write reads what it needs from the file. Counters: the bytes written, the bytes appended to the
// file and the input size. A third benchmark goes through the engine session: the title edit
// applied to a document opened once (opening is not timed) and the bytes to save formed, as the
// Save command does. bench/edit-save-vs-qpdf.sh puts qpdf's whole-file rewrite beside them.
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_edit_save    (default DIR: /tmp/bench-inputs)
//   folvex_bench_edit_save --write-pdf=DIR            writes the saved files as
//                                                     DIR/incremental.pdf and DIR/whole.pdf, for
//                                                     qpdf --check in bench/edit-save-vs-qpdf.sh
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/organize/info.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::bytes::SharedBuffer;
using folvex_cos::document::Document;

const std::string input_name = "big200k.pdf";

SharedBuffer input_or_skip(benchmark::State &state) {
  SharedBuffer bytes = folvex_bench::input(input_name);
  if (!bytes) {
    state.SkipWithError(fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", input_name,
                                    folvex_bench::inputs_dir().string())
                            .c_str());
  }
  return bytes;
}

// The file opened as the engine opens it, with its title changed; none after a failure, which
// is reported on the state.
std::optional<Document> changed_document(benchmark::State &state, const SharedBuffer &bytes,
                                         std::uint64_t round) {
  auto doc =
      Document::open_with_stream_limit(bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc) {
    state.SkipWithError(doc.error().message().c_str());
    return std::nullopt;
  }
  if (auto set =
          folvex_organize::set_info(*doc, "Title", fmt::format("Quarterly report {}", round));
      !set) {
    state.SkipWithError(set.error().message().c_str());
    return std::nullopt;
  }
  return std::move(*doc);
}

folvex_cos::writer::WriteOptions save_options() {
  folvex_cos::writer::WriteOptions options;
  options.mod_date = folvex_cos::writer::pdf_date(1765800000);
  options.object_streams = true;
  return options;
}

enum class Writer { Incremental, Whole };

void BM_SaveTitleChange(benchmark::State &state, Writer writer) {
  const SharedBuffer bytes = input_or_skip(state);
  if (!bytes) {
    return;
  }
  const auto options = save_options();
  std::size_t written = 0;
  std::uint64_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = changed_document(state, bytes, ++round);
    if (!doc) {
      return;
    }
    state.ResumeTiming();
    auto out = writer == Writer::Incremental ? folvex_cos::writer::write_incremental(*doc, options)
                                             : folvex_cos::writer::write_full(*doc, options);
    if (!out) {
      state.SkipWithError(out.error().message().c_str());
      return;
    }
    written = out->size();
    benchmark::DoNotOptimize(written);
    state.PauseTiming();
    // Releasing the output and the document is not part of saving.
    out = {};
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["written_bytes"] = static_cast<double>(written);
  state.counters["appended_bytes"] =
      written >= bytes->size() ? static_cast<double>(written - bytes->size()) : 0.0;
  state.counters["input_bytes"] = static_cast<double>(bytes->size());
}

BENCHMARK_CAPTURE(BM_SaveTitleChange, incremental, Writer::Incremental)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveTitleChange, whole_file, Writer::Whole)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The title edit through the session and the bytes its Save writes. The session's record keeps
// its undo list (at most 100 entries) and its file bytes grow by each change's update, as in a
// long editing session; nothing is marked saved.
void BM_SessionApplyAndSave(benchmark::State &state) {
  const SharedBuffer bytes = input_or_skip(state);
  if (!bytes) {
    return;
  }
  folvex_engine::Session session;
  const auto id = session.open(input_name, std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  std::size_t written = 0;
  std::uint64_t round = 0;
  for (auto _ : state) {
    folvex_engine::edits::SetDocumentInfo edit{"Title",
                                               fmt::format("Quarterly report {}", ++round)};
    if (auto applied = session.apply(*id, std::move(edit)); !applied) {
      state.SkipWithError(applied.error().message().c_str());
      return;
    }
    auto saved = session.save_bytes(*id);
    if (!saved) {
      state.SkipWithError(saved.error().message().c_str());
      return;
    }
    written = (*saved)->size();
    benchmark::DoNotOptimize(written);
  }
  state.counters["written_bytes"] = static_cast<double>(written);
  state.counters["appended_bytes"] =
      written >= bytes->size() ? static_cast<double>(written - bytes->size()) : 0.0;
  state.counters["input_bytes"] = static_cast<double>(bytes->size());
}

BENCHMARK(BM_SessionApplyAndSave)->Unit(benchmark::kMillisecond);

// Writes both saves of the title change into the folder; false after any failure.
bool write_outputs(const std::filesystem::path &dir) {
  const SharedBuffer bytes = folvex_bench::input(input_name);
  if (!bytes) {
    std::fprintf(stderr, "%s missing: run ../shared/bench/make-inputs.sh %s\n", input_name.c_str(),
                 folvex_bench::inputs_dir().c_str());
    return false;
  }
  auto doc =
      Document::open_with_stream_limit(bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc || !folvex_organize::set_info(*doc, "Title", "Quarterly report")) {
    std::fprintf(stderr, "opening or changing %s failed\n", input_name.c_str());
    return false;
  }
  const auto options = save_options();
  for (const Writer writer : {Writer::Incremental, Writer::Whole}) {
    const bool incremental = writer == Writer::Incremental;
    auto out = incremental ? folvex_cos::writer::write_incremental(*doc, options)
                           : folvex_cos::writer::write_full(*doc, options);
    if (!out) {
      std::fprintf(stderr, "write failed: %s\n", out.error().message().c_str());
      return false;
    }
    std::ofstream file(dir / (incremental ? "incremental.pdf" : "whole.pdf"), std::ios::binary);
    file.write(reinterpret_cast<const char *>(out->data()),
               static_cast<std::streamsize>(out->size()));
    if (!file) {
      std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  constexpr std::string_view flag = "--write-pdf=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(flag)) {
      return write_outputs(std::filesystem::path(arg.substr(flag.size()))) ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
