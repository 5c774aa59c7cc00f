// The page organiser in a real window under a private X display (one pixel per point): every
// cell's sheet holds its page as the outside renderer draws it at the sheet's size, whether the
// image is the side panels' thumbnail or a grid render of its own; the selected cells carry the
// accent outline; a tall page fills the box's height and a landscape page its width; the widget
// tree names the cells by their page labels, checked when selected. Screenshots are kept (light
// and dark) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/organize_geometry.h"
#include "folvex/ui/look/theme.h"
#include "canvas_host.h"
#include "window_checks.h"

namespace folvex_ui_tests {
namespace organize_window_test {

using namespace folvex_ui::canvas;
namespace theme = folvex_ui::theme;

struct Sheet {
  float width, height;  // PDF points
};

// Six pages labelled i … vi, each with a coloured block of its own place and colour and its
// number in large type; iv is a legal page (8.5 × 14 in) and v lies landscape.
const std::vector<Sheet>& sizes() {
  static const std::vector<Sheet> s{{612, 792}, {612, 792}, {612, 792}, {612, 1008}, {792, 612}, {612, 792}};
  return s;
}
const char* const labels[] = {"i", "ii", "iii", "iv", "v", "vi"};

std::string labelled_pages() {
  const char* const colours[] = {"0.9 0.1 0.1", "0.1 0.6 0.1", "0.1 0.2 0.9",
                                 "0.9 0.6 0.0", "0.6 0.1 0.7", "0.0 0.6 0.7"};
  const auto count = sizes().size();
  std::vector<std::pair<std::uint32_t, std::string>> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>"},
      {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  std::string kids;
  for (std::size_t i = 0; i < count; ++i) {
    const auto page = static_cast<std::uint32_t>(10 + 2 * i);
    const auto [w, h] = sizes()[i];
    kids += std::to_string(page) + " 0 R ";
    const std::string content =
        colours[i] + std::string(" rg ") + std::to_string(40 + 50 * i) + " " + std::to_string(60 + 70 * i) +
        " 300 260 re f BT /F1 140 Tf 0 g 60 " + std::to_string(static_cast<int>(h) - 200) + " Td (" +
        std::to_string(i + 1) + ") Tj ET 0 0 0 RG 8 w 20 20 " + std::to_string(static_cast<int>(w) - 40) + " " +
        std::to_string(static_cast<int>(h) - 40) + " re S";
    objects.push_back({page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(static_cast<int>(w)) +
                                 " " + std::to_string(static_cast<int>(h)) +
                                 "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                                 std::to_string(page + 1) + " 0 R >>"});
    objects.push_back({page + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                     "\nendstream"});
  }
  objects.push_back({2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>"});
  std::ranges::sort(objects);
  return folvex_testing::pdf_with_objects(objects);
}

// The sheet of a page in its cell, as the organiser promises it: the page's proportions fitted
// into a box of (146 × zoom) × (194 × zoom) points, centred, 16 points below the cell's top.
Rect expected_sheet(const w::Rect& cell, Sheet page, float zoom) {
  const float fit = std::min(146 * zoom / page.width, 194 * zoom / page.height);
  const float sw = page.width * fit, sh = page.height * fit;
  const float cx = cell.center().x;
  return {cx - sw / 2, cell.min.y + 16, cx + sw / 2, cell.min.y + 16 + sh};
}

struct Pixel {
  int r, g, b;
};
Pixel at(const w::Image& shot, float x, float y) {
  const auto* p = &shot.rgba[(static_cast<std::size_t>(y) * shot.width + static_cast<std::size_t>(x)) * 4];
  return {p[0], p[1], p[2]};
}
int distance(Pixel p, theme::Color c) {
  return std::max({std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)});
}
// A premultiplied colour over an opaque one.
theme::Color over(theme::Color top, theme::Color under) {
  const auto mix = [&](int t, int u) { return static_cast<std::uint8_t>(t + u * (255 - top.a) / 255); };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255};
}

class OrganizeWindow : public XvfbSuite {
 protected:
  folvex_testing::TempDir dir_;
};

// Every cell shows an image at least nine tenths of its sheet's width, and nothing is in flight.
Step thumbnails_shown(float zoom) {
  auto good = std::make_shared<int>(0);
  return [good, zoom](CanvasHost& h, w::Frame& f) {
    const DocView& v = h.view();
    bool all = v.sent_requests.empty() && !h.app.summaries_pending();
    for (std::size_t p = 0; p < sizes().size() && all; ++p) {
      const float wanted = std::min(146 * zoom / sizes()[p].width, 194 * zoom / sizes()[p].height) * sizes()[p].width;
      const auto thumb = v.thumbs.find(p);
      const auto grid = v.grid_tex.find(p);
      const bool sharp = thumb != v.thumbs.end() && thumb->second.tex && thumb->second.tex->gui_id &&
                         static_cast<float>(thumb->second.tex->width) >= 0.9f * wanted;
      const bool rendered = grid != v.grid_tex.end() && grid->second.second && grid->second.second->gui_id &&
                            static_cast<float>(grid->second.first) >= 0.9f * wanted;
      all = sharp || rendered;
    }
    *good = all ? *good + 1 : 0;
    f.request_redraw();
    return *good >= 3;
  };
}

// The cells of the screenshot against the outside renderer and the theme's colours.
void check_cells(CanvasHost& h, w::Frame& f, const std::filesystem::path& file, float zoom,
                 const std::string& name) {
  ASSERT_TRUE(h.shot);
  keep_shot(*h.shot, name);
  const w::Image& shot = *h.shot;
  const theme::Tokens t = theme::Tokens::get();
  const auto& nodes = f.tree().nodes();
  // Nothing to save: "Save pages" is disabled and looks it, no longer the accent's full fill.
  const auto save = std::ranges::find_if(nodes, [](const w::WidgetNode& n) { return n.label == "Save pages"; });
  ASSERT_NE(save, nodes.end());
  EXPECT_TRUE(save->states.disabled);
  EXPECT_GT(distance(at(shot, save->rect.min.x + 8, save->rect.center().y), t.accent), 30) << "a disabled pill";
  for (std::size_t p = 0; p < sizes().size(); ++p) {
    const std::string label = std::string("Page ") + labels[p];
    SCOPED_TRACE(name + ", " + label);
    const auto node = std::ranges::find_if(nodes, [&](const w::WidgetNode& n) { return n.label == label; });
    ASSERT_NE(node, nodes.end());
    EXPECT_EQ(node->role, w::Role::CheckBox);
    const bool selected = p == 1 || p == 3;
    EXPECT_EQ(node->states.toggled, selected);
    const w::Rect cell = node->rect;
    EXPECT_FLOAT_EQ(cell.width(), 146 * zoom + 44);
    EXPECT_FLOAT_EQ(cell.height(), 194 * zoom + 56);

    // The sheet: the page at the sheet's size, inside its one-point frame.
    const Rect sheet = expected_sheet(cell, sizes()[p], zoom);
    const double dpi = 72.0 * sheet.width() / sizes()[p].width;
    const Rgb ref = reference(file, static_cast<int>(p) + 1, dpi);
    ASSERT_GT(ref.width, 0);
    EXPECT_NEAR(ref.width, sheet.width(), 1.0);
    EXPECT_NEAR(ref.height, sheet.height(), 1.0);
    const Rect inside = sheet.grown(-2);
    const Diff same = compare(shot, ref, sheet, inside);
    EXPECT_GT(same.compared, static_cast<std::size_t>(0.8 * inside.width() * inside.height()));
    EXPECT_LT(same.mean, 4.0);
    EXPECT_LT(static_cast<double>(same.off), 0.02 * static_cast<double>(same.compared));
    // The comparison tells pages apart: the neighbour's image, scaled alike, is far off.
    const std::size_t other = p == 0 ? 1 : p - 1;
    if (sizes()[other].width == sizes()[p].width && sizes()[other].height == sizes()[p].height) {
      const Rgb wrong = reference(file, static_cast<int>(other) + 1, dpi);
      EXPECT_GT(compare(shot, wrong, sheet, inside).mean, 4 * same.mean + 10);
    }
    // The sheet's frame and what lies around it: white paper ends where the sheet ends.
    const Pixel beside = at(shot, sheet.x0 - 3, sheet.centre().y);
    EXPECT_GT(distance(beside, {255, 255, 255, 255}), 2) << "the sheet is wider than the page's proportions";
    const Pixel below = at(shot, sheet.centre().x, sheet.y1 + 4);
    EXPECT_GT(distance(below, {255, 255, 255, 255}), 2) << "the sheet is taller than the page's proportions";

    // Selection: the accent outline 6 points inside the cell and the selection background.
    const float y = cell.min.y + 16 + 194 * zoom - 8;  // below the insertion button, beside the sheet
    int outline = 255;
    for (float x = cell.min.x + 4; x <= cell.min.x + 8; x += 1) outline = std::min(outline, distance(at(shot, x, y), t.accent));
    const Pixel fill = at(shot, cell.min.x + 12, y);
    if (selected) {
      EXPECT_LT(outline, 40) << "accent outline";
      EXPECT_LT(distance(fill, over(t.selection, t.canvas)), 4) << "selection background";
    } else {
      EXPECT_GT(outline, 60) << "no outline";
      EXPECT_LT(distance(fill, t.canvas), 4) << "canvas";
    }
  }
}

TEST_F(OrganizeWindow, CellsShowTheirPagesAsTheOutsideRendererDrawsThemAndTheSelectionIsOutlined) {
  const auto file = dir_ / "labelled.pdf";
  folvex_testing::write_file(file, labelled_pages());
  struct Case {
    const char* name;
    bool dark;
    float zoom;     // 1: the side panels' thumbnails serve; 2: the grid renders its own
    w::Vec2 window;
  };
  const Case cases[] = {
      {"organize-light", false, 1.0f, {1000, 700}},
      {"organize-dark", true, 1.0f, {1000, 700}},
      {"organize-light-200", false, 2.0f, {1100, 1000}},
  };
  for (const Case& c : cases) {
    bool grid_images = false;
    const auto failure = run_host(
        c.window,
        [&](CanvasHost& h) {
          h.dark = c.dark;
          h.app.open_path(file);
          ASSERT_EQ(h.app.views.size(), 1u);
          h.app.active_view = 0;
          DocView& v = h.view();
          v.organize = true;
          v.grid_zoom = c.zoom;
          v.selected_pages = {1, 3};
          v.page = 1;
        },
        {act([](CanvasHost&, w::Frame& f) {
           // The pointer over the toolbar's margin, so that no cell is hovered.
           f.waker().inject(w::InputEvent::pointer_moved({4, 4}));
         }),
         thumbnails_shown(c.zoom), screenshot(), act([&](CanvasHost& h, w::Frame& f) {
           check_cells(h, f, file, c.zoom, c.name);
           grid_images = std::ranges::any_of(h.view().grid_tex, [](const auto& e) { return e.second.second != nullptr; });
         })});
    EXPECT_EQ(failure, "") << c.name;
    // At 200 % the side panels' thumbnails are too small and the grid draws its own renders.
    EXPECT_EQ(grid_images, c.zoom > 1.5f) << c.name;
  }
}

TEST_F(OrganizeWindow, ANarrowToolbarKeepsCloseAndSaveInReachAndLeavesOutTheLastButtons) {
  const auto file = dir_ / "labelled.pdf";
  folvex_testing::write_file(file, labelled_pages());
  for (const float width : {640.0f, 1000.0f}) {
    const auto failure = run_host(
        {width, 600},
        [&](CanvasHost& h) {
          h.app.open_path(file);
          ASSERT_EQ(h.app.views.size(), 1u);
          h.app.active_view = 0;
          h.view().organize = true;
        },
        {thumbnails_shown(1.0f), screenshot(), act([&](CanvasHost& h, w::Frame& f) {
           keep_shot(*h.shot, "organize-toolbar-" + std::to_string(static_cast<int>(width)));
           const auto& nodes = f.tree().nodes();
           const auto rect_of = [&](std::string_view label) {
             const auto n = std::ranges::find_if(nodes, [&](const w::WidgetNode& e) { return e.label == label; });
             EXPECT_NE(n, nodes.end()) << label;
             return n == nodes.end() ? w::Rect{} : n->rect;
           };
           // The right group keeps its place at the right end, Close at the 16-point margin.
           const w::Rect smaller = rect_of("Smaller pages");
           EXPECT_NEAR(rect_of("Close").max.x, width - 16, 0.5f) << width;
           EXPECT_NE(rect_of("Save pages").max.x, 0.0f) << width;
           // The left group shows, in order, the buttons that end 8 points before it; a row too
           // narrow for all of them leaves out the last ones, never one in the middle.
           static constexpr std::string_view left_group[] = {
               "Rotate counterclockwise", "Rotate clockwise", "Delete pages (Delete)",
               "Insert a blank page after the selection", "Insert pages from a file…",
               "Extract pages to a new document", "Split into files…", "Select pages",
               "Move earlier", "Move later"};
           std::size_t shown = 0;
           float end = 0;
           for (const auto label : left_group) {
             const auto n = std::ranges::find_if(nodes, [&](const w::WidgetNode& e) { return e.label == label; });
             if (n == nodes.end()) break;
             ++shown;
             end = n->rect.max.x;
           }
           for (std::size_t i = shown; i < std::size(left_group); ++i) {
             EXPECT_TRUE(std::ranges::none_of(nodes, [&](const w::WidgetNode& e) { return e.label == left_group[i]; }))
                 << left_group[i] << " at " << width;
           }
           EXPECT_GE(shown, 4u) << width;
           EXPECT_LE(end + 8, smaller.min.x + 0.5f) << width;
           if (width >= 1000) {
             EXPECT_EQ(shown, std::size(left_group));
           } else {
             EXPECT_LT(shown, std::size(left_group));
           }
         })});
    EXPECT_EQ(failure, "") << width;
  }
}

}  // namespace organize_window_test
}  // namespace folvex_ui_tests
