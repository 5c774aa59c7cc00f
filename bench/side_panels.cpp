// Frame cost of the whole application frame with the right panel's Bookmarks tab open on a
// generated file of 10,000 bookmarks (100 top-level ones, each open with 99 children), next to
// the same document with the panel closed and to the window shell's bare frame, in the same run;
// then with the filter on, and with the rows' facts worked out again every frame. Needs a display:
// bench/side-panels.sh runs it on a private virtual one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "panels/panel_memory.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr int tops = 100, children = 99;

// The PDF: one page, the outline as numbered objects from 4 on, then the cross-reference table.
std::filesystem::path bookmark_file() {
  const auto path = std::filesystem::temp_directory_path() / "folvex-bench-bookmarks.pdf";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", ""};
  const auto top_id = [](int t) { return 5 + t * (children + 1); };
  objects[3] = "<< /Type /Outlines /First " + std::to_string(top_id(0)) + " 0 R /Last " +
               std::to_string(top_id(tops - 1)) + " 0 R /Count " + std::to_string(tops) + " >>";
  for (int t = 0; t < tops; ++t) {
    std::string d = "<< /Title (Chapter " + std::to_string(t) + ") /Parent 4 0 R /Dest [3 0 R /Fit]";
    if (t > 0) d += " /Prev " + std::to_string(top_id(t - 1)) + " 0 R";
    if (t + 1 < tops) d += " /Next " + std::to_string(top_id(t + 1)) + " 0 R";
    d += " /First " + std::to_string(top_id(t) + 1) + " 0 R /Last " +
         std::to_string(top_id(t) + children) + " 0 R /Count " + std::to_string(children) + " >>";
    objects.push_back(d);
    for (int c = 0; c < children; ++c) {
      const int id = top_id(t) + 1 + c;
      std::string k = "<< /Title (Section " + std::to_string(t) + "." + std::to_string(c) +
                      " of a longer bookmark title) /Parent " + std::to_string(top_id(t)) +
                      " 0 R /Dest [3 0 R /XYZ 0 700 0]";
      if (c > 0) k += " /Prev " + std::to_string(id - 1) + " 0 R";
      if (c + 1 < children) k += " /Next " + std::to_string(id + 1) + " 0 R";
      objects.push_back(k + " >>");
    }
  }
  std::ofstream(path, std::ios::binary) << folvex_bench::pdf_of_objects(objects);
  return path;
}

enum class Setup { Bare, Closed, Bookmarks, Filtered, Rebuilt };

class BenchApp : public w::App {
 public:
  BenchApp(benchmark::State& state, w::CreationContext& context, Setup setup)
      : state_(state), setup_(setup) {
    app_.textures = &context.textures();
    if (setup_ == Setup::Bare) return;
    app_.open_path(bookmark_file());
    if (!app_.active()) state_.SkipWithError("the document did not open");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (setup_ != Setup::Bare) app_.raw_input_hook(frame);
  }
  void logic(w::Frame& frame) override {
    if (setup_ != Setup::Bare) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    if (setup_ == Setup::Bare) {
      if (frame.input().pass > 5 && !state_.KeepRunning()) finish(frame);
      return;
    }
    // The summary is read in the background; frames count once it is in and the panel drew.
    const auto* record = app_.active() ? app_.session.find(app_.active()->doc) : nullptr;
    const bool ready = record && record->info.outline.size() == tops;
    if (ready) {
      app_.panels.right = setup_ == Setup::Closed ? std::nullopt
                                                  : std::optional(folvex_ui::RightPanel::Bookmarks);
      if (app_.panel_memory) {
        if (setup_ == Setup::Filtered) app_.panel_memory->filters[app_.active()->doc.value] = "section 4";
        if (setup_ == Setup::Rebuilt) app_.panel_memory->bookmarks.facts.reset();
      }
      ++ready_frames_;
    }
    if (ready_frames_ > 5 && !state_.KeepRunning()) {
      finish(frame);
      return;
    }
    app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }

 private:
  void finish(w::Frame& frame) {
    finished_ = true;
    frame.send(w::ViewportCommand::close());
  }
  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Setup setup_;
  int ready_frames_ = 0;
  bool finished_ = false;
};

void run_frames(benchmark::State& state, Setup setup) {
  folvex_bench::run_window(state, "Folvex side panels bench",
                           [&](benchmark::State& st, w::CreationContext& context) {
                             return std::make_unique<BenchApp>(st, context, setup);
                           });
}

void BM_BareFrame(benchmark::State& state) { run_frames(state, Setup::Bare); }
void BM_DocumentPanelClosed(benchmark::State& state) { run_frames(state, Setup::Closed); }
void BM_BookmarksAllOpen(benchmark::State& state) { run_frames(state, Setup::Bookmarks); }
void BM_BookmarksFiltered(benchmark::State& state) { run_frames(state, Setup::Filtered); }
// Every frame works the rows' facts out again (folded titles, fitted labels, heights, stored
// states), as the first frame of a new summary does.
void BM_BookmarksFactsRebuilt(benchmark::State& state) { run_frames(state, Setup::Rebuilt); }

}  // namespace

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DocumentPanelClosed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BookmarksAllOpen)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BookmarksFiltered)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BookmarksFactsRebuilt)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
