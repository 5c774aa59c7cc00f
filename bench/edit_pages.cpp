// What a page edit costs next to opening the same file: page 1 turned through the session (the
// edit applied, the record refreshed and the bytes to save formed, as the Save command does),
// and the whole opening of the file through the session, in the same run. Inputs: big200k.pdf
// from ../shared/bench/make-inputs.sh (20,000 pages, 200,000 objects), and a file of 65,000
// small objects made here as ../shared/bench/many_objects.py makes it (pages with a content
// stream and eight square annotations each).
//
//   FOLVEX_BENCH_INPUTS=DIR folvex_bench_edit_pages    (default DIR: /tmp/bench-inputs)
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/engine/session.h"
#include "folvex/filters/filters.h"

#include "bench_inputs.h"

namespace {

using folvex_cos::bytes::SharedBuffer;

constexpr std::size_t many_objects = 65000;
constexpr std::size_t objects_per_page = 10; // page, content, eight annotations

// The file many_objects.py writes for 65,000 objects.
SharedBuffer many_objects_pdf() {
  static const SharedBuffer made = [] {
    const std::size_t pages = many_objects / objects_per_page;
    std::map<std::size_t, std::string> objs;
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    std::size_t num = 3;
    for (std::size_t p = 0; p < pages; ++p) {
      const std::size_t page = num, content = num + 1;
      std::string annots;
      for (std::size_t a = num + 2; a < num + 10; ++a)
        annots += fmt::format("{}{} 0 R", annots.empty() ? "" : " ", a);
      const std::string text = fmt::format(
          "BT /F1 12 Tf 72 720 Td (Page {}) Tj ET 0 0 1 RG 72 72 200 200 re S", p + 1);
      const auto data = folvex_filters::flate::encode(
          std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
      objs[content] = fmt::format("<< /Length {} /Filter /FlateDecode >>\nstream\n", data.size()) +
                      std::string(data.begin(), data.end()) + "\nendstream";
      objs[page] = fmt::format(
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R /Resources << "
          "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Annots [{}] "
          ">>",
          content, annots);
      for (std::size_t i = 0; i < 8; ++i) {
        objs[num + 2 + i] = fmt::format(
            "<< /Type /Annot /Subtype /Square /Rect [{} 50 {} 90] /C [1 0 0] /P {} 0 R /NM "
            "(a{}-{}) /Contents (note {} on page {}) >>",
            50 + i * 10, 90 + i * 10, page, p, i, i, p + 1);
      }
      kids += fmt::format("{}{} 0 R", kids.empty() ? "" : " ", page);
      num += objects_per_page;
    }
    objs[2] = fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>", pages, kids);
    std::string buf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets(num, 0);
    for (const auto &[n, body] : objs) {
      offsets[n] = buf.size();
      buf += fmt::format("{} 0 obj\n", n) + body + "\nendobj\n";
    }
    const std::size_t xref = buf.size();
    const std::size_t size = objs.rbegin()->first + 1;
    buf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", size);
    for (std::size_t n = 1; n < size; ++n)
      buf += objs.contains(n) ? fmt::format("{:010} 00000 n \n", offsets[n])
                              : std::string("0000000000 65535 f \n");
    buf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", size, xref);
    return std::make_shared<const folvex_cos::bytes::Buffer>(buf.begin(), buf.end());
  }();
  return made;
}

SharedBuffer input_or_skip(benchmark::State &state, const std::string &name) {
  if (name == "many65k")
    return many_objects_pdf();
  SharedBuffer bytes = folvex_bench::input(name);
  if (!bytes)
    state.SkipWithError(fmt::format("{} missing: run ../shared/bench/make-inputs.sh {}", name,
                                    folvex_bench::inputs_dir().string())
                            .c_str());
  return bytes;
}

// The whole opening through the session: parse for editing, summary, lists, render pool.
void BM_Open(benchmark::State &state, const std::string &name) {
  const SharedBuffer bytes = input_or_skip(state, name);
  if (!bytes)
    return;
  for (auto _ : state) {
    std::optional<folvex_engine::Session> session(std::in_place);
    const auto id = session->open(name, std::nullopt, bytes, std::nullopt);
    if (!id) {
      state.SkipWithError(id.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(session->find(*id));
    state.PauseTiming();
    session.reset(); // closing is not part of opening
    state.ResumeTiming();
  }
  state.counters["input_bytes"] = static_cast<double>(bytes->size());
}

// One edit applied (with its refresh) and the bytes of the save formed, on a document opened
// once; the undo list keeps at most 100 entries, as in a long session.
void BM_EditAndSave(benchmark::State &state, const std::string &name, folvex_engine::Edit edit) {
  const SharedBuffer bytes = input_or_skip(state, name);
  if (!bytes)
    return;
  folvex_engine::Session session;
  const auto id = session.open(name, std::nullopt, bytes, std::nullopt);
  if (!id) {
    state.SkipWithError(id.error().message().c_str());
    return;
  }
  std::size_t written = 0;
  for (auto _ : state) {
    if (auto applied = session.apply(*id, edit); !applied) {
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
  state.counters["input_bytes"] = static_cast<double>(bytes->size());
}

folvex_engine::Edit rotate_first() { return folvex_engine::edits::RotatePages{{0}, 90}; }
folvex_engine::Edit move_first() { return folvex_engine::edits::MovePages{{0}, 2}; }
folvex_engine::Edit retitle() {
  return folvex_engine::edits::SetDocumentInfo{"Title", "Quarterly report"};
}

BENCHMARK_CAPTURE(BM_Open, big200k, std::string("big200k.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_EditAndSave, rotate_big200k, std::string("big200k.pdf"), rotate_first())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAndSave, move_big200k, std::string("big200k.pdf"), move_first())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAndSave, title_big200k, std::string("big200k.pdf"), retitle())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, many65k, std::string("many65k"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_EditAndSave, rotate_many65k, std::string("many65k"), rotate_first())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAndSave, move_many65k, std::string("many65k"), move_first())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditAndSave, title_many65k, std::string("many65k"), retitle())
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
