// One frame of the dialog hub (dialogs::show, timed alone inside a windowless frame) showing the
// Split dialog on a file of 50,000 top-level bookmarks, and the Fonts tab of Document Properties
// on a page of 10,000 fonts: the first frame, which reads the bookmarks or formats the font rows,
// and the frames after it, which take them from the reads kept until the document changes.
// Peers in the same run: the 16.7 ms of a 60 Hz frame for the later frames, and
// `qpdf --json=2 --json-key=outlines` on the same file for the first (bench/doc-dialogs.sh).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/engine/session.h"
#include "folvex/platform/window_headless.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "hub_frames.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr double frame_60hz_ms = 1000.0 / 60.0;
// Each bookmark on a page of its own: the split keeps one part start a page.
constexpr int bookmarks = 50000, bookmark_pages = bookmarks, fonts = 10000;

std::filesystem::path written(const char* name, const std::vector<std::string>& objects) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << folvex_bench::pdf_of_objects(objects);
  return path;
}

// Pages as objects from 3 on, then the outline's root and its items, one on each page.
std::filesystem::path outlines_file() {
  std::string kids;
  for (int p = 0; p < bookmark_pages; ++p) kids += std::to_string(3 + p) + " 0 R ";
  const int root = 3 + bookmark_pages, first = root + 1;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Outlines " + std::to_string(root) + " 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(bookmark_pages) + " >>"};
  for (int p = 0; p < bookmark_pages; ++p)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  objects.push_back("<< /Type /Outlines /First " + std::to_string(first) + " 0 R /Last " +
                    std::to_string(first + bookmarks - 1) + " 0 R /Count " +
                    std::to_string(bookmarks) + " >>");
  for (int b = 0; b < bookmarks; ++b) {
    std::string item = "<< /Title (Part " + std::to_string(b) + ") /Parent " + std::to_string(root) +
                       " 0 R /Dest [" + std::to_string(3 + b % bookmark_pages) + " 0 R /Fit]";
    if (b > 0) item += " /Prev " + std::to_string(first + b - 1) + " 0 R";
    if (b + 1 < bookmarks) item += " /Next " + std::to_string(first + b + 1) + " 0 R";
    objects.push_back(item + " >>");
  }
  return written("folvex-bench-split-outlines.pdf", objects);
}

// One page whose resources name 10,000 fonts (objects 4 on), each drawn once by its content.
std::filesystem::path fonts_file() {
  std::string names, content;
  for (int f = 0; f < fonts; ++f) {
    names += "/F" + std::to_string(f) + " " + std::to_string(5 + f) + " 0 R ";
    content += "BT /F" + std::to_string(f) + " 1 Tf 1 1 Td (a) Tj ET\n";
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + names +
          ">> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"};
  for (int f = 0; f < fonts; ++f)
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Face" + std::to_string(f) +
                      " /Encoding /WinAnsiEncoding >>");
  return written("folvex-bench-fonts.pdf", objects);
}

void run_dialog(benchmark::State& state, const std::filesystem::path& path,
                folvex_ui::Dialog dialog, bool first) {
  w::HeadlessGui gui;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  app.executor = [](folvex_ui::FolvexApp&, std::string_view) {};
  app.open_path(path);
  if (!app.active()) {
    state.SkipWithError("the document did not open");
    return;
  }
  app.settle_document(app.active()->doc);
  const auto* record = app.session.find(app.active()->doc);
  if (dialog.kind == folvex_ui::Dialog::Kind::Split &&
      app.session.bookmark_splits(record->id).size() < bookmarks / 2) {
    state.SkipWithError("the bookmarks were not read");
    return;
  }
  if (dialog.kind == folvex_ui::Dialog::Kind::Properties && record->info.fonts.size() < fonts) {
    state.SkipWithError("the fonts were not listed");
    return;
  }
  app.dialog = dialog;
  // The first frame finds nothing read yet.
  folvex_bench::time_hub_frames(state, gui, app, [first](folvex_ui::FolvexApp& a) {
    if (first) a.doc_reads = {};
  });
  if (app.dialog != dialog) state.SkipWithError("the dialog went away while measured");
  state.counters["frame_60Hz_ms"] = frame_60hz_ms;
  state.counters["target_ms"] = frame_60hz_ms / 10;
}

const folvex_ui::Dialog split = folvex_ui::Dialog::plain(folvex_ui::Dialog::Kind::Split);
const folvex_ui::Dialog fonts_tab = folvex_ui::Dialog::properties(folvex_ui::PropsTab::Fonts);

void BM_SplitFirstFrame(benchmark::State& s) { run_dialog(s, outlines_file(), split, true); }
void BM_SplitLaterFrame(benchmark::State& s) { run_dialog(s, outlines_file(), split, false); }
void BM_FontsFirstFrame(benchmark::State& s) { run_dialog(s, fonts_file(), fonts_tab, true); }
void BM_FontsLaterFrame(benchmark::State& s) { run_dialog(s, fonts_file(), fonts_tab, false); }

}  // namespace

BENCHMARK(BM_SplitFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SplitLaterFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(BM_FontsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FontsLaterFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK_MAIN();
