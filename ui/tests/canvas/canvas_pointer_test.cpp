// Text selection, links and comment tips on a real page: a generated file read through the
// application's render pool, gestures given as the page area reports them, and the selected
// text checked against pdftotext over the same region of the same page.
#include <gtest/gtest.h>

#include "folvex/render/text/text_query.h"
#include "../support/canvas_text_support.h"
#include "canvas/page_pointer.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
namespace ri = folvex_render::inspect;

const std::vector<std::vector<std::string>> lines{
    {"Alpha beta gamma", "delta epsilon zeta", "eta theta iota kappa"}};

class CanvasPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
    path = dir.path() / "lines.pdf";
    folvex_testing::write_file(path, text_pdf(lines));
    app.open_path(path);
    ASSERT_EQ(app.views.size(), 1u);
    ASSERT_TRUE(fetch_texts(app, 0)) << "the page text never arrived";
    summary = app.session.find(view().doc)->info;
  }
  DocView& view() { return app.views[0]; }
  const folvex_render::text::PageText& text() { return *view().page_texts.at(0); }
  // The screen shows the page at 100 % from (0, 0): screen points equal page points.
  PageXform xf() const { return {{0, 0, 612, 792}, {612, 792}, 0}; }
  // The box of glyph `k` of the first occurrence of the word `w` (the middle one by default).
  folvex_render::text::Rect glyph_of(std::string_view w, std::optional<std::size_t> k = {}) {
    const auto& t = text();
    for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
      const bool starts = i == 0 || t.breaks[i] || t.lines[i] != t.lines[i - 1] || t.glyphs[i - 1].text == " ";
      if (starts && folvex_render::text::text_of(t, i, std::min(i + w.size(), t.glyphs.size())) == w) {
        return t.glyphs[i + k.value_or(w.size() / 2)].rect;
      }
    }
    ADD_FAILURE() << "no word " << w;
    return {};
  }
  static Vec2 centre(const folvex_render::text::Rect& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }
  Vec2 at_word(std::string_view w) { return centre(glyph_of(w)); }
  Vec2 word_start(std::string_view w) { return centre(glyph_of(w, 0)); }
  Vec2 word_end(std::string_view w) { return centre(glyph_of(w, w.size() - 1)); }
  PageStageOut run(const PointerFrame& in, StageTool tool = {}) {
    PageStageOut out;
    text_selection_stage(view(), summary, 0, xf(), in, tool, false, out);
    link_stage(summary, 0, xf(), in, tool, false, out);
    // The tip found through the grid of the comments' rectangles is the one the scan finds.
    PageStageOut indexed = out;
    const auto index = folvex_ui::comments::RectIndex::build(summary);
    comment_tip_stage(summary, &index, 0, xf(), in, indexed);
    comment_tip_stage(summary, nullptr, 0, xf(), in, out);
    EXPECT_EQ(indexed.hover_tip, out.hover_tip);
    return out;
  }
  void drag(Vec2 from, Vec2 to, bool alt = false, StageTool tool = {}) {
    PointerFrame f;
    f.pointer = to;
    f.press_origin = from;
    f.alt = alt;
    f.drag_started = f.dragged = true;
    run(f, tool);
    f.drag_started = false;
    run(f, tool);
    f.dragged = false;
    f.drag_stopped = true;
    run(f, tool);
  }
  PageStageOut click(Vec2 at, std::uint32_t count, bool shift = false, StageTool tool = {}) {
    PointerFrame f;
    f.pointer = at;
    f.press_origin = at;
    f.clicked = true;
    f.release_count = count;
    f.shift = shift;
    return run(f, tool);
  }
  std::vector<std::string> selected_words() { return words(view().selected_text().value_or("")); }
  // The region between two glyph boxes' top and bottom lines, across the page.
  std::array<int, 4> line_band(std::string_view first_word, std::string_view last_word) {
    const Vec2 a = at_word(first_word), b = at_word(last_word);
    return {0, static_cast<int>(a.y) - 12, 612, static_cast<int>(b.y - a.y) + 24};
  }

  folvex_testing::TempDir dir;
  std::filesystem::path path;
  folvex_ui::FolvexApp app = folvex_ui::FolvexApp::make();
  ri::DocInfo summary;
};

TEST_F(CanvasPointer, ClicksSelectWordLineAndPageAsPdftotextReadsThem) {
  const Vec2 theta = at_word("theta");
  click(theta, 1);
  EXPECT_FALSE(view().selection) << "a single click selects nothing";
  click(theta, 2);
  EXPECT_EQ(selected_words(), (std::vector<std::string>{"theta"}));
  click(theta, 3);
  EXPECT_EQ(selected_words(), pdftotext_words(path, 0, line_band("eta", "eta")));
  click(theta, 3);  // the fourth quick click: the toolkit reports 3 again
  EXPECT_EQ(view().click_count, 4u);
  EXPECT_EQ(selected_words(), pdftotext_words(path, 0));
  // The copy of a quadruple click is the page's text.
  EXPECT_EQ(words(view().selected_text().value()), pdftotext_words(path, 0));
}

TEST_F(CanvasPointer, DragSelectsTheWordsBetweenInReadingOrder) {
  drag(word_start("beta"), word_end("epsilon"));
  ASSERT_TRUE(view().selection);
  // Reading order from beta to epsilon: the rest of line 1, then line 2 up to epsilon.
  std::vector<std::string> expected{"beta", "gamma", "delta", "epsilon"};
  EXPECT_EQ(selected_words(), expected);
  // The same from the other end.
  drag(word_end("epsilon"), word_start("beta"));
  EXPECT_EQ(selected_words(), expected);
  // Shift-click extends the focus to the glyph under the pointer.
  drag(word_start("beta"), word_end("gamma"));
  click(word_end("zeta"), 1, true);
  EXPECT_EQ(selected_words(), (std::vector<std::string>{"beta", "gamma", "delta", "epsilon", "zeta"}));
}

TEST_F(CanvasPointer, AltDragSelectsTheAreaAsPdftotextCropsIt) {
  // Edges in the white space between glyphs: both readings then agree on every glyph.
  const auto a = glyph_of("beta", 0), b = glyph_of("zeta", 3);
  const Vec2 from{a.x0 - 2, a.y0 - 2}, to{600, b.y1 + 2};
  drag(from, to, true);
  ASSERT_TRUE(view().selection);
  EXPECT_EQ(view().selection->second.kind, Selection::Kind::Area);
  const std::array<int, 4> region{static_cast<int>(from.x), static_cast<int>(from.y),
                                  static_cast<int>(to.x - from.x), static_cast<int>(to.y - from.y)};
  EXPECT_EQ(selected_words(), pdftotext_words(path, 0, region));
  // The column tool needs no key.
  StageTool column;
  column.column = true;
  column.select = false;
  view().selection.reset();
  drag(from, to, false, column);
  EXPECT_EQ(selected_words(), pdftotext_words(path, 0, region));
}

TEST_F(CanvasPointer, EmptyDragsSecondaryClicksAndTheRedactionToolsTripleClick) {
  drag({400, 600}, {500, 700});
  EXPECT_FALSE(view().selection) << "a drag over no text";
  drag({400, 600}, {400, 600}, true);
  EXPECT_FALSE(view().selection) << "an area over no text";

  click(at_word("gamma"), 2);
  const auto before = view().selection;
  PointerFrame secondary;  // a right click: no primary click reaches the stage
  secondary.pointer = at_word("zeta");
  run(secondary);
  EXPECT_EQ(view().selection, before);
  EXPECT_EQ(view().click_count, 2u);

  // With the redaction tool a double click selects a word, the third click acts as a single one.
  StageTool redact;
  redact.select = false;
  click(at_word("kappa"), 2, false, redact);
  EXPECT_EQ(selected_words(), (std::vector<std::string>{"kappa"}));
  click(at_word("kappa"), 3, false, redact);
  EXPECT_FALSE(view().selection) << "no line selection without Select";
}

// A double or triple click that comes before the page's words are read selects once they are,
// in that frame as its own frame would have (the late click); a new gesture replaces it, and a
// page whose text could not be read says so instead of selecting nothing in silence.
TEST_F(CanvasPointer, AWordClickBeforeTheWordsAreReadSelectsOnceTheyAre) {
  const auto read = view().page_texts.at(0);
  const Vec2 theta = at_word("theta"), beta = at_word("beta");
  PointerFrame idle;
  struct Case {
    std::string_view what;
    std::uint32_t count;
    std::vector<std::string> selected;
  };
  const Case cases[] = {{"a double click", 2, {"theta"}},
                        {"a triple click", 3, pdftotext_words(path, 0, line_band("eta", "eta"))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view().selection.reset();
    view().page_texts.erase(0);
    EXPECT_FALSE(click(theta, c.count).late_click);
    EXPECT_FALSE(view().selection) << "nothing to select yet";
    EXPECT_FALSE(run(idle).late_click) << "still being read";
    view().page_texts[0] = read;
    const PageStageOut late = run(idle);
    EXPECT_EQ(selected_words(), c.selected);
    ASSERT_TRUE(late.late_click);
    EXPECT_EQ(late.late_click->release_count, c.count);
    EXPECT_FALSE(run(idle).late_click) << "taken once";
  }
  // A single click after the double click, before the words came: the double click is gone.
  view().selection.reset();
  view().page_texts.erase(0);
  click(theta, 2);
  click(beta, 1);
  view().page_texts[0] = read;
  EXPECT_FALSE(run(idle).late_click);
  EXPECT_FALSE(view().selection);
  // The read fails: the waiting click is reported, and so is a later one.
  view().page_texts.erase(0);
  click(theta, 2);
  view().text_failed.insert(0);
  EXPECT_TRUE(run(idle).words_unreadable);
  EXPECT_FALSE(run(idle).words_unreadable) << "said once";
  EXPECT_TRUE(click(theta, 2).words_unreadable);
  EXPECT_FALSE(click(theta, 1).words_unreadable) << "a single click selects no word anyway";
  EXPECT_FALSE(view().selection);
}

TEST_F(CanvasPointer, LinksShowTheirTargetAndOnlySelectFollowsThem) {
  // Two overlapping links over "gamma": the later one wins; a comment below them is hidden.
  const Vec2 g = at_word("gamma");
  const float top = 792 - g.y;  // user space
  ri::Link first{{ri::Destination{0, {}}}, 0, {g.x - 20, top - 10, g.x + 20, top + 10}};
  ri::Link uri{{ri::LinkTarget::Uri{"https://example.org/a"}}, 0, {g.x - 10, top - 5, g.x + 10, top + 5}};
  ri::Link out_of_range{{ri::Destination{7, {}}}, 0, {300, 100, 340, 140}};
  summary.links = {first, uri, out_of_range};
  ri::Annotation note;
  note.subtype = "Square";
  note.rect = {g.x - 30, top - 30, g.x + 30, top + 30};
  note.contents = "check this";
  summary.annotations = {note};

  click(at_word("theta"), 2);
  const auto kept = view().selection;
  PageStageOut out = click(g, 1);
  ASSERT_TRUE(out.hover_tip);
  EXPECT_EQ(out.hover_tip->second, "https://example.org/a");
  EXPECT_EQ(out.cursor, PageCursor::PointingHand);
  ASSERT_TRUE(out.link_action);
  EXPECT_EQ(*out.link_action, uri.target);
  EXPECT_EQ(view().selection, kept) << "following a link keeps the selection";

  StageTool hand;
  hand.select = hand.text_drag = false;
  out = click(g, 1, false, hand);
  EXPECT_TRUE(out.hover_tip);
  EXPECT_FALSE(out.link_action) << "the hand tool only shows the link";
  StageTool fill;
  fill.select = false;
  fill.fill_sign = true;
  out = click(g, 1, false, fill);
  EXPECT_FALSE(out.link_action);
  EXPECT_NE(out.cursor, PageCursor::PointingHand);
  ASSERT_TRUE(out.hover_tip) << "with Fill & Sign the comment's tip shows";
  EXPECT_EQ(out.hover_tip->second, "Square\ncheck this") << "no title: the type name";

  PointerFrame hover;
  hover.pointer = {320, 792 - 120};
  out = run(hover, hand);
  ASSERT_TRUE(out.hover_tip);
  EXPECT_EQ(out.hover_tip->second, "Go to page ?");
  summary.links = {first};
  hover.pointer = g;
  EXPECT_EQ(run(hover).hover_tip->second, "Go to page 1");
}

TEST_F(CanvasPointer, ReplyGetsNoTipAndTheFirstCommentWins) {
  const Vec2 g = at_word("delta");
  const float top = 792 - g.y;
  ri::Annotation reply;
  reply.subtype = "Text";
  reply.author = "Ann";
  reply.in_reply_to = "x";
  reply.rect = {g.x - 5, top - 5, g.x + 5, top + 5};
  ri::Annotation a = reply, b = reply;
  a.in_reply_to.reset();
  a.author = "Bea";
  b.in_reply_to.reset();
  b.author = "Cy";
  summary.annotations = {reply, a, b};
  PointerFrame hover;
  hover.pointer = g;
  EXPECT_EQ(run(hover).hover_tip->second, "Bea");
}

}  // namespace
}  // namespace folvex_ui_tests
