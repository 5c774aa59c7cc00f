// The page view in a real window under a private X display (one pixel per point, so the render
// scale at 100 % is 96 dpi): page rectangles cut from screenshots equal the outside renderer's
// image of the page, at several zooms, turned, two-up and in tiles; wheel scrolling and
// flipping; the placeholders of a stalled pool; the stale page after an edit; hidden tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <imgui.h>
#include <imgui_internal.h>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_png.h"
#include "folvex/render/raster/first_page.h"
#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/first_render.h"
#include "folvex/ui/canvas/page_layout.h"
#include "canvas_host.h"
#include "window_checks.h"

namespace folvex_ui_tests {
namespace canvas_window_test {

using namespace folvex_ui::canvas;

const std::filesystem::path& sample() {
  static const auto p = folvex_testing::corpus_dir() / "qpdf" / "lin1.pdf";
  return p;
}

// The sample under another name for each further tab: a file already open comes forward in its
// own tab, so a second tab needs a second file.
std::filesystem::path sample_copy(int n) {
  if (n == 0) return sample();
  static const folvex_testing::TempDir dir;
  const auto target = dir / ("lin1-copy-" + std::to_string(n) + ".pdf");
  std::filesystem::copy_file(sample(), target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

void keep(const w::Image& shot, const std::string& name) { keep_shot(shot, name); }

// Every case draws the corpus sample: asked for before the window runs, so that a checkout without
// the corpus skips the case instead of the window loop catching the skip.
class CanvasWindow : public XvfbSuite {
 protected:
  void SetUp() override {
    XvfbSuite::SetUp();
    (void)sample();
  }
};

// Opens the sample with the view set up by `shape`.
std::function<void(CanvasHost&)> open(std::function<void(DocView&)> shape, int copies = 1) {
  return [shape, copies](CanvasHost& h) {
    for (int i = 0; i < copies; ++i) h.app.open_path(sample_copy(i));
    ASSERT_EQ(h.app.views.size(), static_cast<std::size_t>(copies));
    h.app.active_view = 0;
    shape(h.view());
  };
}

Rect rect_of(const DocView& v, std::size_t page) {
  for (const auto& [p, r] : v.page_rects) {
    if (p == page) return r;
  }
  ADD_FAILURE() << "page " << page + 1 << " is not on screen";
  return {};
}

// The visible part of the scroll area: the window less a scroll bar's width at the far edges.
Rect inner(const CanvasHost& h) {
  const auto s = h.shot;
  return {0, 0, static_cast<float>(s->width) - 16, static_cast<float>(s->height) - 16};
}

void expect_page_matches(CanvasHost& h, std::size_t page, int dpi, int rotate,
                         const std::string& name) {
  ASSERT_TRUE(h.shot);
  keep(*h.shot, name);
  const Rgb ref = reference(sample(), static_cast<int>(page) + 1, dpi, rotate);
  ASSERT_GT(ref.width, 0);
  const Rect r = rect_of(h.view(), page);
  // Pixel-aligned, and as large as the outside renderer's image.
  EXPECT_EQ(r.x0, std::round(r.x0));
  EXPECT_EQ(r.y0, std::round(r.y0));
  EXPECT_NEAR(r.width(), ref.width, 1.0);
  EXPECT_NEAR(r.height(), ref.height, 1.0);
  const Diff d = compare(*h.shot, ref, r, inner(h));
  EXPECT_GT(d.compared, 10000u) << name;
  EXPECT_LT(d.mean, 2.0) << name;
  EXPECT_LT(static_cast<double>(d.off), 0.002 * static_cast<double>(d.compared)) << name;
}

TEST_F(CanvasWindow, PageAtOneHundredPercentEqualsTheOutsideRenderer) {
  std::string id;
  const auto failure = run_host(
      {1100, 1150}, open([](DocView& v) { v.fit = Fit::None; v.zoom = 1.0f; }),
      {settled(), screenshot(), act([&](CanvasHost& h, w::Frame&) {
         expect_page_matches(h, 0, 96, 0, "page-100");
         id = h.view().doc.debug_text();
         const auto names = h.textures->names();
         EXPECT_NE(std::ranges::find(names, "page-" + id + "-0"), names.end());
         // x0 as the layout says: centred in the content, at least 70 points in.
         const Rect r = rect_of(h.view(), 0);
         EXPECT_EQ(r.y0, 28.0f);
       })});
  EXPECT_EQ(failure, "");
}

TEST_F(CanvasWindow, PageAtTwoHundredPercentAndTurnedEqualTheOutsideRenderer) {
  auto failure = run_host({1100, 1000}, open([](DocView& v) { v.fit = Fit::None; v.zoom = 2.0f; }),
                          {settled(), screenshot(), act([](CanvasHost& h, w::Frame&) {
                             expect_page_matches(h, 0, 192, 0, "page-200");
                           })});
  EXPECT_EQ(failure, "");
  failure = run_host({1150, 1000},
                     open([](DocView& v) {
                       v.fit = Fit::None;
                       v.zoom = 1.0f;
                       v.rotation = 90;
                     }),
                     {settled(), screenshot(), act([](CanvasHost& h, w::Frame&) {
                        expect_page_matches(h, 0, 96, 90, "page-turned-90");
                      })});
  EXPECT_EQ(failure, "");
}

TEST_F(CanvasWindow, TwoUpWithCoverPageStandsWhereTheLayoutSays) {
  const auto failure = run_host(
      {1000, 900},
      open([](DocView& v) {
        v.fit = Fit::None;
        v.zoom = 0.5f;
        v.layout = PageLayout::TwoUp;
        v.cover_page = true;
      }),
      {settled(), screenshot(), act([](CanvasHost& h, w::Frame&) {
         const DocView& v = h.view();
         const Rect cover = rect_of(v, 0), left = rect_of(v, 1), right = rect_of(v, 2);
         // Laid out in the canvas less the vertical scroll bar.
         const float aw = 1000.0f - ImGui::GetStyle().ScrollbarSize;
         const float W = std::max(2 * 612 * 0.5f * points_per_pdf_point + 140, aw);
         EXPECT_NEAR(cover.x0, std::max(0.5f * W + 7, 70.0f), 1.0f);
         EXPECT_NEAR(left.y0, cover.y1 + page_gap, 1.0f);
         EXPECT_NEAR(right.x0, left.x1 + page_gap, 1.0f);
         EXPECT_EQ(left.y0, right.y0);
         expect_page_matches(h, 0, 48, 0, "two-up-cover");
         expect_page_matches(h, 2, 48, 0, "two-up-right");
       })});
  EXPECT_EQ(failure, "");
}

TEST_F(CanvasWindow, DeepZoomPaintsTilesEqualToTheOutsideRenderer) {
  // 612 points at zoom 6 need 4896 pixels, more than the 4096 of the texture cap.
  const auto failure = run_host(
      {1100, 900}, open([](DocView& v) { v.fit = Fit::None; v.zoom = 6.0f; }),
      {settled(), screenshot(), act([](CanvasHost& h, w::Frame&) {
         const auto names = h.textures->names();
         const auto tiles = std::ranges::count_if(names, [](const std::string& n) { return n.starts_with("tile-"); });
         EXPECT_GE(tiles, 1);
         EXPECT_LE(h.view().page_tex.at(0).tex->width, 4096u);
         expect_page_matches(h, 0, 576, 0, "tiles-600");
       })});
  EXPECT_EQ(failure, "");
}

TEST_F(CanvasWindow, WheelLinesScrollAndTheCurrentPageFollows) {
  float before = 0;
  const auto failure = run_host(
      {1000, 800}, open([](DocView& v) { v.fit = Fit::None; v.zoom = 1.0f; }),
      {settled(), act([&](CanvasHost& h, w::Frame& f) {
         before = rect_of(h.view(), 0).y0;
         f.waker().inject(w::InputEvent::pointer_moved({500, 400}));
         for (int i = 0; i < 30; ++i) f.waker().inject(w::InputEvent::wheel({0, -1}, w::WheelUnit::Line));
       }),
       frames(40), act([&](CanvasHost& h, w::Frame& f) {
         // 30 lines of 40 points: 1200 points further down; page 2 now shows the most.
         const float after = rect_of(h.view(), 1).y0;
         // Page 2 starts at 28 + 1056 + 14 in the content.
         EXPECT_NEAR((before - 28.0f) + (1098.0f - after), 1200.0f, 2.0f) << "scrolled by the lines";
         EXPECT_EQ(h.view().page, 1u);
         EXPECT_EQ(h.view().page_field, "2");
         (void)f;
       })});
  EXPECT_EQ(failure, "");
}

TEST_F(CanvasWindow, AWheelNotchFlipsOnePageInTheSinglePageLayout) {
  const auto failure = run_host(
      {1000, 900},
      open([](DocView& v) {
        v.fit = Fit::Page;
        v.layout = PageLayout::Single;
      }),
      {settled(), act([](CanvasHost& h, w::Frame& f) {
         EXPECT_EQ(h.view().page, 0u);
         f.waker().inject(w::InputEvent::pointer_moved({500, 450}));
         f.waker().inject(w::InputEvent::wheel({0, -1}, w::WheelUnit::Line));
       }),
       frames(10), act([](CanvasHost& h, w::Frame&) {
         EXPECT_EQ(h.view().page, 1u) << "one notch, one page";
         ASSERT_EQ(h.view().page_rects.size(), 1u);
         EXPECT_EQ(h.view().page_rects[0].first, 1u);
       })});
  EXPECT_EQ(failure, "");
}

std::atomic<bool> stall_pages{false};
void stall(const folvex_render::raster::RenderRequest&, const std::atomic<bool>* cancel) {
  while (stall_pages.load() && !(cancel && cancel->load())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Columns of the page's middle row band that carry ink (the placeholder's text).
int inked_width(const w::Image& shot, Rect page) {
  const int cy = static_cast<int>(page.centre().y);
  int lo = 1 << 30, hi = -1;
  for (int y = cy - 8; y <= cy + 8; ++y) {
    for (int x = static_cast<int>(page.x0) + 2; x < static_cast<int>(page.x1) - 2; ++x) {
      const unsigned char* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + x) * 4];
      if (p[0] < 200) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
  return hi < lo ? 0 : hi - lo;
}

TEST_F(CanvasWindow, AStalledPoolShowsThePlaceholdersAndAFailedPageItsError) {
  stall_pages = true;
  folvex_render::raster::set_stall_hook_for_testing(stall);
  int first = 0, later = 0;
  double waited = 0;  // since the placeholder was first painted, at the first screenshot
  const auto failure = run_host(
      {1000, 900}, open([](DocView& v) { v.fit = Fit::Page; }),
      {frames(10), screenshot(), act([&](CanvasHost& h, w::Frame& f) {
         keep(*h.shot, "rendering");
         EXPECT_FALSE(h.view().page_tex.contains(0));
         ASSERT_TRUE(h.view().first_seen.contains(0));
         waited = f.input().time - h.view().first_seen.at(0);
         first = inked_width(*h.shot, rect_of(h.view(), 0));
       }),
       wait_seconds(6.3), screenshot(), act([&](CanvasHost& h, w::Frame&) {
         keep(*h.shot, "still-rendering");
         later = inked_width(*h.shot, rect_of(h.view(), 0));
         stall_pages = false;
         h.view().render_errors[0] = "the page's contents could not be read";
       }),
       frames(3), screenshot(), act([&](CanvasHost& h, w::Frame&) {
         keep(*h.shot, "page-error");
         const Rect r = rect_of(h.view(), 0);
         const unsigned char* p =
             &h.shot->rgba[(static_cast<std::size_t>(r.y0 + 20) * h.shot->width + static_cast<int>(r.x0 + 20)) * 4];
         EXPECT_EQ(p[0], 251);
         EXPECT_EQ(p[1], 244);
         EXPECT_EQ(p[2], 244);
         EXPECT_GT(inked_width(*h.shot, {r.x0, r.y0 + 12, r.x1, r.y1 + 12}), 100);
       })});
  folvex_render::raster::set_stall_hook_for_testing(nullptr);
  stall_pages = false;
  EXPECT_EQ(failure, "");
  // "Rendering…" is short; the text after six seconds is several times as wide. (A machine so
  // loaded that the first shot came after six seconds already shows the long text.)
  if (waited < 5.5) {
    EXPECT_GT(first, 30);
    EXPECT_LT(first, 110);
    EXPECT_GT(later, 2 * first);
  }
  EXPECT_GT(later, 200);
}

TEST_F(CanvasWindow, AfterRotatingAPageTheStaleImageStaysUntilTheNewOne) {
  bool gap = false;
  const auto failure = run_host(
      {1000, 1150}, open([](DocView& v) { v.fit = Fit::None; v.zoom = 1.0f; }),
      {settled(), act([](CanvasHost& h, w::Frame&) {
         auto& v = h.view();
         auto done = h.app.session.apply(v.doc, folvex_engine::edits::RotatePages{{0}, 90});
         ASSERT_TRUE(done) << done.error().message();
         v.page_changed(0);
         ASSERT_TRUE(v.page_tex.contains(0));
         EXPECT_EQ(v.page_tex.at(0).key, stale_key);
       }),
       [&](CanvasHost& h, w::Frame&) {
         const auto& v = h.view();
         if (!v.page_tex.contains(0) || v.first_seen.contains(0)) gap = true;
         return v.page_tex.contains(0) && v.page_tex.at(0).key != stale_key;
       },
       settled(), screenshot(), act([](CanvasHost& h, w::Frame&) {
         keep(*h.shot, "rotated-page");
         const Rect r = rect_of(h.view(), 0);
         EXPECT_GT(r.width(), r.height()) << "the page now lies on its side";
       })});
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(gap) << "a frame showed the placeholder instead of the stale image";
}

TEST_F(CanvasWindow, SwitchingTabsEmptiesTheHiddenViewAtTheEndOfThatFrame) {
  const auto failure = run_host(
      {1000, 900}, open([](DocView& v) { v.fit = Fit::Page; }, 2),
      {settled(), act([](CanvasHost& h, w::Frame&) {
         EXPECT_FALSE(h.app.views[0].page_tex.empty());
         h.app.active_view = 1;
       }),
       act([](CanvasHost& h, w::Frame&) {
         const auto& hidden = h.app.views[0];
         EXPECT_TRUE(hidden.page_tex.empty());
         EXPECT_TRUE(hidden.sent_requests.empty());
         EXPECT_EQ(hidden.raster_memory(), RasterMemory{});
         const std::string prefix = "page-" + hidden.doc.debug_text() + "-";
         for (const auto& n : h.textures->names()) EXPECT_FALSE(n.starts_with(prefix)) << n;
       }),
       settled()})
  ;
  EXPECT_EQ(failure, "");
}

// A file made for the test, opened at 100 % in a 1000 x 1150 window, its first page (612 x 792
// points) looked at in a screenshot once settled.
class MadeFileWindow : public CanvasWindow {
 protected:
  using Check = std::function<void(CanvasHost&)>;

  std::string run(const std::vector<std::pair<std::uint32_t, std::string>>& objects,
                  std::function<void(DocView&)> shape, Check check) {
    const auto file = dir_ / "made.pdf";
    folvex_testing::write_file(file, folvex_testing::pdf_with_objects(objects));
    return run_host(
        {1000, 1150},
        [&](CanvasHost& h) {
          h.app.open_path(file);
          ASSERT_EQ(h.app.views.size(), 1u);
          h.app.active_view = 0;
          h.view().fit = Fit::None;
          h.view().zoom = 1.0f;
          shape(h.view());
        },
        {settled(), screenshot(), act([&](CanvasHost& h, w::Frame&) { check(h); })});
  }

  // The screenshot's pixel at (x, y) in the first page's PDF points.
  static const unsigned char* pixel(CanvasHost& h, float x, float y) {
    const Rect page = rect_of(h.view(), 0);
    const float s = points_per_pdf_point;
    return &h.shot->rgba[(static_cast<std::size_t>(page.y0 + (792 - y) * s) * h.shot->width +
                          static_cast<std::size_t>(page.x0 + x * s)) * 4];
  }

 private:
  folvex_testing::TempDir dir_;
};

// A text field, a radio group of two buttons, a required field and a hidden one.
TEST_F(MadeFileWindow, FieldHighlightingTintsEveryShownWidgetOfThePage) {
  const auto failure = run(
      {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 8 0 R 9 0 R] >> >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
           "/Annots [4 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>"},
       {4, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 600 300 640] "
           "/P 3 0 R /F 4 >>"},
       {5, "<< /FT /Btn /Ff 49152 /T (pick) /Kids [6 0 R 7 0 R] >>"},
       {6, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [100 540 120 560] /P 3 0 R /F 4 >>"},
       {7, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [200 540 220 560] /P 3 0 R /F 4 >>"},
       {8, "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 2 /T (needed) /Rect [100 400 300 440] "
           "/P 3 0 R /F 4 >>"},
       {9, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (unseen) /Rect [100 300 300 340] "
           "/P 3 0 R /F 2 >>"}},
      [](DocView& v) { v.highlight_fields = true; },
      [](CanvasHost& h) {
        keep(*h.shot, "field-highlight");
        ASSERT_FALSE(h.app.session.find(h.view().doc)->info.fields.empty());
        // (21, 27, 46) at alpha 48 over white paper, in the text field and in both buttons.
        for (const auto& [x, y] : {std::pair{200.0f, 620.0f}, {110.0f, 550.0f}, {210.0f, 550.0f}}) {
          SCOPED_TRACE(testing::Message() << x << ", " << y);
          const unsigned char* inside = pixel(h, x, y);
          EXPECT_NEAR(inside[0], 228, 3);
          EXPECT_NEAR(inside[1], 234, 3);
          EXPECT_NEAR(inside[2], 253, 3);
        }
        EXPECT_EQ(pixel(h, 200, 500)[0], 255);
        // The hidden widget is not marked.
        EXPECT_EQ(pixel(h, 200, 320)[2], 255);
        EXPECT_EQ(pixel(h, 200, 320)[0], 255);
        // The required one is outlined in red inside its top edge.
        const unsigned char* edge = pixel(h, 200, 439.2f);
        EXPECT_GT(edge[0], 180);
        EXPECT_LT(edge[1], 120);
        EXPECT_LT(edge[2], 120);
      });
  EXPECT_EQ(failure, "");
}

// The view's scroll area as the toolkit left it.
const ImGuiWindow* scroll_area(const DocView& v) {
  const std::string id = "/doc-" + v.doc.debug_text() + "_";
  for (const ImGuiWindow* win : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(win->Name).find(id) != std::string_view::npos) return win;
  }
  ADD_FAILURE() << "no scroll area for " << v.doc.debug_text();
  return nullptr;
}

TEST_F(CanvasWindow, AHorizontalScrollBarShowsOnlyWhenThePagesAreWiderThanTheArea) {
  struct Case {
    const char* name;
    Fit fit;
    float zoom;
    bool horizontal;
  };
  const Case cases[] = {
      {"fit-width", Fit::Width, 1.0f, false},
      {"fit-page", Fit::Page, 1.0f, false},
      {"zoom-100", Fit::None, 1.0f, false},
      {"zoom-200", Fit::None, 2.0f, true},
  };
  for (const Case& c : cases) {
    const auto failure = run_host(
        {1000, 900}, open([&](DocView& v) {
          v.fit = c.fit;
          v.zoom = c.zoom;
        }),
        {settled(), screenshot(), act([&](CanvasHost& h, w::Frame&) {
           keep(*h.shot, std::string("scroll-bars-") + c.name);
           const ImGuiWindow* area = scroll_area(h.view());
           ASSERT_TRUE(area);
           EXPECT_TRUE(area->ScrollbarY) << c.name;  // the pages are taller than the area
           EXPECT_EQ(area->ScrollbarX, c.horizontal) << c.name;
           // A page that fits lies wholly left of the vertical bar.
           const Rect r = rect_of(h.view(), 0);
           if (!c.horizontal) EXPECT_LE(r.x1, area->InnerRect.Max.x) << c.name;
         })});
    EXPECT_EQ(failure, "") << c.name;
  }
}

TEST_F(CanvasWindow, TheImageAnOpeningStartsIsTheOneTheViewsFirstFrameAsksFor) {
  std::optional<folvex_render::raster::RenderRequest> predicted;
  const auto failure = run_host(
      {1000, 900}, open([](DocView&) {}),
      {settled(), act([&](CanvasHost& h, w::Frame&) {
         // A second document opened into the canvas the first one showed in.
         ASSERT_TRUE(h.app.canvas_seen.size);
         const auto bytes = folvex_ui::read_document_file(sample());
         ASSERT_TRUE(bytes);
         const auto first = folvex_render::inspect::first_page(*bytes, std::nullopt);
         ASSERT_TRUE(first);
         predicted = first_request(h.app.view_defaults, first->page, first->count,
                                   h.app.canvas_seen, h.textures->max_side(), false);
         h.app.open_path(sample_copy(1));
         ASSERT_EQ(h.app.views.size(), 2u);
         h.app.active_view = 1;
       }),
       act([&](CanvasHost& h, w::Frame&) {
         // What the first frame handed the pool, page 1's image first.
         ASSERT_TRUE(predicted);
         ASSERT_FALSE(h.view().sent_requests.empty());
         EXPECT_EQ(h.view().sent_requests.front(), *predicted);
       }),
       settled()});
  EXPECT_EQ(failure, "");
}

TEST_F(CanvasWindow, AFileOpenedBeforeAnyPageViewDrewStartsPageOnesTextTheFirstFrameAsksFor) {
  std::optional<folvex_render::raster::RenderRequest> predicted;
  const auto failure = run_host(
      {1000, 900},
      [&](CanvasHost& h) {
        // As a file named on the command line: no page view has drawn, the view fits the width.
        ASSERT_FALSE(h.app.canvas_seen.size);
        const auto bytes = folvex_ui::read_document_file(sample());
        ASSERT_TRUE(bytes);
        const auto first = folvex_render::inspect::first_page(*bytes, std::nullopt);
        ASSERT_TRUE(first);
        predicted = early_request(h.app.view_defaults, first->page, first->count,
                                  h.app.canvas_seen, 4096, false);
        h.app.open_path(sample());
        ASSERT_EQ(h.app.views.size(), 1u);
        h.app.active_view = 0;
      },
      {act([&](CanvasHost& h, w::Frame&) {
         ASSERT_TRUE(predicted);
         EXPECT_EQ(predicted->kind, folvex_render::raster::RenderKind::Text);
         // Asked for by the first frame's pages: the queue sends it once page 1's image shows,
         // as a blank visible page keeps the pool to its image.
         EXPECT_NE(std::ranges::find(h.asked, *predicted), h.asked.end());
       }),
       settled()});
  EXPECT_EQ(failure, "");
}

TEST_F(MadeFileWindow, ComparisonMarksTintTheirWordsOnThePage) {
  const auto failure = run(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
       {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}},
      [](DocView& v) {
        // Red on page 1 and green on page 2, which is not on screen.
        v.compare_marks = {{{100, 600, 300, 640}, 0, {255, 0, 0, 255}},
                           {{100, 500, 300, 540}, 1, {0, 255, 0, 255}}};
      },
      [](CanvasHost& h) {
        keep(*h.shot, "compare-marks");
        // Red × 0.28 = (71, 0, 0, 71) over white paper.
        const unsigned char* inside = pixel(h, 200, 620);
        EXPECT_NEAR(inside[0], 255, 2);
        EXPECT_NEAR(inside[1], 184, 2);
        EXPECT_NEAR(inside[2], 184, 2);
        // Grown by 1.5 points: one point beyond the rectangle is still marked.
        const unsigned char* edge = pixel(h, 100, 620) - 4;
        EXPECT_NEAR(edge[1], 184, 2);
        // The other page's mark stays on its page.
        const unsigned char* below = pixel(h, 200, 520);
        EXPECT_EQ(below[0], 255);
        EXPECT_EQ(below[1], 255);
      });
  EXPECT_EQ(failure, "");
}

}  // namespace canvas_window_test
}  // namespace folvex_ui_tests
