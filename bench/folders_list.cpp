// Listing a pinned folder of 20,000 entries (5,000 of them PDFs) for its newest 100 PDFs,
// next to the shell pipeline that answers the same question, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "folvex/ui/home/folders.h"

namespace {

// Builds the folder on the first call and returns the same path afterwards. Every fourth name is a
// PDF, so scan-0.pdf is followed by note-1.txt to note-3.txt, which gives 5,000 PDFs in 20,000
// entries.
const std::string& folder() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / "folvex-bench-folder";
    // The marker is created last, so a folder left half filled by an interrupted run is deleted
    // and built again, while a finished one is reused by later runs.
    if (!std::filesystem::exists(dir / "done")) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      for (int i = 0; i < 20000; ++i) {
        const std::string name = (i % 4 == 0 ? "scan-" : "note-") + std::to_string(i) +
                                 (i % 4 == 0 ? ".pdf" : ".txt");
        const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd >= 0) {
          (void)!::write(fd, "%PDF-1.4\n", 9);
          ::close(fd);
        }
        // Times one second apart give the files a definite order, with scan-19996.pdf the newest
        // PDF. They are set after the write, which would itself change the modification time.
        const timespec t[2] = {{1700000000 + i, 0}, {1700000000 + i, 0}};
        ::utimensat(AT_FDCWD, (dir / name).c_str(), t, 0);
      }
      ::close(::open((dir / "done").c_str(), O_CREAT | O_WRONLY, 0600));
    }
    return dir.string();
  }();
  return path;
}

void BM_FolderListing(benchmark::State& state) {
  const std::string& dir = folder();
  for (auto _ : state) {
    auto listing = folvex_ui::folders_ui::list(dir);
    benchmark::DoNotOptimize(listing);
    if (listing.total != 5000) state.SkipWithError("unexpected listing");
  }
}
BENCHMARK(BM_FolderListing)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command is put together before the loop, so building the folder is not timed.
void BM_ShellPipeline(benchmark::State& state) {
  const std::string command = "find '" + folder() +
                              "' -maxdepth 1 -iname '*.pdf' -printf '%T@ %s %p\\n' | sort -rn | "
                              "head -100 > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("the pipeline failed");
  }
}
// The work happens in child processes, so wall-clock time is measured.
BENCHMARK(BM_ShellPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
