// Frame cost of the whole application frame with the right panel's Bookmarks tab open on a
// generated file of 10,000 bookmarks (100 top-level ones, each open with 99 children), next to
// the same document with the panel closed and to the window shell's bare frame, in the same run:
// at the top of the tree, scrolled through it, filtered, the frame of "Expand all bookmarks", and
// with the rows' facts worked out again every frame. Each reports its frames' mean and 99th
// percentile, wall and processor time. The tools pane: the catalogue expanded, the "Add comments"
// detail and the stamp palette scrolled to its end on the bookmarks document, and the "Redact a
// PDF" detail (its count read every frame) on a page of 50,000 comments, each next to the same
// document with both panes closed. Needs a display: bench/side-panels.sh runs it on a private
// virtual one.
#include <benchmark/benchmark.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "panels/panel_memory.h"

namespace w = folvex_platform::window;

namespace {

constexpr int tops = 100, children = 99;

// Numbered objects from 1, then the cross-reference table.
void write_pdf(const std::filesystem::path& path, const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t off : offsets) {
    std::string n = std::to_string(off);
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << out;
}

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
  write_pdf(path, objects);
  return path;
}

// A page of 50,000 comments, every tenth of them a redaction mark.
constexpr int page_comments = 50000, marks_every = 10;
std::filesystem::path comments_file() {
  const auto path = std::filesystem::temp_directory_path() / "folvex-bench-redactions.pdf";
  std::string annots = "[";
  for (int i = 0; i < page_comments; ++i) annots += std::to_string(4 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + "] >>"};
  for (int i = 0; i < page_comments; ++i) {
    const int x = i % 200 * 3, y = i / 200 % 250 * 3;
    const std::string rect = "[" + std::to_string(x) + " " + std::to_string(y) + " " +
                             std::to_string(x + 3) + " " + std::to_string(y + 3) + "]";
    objects.push_back(i % marks_every == 0
                          ? "<< /Type /Annot /Subtype /Redact /Rect " + rect + " >>"
                          : "<< /Type /Annot /Subtype /Text /Rect " + rect + " /Contents (note) >>");
  }
  write_pdf(path, objects);
  return path;
}

enum class Setup {
  Bare, Closed, Bookmarks, Scrolled, Filtered, ExpandAll, Rebuilt,
  // The tools pane, with the right panel closed; PanesClosed closes the tools pane too.
  PanesClosed, Catalogue, CommentsDetail, PaletteScrolled, CommentsPanesClosed, RedactDetail,
};

bool on_comments(Setup s) { return s == Setup::CommentsPanesClosed || s == Setup::RedactDetail; }
bool tools_pane_only(Setup s) {
  return s == Setup::PanesClosed || s == Setup::Catalogue || s == Setup::CommentsDetail ||
         s == Setup::PaletteScrolled || on_comments(s);
}

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Whole frames measured from one frame's start to the next one's: wall time and the interface
// thread's processor time, for the 99th percentile beside the mean Google Benchmark reports.
struct FrameTimes {
  std::vector<double> wall, cpu;
  std::chrono::steady_clock::time_point wall_start;
  double cpu_start = -1;
  bool counting = false;

  // Called at the start of each frame; `count` says whether the frame now ending counts.
  void mark(bool count) {
    const auto now = std::chrono::steady_clock::now();
    const double cpu_now = thread_seconds();
    if (counting && cpu_start >= 0) {
      wall.push_back(std::chrono::duration<double, std::milli>(now - wall_start).count());
      cpu.push_back((cpu_now - cpu_start) * 1e3);
    }
    wall_start = now;
    cpu_start = cpu_now;
    counting = count;
  }
  static double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::ranges::sort(v);
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
  }
  static double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  }
  void report(benchmark::State& state) const {
    state.counters["wall_mean_ms"] = mean(wall);
    state.counters["wall_p99_ms"] = percentile(wall, 0.99);
    state.counters["cpu_mean_ms"] = mean(cpu);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["frames"] = static_cast<double>(wall.size());
  }
};

ImGuiWindow* panel_body() {
  for (ImGuiWindow* win : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(win->Name).find("right-panel-body") != std::string_view::npos) return win;
  return nullptr;
}

class BenchApp : public w::App {
 public:
  BenchApp(benchmark::State& state, w::CreationContext& context, Setup setup)
      : state_(state), setup_(setup) {
    app_.textures = &context.textures();
    if (setup_ == Setup::Bare) return;
    app_.open_path(on_comments(setup_) ? comments_file() : bookmark_file());
    if (!app_.active()) state_.SkipWithError("the document did not open");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (setup_ == Setup::Bare) return;
    // "Expand all": the options button, its item, the button again and "Collapse all", one click
    // a frame, chosen as the automation channel chooses them.
    if (setup_ == Setup::ExpandAll && click_) {
      frame.raw_events().push_back(w::InputEvent::access(*click_, w::AccessAction::Click));
      click_.reset();
    }
    // The palette's scroll area is taken to its end every frame.
    if (palette_area_)
      frame.raw_events().push_back(w::InputEvent::access(palette_area_, w::AccessAction::SetValue, 1e6));
    app_.raw_input_hook(frame);
  }
  void logic(w::Frame& frame) override {
    if (setup_ != Setup::Bare) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    frame.request_redraw();
    if (setup_ == Setup::Bare) {
      times_.mark(frame.input().pass > 5);
      if (frame.input().pass > 5 && !state_.KeepRunning()) finish(frame);
      return;
    }
    // The summary is read in the background; frames count once it is in and the panel drew.
    const auto* record = app_.active() ? app_.session.find(app_.active()->doc) : nullptr;
    const bool ready = record && (on_comments(setup_)
                                      ? record->info.annotations.size() == page_comments
                                      : record->info.outline.size() == tops);
    if (ready && tools_pane_only(setup_)) {
      app_.panels.right.reset();
      app_.panels.left_open = setup_ != Setup::PanesClosed && setup_ != Setup::CommentsPanesClosed;
      app_.tools_expanded = setup_ == Setup::Catalogue;
      app_.left_panel = setup_ == Setup::CommentsDetail    ? folvex_ui::LeftPanel::tool("comment")
                        : setup_ == Setup::PaletteScrolled ? folvex_ui::LeftPanel::tool("stamp")
                        : setup_ == Setup::RedactDetail    ? folvex_ui::LeftPanel::tool("redact")
                                                           : folvex_ui::LeftPanel::all_tools();
      ++ready_frames_;
    } else if (ready) {
      app_.panels.right = setup_ == Setup::Closed ? std::nullopt
                                                  : std::optional(folvex_ui::RightPanel::Bookmarks);
      if (app_.panel_memory) {
        if (setup_ == Setup::Filtered) app_.panel_memory->filters[app_.active()->doc.value] = "section 4";
        if (setup_ == Setup::Rebuilt) app_.panel_memory->bookmarks.facts.reset();
      }
      ++ready_frames_;
    }
    if (setup_ == Setup::ExpandAll) {
      if (expand_step()) {
        finish(frame);
        return;
      }
    } else {
      times_.mark(ready_frames_ > 6);
      if (ready_frames_ > 5 && !state_.KeepRunning()) {
        finish(frame);
        return;
      }
      if (setup_ == Setup::Scrolled && ready_frames_ > 5) scroll_on();
    }
    app_.ui(frame);
    if (setup_ == Setup::ExpandAll && ready_frames_ > 5) queue_click(frame);
    if (setup_ == Setup::PaletteScrolled && !palette_area_) {
      for (const auto& node : frame.tree().nodes())
        if (node.role == w::Role::ScrollArea && node.label == "stamps") palette_area_ = node.id;
    }
  }
  bool persist_gui_memory() const override { return false; }

 private:
  // Each frame a screenful further down, from the top again once the bottom is reached.
  void scroll_on() {
    ImGuiWindow* area = panel_body();
    if (!area) return;
    const float next = area->Scroll.y + area->Size.y;
    ImGui::SetScrollY(area, next > area->ScrollMax.y + 1 ? 0 : std::min(next, area->ScrollMax.y));
  }
  // Only the frame that carries "Expand all bookmarks" out counts; an iteration is one round of
  // four frames, timed by that frame alone.
  bool expand_step() {
    times_.mark(phase_ == 2);
    if (ready_frames_ <= 5) return false;
    if (phase_ == 3 && iterating_ && !times_.wall.empty()) state_.SetIterationTime(times_.wall.back() / 1e3);
    if (phase_ != 0 || waiting_click_) return false;
    waiting_click_ = true;
    iterating_ = state_.KeepRunning();
    return !iterating_;
  }
  void queue_click(w::Frame& frame) {
    static constexpr std::array<std::string_view, 4> steps = {
        "Bookmark options", "Expand all bookmarks", "Bookmark options", "Collapse all bookmarks"};
    const auto* node = frame.tree().find_label(steps[phase_]);
    if (!node) return;  // not drawn yet: asked again next frame
    click_ = node->id;
    phase_ = (phase_ + 1) % steps.size();
    waiting_click_ = false;
  }
  void finish(w::Frame& frame) {
    finished_ = true;
    times_.report(state_);
    frame.send(w::ViewportCommand::close());
  }
  benchmark::State& state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Setup setup_;
  int ready_frames_ = 0;
  bool finished_ = false;
  FrameTimes times_;
  std::optional<w::WidgetId> click_;
  w::WidgetId palette_area_ = 0;
  std::size_t phase_ = 0;
  bool waiting_click_ = false;  // the round's iteration is begun; its first click is not sent yet
  bool iterating_ = false;
};

void run_frames(benchmark::State& state, Setup setup) {
  w::Options o;
  o.title = "Folvex side panels bench";
  o.inner_size = {1440, 920};
  o.vsync = false;
  auto result = w::run("folvex-bench", o,
                       [&](w::CreationContext& context)
                           -> std::expected<std::unique_ptr<w::App>, std::string> {
                         return std::make_unique<BenchApp>(state, context, setup);
                       });
  if (!result) state.SkipWithError(result.error().message().c_str());
}

void BM_BareFrame(benchmark::State& state) { run_frames(state, Setup::Bare); }
void BM_DocumentPanelClosed(benchmark::State& state) { run_frames(state, Setup::Closed); }
// The top of the tree, all 10,000 bookmarks open.
void BM_BookmarksAllOpen(benchmark::State& state) { run_frames(state, Setup::Bookmarks); }
// Each frame a screenful further down the open tree, from the top to the bottom and round again.
void BM_BookmarksScrolled(benchmark::State& state) { run_frames(state, Setup::Scrolled); }
void BM_BookmarksFiltered(benchmark::State& state) { run_frames(state, Setup::Filtered); }
// The frame that carries "Expand all bookmarks" out over the collapsed tree.
void BM_BookmarksExpandAllFrame(benchmark::State& state) { run_frames(state, Setup::ExpandAll); }
// Every frame works the rows' facts out again (folded titles, fitted labels, heights, stored
// states, the layout), as the first frame of a new summary does.
void BM_BookmarksFactsRebuilt(benchmark::State& state) { run_frames(state, Setup::Rebuilt); }
// The tools pane, each next to the same document with both panes closed.
void BM_PanesClosed(benchmark::State& state) { run_frames(state, Setup::PanesClosed); }
void BM_ToolsCatalogueExpanded(benchmark::State& state) { run_frames(state, Setup::Catalogue); }
void BM_ToolsCommentsDetail(benchmark::State& state) { run_frames(state, Setup::CommentsDetail); }
void BM_ToolsPaletteScrolled(benchmark::State& state) { run_frames(state, Setup::PaletteScrolled); }
void BM_CommentsPagePanesClosed(benchmark::State& state) {
  run_frames(state, Setup::CommentsPanesClosed);
}
void BM_ToolsRedactDetailOnCommentsPage(benchmark::State& state) {
  run_frames(state, Setup::RedactDetail);
}

}  // namespace

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DocumentPanelClosed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BookmarksAllOpen)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BookmarksScrolled)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BookmarksFiltered)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BookmarksExpandAllFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(BM_BookmarksFactsRebuilt)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PanesClosed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ToolsCatalogueExpanded)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ToolsCommentsDetail)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ToolsPaletteScrolled)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CommentsPagePanesClosed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ToolsRedactDetailOnCommentsPage)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
