// The two runners over files as the window starts them, on this thread: an action's steps over
// each PDF of a folder, or text recognition of each, every result written into another folder.
// bench/batch-runs-vs-peers.sh times them beside qpdf --overlay and tesseract in one run.
//
//   folvex_bench_batch_runs action <inputs folder> <results folder>   ("Mark as Confidential")
//   folvex_bench_batch_runs ocr <inputs folder> <results folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "folvex/engine/actions.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s action|ocr <inputs folder> <results folder>\n", argv[0]);
    return 2;
  }
  const std::string_view mode = argv[1];
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(argv[2]))
    if (entry.path().extension() == ".pdf") inputs.push_back(entry.path());
  std::ranges::sort(inputs);
  std::optional<std::string> said;
  if (mode == "action") {
    auto progress = std::make_shared<folvex_ui::actions_ui::RunRecord>();
    folvex_ui::actions_ui::run({folvex_engine::actions::builtin()[3], inputs, argv[3], {}, progress});
    progress->with([&](folvex_ui::actions_ui::RunProgress& p) { said = p.report; });
  } else if (mode == "ocr") {
    auto progress = std::make_shared<folvex_ui::ocr_ui::BatchRecord>();
    folvex_ui::ocr_ui::run_batch({inputs, {"en", 300, true}, argv[3], {}, progress});
    progress->with([&](folvex_ui::ocr_ui::BatchProgress& p) { said = p.summary; });
  } else {
    return 2;
  }
  std::printf("%s\n", said.value_or("(no report)").c_str());
  return said ? 0 : 1;
}
