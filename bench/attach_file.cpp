// Attaching a 200 MB file as a file-attachment comment through the application
// (add_attachment_comment after reading the file whole: the edit, its undo entry and the
// refresh), next to `qpdf --add-attachment` of the same file into the same one-page document in
// the same run. The frame waits for the attachment, so it should stay within 1.5 times qpdf.
//
//   folvex_bench_attach_file   (bench/attach-vs-qpdf.sh runs it)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "outside_tool.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t attached_bytes = 200u << 20;

fs::path attach_dir() {
  static const fs::path dir = [] {
    auto d = fs::temp_directory_path() / fmt::format("folvex-bench-attach-{}", ::getpid());
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Random bytes, so that neither side gains by compressing them.
const fs::path& attached_file() {
  static const fs::path path = [] {
    const auto p = attach_dir() / "payload.bin";
    std::mt19937_64 random(72);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(p, std::ios::binary);
    for (std::size_t written = 0; written < attached_bytes;
         written += block.size() * sizeof(block[0])) {
      for (auto& v : block) v = random();
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size() * sizeof(block[0])));
    }
    return p;
  }();
  return path;
}

fs::path document() { return fs::path(FOLVEX_SHARED_DIR) / "corpus" / "qpdf" / "minimal-1.pdf"; }

void BM_AttachThroughTheApp(benchmark::State& state) {
  if (!fs::exists(document())) {
    state.SkipWithError("minimal-1.pdf is missing from the corpus");
    return;
  }
  const fs::path file = attached_file();
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(document());
  if (app.views.empty()) {
    state.SkipWithError("minimal-1.pdf did not open");
    return;
  }
  for (auto _ : state) {
    auto bytes = folvex_ui::read_regular_file(file, folvex_ui::max_open_file_bytes, true);
    if (!bytes) {
      state.SkipWithError(bytes.error().c_str());
      return;
    }
    if (!app.add_attachment_comment(0, {300, 400}, "payload.bin", std::move(*bytes))) {
      state.SkipWithError(app.toast ? app.toast->text.c_str() : "not added");
      return;
    }
    state.PauseTiming();
    app.execute("edit.undo");  // the next round starts from the same document
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(attached_bytes >> 20);
}
BENCHMARK(BM_AttachThroughTheApp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_QpdfAddAttachment(benchmark::State& state) {
  const auto out = (attach_dir() / "qpdf-out.pdf").string();
  folvex_bench::time_outside_tool(
      state,
      {"/usr/bin/qpdf", document().string(), "--add-attachment", attached_file().string(), "--",
       out},
      "qpdf --add-attachment");
  state.counters["MB"] = static_cast<double>(attached_bytes >> 20);
}
BENCHMARK(BM_QpdfAddAttachment)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(attach_dir(), ec);
  return 0;
}
