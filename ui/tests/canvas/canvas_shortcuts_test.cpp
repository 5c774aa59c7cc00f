// The view's keys through the input binding of a window-less toolkit context: one row of the
// table per case, each from a fresh view.
#include <gtest/gtest.h>

#include <functional>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/shortcuts.h"
#include "../support/canvas_test_support.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
namespace w = folvex_platform::window;

// Sets ctrl and command together, so a binding that tests either one sees the modifier as held.
w::Modifiers held(bool command, bool shift = false) {
  w::Modifiers m;
  m.ctrl = m.command = command;
  m.shift = shift;
  return m;
}

// One case: given prepares the view and may be left empty, all keys arrive in a single frame, and
// expect reads the view after that frame has ended.
struct Row {
  const char* name;
  std::function<void(DocView&)> given;
  std::vector<std::pair<w::Key, w::Modifiers>> keys;
  std::function<void(const DocView&)> expect;
  // Last and defaulted, so that a row without a focused text field can leave it out.
  bool text_focus = false;
};

// The fixed canvas size matters to the scrolling rows: a height of 600 is what makes Page Down
// come to 560. Fit::None is set so that a case starts from a plain zoom and not from a fit mode.
DocView ten_pages() {
  DocView v = DocView::make({}, letter_pages(10), {});
  v.fit = Fit::None;
  v.canvas_rect = {0, 0, 800, 600};
  v.canvas_size = {800, 600};
  return v;
}

// Feeds the keys to shortcuts() within one frame of a fresh window-less context. If copied is
// given, it receives what shortcuts() returned, including an empty result.
void run_keys(DocView& view, const std::vector<std::pair<w::Key, w::Modifiers>>& keys,
              bool text_focus, std::optional<std::string>* copied = nullptr) {
  w::HeadlessGui gui;
  // An empty frame is completed first, so the frame under test is not the context's first.
  gui.begin_frame();
  gui.end_frame();
  // The events are injected between two frames and so reach the next one together. The row that
  // presses Plus and Equals depends on this: two frames would be two zoom steps, while one frame
  // has to give a single step to 1.25.
  for (const auto& [key, mods] : keys) {
    gui.inject(w::InputEvent::key_event(key, true, mods));
  }
  w::Frame& f = gui.begin_frame();
  auto got = shortcuts(view, f, text_focus);
  if (copied) *copied = got;
  gui.end_frame();
}

// Match i lies on page i, so a case can check the step through the match index and through the
// page shown. Without a current match, stepping forward is expected to count from the first one
// and give index 1.
Find with_matches(std::size_t n, std::optional<std::size_t> current) {
  Find f;
  // Both strings are the same, so the matches belong to the query as it stands.
  f.query = f.searched = "x";
  for (std::size_t i = 0; i < n; ++i) f.matches.push_back({i, 0, 1});
  f.current = current;
  return f;
}

TEST(CanvasShortcuts, TheTable) {
  // Captures z by value, because the returned lambda outlives this call. The tolerance allows for
  // rounding in the computed zoom.
  const auto zoom_is = [](float z) {
    return [z](const DocView& v) { EXPECT_NEAR(v.zoom, z, 1e-4f); };
  };
  const auto at_zoom = [](float z) { return [z](DocView& v) { v.zoom = z; }; };
  // The zoom rows pin the steps: 0.995 counts as being at 1.0 already and goes on to 1.25, 1.10
  // goes down to 1.0, and at 32.0 or 0.10 the zoom stays put.
  const std::vector<Row> rows{
      {"Ctrl+F opens an empty find with focus", {}, {{w::Key::F, held(true)}},
       [](const DocView& v) {
         // A failed ASSERT leaves just this lambda, which keeps the lines below from reading an
         // empty find; the remaining rows still run.
         ASSERT_TRUE(v.find);
         EXPECT_TRUE(v.find->focus_query);
         EXPECT_TRUE(v.find->query.empty());
       }},
      {"Ctrl+F works while typing, nothing else does", {}, {{w::Key::F, held(true)}, {w::Key::Equals, held(true)}},
       [](const DocView& v) {
         // Both keys came in the same frame, so the text focus has to filter key by key: the find
         // opens although the zoom key beside it is ignored.
         EXPECT_TRUE(v.find);
         EXPECT_FLOAT_EQ(v.zoom, 1.0f);
       },
       true},
      {"Ctrl+Shift+Plus rotates and does not zoom", {}, {{w::Key::Equals, held(true, true)}},
       [](const DocView& v) {
         // One turn adds 90 degrees; the opposite turn from 0 wraps round to 270. The zoom is
         // checked too, because the same key without Shift would take it to 1.25.
         EXPECT_EQ(v.rotation, 90);
         EXPECT_FLOAT_EQ(v.zoom, 1.0f);
       }},
      {"Ctrl+Shift+Plus on the layout's own plus key rotates only",
       {}, {{w::Key::Plus, held(true, true)}},
       [](const DocView& v) {
         EXPECT_EQ(v.rotation, 90);
         EXPECT_FLOAT_EQ(v.zoom, 1.0f);
       }},
      {"Ctrl+Plus zooms in", {}, {{w::Key::Plus, held(true)}}, zoom_is(1.25f)},
      {"Ctrl+Plus and Ctrl+Equals in one frame zoom in once", {},
       {{w::Key::Plus, held(true)}, {w::Key::Equals, held(true)}}, zoom_is(1.25f)},
      {"Ctrl+Shift+Minus turns back", {}, {{w::Key::Minus, held(true, true)}},
       [](const DocView& v) { EXPECT_EQ(v.rotation, 270); }},
      {"zoom in at 100 %", {}, {{w::Key::Equals, held(true)}}, zoom_is(1.25f)},
      {"zoom in at 99.5 %", at_zoom(0.995f), {{w::Key::Equals, held(true)}}, zoom_is(1.25f)},
      {"zoom in at 3200 % does nothing", at_zoom(32.0f), {{w::Key::Equals, held(true)}}, zoom_is(32.0f)},
      {"zoom out at 10 % does nothing", at_zoom(0.10f), {{w::Key::Minus, held(true)}}, zoom_is(0.10f)},
      {"zoom out at 110 %", at_zoom(1.10f), {{w::Key::Minus, held(true)}}, zoom_is(1.0f)},
      {"Ctrl+0 fits the page", at_zoom(3.0f), {{w::Key::Num0, held(true)}},
       [](const DocView& v) { EXPECT_EQ(v.fit, Fit::Page); }},
      {"Ctrl+1 is 100 %", at_zoom(3.0f), {{w::Key::Num1, held(true)}}, zoom_is(1.0f)},
      {"Ctrl+2 fits the width", {}, {{w::Key::Num2, held(true)}},
       [](const DocView& v) { EXPECT_EQ(v.fit, Fit::Width); }},
      {"in the organiser Ctrl+Plus grows the thumbnails only",
       [](DocView& v) { v.organize = true; }, {{w::Key::Equals, held(true)}},
       [](const DocView& v) {
         // The step is left here as a pending value for the thumbnails, and the page zoom keeps
         // its 1.0.
         EXPECT_EQ(v.pending_grid_zoom, 1.25f);
         EXPECT_FLOAT_EQ(v.zoom, 1.0f);
       }},
      {"Ctrl+G without a current match goes to the second",
       [](DocView& v) { v.find = with_matches(3, std::nullopt); }, {{w::Key::G, held(true)}},
       [](const DocView& v) { EXPECT_EQ(v.find->current, 1u); }},
      {"Ctrl+Shift+G from the first goes to the last and not forward too",
       [](DocView& v) { v.find = with_matches(3, 0); }, {{w::Key::G, held(true, true)}},
       [](const DocView& v) {
         // Back from index 0 of three wraps to 2. A forward step would give 1, and both steps
         // together 0, so 2 proves that the back step ran alone.
         EXPECT_EQ(v.find->current, 2u);
         EXPECT_EQ(v.page, 2u) << "the match is shown";
       }},
      {"Ctrl+G steps from the find field too",
       [](DocView& v) { v.find = with_matches(3, 0); }, {{w::Key::G, held(true)}},
       [](const DocView& v) { EXPECT_EQ(v.find->current, 1u); }, true},
      {"Ctrl+Shift+G steps back from the find field",
       [](DocView& v) { v.find = with_matches(3, 0); }, {{w::Key::G, held(true, true)}},
       [](const DocView& v) {
         EXPECT_EQ(v.find->current, 2u);
         EXPECT_EQ(v.page, 2u);
       },
       true},
      {"Escape clears the selection before the find",
       [](DocView& v) {
         // Both are present, so one Escape has to choose between them.
         v.find = with_matches(1, 0);
         v.selection = {{0, Selection::text_range(0, 3)}};
       },
       {{w::Key::Escape, {}}},
       [](const DocView& v) {
         EXPECT_FALSE(v.selection);
         EXPECT_TRUE(v.find);
       }},
      {"Escape with camera corners asks to finish the photographed-page tool first",
       [](DocView& v) {
         v.camera = CameraCorners{};
         v.selection = {{0, Selection::text_range(0, 3)}};
       },
       {{w::Key::Escape, {}}},
       [](const DocView& v) {
         // Guards the dereference below.
         ASSERT_TRUE(v.pending_request);
         EXPECT_EQ(v.pending_request->kind, ViewRequest::Kind::EndCamera);
         EXPECT_TRUE(v.selection) << "only the first branch acts";
       }},
      {"Escape with a page under review finishes too",
       [](DocView& v) { v.camera_review = 2; }, {{w::Key::Escape, {}}},
       [](const DocView& v) { EXPECT_TRUE(v.pending_request); }},
      {"a second Escape closes the find", [](DocView& v) { v.find = with_matches(1, 0); },
       {{w::Key::Escape, {}}}, [](const DocView& v) { EXPECT_FALSE(v.find); }},
      {"End goes to the last page", {}, {{w::Key::End, {}}},
       [](const DocView& v) { EXPECT_EQ(v.page, 9u); }},
      {"Page Down scrolls in the continuous layout", {}, {{w::Key::PageDown, {}}},
       [](const DocView& v) {
         EXPECT_EQ(v.page, 0u);
         // 560 is the canvas height of 600 less 40, the distance a single Down key scrolls.
         EXPECT_FLOAT_EQ(v.scroll_delta, 560.0f);
       }},
      {"Ctrl+Page Down goes to the next page", {}, {{w::Key::PageDown, held(true)}},
       [](const DocView& v) {
         EXPECT_EQ(v.page, 1u);
         EXPECT_FLOAT_EQ(v.scroll_delta, 0.0f);
       }},
      {"two-up with cover: Right from 3 goes to 5",
       [](DocView& v) {
         // With a cover, page 0 stands alone and the pairs are 1-2, 3-4 and 5-6, so the spread
         // after 3 starts at 5.
         v.layout = PageLayout::TwoUp;
         v.cover_page = true;
         v.page = 3;
       },
       {{w::Key::Right, {}}}, [](const DocView& v) { EXPECT_EQ(v.page, 5u); }},
      {"two-up with cover: Left from 2 goes to 0",
       [](DocView& v) {
         // Page 2 is the second of the pair 1-2, and the spread before that pair is the cover.
         v.layout = PageLayout::TwoUp;
         v.cover_page = true;
         v.page = 2;
       },
       {{w::Key::Left, {}}}, [](const DocView& v) { EXPECT_EQ(v.page, 0u); }},
      {"single: Down at the bottom of page 3 goes to page 4",
       [](DocView& v) {
         v.layout = PageLayout::Single;
         v.page = 3;
         // The record names the page it was taken on, then whether the view is at its top and at
         // its bottom. Here it is at the bottom of page 3, so Down has nothing left to scroll and
         // turns the page.
         v.scroll_edge = ScrollEdge{3, false, true};
       },
       {{w::Key::Down, {}}},
       [](const DocView& v) {
         EXPECT_EQ(v.page, 4u);
         // The record described page 3 and must not carry over to page 4, where it could turn
         // another page at once.
         EXPECT_FALSE(v.scroll_edge);
       }},
      {"single: Up at the top of page 4 shows the bottom of page 3",
       [](DocView& v) {
         v.layout = PageLayout::Single;
         v.page = 4;
         v.scroll_edge = ScrollEdge{4, true, false};
       },
       {{w::Key::Up, {}}},
       [](const DocView& v) {
         EXPECT_EQ(v.page, 3u);
         // 1.0 asks for the bottom end of page 3, so that reading backwards continues where the
         // page ends.
         EXPECT_EQ(v.scroll_request, (ScrollRequest{3, 1.0f}));
       }},
      {"single: Up at the top of page 0 stays and clears the record",
       [](DocView& v) {
         v.layout = PageLayout::Single;
         v.scroll_edge = ScrollEdge{0, true, false};
       },
       {{w::Key::Up, {}}},
       [](const DocView& v) {
         EXPECT_EQ(v.page, 0u);
         EXPECT_FALSE(v.scroll_edge);
         // There is no earlier page, and the key does not fall back to scrolling either.
         EXPECT_FLOAT_EQ(v.scroll_delta, 0.0f);
       }},
      {"single: Down in the middle of a page scrolls",
       [](DocView& v) {
         v.layout = PageLayout::Single;
         // At neither edge, so the key scrolls by its 40 and the page stays.
         v.scroll_edge = ScrollEdge{0, false, false};
       },
       {{w::Key::Down, {}}}, [](const DocView& v) { EXPECT_FLOAT_EQ(v.scroll_delta, 40.0f); }},
      {"Ctrl+[ steps back in the history",
       [](DocView& v) { v.go_to_page(6); }, {{w::Key::LeftBracket, held(true)}},
       [](const DocView& v) { EXPECT_EQ(v.page, 0u); }},
  };
  for (const Row& row : rows) {
    // Names the row in any failure, since all rows share the same checks and loop.
    SCOPED_TRACE(row.name);
    DocView view = ten_pages();
    // Calling an empty std::function throws, and many rows have nothing to prepare.
    if (row.given) row.given(view);
    run_keys(view, row.keys, row.text_focus);
    row.expect(view);
  }
}

TEST(CanvasShortcuts, CopyGivesTheSelectedTextOrNothing) {
  DocView view = ten_pages();
  // Starts with a value, so the check passes only if the empty result was really handed back.
  std::optional<std::string> copied = "untouched";
  run_keys(view, {{w::Key::C, held(true)}}, false, &copied);
  EXPECT_FALSE(copied) << "no selection: nothing for the clipboard";
}

// In the organiser the clipboard events become page requests; a paste of the frame wins.
TEST(CanvasShortcuts, OrganiserClipboardEventsBecomePageRequests) {
  using E = w::InputEvent::Kind;
  struct Case {
    std::vector<E> events;
    bool organize;
    std::optional<ViewRequest> want;
  };
  // Paste is tried both before and after the other event, so its win does not depend on the order.
  // The extra true is what sets a cut apart from a copy, and the last case shows that a copy
  // outside the organiser raises no page request.
  const Case cases[] = {
      {{E::Copy}, true, ViewRequest::of(ViewRequest::Kind::CopyPages)},
      {{E::Cut}, true, ViewRequest::of(ViewRequest::Kind::CopyPages, true)},
      {{E::Paste}, true, ViewRequest::of(ViewRequest::Kind::PastePages)},
      {{E::Paste, E::Cut}, true, ViewRequest::of(ViewRequest::Kind::PastePages)},
      {{E::Copy, E::Paste}, true, ViewRequest::of(ViewRequest::Kind::PastePages)},
      {{E::Copy}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.events.size()) + (c.organize ? " organiser" : " pages"));
    DocView v = ten_pages();
    v.organize = c.organize;
    w::HeadlessGui gui;
    gui.begin_frame();
    gui.end_frame();
    for (const E e : c.events) gui.inject(w::InputEvent::clipboard(e));
    w::Frame& f = gui.begin_frame();
    shortcuts(v, f, false);
    gui.end_frame();
    // Compares whole optionals, so a case wanting nullopt also fails if any request was raised.
    EXPECT_EQ(v.pending_request, c.want);
  }
}

}  // namespace
}  // namespace folvex_ui_tests
