// Emptying what cannot show: which shapes of a frame are emptied, and, drawn by the software GL
// driver, a scene with hidden shapes looks exactly like the same scene drawn without them.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "fan_fills.h"
#include "folvex/platform/window.h"
#include "folvex/platform/window_headless.h"
#include "hidden_fills.h"
#include "one_shot.h"
#include "xvfb.h"

namespace folvex_platform::window {
namespace {

// The same blue twice: packed for the draw lists, and as floats for the pass and the window's
// clear. The two must stay equal, since the cases that fill with the clear's colour count on such
// a fill changing no pixel.
constexpr ImU32 clear_colour = IM_COL32(0, 0, 255, 255);
constexpr std::array<float, 4> clear_rgba{0.0f, 0.0f, 1.0f, 1.0f};
constexpr ImU32 red = IM_COL32(255, 0, 0, 255), white = IM_COL32(255, 255, 255, 255);

// A span of one draw list's index buffer.
struct DrawnSpan {
  // Stays null until a shape is recorded; expect_emptied reads that as a case with no cover.
  ImDrawList *list = nullptr;
  // Positions from begin up to but not including end. They are offsets rather than pointers
  // because the index buffer may move as it grows.
  int begin = 0, end = 0;
};

// Records what `draw` adds to `list`.
template <class F> DrawnSpan record_span(ImDrawList *list, F &&draw) {
  // The start is taken before drawing and the end after it, so `draw` must add to this very list;
  // what it adds to another list is not recorded.
  DrawnSpan s{list, list->IdxBuffer.Size, 0};
  draw();
  s.end = list->IdxBuffer.Size;
  return s;
}

// How many of the shape's triangles still have three different corners, and how many it has.
std::pair<int, int> drawn_triangles(const DrawnSpan &s) {
  // An emptied triangle keeps its three places in the buffer but names one vertex three times. A
  // triangle with just two equal corners still counts as drawn.
  int drawn = 0;
  for (int i = s.begin; i + 2 < s.end; i += 3) {
    const ImDrawIdx *t = &s.list->IdxBuffer[i];
    if (!(t[0] == t[1] && t[1] == t[2]))
      ++drawn;
  }
  // The total comes from the span's length, so it is the same before and after the pass and can be
  // compared with the drawn count.
  return {drawn, (s.end - s.begin) / 3};
}

// What a case fills in: the probe is the shape whose fate is checked, and the cover is a shape
// that must keep all its triangles. A case may leave the cover out.
struct FillScene {
  ImDrawList *first = nullptr; // a window's list
  ImDrawList *later = nullptr; // a window drawn over it
  DrawnSpan probe, cover;
  bool recut = false; // the renderer's re-cut of large fans comes first
};

// `draw` is a plain function pointer, so a case's lambda captures nothing and hands over its
// shapes through the FillScene alone.
struct FillCase {
  const char *name;
  void (*draw)(FillScene &);
  bool probe_emptied;
};

// Replaces whatever the span held, so a case that needs several shapes in one span calls
// record_span itself.
void fill_rect(DrawnSpan &s, ImDrawList *dl, ImVec2 a, ImVec2 b, ImU32 c, float rounding = 0) {
  s = record_span(dl, [&] { dl->AddRectFilled(a, b, c, rounding); });
}

void white_cover(FillScene &s) { fill_rect(s.cover, s.first, {10, 10}, {200, 200}, white); }

// Draws the case in two windows, the second over the first, and checks what is emptied: the
// whole probe or none of it, and never the cover.
void expect_emptied(const FillCase &c) {
  // A failed ASSERT leaves this function only; the calling test goes on with its next case.
  HeadlessGui gui({640, 480});
  gui.begin_frame();
  FillScene scene;
  // The later window begins inside the first, so that both lists take drawing at once.
  for (const char *name : {"First", "Later"}) {
    // Both windows have the same place and size and draw no background, so the frame holds just
    // the case's own shapes and the order of the lists alone decides which lies on top.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({640, 480});
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoInputs);
    (scene.first ? scene.later : scene.first) = ImGui::GetWindowDrawList();
  }
  // Runs while both windows are still open, since a case may draw into either list.
  c.draw(scene);
  ImGui::End();
  ImGui::End();
  gui.end_frame();
  ImDrawData *data = ImGui::GetDrawData();
  ASSERT_NE(data, nullptr);
  // A probe that added no triangles would pass as emptied and as kept alike, 0 being equal to 0.
  ASSERT_GT(drawn_triangles(scene.probe).second, 0);
  // The re-cut goes before the pass and must find exactly one large fan, the rounded cover. The
  // spans are read at the same index positions after it.
  if (scene.recut)
    ASSERT_EQ(recut_fan_fills(*data), 1);
  // The spans describe this frame's lists, so all the counting is done before another frame
  // begins.
  const int emptied = drop_hidden_fills(*data, clear_rgba);
  const auto [drawn, all] = drawn_triangles(scene.probe);
  // All or nothing: a probe with some of its triangles emptied fails in either kind of case.
  EXPECT_EQ(drawn, c.probe_emptied ? 0 : all);
  // The pass's own count must equal the probe's triangles, so a shape emptied anywhere else in the
  // frame fails the case even if it is in neither span.
  EXPECT_EQ(emptied, c.probe_emptied ? all : 0);
  if (scene.cover.list) {
    const auto [cover_drawn, cover_all] = drawn_triangles(scene.cover);
    EXPECT_EQ(cover_drawn, cover_all) << "the cover stays";
  }
}

TEST(HiddenFills, OnlyWhatCannotChangeAPixelIsEmptied) {
  const FillCase cases[] = {
      {"a fill under a later opaque rectangle",
       [](FillScene &s) {
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, red);
         white_cover(s);
       },
       true},
      {"text under a later opaque rectangle",
       [](FillScene &s) {
         // Text is two triangles for each visible glyph, so this probe is many small shapes that
         // must all go.
         s.probe = record_span(s.first, [&] { s.first->AddText({30, 30}, red, "hidden words"); });
         white_cover(s);
       },
       true},
      {"a translucent fill under a later opaque rectangle",
       [](FillScene &s) {
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, IM_COL32(0, 255, 0, 128));
         white_cover(s);
       },
       true},
      {"under a rectangle of a window drawn later",
       [](FillScene &s) {
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, red);
         fill_rect(s.cover, s.later, {10, 10}, {200, 200}, white);
       },
       true},
      {"only its clipped part under the cover",
       [](FillScene &s) {
         // The fill runs to x 400, but the clip lets only 20 to 150 show, and the cover holds 10
         // to 200. What counts is the part that can reach the screen.
         s.first->PushClipRect({0, 0}, {150, 150});
         fill_rect(s.probe, s.first, {20, 20}, {400, 100}, red);
         s.first->PopClipRect();
         white_cover(s);
       },
       true},
      {"reaching out of the cover",
       [](FillScene &s) {
         // One pixel too wide: column 200 lies outside a cover that ends at 200, and keeping that
         // column keeps the whole probe.
         fill_rect(s.probe, s.first, {20, 20}, {201, 100}, red);
         white_cover(s);
       },
       false},
      {"under a cover that lets it through",
       [](FillScene &s) {
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, red);
         // An alpha of 254 still mixes in a trace of what is below, so the cover hides nothing.
         fill_rect(s.cover, s.first, {10, 10}, {200, 200}, IM_COL32(255, 255, 255, 254));
       },
       false},
      {"under a cover off whole pixels, clear of its edge pixels",
       [](FillScene &s) {
         // The whole pixels inside this cover run from 11 to 199 both ways, and the probe's 20 to
         // 100 lies well within them.
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, red);
         fill_rect(s.cover, s.first, {10.5f, 10.25f}, {199.5f, 199.75f}, white);
       },
       true},
      {"reaching a cover's pixels that lie half outside it",
       [](FillScene &s) {
         // Pixel column 10 has its centre at 10.5, right on the cover's edge. The probe starts at
         // 10.25 and so sets that column, while the cover is sure of its columns only from 11 on.
         fill_rect(s.probe, s.first, {10.25f, 20}, {100, 100}, red);
         fill_rect(s.cover, s.first, {10.5f, 10}, {200, 200}, white);
       },
       false},
      {"reaching a cover's far edge pixels that lie half outside it",
       [](FillScene &s) {
         // The same at the far side: row 199 has its centre at 199.5, on the cover's edge, and the
         // probe reaches 199.6.
         fill_rect(s.probe, s.first, {20, 20}, {100, 199.6f}, red);
         fill_rect(s.cover, s.first, {10, 10}, {200, 199.5f}, white);
       },
       false},
      {"under a cover clipped short of it",
       [](FillScene &s) {
         // The clip cuts the cover off at x 60, so the probe's columns from 60 to 100 still show.
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, red);
         s.first->PushClipRect({0, 0}, {60, 400});
         white_cover(s);
         s.first->PopClipRect();
       },
       false},
      {"over the cover",
       [](FillScene &s) {
         white_cover(s);
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, red);
       },
       false},
      {"a fill of the clear's colour over nothing",
       [](FillScene &s) {
         // Nothing has been drawn here yet, so the fill would set pixels to the colour they
         // already have. No cover is recorded.
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, clear_colour);
       },
       true},
      {"a fill of the clear's colour over part of an earlier fill",
       [](FillScene &s) {
         // Here the cover is the earlier shape. The probe paints over its red from 30 to 60 both
         // ways, and without the probe that red would show.
         fill_rect(s.cover, s.first, {30, 30}, {200, 60}, red);
         fill_rect(s.probe, s.first, {20, 20}, {60, 100}, clear_colour);
       },
       false},
      {"what a fill of the clear's colour hides, then the fill",
       [](FillScene &s) {
         // Both shapes go, one because of the other: the fill hides the words, and with the words
         // gone it lies over nothing and has the clear's own colour.
         s.probe = record_span(s.first, [&] {
           s.first->AddText({30, 30}, red, "covered words");
           s.first->AddRectFilled({20, 20}, {300, 100}, clear_colour);
         });
       },
       true},
      {"a frame with a draw callback",
       [](FillScene &s) {
         // The probe is under the cover just as in the first case; the callback alone makes the
         // pass leave the whole frame as it is.
         fill_rect(s.probe, s.first, {20, 20}, {100, 100}, red);
         s.first->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
         white_cover(s);
       },
       false},
  };
  for (const FillCase &c : cases) {
    SCOPED_TRACE(c.name);
    expect_emptied(c);
  }
}

// A rounded cover from 10, 10 to 200, 200: the toolkit fills it inside an outline half a pixel
// within, so it sets every pixel from 11 to 199 across its straight sides' band, and from its
// corners' end (10 + radius) to 200 - radius along the band between top and bottom.
constexpr float radius = 16;
void rounded_cover(FillScene &s, ImU32 colour = white) {
  fill_rect(s.cover, s.first, {10, 10}, {200, 200}, colour, radius);
}

void red_probe(FillScene &s, ImVec2 a, ImVec2 b) { fill_rect(s.probe, s.first, a, b, red); }

TEST(HiddenFills, RoundedAndConvexCoversHideOnlyWhatTheirInsideHolds) {
  const FillCase cases[] = {
      {"well inside",
       [](FillScene &s) {
         red_probe(s, {40, 40}, {150, 150});
         rounded_cover(s);
       },
       true},
      {"along a straight side, clear of its fringe pixels",
       [](FillScene &s) {
         // Starts at 11, the first column the cover sets in full, and its rows 60 to 150 keep away
         // from the corners, which end at 26 and begin again at 184.
         red_probe(s, {11, 60}, {40, 150});
         rounded_cover(s);
       },
       true},
      {"reaching the pixels its anti-aliased side only shades",
       [](FillScene &s) {
         // Reaches column 10, which the cover's soft edge only tints, so the red would still show
         // through there.
         red_probe(s, {10.25f, 60}, {40, 150});
         rounded_cover(s);
       },
       false},
      {"along the top, between the rounded corners",
       [](FillScene &s) {
         // The band between the corners runs from x 26 to 184. The probe's 30 to 180 fits in it,
         // from row 11 down.
         red_probe(s, {30, 11}, {180, 40});
         rounded_cover(s);
       },
       true},
      {"reaching out of a rounded corner",
       [](FillScene &s) {
         // The corner's arc has its centre at 26, 26 and a radius of 16. The probe's corner at 13,
         // 13 is about 18.4 from that centre, so it sticks out past the arc.
         red_probe(s, {13, 13}, {100, 100});
         rounded_cover(s);
       },
       false},
      {"under a cover re-cut into ears first",
       [](FillScene &s) {
         red_probe(s, {40, 40}, {150, 150});
         rounded_cover(s);
         s.recut = true;
       },
       true},
      {"under a cover drawn without anti-aliased edges",
       [](FillScene &s) {
         red_probe(s, {40, 40}, {150, 150});
         // With the flag off the fill is its fan alone, without the ring of fading triangles
         // around it, so the pass must know a cover in this form too.
         s.first->Flags &= ~ImDrawListFlags_AntiAliasedFill;
         rounded_cover(s);
       },
       true},
      {"under a cover of a window drawn later",
       [](FillScene &s) {
         red_probe(s, {40, 40}, {150, 150});
         fill_rect(s.cover, s.later, {10, 10}, {200, 200}, white, radius);
       },
       true},
      {"under a translucent rounded cover",
       [](FillScene &s) {
         red_probe(s, {40, 40}, {150, 150});
         rounded_cover(s, IM_COL32(255, 255, 255, 254));
       },
       false},
      {"under a rounded cover clipped short of it",
       [](FillScene &s) {
         red_probe(s, {40, 40}, {150, 150});
         // The clip ends the cover at x 100, and the probe goes on to 150.
         s.first->PushClipRect({0, 0}, {100, 400});
         rounded_cover(s);
         s.first->PopClipRect();
       },
       false},
      {"only its clipped part under a rounded cover",
       [](FillScene &s) {
         s.first->PushClipRect({0, 0}, {150, 150});
         red_probe(s, {40, 40}, {400, 100});
         s.first->PopClipRect();
         rounded_cover(s);
       },
       true},
      {"in the notch of an outline that is not convex",
       [](FillScene &s) {
         // None of the toolkit's fan of this outline reaches the probe: it shows.
         red_probe(s, {62, 150}, {100, 198});
         // The outline's bounds are the same square as the other covers', 10 to 200, and hold the
         // probe whole. A pass that went by the bounds, or took the outline for convex, would
         // wrongly empty it.
         const ImVec2 u[] = {{10, 10},  {200, 10}, {200, 200}, {150, 200},
                             {150, 60}, {60, 60},  {60, 200},  {10, 200}};
         s.cover = record_span(s.first, [&] { s.first->AddConvexPolyFilled(u, 8, white); });
       },
       false},
      {"under a cover drawn before it",
       [](FillScene &s) {
         rounded_cover(s);
         red_probe(s, {40, 40}, {150, 150});
       },
       false},
  };
  for (const FillCase &c : cases) {
    SCOPED_TRACE(c.name);
    expect_emptied(c);
  }
}

// No window is begun, so the pass is given draw data without shapes and has to report none
// emptied.
TEST(HiddenFills, AFrameThatDrawsNothingIsLeftAlone) {
  HeadlessGui gui({800, 600});
  gui.begin_frame();
  gui.end_frame();
  EXPECT_EQ(drop_hidden_fills(*ImGui::GetDrawData(), clear_rgba), 0);
}

// The left half draws shapes that end up hidden; the right half draws only what the left half
// must show. The driver draws both, so any shape emptied that should have shown parts the halves.
class HalvesApp : public App {
public:
  // Keeps a reference to the caller's pointer, which must therefore outlive the app; the picture
  // is handed back through it.
  explicit HalvesApp(std::shared_ptr<const Image> &shot) : shot_(shot) {}

  void ui(Frame &frame) override {
    frame.request_redraw();
    ImGui::SetNextWindowPos({0, 0});
    // Covers the whole window without a background, so that the clear's colour shows wherever
    // neither half draws.
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("Halves", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoInputs);
    ImDrawList *dl = ImGui::GetWindowDrawList();
    // Both halves go into one list, and 320 is half of the 640 wide window, so a pixel at x on the
    // left has its twin at x + 320.
    with_hidden_shapes(dl);
    what_shows(dl, 320);
    ImGui::End();
    testing::shoot_once(frame, shot_);
  }
  // Must be the colour clear_colour packs, or the left half's fills of that colour would show as
  // rectangles.
  std::array<float, 4> clear_color() const override { return clear_rgba; }
  bool persist_gui_memory() const override { return false; }

  // Public because the test's pixel checks and the scenes further down use these colours too.
  static constexpr ImU32 blue = IM_COL32(40, 60, 200, 255), grey = IM_COL32(128, 128, 128, 255),
                         orange = IM_COL32(255, 140, 0, 255), yellow = IM_COL32(250, 230, 0, 255),
                         cyan = IM_COL32(0, 200, 200, 255);

private:
  static constexpr const char *text = "partly covered words";

  static void with_hidden_shapes(ImDrawList *dl) {
    // Under the white square: a fill, a translucent fill and text; a fill it covers in part.
    dl->AddRectFilled({20, 20}, {200, 200}, red);
    dl->AddRectFilled({40, 40}, {100, 100}, IM_COL32(0, 255, 0, 128));
    dl->AddText({50, 120}, IM_COL32(0, 0, 0, 255), "hidden words");
    // White covers it up to 240 both ways, which leaves an L along the right and the bottom that
    // must still show.
    dl->AddRectFilled({150, 150}, {290, 290}, blue);
    dl->AddRectFilled({10, 10}, {240, 240}, white);
    // The clear's colour over nothing, and over the start of some text.
    dl->AddRectFilled({20, 300}, {120, 360}, clear_colour);
    dl->AddText({140, 310}, IM_COL32(255, 255, 255, 255), text);
    // Covers x 130 to 180, and the words begin at 140: their first letters vanish and the rest
    // stays. This fill lies over something, so it has to be drawn.
    dl->AddRectFilled({130, 300}, {180, 360}, clear_colour);
    // A cover off whole pixels, and one clipped short of what is under it.
    dl->AddRectFilled({20, 390}, {150, 440}, grey);
    dl->AddRectFilled({10.5f, 380.5f}, {160.5f, 450.5f}, orange);
    dl->AddRectFilled({170, 390}, {290, 470}, yellow);
    dl->PushClipRect({160, 380}, {230, 480}, true);
    // Clipped to x 160 to 230 although it runs to 300, so the yellow fill below still shows from
    // 230 to 290.
    dl->AddRectFilled({160, 380}, {300, 480}, cyan);
    dl->PopClipRect();
    // Under a rounded cover, re-cut by the renderer: a fill it hides, one it covers in part and
    // one reaching out of its rounded corner.
    dl->AddRectFilled({150, 520}, {290, 560}, blue);
    // Begins at 12, 492, about 14.1 from the corner arc's centre at 22, 502, which is more than
    // the radius of 12: a sliver of yellow shows beside the corner.
    dl->AddRectFilled({12, 492}, {40, 520}, yellow);
    dl->AddRectFilled({30, 495}, {180, 585}, red);
    dl->AddRectFilled({10, 490}, {200, 590}, white, 12);
  }

  // `x` is the left edge of the half. Shapes hidden whole are left out; those covered in part are
  // drawn as the piece that shows, or whole and then covered again.
  static void what_shows(ImDrawList *dl, float x) {
    auto fill = [&](float x0, float y0, float x1, float y1, ImU32 c) {
      dl->AddRectFilled({x + x0, y0}, {x + x1, y1}, c);
    };
    fill(10, 10, 240, 240, white);
    // This fill and the next are the L that the white square leaves of the blue one.
    fill(240, 150, 290, 290, blue);
    fill(150, 240, 240, 290, blue);
    // Cutting the words at 180 gives what the clear-coloured fill leaves of them on the other
    // half, partly covered letters included.
    dl->PushClipRect({x + 180, 300}, {x + 300, 360}, true);
    dl->AddText({x + 140, 310}, IM_COL32(255, 255, 255, 255), text);
    dl->PopClipRect();
    fill(10.5f, 380.5f, 160.5f, 450.5f, orange);
    fill(160, 380, 230, 480, cyan);
    fill(230, 390, 290, 470, yellow);
    // Blue and yellow are drawn whole beneath the rounded fill, as on the left: its anti-aliased
    // edge mixes with what is below, so cut pieces could give other edge pixels.
    fill(150, 520, 290, 560, blue);
    fill(12, 492, 40, 520, yellow);
    dl->AddRectFilled({x + 10, 490}, {x + 200, 590}, white, 12);
  }

  std::shared_ptr<const Image> &shot_;
};

TEST(HiddenFills, TheDriverDrawsTheSameFrameWithoutThem) {
  // The display has to be up before the window opens and must last until the run is over.
  testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  std::shared_ptr<const Image> shot;
  Options o;
  o.title = "Folvex hidden fills";
  o.window_class = "folvex-test";
  // The halves, and the row length used by `pixel`, rest on this size; the picture's own size is
  // checked before any pixel is read.
  o.inner_size = {640, 600};
  o.vsync = false;
  auto run = window::run(
      "folvex-test", o, [&](CreationContext &) -> std::expected<std::unique_ptr<App>, std::string> {
        return std::make_unique<HalvesApp>(shot);
      });
  ASSERT_TRUE(run.has_value()) << run.error().message();
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, 640);
  ASSERT_EQ(shot->height, 600);
  auto pixel = [&](int x, int y) {
    // Four bytes a pixel, rows of 640 from the top: pixel 1, 2 starts at (2 * 640 + 1) * 4 = 5124.
    const std::size_t i = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 4;
    return IM_COL32(shot->rgba[i], shot->rgba[i + 1], shot->rgba[i + 2], shot->rgba[i + 3]);
  };
  // The right half is what it was drawn as: the halves' likeness says something.
  EXPECT_EQ(pixel(320 + 100, 100), white);
  EXPECT_EQ(pixel(320 + 270, 270), HalvesApp::blue);
  EXPECT_EQ(pixel(320 + 200, 420), HalvesApp::cyan);
  EXPECT_EQ(pixel(320 + 260, 420), HalvesApp::yellow);
  // Left of the words' clip, which starts at 180, so the clear must show here.
  EXPECT_EQ(pixel(320 + 150, 330), clear_colour);
  EXPECT_EQ(pixel(320 + 100, 540), white);
  EXPECT_EQ(pixel(320 + 250, 540), HalvesApp::blue);
  EXPECT_EQ(pixel(320 + 12, 492), HalvesApp::yellow);
  int differing = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Only a differing pair raises the count, and the first five are reported by place; the rest
      // are still counted for the check at the end.
      if (pixel(x, y) != pixel(x + 320, y) && ++differing <= 5)
        ADD_FAILURE() << "the halves differ at " << x << ", " << y;
    }
  }
  EXPECT_EQ(differing, 0);
}

// The expected spans come in the order the pass gives them, with y counted from the bottom of the
// frame: a fill from row 10 to 100 of 480 has y = 480 - 100 = 380 and height 90.
struct ClearCase {
  const char *name;
  void (*draw)(ImDrawList *);
  std::vector<ClearedSpan> spans; // only their places are compared
  float framebuffer_scale = 1;
};

// Begins a window over the whole 640 by 480 frame, with no background of its own.
ImDrawList *begin_clears_window() {
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize({640, 480});
  ImGui::Begin("Clears", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoInputs);
  return ImGui::GetWindowDrawList();
}

// The frame of `draw` in one window, and the spans the pass leaves to clears.
std::vector<ClearedSpan> cleared_spans(void (*draw)(ImDrawList *), float framebuffer_scale = 1) {
  HeadlessGui gui({640, 480});
  gui.begin_frame();
  draw(begin_clears_window());
  ImGui::End();
  gui.end_frame();
  ImDrawData *data = ImGui::GetDrawData();
  // Set on the finished draw data, after the frame has ended, so the shapes stay in points and
  // only the scale the pass sees changes.
  data->FramebufferScale = {framebuffer_scale, framebuffer_scale};
  std::vector<ClearedSpan> spans;
  // Handing over a vector is what asks for the spans; the tests of emptying alone call the pass
  // without one.
  drop_hidden_fills(*data, clear_rgba, &spans);
  return spans;
}

TEST(HiddenFills, FillsOverNothingLeaveTheirInsideToAClear) {
  const ClearCase cases[] = {
      {"a rectangle over nothing",
       [](ImDrawList *dl) {
         dl->AddRectFilled({10, 10}, {200, 100}, white);
       },
       {{10, 380, 190, 90, {}}}},
      {"a rectangle off whole pixels, its whole pixels",
       [](ImDrawList *dl) {
         // Rounded inwards: x 10.5 to 200.75 becomes 11 to 200, which is 189 wide, and y 10.25 to
         // 100.5 becomes 11 to 100, which is 89 high.
         dl->AddRectFilled({10.5f, 10.25f}, {200.75f, 100.5f}, white);
       },
       {{11, 380, 189, 89, {}}}},
      {"a rectangle that only meets an earlier fill",
       [](ImDrawList *dl) {
         // The two share the edge at y 10 but no pixel, so the white fill still counts as lying
         // over nothing.
         dl->AddRectFilled({10, 0}, {200, 10}, red);
         dl->AddRectFilled({10, 10}, {200, 100}, white);
       },
       {{10, 380, 190, 90, {}}}},
      {"a rectangle over part of an earlier fill, the largest part beside it",
       [](ImDrawList *dl) {
         // Beside the red lie 40 by 90 on the left, 140 by 90 on the right and 190 by 40 above.
         // The right one is the largest and starts at x 60.
         dl->AddRectFilled({50, 50}, {60, 120}, red);
         dl->AddRectFilled({10, 10}, {200, 100}, white);
       },
       {{60, 380, 140, 90, {}}}},
      {"a header and a panel over the window's edges and the panel's borders, all but them",
       [](ImDrawList *dl) {
         // Counted from the top, the spans are x 4 to 272 in rows 1 to 40 for the header, and x 4
         // to 269 in rows 40 to 479 for the panel. The panel, drawn after the lines, stops short
         // of both; the header, drawn before them, does not have to.
         dl->AddRectFilled({0, 0}, {272, 40}, white);
         dl->AddLine({270.5f, 0}, {270.5f, 480}, red);
         dl->AddLine({0.5f, 0}, {0.5f, 478}, red);
         dl->AddRectFilled({0, 40}, {272, 480}, white);
       },
       {{4, 440, 268, 39, {}}, {4, 1, 265, 439, {}}}},
      {"a rectangle over an earlier fill across its middle",
       [](ImDrawList *dl) {
         // The red leaves strips of 190 by 30 above and below it, and neither is left to a clear.
         dl->AddRectFilled({0, 40}, {640, 70}, red);
         dl->AddRectFilled({10, 10}, {200, 100}, white);
       },
       {}},
      {"a rectangle over an earlier fill it hides",
       [](ImDrawList *dl) {
         // The red is hidden whole and so does not count as something in the way: the white's span
         // is not cut.
         dl->AddRectFilled({50, 50}, {60, 60}, red);
         dl->AddRectFilled({10, 10}, {200, 100}, white);
       },
       {{10, 380, 190, 90, {}}}},
      {"a rounded fill over what lies outside its bands",
       [](ImDrawList *dl) {
         dl->AddRectFilled({12, 12}, {20, 20}, red);
         dl->AddRectFilled({10, 10}, {200, 200}, white, 16);
       },
       {{0, 0, 0, 0, {}}}},
      {"a rectangle inside the band of an earlier fill",
       [](ImDrawList *dl) {
         // Both become clears, and the red's lies on the white's, so their order in the vector
         // carries meaning.
         dl->AddRectFilled({10, 10}, {200, 100}, white);
         dl->AddRectFilled({50, 40}, {150, 80}, red);
       },
       {{10, 380, 190, 90, {}}, {50, 400, 100, 40, {}}}},
      {"a rectangle reaching out of the band of an earlier fill",
       [](ImDrawList *dl) {
         // Only the part beyond the white's band, x 200 to 250, is left to a clear; a fill wholly
         // inside that band, as in the case above, keeps its full size.
         dl->AddRectFilled({10, 10}, {200, 100}, white);
         dl->AddRectFilled({150, 40}, {250, 80}, red);
       },
       {{10, 380, 190, 90, {}}, {200, 400, 50, 40, {}}}},
      {"a translucent rectangle",
       [](ImDrawList *dl) {
         dl->AddRectFilled({10, 10}, {200, 100}, IM_COL32(0, 0, 0, 254));
       },
       {}},
      {"a small rectangle",
       [](ImDrawList *dl) {
         dl->AddRectFilled({10, 10}, {30, 100}, white);
       },
       {}},
      {"two rectangles over nothing, the later over the earlier: its largest part beside it",
       [](ImDrawList *dl) {
         // Of the red, 100 by 150 lies to the right of the white and 200 by 100 below it. The
         // lower part is larger and ends at row 200, hence y = 480 - 200 = 280. The white keeps
         // its whole span, since what is drawn later does not matter to it.
         dl->AddRectFilled({10, 10}, {200, 100}, white);
         dl->AddRectFilled({100, 50}, {300, 200}, red);
       },
       {{10, 380, 190, 90, {}}, {100, 280, 200, 100, {}}}},
      {"a rectangle at two pixels a point",
       [](ImDrawList *dl) {
         dl->AddRectFilled({10, 10}, {200, 100}, white);
       },
       {},
       2},
  };
  for (const ClearCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ClearedSpan> spans = cleared_spans(c.draw, c.framebuffer_scale);
    ASSERT_EQ(spans.size(), c.spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
      // A width of zero marks a span whose place is not compared; that there is such a span has
      // already been checked by the count.
      if (c.spans[i].width == 0) // the place of a rounded fill's band is left to the driver test
        continue;
      EXPECT_EQ(spans[i].x, c.spans[i].x);
      EXPECT_EQ(spans[i].y, c.spans[i].y);
      EXPECT_EQ(spans[i].width, c.spans[i].width);
      EXPECT_EQ(spans[i].height, c.spans[i].height);
    }
  }
}

// Whether a triangle of `shape` still drawn in `data` may set a pixel of `span` (framebuffer
// rows bottom up).
bool drawn_over(const ImDrawData &data, const DrawnSpan &shape, const ClearedSpan &span,
                float fb_height) {
  // Turns the span into rows from the top, as the vertices have them: y 380 and height 90 in a
  // frame of 480 become 10 to 100. Points and pixels are taken to be the same size.
  const float x0 = static_cast<float>(span.x), x1 = static_cast<float>(span.x + span.width),
              y1 = fb_height - static_cast<float>(span.y),
              y0 = y1 - static_cast<float>(span.height);
  // A list that is no longer in the draw data draws nothing, so not finding it gives false.
  for (int n = 0; n < data.CmdListsCount; ++n) {
    if (data.CmdLists[n] != shape.list)
      continue;
    const ImDrawList &list = *shape.list;
    // Goes through the commands rather than the shape's indices, because indices that no command
    // reaches any more are not drawn either.
    for (const ImDrawCmd &cmd : list.CmdBuffer) {
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const int first = static_cast<int>(cmd.IdxOffset + i);
        const ImDrawIdx *t = &list.IdxBuffer[first];
        if (first < shape.begin || first >= shape.end || (t[0] == t[1] && t[1] == t[2]))
          continue;
        // Narrows one box step by step: the span, then the command's clip, then the triangle's
        // bounds. Bounds can overlap where the triangle itself does not, so true means only that
        // it may set a pixel.
        float bx0 = std::max(cmd.ClipRect.x, x0), by0 = std::max(cmd.ClipRect.y, y0);
        float bx1 = std::min(cmd.ClipRect.z, x1), by1 = std::min(cmd.ClipRect.w, y1);
        float corners[4] = {1e9f, 1e9f, -1e9f, -1e9f}; // the triangle's span
        for (int k = 0; k < 3; ++k) {
          // The indices count from the command's own vertex offset, not from the start of the
          // buffer.
          const ImVec2 p = list.VtxBuffer[static_cast<int>(cmd.VtxOffset + t[k])].pos;
          corners[0] = std::min(corners[0], p.x), corners[1] = std::min(corners[1], p.y);
          corners[2] = std::max(corners[2], p.x), corners[3] = std::max(corners[3], p.y);
        }
        bx0 = std::max(bx0, corners[0]), by0 = std::max(by0, corners[1]);
        bx1 = std::min(bx1, corners[2]), by1 = std::min(by1, corners[3]);
        // Strict on both axes: boxes that merely touch share no pixel.
        if (bx0 < bx1 && by0 < by1)
          return true;
      }
    }
  }
  return false;
}

// The cases differ in what shares the fill's command or list, as taking a fill out must not take
// its neighbours along.
TEST(HiddenFills, AFillLeftToAClearIsNotAlsoDrawn) {
  struct Case {
    const char *name;
    bool more_in_command; // a small fill after it in its command
    bool more_in_clip;    // a small fill after it in a clip of its own
  };
  const Case cases[] = {
      {"with more drawing in its command", true, false},
      {"alone in its command, drawing in another clip after it", false, true},
      {"the list's only drawing", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessGui gui({640, 480});
    gui.begin_frame();
    ImDrawList *dl = begin_clears_window();
    DrawnSpan fill, more;
    fill_rect(fill, dl, {10, 10}, {200, 100}, white);
    if (c.more_in_command)
      fill_rect(more, dl, {20, 20}, {40, 40}, red);
    if (c.more_in_clip) {
      // A clip of its own puts the second fill into a separate command, while without it both
      // fills share one.
      dl->PushClipRect({300, 300}, {320, 320}, true);
      fill_rect(more, dl, {300, 300}, {320, 320}, red);
      dl->PopClipRect();
    }
    ImGui::End();
    gui.end_frame();
    ImDrawData &data = *ImGui::GetDrawData();
    std::vector<ClearedSpan> spans;
    drop_hidden_fills(data, clear_rgba, &spans);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_FALSE(drawn_over(data, fill, spans[0], 480)) << "the band is drawn as well as cleared";
    // Asked over the whole frame, for the second fill must still be drawn somewhere even though
    // the first one is gone.
    if (more.list)
      EXPECT_TRUE(drawn_over(data, more, {0, 0, 640, 480, {}}, 480)) << "what follows is drawn";
  }
}

// Fills over nothing, with and without what lies over them, some clipped, some off whole pixels.
void fills_scene(ImDrawList *dl) {
  // Eight fills, for which the driver test expects eight spans. Some are rounded, some overlap an
  // earlier one, one is off whole pixels and one is cut by a clip.
  dl->AddRectFilled({10, 10}, {300, 200}, white, 16);
  dl->AddText({30, 30}, IM_COL32(0, 0, 0, 255), "words on a rounded fill");
  dl->AddRectFilled({100, 100}, {250, 180}, HalvesApp::cyan, 10);
  dl->AddRectFilled({280, 150}, {340, 190}, red);
  dl->AddRectFilled({320.5f, 10.25f}, {600.75f, 120.5f}, HalvesApp::grey);
  dl->AddRectFilled({20, 240}, {120, 300}, HalvesApp::blue);
  dl->AddRectFilled({10, 250}, {300, 450}, HalvesApp::orange, 24);
  dl->PushClipRect({320, 250}, {500, 480}, true);
  dl->AddRectFilled({330, 260}, {620, 470}, HalvesApp::yellow, 20, ImDrawFlags_RoundCornersTop);
  dl->PopClipRect();
  dl->AddRectFilled({520, 300}, {630, 470}, IM_COL32(0, 128, 0, 255), 30);
}

// A bar over the top, a canvas off whole pixels and a rounded panel beside it, all over nothing,
// with a card and words on the canvas: the canvas is larger than all around it, so the whole
// clear sets it.
void canvas_scene(ImDrawList *dl) {
  dl->AddRectFilled({0, 0}, {640, 36}, HalvesApp::blue);
  // Starts at 36.5, the centre of row 36, so row 37 is the first it holds in full, just below the
  // bar's end at 36.
  dl->AddRectFilled({0, 36.5f}, {600, 480}, HalvesApp::grey);
  dl->AddRectFilled({100, 60}, {500, 400}, white);
  dl->AddText({120, 80}, IM_COL32(0, 0, 0, 255), "words on a page");
  dl->AddRectFilled({600, 36}, {640, 480}, HalvesApp::orange, 4);
}

// A side panel drawn over its own borders and below its header, with words and a hovered row on
// it, beside a page behind a border of its own.
void bordered_scene(ImDrawList *dl) {
  dl->AddRectFilled({0, 0}, {272, 26}, white);
  dl->AddLine({270.5f, 0}, {270.5f, 480}, HalvesApp::grey);
  dl->AddLine({0.5f, 0}, {0.5f, 478}, HalvesApp::grey);
  // A one-pixel outline around the page; the page is filled later, from 301, and so comes right up
  // against it.
  dl->AddRect({300.5f, 40.5f}, {620.5f, 460.5f}, red);
  dl->AddRectFilled({0, 26}, {272, 480}, white);
  dl->AddRectFilled({8, 60}, {264, 100}, HalvesApp::cyan);
  dl->AddText({20, 70}, IM_COL32(0, 0, 0, 255), "a row of the panel");
  dl->AddRectFilled({301, 41}, {620, 460}, HalvesApp::orange);
}

TEST(HiddenFills, TheDriverDrawsFillsLeftToClearsAsItDrawsThem) {
  struct Scene {
    const char *name;
    void (*draw)(ImDrawList *);
    std::size_t spans;
  };
  const Scene scenes[] = {{"fills of several kinds", fills_scene, 8},
                          {"a canvas below a bar", canvas_scene, 4},
                          {"panels over their borders", bordered_scene, 3}};
  testing::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  for (const Scene &scene : scenes) {
    SCOPED_TRACE(scene.name);
    // Checked without a display first: if the pass left nothing to clears, the two pictures would
    // be alike and prove nothing.
    ASSERT_EQ(cleared_spans(scene.draw).size(), scene.spans) << "the scene leaves spans to clears";
    std::shared_ptr<const Image> shots[2];
    // Also the index of the picture: 0 is drawn without the pass, 1 with it.
    for (bool passes : {false, true}) {
      auto shot = testing::shoot_scene(
          "Folvex cleared fills",
          [passes, draw = scene.draw](ImDrawList *dl) {
            if (!passes) // a frame with a draw callback is drawn as it is
              dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
            draw(dl);
          },
          clear_rgba);
      ASSERT_TRUE(shot.has_value()) << shot.error();
      shots[passes] = *shot;
    }
    // References into the two pictures, which `shots` keeps alive for the comparison.
    const std::vector<std::uint8_t> &drawn = shots[0]->rgba, &cleared = shots[1]->rgba;
    ASSERT_EQ(drawn.size(), cleared.size());
    int differing = 0;
    for (std::size_t i = 0; i < drawn.size(); i += 4) {
      // All four bytes must be equal, with no tolerance, since a clear has to give exactly the
      // pixels the fill would. Byte 5124 is pixel 1281, reported as 1, 2.
      if (!std::equal(&drawn[i], &drawn[i] + 4, &cleared[i]) && ++differing <= 5)
        ADD_FAILURE() << "differs at " << (i / 4) % 640 << ", " << (i / 4) / 640;
    }
    EXPECT_EQ(differing, 0);
  }
}

} // namespace
} // namespace folvex_platform::window
