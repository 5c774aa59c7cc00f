// Whole-file write of a large file (big200k.pdf from ../shared/bench/make-inputs.sh: 20,000 pages,
// 200,000 objects; FOLVEX_BENCH_WRITE_FILE names another file of the inputs folder, such as
// big1m.pdf), with and without object streams. Each iteration opens the file bytes and
// writes the document, as a save of a freshly opened file does. Counters: output size, and the
// peak resident memory of one open-and-write in a fresh process (this program re-run with
// --measure-once, so the benchmark's own memory does not count).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;

std::string input_path() {
  const char *dir = std::getenv("FOLVEX_BENCH_INPUTS");
  const char *file = std::getenv("FOLVEX_BENCH_WRITE_FILE");
  return std::string(dir ? dir : "/tmp/bench-inputs") + "/" + (file ? file : "big200k.pdf");
}

std::shared_ptr<const Buffer> read_input() {
  std::ifstream in(input_path(), std::ios::binary);
  if (!in)
    return nullptr;
  return std::make_shared<const Buffer>(std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>());
}

// Opens and writes; the output size, or -1 on failure.
long long open_and_write(const std::shared_ptr<const Buffer> &file, bool object_streams) {
  auto doc =
      Document::open_with_stream_limit(file, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc)
    return -1;
  folvex_cos::writer::WriteOptions options;
  options.object_streams = object_streams;
  auto out = folvex_cos::writer::write_full(*doc, options);
  if (!out) {
    std::fprintf(stderr, "write failed: %s\n", out.error().message().c_str());
    return -1;
  }
  return static_cast<long long>(out->size());
}

// Peak resident memory, in bytes, of this program run once with --measure-once.
long long measured_peak(bool object_streams) {
  const pid_t child = fork();
  if (child < 0)
    return -1;
  if (child == 0) {
    const char *mode = object_streams ? "objstm" : "table";
    execl("/proc/self/exe", "folvex_bench_write", "--measure-once", mode,
          static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

void WholeFileWrite(benchmark::State &state) {
  const bool object_streams = state.range(0) != 0;
  const auto file = read_input();
  if (!file) {
    state.SkipWithError(("missing input " + input_path() +
                         " (run ../shared/bench/make-inputs.sh /tmp/bench-inputs)")
                            .c_str());
    return;
  }
  long long size = 0;
  for (auto _ : state) {
    size = open_and_write(file, object_streams);
    if (size < 0) {
      state.SkipWithError("open or write failed");
      return;
    }
    benchmark::DoNotOptimize(size);
  }
  state.counters["output_MB"] = static_cast<double>(size) / 1e6;
  state.counters["input_MB"] = static_cast<double>(file->size()) / 1e6;
  state.counters["peak_rss_MB"] = static_cast<double>(measured_peak(object_streams)) / 1e6;
  state.SetLabel(object_streams ? "object streams" : "table");
}

BENCHMARK(WholeFileWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--measure-once") == 0) {
    const auto file = read_input();
    if (!file)
      return 2;
    return open_and_write(file, std::strcmp(argv[2], "objstm") == 0) < 0 ? 1 : 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
