// Frame cost of the application's whole frame with the select tool over a page of 50,000
// comments (40,000 notes, 10,000 replies, written by this bench), first hovering a comment, then
// dragging one, then with the Comments panel open, sorted by author and searched, next to the
// same document with the right panel closed; the same
// frames over a page of one comment, and the window shell's bare clear-and-swap frame, in the
// same run. Needs a display: bench/comment-frame.sh runs it on a
// private virtual one.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/window_textures.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

constexpr int note_columns = 200;  // notes on a grid of 200 × 200 cells over the page
constexpr double cell_width = 612.0 / note_columns, cell_height = 792.0 / note_columns;
constexpr int middle_cell = 100 * note_columns + 100;
constexpr std::uint64_t max_wait_frames = 20000;  // a file that never opens ends the bench

// A one-page PDF with `notes` note comments on a grid and `replies` replies to the first notes.
std::filesystem::path comments_pdf(int notes, int replies) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("folvex-bench-comments-" + std::to_string(notes + replies) + ".pdf");
  if (std::filesystem::exists(path)) return path;
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  const auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const int first_annot = 4;
  std::string annots = "[";
  for (int i = 0; i < notes + replies; ++i) annots += std::to_string(first_annot + i) + " 0 R ";
  annots += "]";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>");
  const auto rect_of = [](int i) {
    const double x = (i % note_columns) * cell_width, y = (i / note_columns % note_columns) * cell_height;
    return "[" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + cell_width) +
           " " + std::to_string(y + cell_height) + "]";
  };
  // A single note sits where the pointer goes, in the grid's middle cell.
  const int first_cell = notes == 1 ? middle_cell : 0;
  for (int i = 0; i < notes; ++i)
    object("<< /Type /Annot /Subtype /Text /Rect " + rect_of(first_cell + i) + " /Contents (note " +
           std::to_string(i) + ") /T (Bench) /NM (n" + std::to_string(i) + ") >>");
  for (int i = 0; i < replies; ++i)
    object("<< /Type /Annot /Subtype /Text /Rect " + rect_of(i) + " /IRT " +
           std::to_string(first_annot + i) + " 0 R /Contents (reply) /T (Bench) >>");
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t o : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

// Idle: the document shown with the right panel closed, the peer of Panel.
enum class Gesture { None, Hover, Drag, Panel, Idle };

class BenchApp : public w::App {
 public:
  BenchApp(benchmark::State& state, w::CreationContext& context, int notes, int replies,
           Gesture gesture)
      : state_(state), gesture_(gesture), expected_(static_cast<std::size_t>(notes + replies)) {
    app_.textures = &context.textures();
    if (gesture_ == Gesture::None) return;
    page_textures_ = folvex_bench::page_textures(app_, context);
    app_.open_path(comments_pdf(notes, replies));
    if (!app_.active()) state_.SkipWithError("the document did not open");
  }
  void raw_input_hook(w::Frame& frame) override {
    if (gesture_ == Gesture::None) return;
    app_.raw_input_hook(frame);
    const auto* view = app_.active();
    if (!ready_ || !view || view->page_rects.empty() || gesture_ == Gesture::Panel ||
        gesture_ == Gesture::Idle)
      return;
    // The pointer over the note in the grid's middle (cell 100, 100), moving a pixel each frame;
    // a drag presses once on it and then follows the pointer.
    const auto& r = view->page_rects.front().second;
    const float sx = r.width() / 612.0f, sy = r.height() / 792.0f;
    const w::Vec2 at{r.x0 + static_cast<float>((100.5 * cell_width)) * sx + (odd_ ? 1.0f : 0.0f),
                     r.y1 - static_cast<float>((100.5 * cell_height)) * sy};
    odd_ = !odd_;
    auto& events = frame.raw_events();
    events.push_back(w::InputEvent::pointer_moved(gesture_ == Gesture::Drag && pressed_
                                                      ? w::Vec2{at.x + (odd_ ? 30.0f : 20.0f), at.y}
                                                      : at));
    if (gesture_ == Gesture::Drag && !pressed_) {
      events.push_back(w::InputEvent::pointer_button(at, w::PointerButton::Primary, true, {}));
      pressed_ = true;
    }
  }
  void logic(w::Frame& frame) override {
    if (gesture_ != Gesture::None) app_.logic(frame);
  }
  void ui(w::Frame& frame) override {
    if (finished_) return;
    // The first frames install fonts, open the file and start the gesture; they do not count.
    if (gesture_ != Gesture::None && !ready_) {
      const auto* view = app_.active();
      const auto* doc = view ? app_.session.find(view->doc) : nullptr;
      ready_ = doc && !doc->pending_summary && !view->page_rects.empty() &&
               doc->info.annotations.size() == expected_;
      ready_at_ = frame.input().pass;
      if (ready_ && gesture_ == Gesture::Panel) {
        // The panel sorted by author with a search typed that every comment answers.
        auto* shown = app_.active();
        shown->comments.sort = folvex_ui::comments::CommentSort::Author;
        shown->comments.search = "note";
        app_.choose_right_panel(folvex_ui::RightPanel::Comments);
      }
      if (ready_ && gesture_ == Gesture::Idle) app_.choose_right_panel(std::nullopt);
      if (!ready_ && ready_at_ > max_wait_frames) {
        state_.SkipWithError("the comments never arrived");
        finished_ = true;
        frame.send(w::ViewportCommand::close());
        return;
      }
    }
    const bool counting = gesture_ == Gesture::None ? frame.input().pass > 5
                                                    : ready_ && frame.input().pass > ready_at_ + 10;
    if (counting && !state_.KeepRunning()) {
      finished_ = true;
      frame.send(w::ViewportCommand::close());
      return;
    }
    frame.request_redraw();
    if (gesture_ != Gesture::None) app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }
  // The views' page textures go while the renderer still lives.
  ~BenchApp() override { app_.views.clear(); }

 private:
  benchmark::State& state_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> page_textures_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  Gesture gesture_;
  std::size_t expected_;
  bool ready_ = false;
  std::uint64_t ready_at_ = 0;
  bool odd_ = false, pressed_ = false, finished_ = false;
};

void run_frames(benchmark::State& state, int notes, int replies, Gesture gesture) {
  w::Options o;
  o.title = "Folvex comment frame bench";
  o.inner_size = {1440, 920};
  o.vsync = false;
  auto result = w::run("folvex-bench", o,
                       [&](w::CreationContext& context)
                           -> std::expected<std::unique_ptr<w::App>, std::string> {
                         return std::make_unique<BenchApp>(state, context, notes, replies, gesture);
                       });
  if (!result) state.SkipWithError(result.error().message().c_str());
}

void BM_BareFrame(benchmark::State& state) { run_frames(state, 0, 0, Gesture::None); }
void BM_HoverOneComment(benchmark::State& state) { run_frames(state, 1, 0, Gesture::Hover); }
void BM_HoverFiftyThousandComments(benchmark::State& state) {
  run_frames(state, 40000, 10000, Gesture::Hover);
}
void BM_DragOneComment(benchmark::State& state) { run_frames(state, 1, 0, Gesture::Drag); }
void BM_IdleOneComment(benchmark::State& state) { run_frames(state, 1, 0, Gesture::Idle); }
void BM_IdleFiftyThousandComments(benchmark::State& state) {
  run_frames(state, 40000, 10000, Gesture::Idle);
}
void BM_PanelOneComment(benchmark::State& state) { run_frames(state, 1, 0, Gesture::Panel); }
void BM_PanelFiftyThousandComments(benchmark::State& state) {
  run_frames(state, 40000, 10000, Gesture::Panel);
}
void BM_DragAmongFiftyThousandComments(benchmark::State& state) {
  run_frames(state, 40000, 10000, Gesture::Drag);
}

}  // namespace

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_HoverOneComment)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_HoverFiftyThousandComments)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DragOneComment)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DragAmongFiftyThousandComments)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_IdleOneComment)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_IdleFiftyThousandComments)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PanelOneComment)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PanelFiftyThousandComments)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
