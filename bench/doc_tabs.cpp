// Frame cost of the whole application frame with the right panel's Pages tab on big200k.pdf
// (20,000 pages) while the view runs from the first page to the last, and with the Fields tab on
// a generated form of 20,000 fields, next to the same documents with the panel closed and to the
// window shell's bare frame, in the same run. Needs a display: bench/side-panels.sh runs it on a
// private virtual one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "folvex/platform/window.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/window_textures.h"
#include "window_frames.h"

namespace w = folvex_platform::window;

namespace {

// At 100 fields to a page, 20,000 fields make 200 pages. The ready check in ui() compares the
// record's field count with form_fields, so the file and that check have to use the same number.
constexpr int form_fields = 20000, fields_per_page = 100;

// The form: 200 pages of 100 text fields each, every field a widget of its page.
std::filesystem::path form_file() {
  const auto path = std::filesystem::temp_directory_path() / "folvex-bench-form.pdf";
  // A form left by an earlier run is reused without looking inside, so a change to the counts or
  // the layout shows only after the old file is deleted from the temporary directory.
  if (std::filesystem::exists(path))
    return path;
  const int pages = form_fields / fields_per_page;
  // Objects 1 to 3 are the catalog, the page tree and the font. Pages take 4 to 203 and fields 204
  // to 20203, which gives the vector 203 + 20,000 slots.
  const int first_page = 4, first_field = first_page + pages;
  std::vector<std::string> objects(static_cast<std::size_t>(first_field - 1 + form_fields));
  const auto set = [&](int id, std::string text) {
    // Object numbers start at 1 and the vector at 0, so object n sits in slot n - 1.
    objects[static_cast<std::size_t>(id - 1)] = std::move(text);
  };
  std::string fields, kids;
  for (int i = 0; i < form_fields; ++i)
    fields += std::to_string(first_field + i) + " 0 R ";
  for (int p = 0; p < pages; ++p)
    kids += std::to_string(first_page + p) + " 0 R ";
  set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] >> >>");
  set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  set(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int p = 0; p < pages; ++p) {
    std::string annots;
    // Each page lists its own run of field objects: page index 2 names 404 to 503. This must agree
    // with the /P entry written for each field below.
    for (int k = 0; k < fields_per_page; ++k)
      annots += std::to_string(first_field + p * fields_per_page + k) + " 0 R ";
    set(first_page + p,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
  }
  for (int i = 0; i < form_fields; ++i) {
    const int p = i / fields_per_page, k = i % fields_per_page;
    // Fields are 6 points high and 7 apart. The last on a page, k = 99, has y = 67 and a bottom
    // edge at 61, still inside the 792-point page. Field 12345 falls on page index 123 with k =
    // 45, so its top is at 445.
    const int y = 760 - 7 * k;
    set(first_field + i, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field" + std::to_string(i) +
                             ") /V (value " + std::to_string(i) + ") /Rect [40 " +
                             std::to_string(y - 6) + " 300 " + std::to_string(y) + "] /P " +
                             std::to_string(first_page + p) + " 0 R >>");
  }
  std::ofstream(path, std::ios::binary) << folvex_bench::pdf_of_objects(objects);
  return path;
}

// Each Closed setup opens the same document as its partner, so the difference between the two is
// the cost of the tab.
enum class Setup { Bare, PagesClosed, Pages, FieldsClosed, Fields };

bool uses_form(Setup s) { return s == Setup::FieldsClosed || s == Setup::Fields; }

// Passes the window's calls on to a FolvexApp, except in the Bare setup, and drives the
// benchmark's iterations from inside ui(), one per frame.
class BenchApp : public w::App {
public:
  BenchApp(benchmark::State &state, w::CreationContext &context, Setup setup)
      : state_(state), setup_(setup) {
    app_.textures = &context.textures();
    if (setup_ == Setup::Bare)
      return;
    page_textures_ = folvex_bench::page_textures(app_, context);
    if (uses_form(setup_)) {
      app_.open_path(form_file());
    } else {
      const auto big = folvex_bench::inputs_dir() / "big200k.pdf";
      if (!std::filesystem::exists(big)) {
        state_.SkipWithError("big200k.pdf is missing: run ../shared/bench/make-inputs.sh");
        return;
      }
      app_.open_path(big);
    }
    if (!app_.active())
      state_.SkipWithError("the document did not open");
  }
  void raw_input_hook(w::Frame &frame) override {
    if (setup_ != Setup::Bare)
      app_.raw_input_hook(frame);
  }
  void logic(w::Frame &frame) override {
    if (setup_ != Setup::Bare)
      app_.logic(frame);
  }
  void ui(w::Frame &frame) override {
    if (finished_)
      return;
    // Nobody moves the mouse or types here, so each frame has to ask for the next one.
    frame.request_redraw();
    if (setup_ == Setup::Bare) {
      // The pass test comes first, so KeepRunning, which starts the clock on its first call, is
      // not reached during the opening passes.
      if (frame.input().pass > 5 && !state_.KeepRunning())
        finish(frame);
      return;
    }
    folvex_ui::canvas::DocView *view = app_.active();
    const auto *record = view ? app_.session.find(view->doc) : nullptr;
    // The exact counts make sure that timing starts on the complete document, not on one still
    // being read.
    const bool ready = record && (uses_form(setup_) ? record->info.fields.size() == form_fields
                                                    : record->info.pages.size() == 20000);
    // Until then the application still gets its frames, but KeepRunning is not called, so opening
    // the document is not timed.
    if (!ready) {
      app_.ui(frame);
      return;
    }
    using folvex_ui::RightPanel;
    const bool open = setup_ == Setup::Pages || setup_ == Setup::Fields;
    // Set again on every ready frame, before app_.ui draws, so the panel matches the setup
    // throughout the measurement.
    app_.panels.right =
        open ? std::optional(uses_form(setup_) ? RightPanel::Fields : RightPanel::Pages)
             : std::nullopt;
    ++ready_frames_;
    // The view runs through the document, a page a frame, with or without the tab beside it.
    if (!uses_form(setup_) && ready_frames_ > 5)
      view->go_to_page((view->page + 1) % view->page_count);
    const auto now = std::chrono::steady_clock::now();
    // The sixth ready frame only sets last_, and the seventh records the first interval.
    // KeepRunning also starts at the sixth, so N iterations give N samples.
    if (ready_frames_ > 6)
      frame_ms_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
    if (ready_frames_ > 5 && !state_.KeepRunning()) {
      finish(frame);
      return;
    }
    app_.ui(frame);
  }
  bool persist_gui_memory() const override { return false; }
  // This body runs before any member is destroyed, and page_textures_, declared after app_, is
  // destroyed before it. Clearing the views here lets them go while the page textures still exist.
  ~BenchApp() override { app_.views.clear(); }
  BenchApp(const BenchApp &) = delete;
  BenchApp &operator=(const BenchApp &) = delete;

private:
  void finish(w::Frame &frame) {
    // The frame-to-frame time's 99th percentile, beside the mean the library reports.
    if (!frame_ms_.empty()) {
      std::ranges::sort(frame_ms_);
      // Sorting first makes the index a rank: with 500 samples the counter takes element 495.
      state_.counters["p99_ms"] =
          frame_ms_[std::min(frame_ms_.size() - 1, frame_ms_.size() * 99 / 100)];
    }
    // Makes later calls of ui() return at once, because KeepRunning must not be called again after
    // it has returned false.
    finished_ = true;
    frame.send(w::ViewportCommand::close());
  }
  benchmark::State &state_;
  folvex_ui::FolvexApp app_ = folvex_ui::FolvexApp::make();
  std::unique_ptr<folvex_ui::canvas::WindowTextures> page_textures_;
  Setup setup_;
  int ready_frames_ = 0;
  bool finished_ = false;
  std::chrono::steady_clock::time_point last_;
  std::vector<double> frame_ms_;
};

// Every call builds a new BenchApp, so frame counts and samples start empty each time.
void run_frames(benchmark::State &state, Setup setup) {
  folvex_bench::run_window(state, "Folvex document tabs bench",
                           [&](benchmark::State &st, w::CreationContext &context) {
                             return std::make_unique<BenchApp>(st, context, setup);
                           });
}

void BM_BareFrame(benchmark::State &state) { run_frames(state, Setup::Bare); }
void BM_Big200kPanelClosed(benchmark::State &state) { run_frames(state, Setup::PagesClosed); }
void BM_Big200kPagesTab(benchmark::State &state) { run_frames(state, Setup::Pages); }
void BM_FormPanelClosed(benchmark::State &state) { run_frames(state, Setup::FieldsClosed); }
void BM_FormFieldsTab(benchmark::State &state) { run_frames(state, Setup::Fields); }

} // namespace

// With a minimum time the library may call the function several times with growing iteration
// counts, and each call opens its window and document afresh.
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Big200kPanelClosed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Big200kPagesTab)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FormPanelClosed)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FormFieldsTab)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
