// The view state of a document tab: defaults, paging, history, typed page numbers, two-up
// stepping, destinations, zooming, wheel flipping in the single-page layout and the page
// selection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/doc_view.h"
#include "../support/canvas_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_render::inspect::DestView;
using folvex_render::inspect::DocInfo;
using folvex_render::inspect::PageInfo;
using folvex_ui::canvas::ClickMods;
using folvex_ui::canvas::DestTarget;
using folvex_ui::canvas::DocView;
using folvex_ui::canvas::Fit;
using folvex_ui::canvas::PageLayout;
using folvex_ui::canvas::Rect;
using folvex_ui::canvas::ScrollRequest;
using folvex_ui::canvas::ViewDefaults;
using folvex_ui::canvas::WheelPhase;


// Pages are 612 by 792 points. With no defaults given the tests below start from fit width, zoom
// 1, page 0 and an 800 by 600 canvas.
DocView canvas_view_of(std::size_t pages, ViewDefaults defaults = {}) {
  return DocView::make({}, letter_pages(pages), defaults);
}

TEST(CanvasView, NewViewTakesTheDefaultsUnchanged) {
  ViewDefaults d;
  d.zoom = 100.0f;  // not clamped at creation
  d.fit = Fit::None;
  d.layout = PageLayout::Single;
  d.highlight_fields = true;
  const auto v = canvas_view_of(3, d);
  EXPECT_EQ(v.page_count, 3u);
  // The heights are kept in points and don't follow the zoom of 100 set above.
  EXPECT_EQ(v.page_heights, (std::vector<float>{792, 792, 792}));
  EXPECT_EQ(v.zoom, 100.0f);
  EXPECT_EQ(v.fit, Fit::None);
  EXPECT_EQ(v.layout, PageLayout::Single);
  EXPECT_TRUE(v.highlight_fields);
  EXPECT_EQ(v.page, 0u);
  // The field holds the page number as typed by a reader, counted from one, while page counts from
  // zero.
  EXPECT_EQ(v.page_field, "1");
  EXPECT_EQ(v.canvas_size.x, 800.0f);
  EXPECT_EQ(v.canvas_size.y, 600.0f);
  // Until a frame is drawn the rectangle is inside out, from plus to minus infinity. Its centre is
  // then not a number, which zooming has to cope with.
  EXPECT_TRUE(std::isinf(v.canvas_rect.x0) && v.canvas_rect.x0 > 0);
  EXPECT_TRUE(std::isinf(v.canvas_rect.x1) && v.canvas_rect.x1 < 0);
  EXPECT_FALSE(v.scroll_request);
  EXPECT_EQ(v.grid_zoom, 1.0f);
}

TEST(CanvasView, DefaultZoomTextsAndNames) {
  struct Case {
    const char* text;
    std::optional<Fit> fit;  // none: the text is refused
    float zoom;
  };
  // Spaces around the text, letter case and the percent sign don't matter. Percentages from 8 to
  // 6400 are taken, so 7 and 6401 fail just outside the ends. The text nan must be refused,
  // although number parsers often accept it.
  const Case cases[] = {
      {"150 %", Fit::None, 1.5f},     {" 150% ", Fit::None, 1.5f}, {"7%", {}, 0},
      {"6401", {}, 0},                {"fit-height", {}, 0},       {"FIT-PAGE", Fit::Page, 1.0f},
      {"fit-width", Fit::Width, 1.0f}, {"8", Fit::None, 0.08f},     {"6400%", Fit::None, 64.0f},
      {"", {}, 0},                    {"nan", {}, 0},              {"%", {}, 0},
  };
  for (const auto& c : cases) {
    const auto d = ViewDefaults::with_zoom(ViewDefaults{}, c.text);
    ASSERT_EQ(d.has_value(), c.fit.has_value()) << c.text;
    // A refused text has no value to look at, and reading it would be undefined.
    if (!d) continue;
    EXPECT_EQ(d->fit, *c.fit) << c.text;
    EXPECT_FLOAT_EQ(d->zoom, c.zoom) << c.text;
  }
  ViewDefaults d;
  d.fit = Fit::None;
  d.zoom = 0.125f;
  // 12.5 percent is rounded up to a whole number, so the name does not read back as exactly 0.125.
  EXPECT_EQ(ViewDefaults::zoom_name(d), "13%");
  d.zoom = 1.5f;
  EXPECT_EQ(ViewDefaults::zoom_name(d), "150%");
  d.fit = Fit::Height;
  // Fit height shares the name of fit width, and the parser refuses fit-height. A view default
  // written as text and read back therefore turns from height to width.
  EXPECT_EQ(ViewDefaults::zoom_name(d), "fit-width");
  d.fit = Fit::Page;
  EXPECT_EQ(ViewDefaults::zoom_name(d), "fit-page");
}

TEST(CanvasView, LayoutNames) {
  // Case and surrounding spaces are ignored, but the hyphen is required. The debug names are a
  // separate set: TwoUp, read as a layout, would be refused like twoup below.
  EXPECT_EQ(folvex_ui::canvas::try_parse_layout(" Two-Up "), PageLayout::TwoUp);
  EXPECT_EQ(folvex_ui::canvas::try_parse_layout("SINGLE"), PageLayout::Single);
  EXPECT_EQ(folvex_ui::canvas::try_parse_layout("continuous"), PageLayout::Continuous);
  EXPECT_FALSE(folvex_ui::canvas::try_parse_layout("twoup"));
  EXPECT_EQ(folvex_ui::canvas::debug_name(PageLayout::TwoUp), "TwoUp");
  EXPECT_EQ(folvex_ui::canvas::debug_name(Fit::Height), "Height");
}

TEST(CanvasView, GoToPageKeepsTheHistory) {
  auto v = canvas_view_of(300);
  v.go_to_page(5);
  // Set after the first move, because moving to another page empties the forward list.
  v.forward = {9};
  v.wheel_sum = 12;
  v.go_to_page(5);  // the current page: no entry, forward kept, but scrolled and reset
  EXPECT_EQ(v.back, (std::vector<std::size_t>{0}));
  EXPECT_EQ(v.forward, (std::vector<std::size_t>{9}));
  EXPECT_EQ(v.scroll_request, (ScrollRequest{5, 0.0f}));
  EXPECT_EQ(v.wheel_sum, 0.0f);
  // The last of 300 pages is 299. As the page really changes this time, the forward list is
  // emptied.
  v.go_to_page(1000);  // clamped
  EXPECT_EQ(v.page, 299u);
  EXPECT_EQ(v.page_field, "300");
  EXPECT_TRUE(v.forward.empty());

  auto w = canvas_view_of(300);
  // Each step records the page it leaves, 0 to 249, which makes 250 entries. The history keeps
  // 200, so pages 0 to 49 fall out at the front.
  for (std::size_t i = 1; i <= 250; ++i) w.go_to_page(i);
  ASSERT_EQ(w.back.size(), 200u);
  EXPECT_EQ(w.back.front(), 50u) << "the 50 oldest dropped";
  EXPECT_EQ(w.back.back(), 249u);

  auto x = canvas_view_of(10);
  // The history already ends with the current page, so leaving page 3 must not add a second 3.
  // Otherwise one step back would appear to do nothing.
  x.back = {3};
  x.page = 3;
  x.go_to_page(7);
  EXPECT_EQ(x.back, (std::vector<std::size_t>{3}));
}

TEST(CanvasView, HistorySteps) {
  auto v = canvas_view_of(10);
  EXPECT_FALSE(v.view_history(false));
  v.forward = {4};
  // With nothing to go back to, the step fails and must leave the forward list alone.
  EXPECT_FALSE(v.view_history(false));
  EXPECT_EQ(v.forward, (std::vector<std::size_t>{4}));
  v.go_to_page(2);
  v.go_to_page(6);
  // The history is 0, 2 and the page is 6. Going back takes 2 off the list and puts 6 on the
  // forward list, and going forward reverses both moves.
  ASSERT_TRUE(v.view_history(false));
  EXPECT_EQ(v.page, 2u);
  EXPECT_EQ(v.page_field, "3");
  EXPECT_EQ(v.forward, (std::vector<std::size_t>{6}));
  ASSERT_TRUE(v.view_history(true));
  EXPECT_EQ(v.page, 6u);
  EXPECT_EQ(v.back, (std::vector<std::size_t>{0, 2}));
  v.back.push_back(40);  // beyond the document: clamped
  ASSERT_TRUE(v.view_history(false));
  // The entry 40 becomes the last page, 9, so a history from a longer document can't lead outside
  // this one.
  EXPECT_EQ(v.page, 9u);
}

TEST(CanvasView, TypedPageNumbersAndLabels) {
  // Page 3 has the label IV while the others have their plain numbers, so a match by label can be
  // told from a match by number.
  std::vector<std::string> labels;
  for (int i = 1; i <= 20; ++i) labels.push_back(std::to_string(i));
  labels[3] = "IV";
  struct Case {
    const char* text;
    bool found;
    std::size_t page;
  };
  // The text iv is found as a label whatever its case. +12 matches no label and is read as the
  // number 12, hence page 11. Zero, negative numbers, a bare sign and trailing letters are
  // refused, and the very long number must fail rather than wrap round to a valid page.
  const Case cases[] = {
      {"  iv ", true, 3}, {"+12", true, 11}, {"20", true, 19}, {"0", false, 0},
      {"-3", false, 0},   {"1 2", false, 0}, {"12a", false, 0}, {"+", false, 0},
      {"-", false, 0},    {"21", false, 0},  {"", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    // A new view per case, so a page reached by one text can't make the next one pass.
    auto v = canvas_view_of(20);
    EXPECT_EQ(v.go_to_typed(c.text, labels), c.found) << c.text;
    if (c.found) EXPECT_EQ(v.page, c.page) << c.text;
  }
  // A label that matches but names a page beyond the count stops the search.
  auto v = canvas_view_of(5);
  // There are seven labels for five pages. The label 7 sits at index 6, outside the document,
  // while E matches e at index 4, the last page.
  std::vector<std::string> long_labels{"a", "b", "c", "d", "e", "f", "7"};
  EXPECT_FALSE(v.go_to_typed("7", long_labels));
  EXPECT_TRUE(v.go_to_typed("E", long_labels));
  EXPECT_EQ(v.page, 4u);
}

TEST(CanvasView, StepPageByLayout) {
  // In two-up a step lands on the first page of the neighbouring pair. With a cover the pairs are
  // 0, then 1-2, then 3-4, so going back from 4 gives 1. Without one they are 0-1, 2-3, 4-5, so
  // going back from 5 gives 2. Past the end the step is clamped: from 8 the next pair would start
  // at 10, which becomes 9.
  struct Case {
    PageLayout layout;
    bool cover;
    std::size_t from;
    bool forward;
    std::size_t to;
  };
  const Case cases[] = {
      {PageLayout::TwoUp, true, 0, true, 1},      {PageLayout::TwoUp, true, 2, true, 3},
      {PageLayout::TwoUp, true, 3, false, 1},     {PageLayout::TwoUp, true, 1, false, 0},
      {PageLayout::TwoUp, true, 4, false, 1},     {PageLayout::TwoUp, false, 3, true, 4},
      {PageLayout::TwoUp, false, 3, false, 0},    {PageLayout::TwoUp, false, 5, false, 2},
      {PageLayout::TwoUp, false, 1, false, 0},    {PageLayout::TwoUp, false, 8, true, 9},
      {PageLayout::Continuous, false, 0, false, 0}, {PageLayout::Single, false, 9, true, 9},
      {PageLayout::Continuous, false, 4, true, 5},
  };
  for (const auto& c : cases) {
    auto v = canvas_view_of(10);
    v.layout = c.layout;
    v.cover_page = c.cover;
    // Set directly, so a case can start from the second page of a pair.
    v.page = c.from;
    v.step_page(c.forward);
    EXPECT_EQ(v.page, c.to) << "from " << c.from << (c.forward ? " forward" : " back")
                            << (c.cover ? " cover" : "");
  }
}

TEST(CanvasView, Destinations) {
  auto pages = letter_pages(4).pages;
  // Changed in this list alone. The views are built from unturned pages, so the turn reaches
  // go_to_dest() through its argument.
  pages[2].rotation = 90;
  pages[2].view_width = 792;
  pages[2].view_height = 612;
  {  // XYZ with only a zoom: zoom set, page top, no destination target
    auto v = canvas_view_of(4);
    // An anchor left from an earlier zoom would compete with the destination, so the jump has to
    // clear it.
    v.zoom_anchor = folvex_ui::canvas::ZoomAnchor{};
    // The zoom is a factor, not a percentage: 200 is clamped to 64.
    v.go_to_dest(1, {DestView::Xyz{{}, {}, 200.0f}}, pages);
    EXPECT_EQ(v.page, 1u);
    EXPECT_EQ(v.zoom, 64.0f);
    EXPECT_EQ(v.fit, Fit::None);
    EXPECT_FALSE(v.zoom_anchor);
    EXPECT_FALSE(v.dest_target);
    EXPECT_EQ(v.scroll_request, (ScrollRequest{1, 0.0f}));
  }
  {  // XYZ left/top: 70 points in from the left, at the top edge
    auto v = canvas_view_of(4);
    // Heights in a destination count up from the page's bottom edge, fractions down from the top.
    // So 61.2 / 612 = 0.1 across, and 79.2 of 792 below the top is 0.1 down.
    v.go_to_dest(1, {DestView::Xyz{61.2f, 792.0f - 79.2f, {}}}, pages);
    ASSERT_TRUE(v.dest_target);
    EXPECT_NEAR(*v.dest_target->fx, 0.1f, 1e-6);
    EXPECT_NEAR(*v.dest_target->fy, 0.1f, 1e-6);
    EXPECT_EQ(v.dest_target->offset.x, 70.0f);
    EXPECT_EQ(v.dest_target->offset.y, 0.0f);
    EXPECT_EQ(v.fit, Fit::Width) << "XYZ without a zoom keeps the fit";
  }
  {  // FitH on a page turned by 90: the top becomes an x fraction only
    auto v = canvas_view_of(4);
    // On this page the unturned height runs across the view, so a top of 792 becomes 792 / 792 = 1
    // in x. No left position was given, so there is no y fraction.
    v.go_to_dest(2, {DestView::FitH{792.0f}}, pages);
    EXPECT_EQ(v.fit, Fit::Width);
    ASSERT_TRUE(v.dest_target);
    EXPECT_FLOAT_EQ(*v.dest_target->fx, 1.0f);
    EXPECT_FALSE(v.dest_target->fy);
  }
  {  // FitV, a coordinate far outside the page clamps
    auto v = canvas_view_of(4);
    v.go_to_dest(0, {DestView::FitV{-500.0f}}, pages);
    EXPECT_EQ(v.fit, Fit::Height);
    // The position -500 becomes the fraction 0, the page's left edge. There is no y fraction, as a
    // vertical fit names just a left position.
    EXPECT_EQ(v.dest_target, (DestTarget{0.0f, {}, 0, {70, 0}}));
  }
  {  // Fit
    auto v = canvas_view_of(4);
    // Differs from the default, so the change to fit page can't be mistaken for a state that was
    // there before.
    v.fit = Fit::None;
    v.go_to_dest(3, {DestView::Fit{}}, pages);
    EXPECT_EQ(v.fit, Fit::Page);
    EXPECT_EQ(v.page, 3u);
  }
  {  // FitR of zero width: only the page changes
    auto v = canvas_view_of(4);
    // Left and right are both 100. Scaling to a width of zero would divide by zero, so the fit and
    // zoom stay as they were.
    v.go_to_dest(1, {DestView::FitR{100, 100, 100, 300}}, pages);
    EXPECT_EQ(v.page, 1u);
    EXPECT_EQ(v.fit, Fit::Width);
    EXPECT_EQ(v.zoom, 1.0f);
    EXPECT_FALSE(v.dest_target);
  }
  {  // FitR: the rectangle fills the 800 x 600 canvas, its centre at the canvas centre
    auto v = canvas_view_of(4);
    // The rectangle is 306 by 400 points, or 408 by 533.3 pixels at 4/3 pixels per point. 800 /
    // 408 is about 1.96 and 600 / 533.3 is 1.125. The smaller one wins, so that the whole
    // rectangle fits.
    v.go_to_dest(1, {DestView::FitR{0, 392, 306, 792}}, pages);
    EXPECT_FLOAT_EQ(v.zoom, std::min(800.0f / (306.0f * 4 / 3), 600.0f / (400.0f * 4 / 3)));
    EXPECT_EQ(v.fit, Fit::None);
    ASSERT_TRUE(v.dest_target);
    // The rectangle's middle is at x 153 and y 592, counted from the bottom: 153 / 612 = 0.25
    // across and 792 - 592 = 200 points down.
    EXPECT_NEAR(*v.dest_target->fx, 0.25f, 1e-6);
    EXPECT_NEAR(*v.dest_target->fy, 200.0f / 792.0f, 1e-6);
    EXPECT_EQ(v.dest_target->offset.x, 400.0f);
    EXPECT_EQ(v.dest_target->offset.y, 300.0f);
  }
  {  // a page beyond the list: the page change alone
    auto v = canvas_view_of(6);
    // The view has six pages but the list has four, so page 5 has no size to work with. The fit
    // stays at width although the destination asks for the whole page.
    v.go_to_dest(5, {DestView::Fit{}}, pages);
    EXPECT_EQ(v.page, 5u);
    EXPECT_EQ(v.fit, Fit::Width);
  }
}

TEST(CanvasView, ZoomAnchorsToThePageUnderThePointer) {
  auto v = canvas_view_of(3);
  v.canvas_rect = {0, 0, 1000, 800};
  // The rectangles are those of zoom 1: 612 by 792 points times 4/3 is 816 by 1056, with a gap of
  // 14 between the pages.
  v.page_rects = {{0, Rect{100, 20, 916, 1076}}, {1, Rect{100, 1090, 916, 2146}}};
  // The x fraction is clamped to the page's left edge, 0, and y is (548 - 20) / 1056 = 0.5. The
  // offset keeps the pointer's real place, 90, so that edge moves under the pointer.
  v.zoom_at(100.0f, {90.0f, 548.0f});  // 10 points left of the page
  EXPECT_EQ(v.zoom, 64.0f);
  EXPECT_EQ(v.fit, Fit::None);
  ASSERT_TRUE(v.zoom_anchor);
  EXPECT_EQ(v.zoom_anchor->page, 0u);
  EXPECT_EQ(v.zoom_anchor->fraction.x, 0.0f);
  EXPECT_FLOAT_EQ(v.zoom_anchor->fraction.y, 0.5f);
  EXPECT_EQ(v.zoom_anchor->offset.x, 90.0f);

  // Cleared so that an anchor found after the next zoom could only have come from it.
  v.zoom_anchor.reset();
  v.page = 1;
  v.zoom_at(0.01f, {10.0f, 10.0f});  // beside every page: the current page at the top
  EXPECT_EQ(v.zoom, 0.08f);
  EXPECT_FALSE(v.zoom_anchor);
  EXPECT_EQ(v.scroll_request, (ScrollRequest{1, 0.0f}));

  auto fresh = canvas_view_of(3);  // before the first frame the centre is not a number
  // With no pointer given the zoom is centred on the canvas, which has no usable centre yet. The
  // view falls back to the top of the current page, and the zoom itself still applies.
  fresh.set_zoom(2.0f);
  EXPECT_EQ(fresh.zoom, 2.0f);
  EXPECT_FALSE(fresh.zoom_anchor);
  EXPECT_EQ(fresh.scroll_request, (ScrollRequest{0, 0.0f}));
}

TEST(CanvasView, ZoomToRect) {
  auto v = canvas_view_of(3);
  v.canvas_rect = {0, 0, 1000, 800};
  v.page_rects = {{0, Rect{100, 20, 916, 1076}}, {1, Rect{100, 1090, 916, 2146}}};
  // The centre is at 250, 1085, in the gap from 1076 to 1090, so there is no page to anchor to and
  // nothing changes.
  v.zoom_to_rect({200, 1070, 300, 1100});  // centre between the pages
  EXPECT_EQ(v.zoom, 1.0f);
  EXPECT_FALSE(v.zoom_anchor);
  // A 200 by 100 area in a 1000 by 800 canvas could grow 5 times across and 8 times down. The
  // smaller factor is taken, and the area's centre, which lies on page 0, goes to the canvas
  // centre 500, 400.
  v.zoom_to_rect({200, 200, 400, 300});
  EXPECT_FLOAT_EQ(v.zoom, 5.0f);
  ASSERT_TRUE(v.zoom_anchor);
  EXPECT_EQ(v.zoom_anchor->page, 0u);
  EXPECT_EQ(v.zoom_anchor->offset.x, 500.0f);
  EXPECT_EQ(v.zoom_anchor->offset.y, 400.0f);
}

TEST(CanvasView, MouseWheelNotchesFlipOnePage) {
  auto v = canvas_view_of(10);
  v.layout = PageLayout::Single;
  // Times are in seconds. The first argument marks mouse notches, handled differently from
  // trackpad moves, and the third says whether flipping is allowed.
  const auto notch = [&](float delta, double t) {
    return v.single_page_wheel(true, WheelPhase::Move, true, delta, t);
  };
  EXPECT_TRUE(notch(-1, 10.0));
  EXPECT_EQ(v.page, 1u);
  EXPECT_FALSE(notch(-1, 10.05));
  EXPECT_FALSE(notch(-1, 10.10));
  // This is 0.20 s after the flip but just 0.10 s after the notch before it. The pause is counted
  // from the last notch, so steady turning of the wheel stays one burst.
  EXPECT_FALSE(notch(-1, 10.20));
  EXPECT_EQ(v.page, 1u) << "notches of one burst flip once";
  EXPECT_TRUE(notch(-1, 10.40)) << "a pause of more than 0.15 s";
  EXPECT_EQ(v.page, 2u);
  // Just 0.05 s after the last flip, so the pause rule alone would have blocked it.
  EXPECT_TRUE(notch(1, 10.45)) << "the opposite direction counts again";
  EXPECT_EQ(v.page, 1u);
  // Not allowed: nothing flips.
  EXPECT_FALSE(v.single_page_wheel(true, WheelPhase::Move, false, -1, 12.0));
  EXPECT_EQ(v.page, 1u);
  // Other layouts never flip.
  v.layout = PageLayout::Continuous;
  EXPECT_FALSE(notch(-1, 20.0));
}

TEST(CanvasView, TrackpadSwipeFlipsOncePerGesture) {
  auto v = canvas_view_of(10);
  v.layout = PageLayout::Single;
  const auto ev = [&](WheelPhase ph, float delta, double t) {
    return v.single_page_wheel(false, ph, true, delta, t);
  };
  EXPECT_FALSE(ev(WheelPhase::Start, 0, 1.0));
  // Moves add up within a gesture: 15 and 30 are not enough and 45 flips. A single move of 40 is
  // enough too, as the later gestures show.
  EXPECT_FALSE(ev(WheelPhase::Move, -15, 1.01));
  EXPECT_FALSE(ev(WheelPhase::Move, -15, 1.02));
  EXPECT_TRUE(ev(WheelPhase::Move, -15, 1.03));
  EXPECT_EQ(v.page, 1u);
  // Large enough to flip by itself, but this gesture has already had its flip.
  EXPECT_FALSE(ev(WheelPhase::Move, -40, 1.04));
  EXPECT_FALSE(ev(WheelPhase::End, 0, 1.05));
  // The momentum that follows cannot flip again in the same direction.
  EXPECT_FALSE(ev(WheelPhase::Start, 0, 1.10));
  // These moves add up to 400. They come so soon after the swipe's end that they count as its
  // momentum, although a Start event came before them.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(ev(WheelPhase::Move, -40, 1.11 + i * 0.01));
  EXPECT_FALSE(ev(WheelPhase::End, 0, 1.3));
  EXPECT_EQ(v.page, 1u);
  // A new gesture later flips again.
  EXPECT_FALSE(ev(WheelPhase::Start, 0, 2.0));
  EXPECT_TRUE(ev(WheelPhase::Move, -40, 2.01));
  EXPECT_EQ(v.page, 2u);
  // A flip at the end still records the direction and reports no change.
  v.page = 9;
  EXPECT_FALSE(ev(WheelPhase::Start, 0, 4.0));
  EXPECT_FALSE(ev(WheelPhase::Move, -40, 4.01));
  EXPECT_EQ(v.wheel_dir, folvex_ui::canvas::WheelDir::Forward);
}

TEST(CanvasView, PageSelection) {
  auto v = canvas_view_of(10);
  // The list is sorted, the repeated 3 is kept once and 12 is dropped as outside the ten pages.
  // The lowest page left becomes the current one.
  v.select_pages({7, 3, 3, 12, 5});
  EXPECT_EQ(v.selected_pages, (std::vector<std::size_t>{3, 5, 7}));
  EXPECT_EQ(v.page, 3u);
  EXPECT_TRUE(v.back.empty()) << "no history entry";
  EXPECT_FALSE(v.scroll_request);
  // With no valid page left the selection is emptied, but the current page stays, as there is
  // nothing to move to.
  v.select_pages({42});
  EXPECT_TRUE(v.selected_pages.empty());
  EXPECT_EQ(v.page, 3u);

  auto w = canvas_view_of(10);
  w.page = 6;
  // The first flag extends a range. No page was clicked before, so it runs from the current page 6
  // down to 2, both ends included.
  w.click_page(2, ClickMods{true, false}, false);
  EXPECT_EQ(w.selected_pages, (std::vector<std::size_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(w.page, 6u) << "a click never changes the current page";
  w.click_page(8, {}, false);
  EXPECT_EQ(w.selected_pages, (std::vector<std::size_t>{8}));
  EXPECT_EQ(w.select_anchor, 8u);
  // The second flag toggles one page: 4 joins 8, then the click on 8 takes it out again and leaves
  // 4.
  w.click_page(4, ClickMods{false, true}, false);
  w.click_page(8, ClickMods{false, true}, false);
  EXPECT_EQ(w.selected_pages, (std::vector<std::size_t>{4}));
  // Page 20 doesn't exist, so the click is ignored. As a plain click it would otherwise have
  // replaced the selection.
  w.click_page(20, {}, false);
  EXPECT_EQ(w.selected_pages, (std::vector<std::size_t>{4}));

  auto seeded = canvas_view_of(10);
  seeded.page = 1;
  // The last argument puts the current page into an empty selection first, so toggling 5 gives 1
  // and 5 rather than 5 alone.
  seeded.click_page(5, ClickMods{false, true}, true);
  EXPECT_EQ(seeded.selected_pages, (std::vector<std::size_t>{1, 5}));
}

TEST(CanvasView, DocumentChangedClampsAndClears) {
  auto v = canvas_view_of(10);
  v.go_to_page(8);
  v.select_pages({2, 9});
  // Selecting pages made 2 the current page, so 8 is put back to have a page beyond the shorter
  // document.
  v.page = 8;
  v.select_anchor = 9;
  v.dest_target = DestTarget{};
  const auto generation = v.content_generation;
  v.document_changed(letter_pages(4));
  EXPECT_EQ(v.page_count, 4u);
  EXPECT_EQ(v.page_heights.size(), 4u);
  EXPECT_EQ(v.page, 3u);
  EXPECT_EQ(v.page_field, "4");
  // Page 2 still exists and stays selected, while 9 is dropped. The anchor 9 goes too, or a later
  // range would start outside the document.
  EXPECT_EQ(v.selected_pages, (std::vector<std::size_t>{2}));
  EXPECT_FALSE(v.select_anchor);
  // The jump to page 8 had left a scroll request, which would now point to a page that is gone.
  EXPECT_FALSE(v.scroll_request);
  EXPECT_FALSE(v.dest_target);
  EXPECT_GT(v.content_generation, generation);
  // With no pages the last index can't be taken as count minus one, which would wrap round in an
  // unsigned type. The page becomes 0.
  v.document_changed(DocInfo{});
  EXPECT_EQ(v.page, 0u);
}

}  // namespace
}  // namespace folvex_ui_tests
