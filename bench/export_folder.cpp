// The window's export job writing the first 100 pages of a file as PNG at 150 ppi into a folder,
// on this thread, the way "folvex-export" runs it. Usage: folvex_bench_export_folder IN.pdf DIR;
// prints the seconds it took. bench/export-folder-vs-pdftoppm.sh runs it beside pdftoppm.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "folvex/ui/export_ui/export_ui.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.pdf DIR\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  constexpr std::size_t pages = 100;
  folvex_ui::export_ui::ExportJob job;
  job.source.bytes = bytes;
  job.source.page_count = pages;
  job.base_name = "bench";
  job.folder = argv[2];
  job.folder_text = argv[2];
  job.kind = folvex_ui::ExportKind::Image;
  for (std::size_t p = 0; p < pages; ++p) job.pages.push_back(p);
  job.dpi = 150;
  job.progress = std::make_shared<folvex_ui::export_ui::ProgressRecord>(
      folvex_ui::export_ui::ExportProgress{0, pages, std::nullopt});
  auto progress = job.progress;
  const auto start = std::chrono::steady_clock::now();
  folvex_ui::export_ui::run(std::move(job));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::string said;
  progress->with([&](folvex_ui::export_ui::ExportProgress& p) { said = p.message.value_or(""); });
  std::fprintf(stderr, "%s\n", said.c_str());
  std::printf("%.3f\n", took.count());
  return said.starts_with("Exported 100 images") ? 0 : 1;
}
