// The find state over cached page texts: which match becomes current as texts arrive, how a
// refresh keeps it, the scroll target of a shown match, select all and the text budget; and
// the match count against pdftotext on a generated file.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "folvex/render/text/text.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/find_bar.h"
#include "../support/canvas_text_support.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
namespace rt = folvex_render::text;

// One glyph per character, 6 points wide, lines 20 points apart from `top`.
std::shared_ptr<const rt::PageText> page_of(const std::vector<std::string>& lines, float top = 100) {
  // The three arrays run in parallel, one entry per glyph. A space makes no glyph: it only moves x
  // on and sets the break flag of the next glyph on its line. Glyph indices therefore skip spaces,
  // so in "one two" the t of "two" is glyph 3, not 4.
  auto t = std::make_shared<rt::PageText>();
  for (std::size_t l = 0; l < lines.size(); ++l) {
    float x = 72;
    bool gap = false;
    for (const char c : lines[l]) {
      if (c == ' ') {
        gap = true;
        x += 6;
        continue;
      }
      rt::TextGlyph g;
      g.text = std::string(1, c);
      const float y = top + 20.0f * static_cast<float>(l);
      g.rect = {x, y, x + 6, y + 12};
      t->glyphs.push_back(g);
      t->lines.push_back(static_cast<std::uint32_t>(l));
      t->breaks.push_back(gap);
      gap = false;
      x += 6;
    }
  }
  return t;
}

DocView view_of(std::size_t pages) {
  DocView v = DocView::make({}, letter_pages(pages), {});
  return v;
}

// emplace replaces any earlier Find, so each call starts with default options and no matches. The
// query has to be set before rerun_find, which searches the texts already cached.
void start_find(DocView& v, std::string query) {
  v.find.emplace().query = std::move(query);
  v.rerun_find();
}

TEST(CanvasFind, TheFirstMatchAtOrAfterTheCurrentPageBecomesCurrent) {
  DocView v = view_of(12);
  v.page = 7;
  start_find(v, "fox");
  // With page 7 showing and one text arriving, both matches lie on page 9. The first becomes
  // current, and making it current also moves the view from 7 to 9.
  v.page_texts[9] = page_of({"a fox", "fox"});
  v.refresh_find_page(9);
  ASSERT_EQ(v.find->matches.size(), 2u);
  EXPECT_EQ(v.find->current, 0u);
  EXPECT_EQ(v.page, 9u) << "the match is shown";

  DocView w = view_of(12);
  w.page = 7;
  start_find(w, "fox");
  w.page_texts[2] = page_of({"fox"});
  w.refresh_find_page(2);
  EXPECT_EQ(w.find->current, 0u) << "none at or after page 7 yet: page 2's";
  EXPECT_EQ(w.page, 2u);
  // A later page arriving keeps the current match, its index moved by the inserted ones.
  w.page_texts[1] = page_of({"fox fox"});
  // Matches are kept in page order, so the two on page 1 go in front of page 2's. The current
  // index has to move from 0 to 2 to go on naming the same match.
  w.refresh_find_page(1);
  ASSERT_EQ(w.find->matches.size(), 3u);
  EXPECT_EQ(w.find->current, 2u);
  EXPECT_EQ(w.find->matches[2].page, 2u);
}

TEST(CanvasFind, RerunVisitsCachedPagesFromTheCurrentOneOn) {
  DocView v = view_of(12);
  v.page_texts[1] = page_of({"fox"});
  v.page_texts[8] = page_of({"fox"});
  v.page = 5;
  // Pages 1 and 8 both match, but the search for a current match starts at page 5. Page 8's is
  // taken although page 1's comes first in the list.
  start_find(v, "fox");
  EXPECT_EQ(v.find->matches[*v.find->current].page, 8u);
  // Blank queries find nothing and leave a page's earlier matches.
  v.find->searched = "   ";
  v.refresh_find_page(8);
  EXPECT_EQ(v.find->matches.size(), 2u);
  // Case and whole words: the options reach the page search.
  v.page_texts[3] = page_of({"Fox foxes"});
  v.find->query = "fox";
  v.find->match_case = true;
  v.find->whole_words = true;
  // Page 3 was cached without a refresh, so this rerun is what searches it. Ignoring either option
  // would give 3 matches: "Fox" if case were ignored, "foxes" if parts of words counted.
  v.rerun_find();
  EXPECT_EQ(v.find->matches.size(), 2u) << "pages 1 and 8, not Fox or foxes";
}

TEST(CanvasFind, ShowingAMatchScrollsSixtyPointsAboveIt) {
  DocView v = view_of(3);
  v.page_texts[1] = page_of({"fox"}, 40);
  // The match is 40 points down, and 40 - 60 is negative, so the fraction is held at 0.
  start_find(v, "fox");
  EXPECT_EQ(v.scroll_request, (ScrollRequest{1, 0.0f})) << "40 points from the top: the page top";
  v.page_texts[2] = page_of({"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "fox"}, 200);
  // Showing the first match left the view on page 1, whose match would be chosen again. From page
  // 2 on, the new one is found: its line is the twelfth, at 200 + 11 * 20 = 420 points, which
  // gives (420 - 60) / 792 of the page height.
  v.page = 2;
  v.rerun_find();
  const float top = 200 + 20 * 11;
  EXPECT_FLOAT_EQ(v.scroll_request->fraction, (top - 60) / 792);
}

TEST(CanvasFind, StatusTexts) {
  Find f;
  EXPECT_EQ(find_status(f, 0, 3), "");
  f.query = "   ";
  EXPECT_EQ(find_status(f, 0, 3), "") << "blank query";
  f.query = "fox";
  EXPECT_EQ(find_status(f, 1, 3), "Searching… 1/3");
  EXPECT_EQ(find_status(f, 3, 3), "No matches");
  f.matches = {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}};
  f.current = 1;
  // The current index counts from 0 and the text from 1. The plus sign stands as long as fewer
  // pages are searched than the document has, since the total may still grow.
  EXPECT_EQ(find_status(f, 2, 3), "2 of 3+");
  EXPECT_EQ(find_status(f, 3, 3), "2 of 3");
  f.current.reset();
  EXPECT_EQ(find_status(f, 3, 3), "0 of 3");
}

TEST(CanvasFind, SelectAllSelectedTextAndQuads) {
  DocView v = view_of(2);
  EXPECT_FALSE(v.select_all()) << "no text cached";
  v.selection = {{1, Selection::text_range(0, 0)}};
  EXPECT_FALSE(v.select_all());
  EXPECT_EQ(v.selection->first, 1u) << "the old selection stays";
  v.page_texts[0] = page_of({"one two", "three"});
  EXPECT_TRUE(v.select_all());
  // The space comes from a glyph's break flag and the newline from the change of line number, as
  // neither has a glyph of its own.
  EXPECT_EQ(v.selected_text(), "one two\nthree");
  // Anchor and focus in either order.
  v.selection = {{0, Selection::text_range(9, 3)}};
  const auto backwards = v.selected_text();
  const auto rects = v.selection->second.rects(*v.page_texts[0]);
  v.selection = {{0, Selection::text_range(3, 9)}};
  EXPECT_EQ(v.selected_text(), backwards);
  EXPECT_EQ(v.selection->second.rects(*v.page_texts[0]), rects);
  // An area over no glyph has no text.
  v.selection = {{0, Selection::area({300, 500}, {400, 600})}};
  EXPECT_FALSE(v.selected_text());
  // Quads: one per line piece, none for a page past the summary.
  v.selection = {{0, Selection::text_range(0, 9)}};
  const auto pages = letter_pages(2).pages;
  const auto quads = v.selection_quads(pages);
  ASSERT_TRUE(quads);
  EXPECT_EQ(quads->second.size(), 2u);
  EXPECT_FALSE(v.selection_quads(letter_pages(0).pages));
  // Organiser: every page; none in a document without pages.
  v.organize = true;
  EXPECT_TRUE(v.select_all());
  EXPECT_EQ(v.selected_pages, (std::vector<std::size_t>{0, 1}));
  DocView empty = view_of(0);
  empty.organize = true;
  EXPECT_FALSE(empty.select_all());
}

TEST(CanvasFind, TextsBeyondTheBudgetGoButTheirMatchesStay) {
  DocView v = view_of(400);
  v.text_budget_bytes = 4'000'000;
  const std::string line(20, 'x');
  std::vector<std::string> lines(10, line + " fox");
  start_find(v, "fox");
  // Each page is searched while its text is still cached, so its ten matches are recorded before
  // trimming can drop the text.
  for (std::size_t p = 0; p < 400; ++p) {
    v.page_texts[p] = page_of(lines);
    v.refresh_find_page(p);
  }
  const std::size_t matches = v.find->matches.size();
  EXPECT_EQ(matches, 400u * 10u);
  v.visible_pages = {0};
  v.trim_page_texts();
  // All pages hold the same text, so the average is the size of one page. The two pages of slack
  // below allow for those trimming must keep even over the budget.
  const std::uint64_t one_page = v.page_text_bytes() / v.page_texts.size();
  EXPECT_LE(v.page_text_bytes(), v.text_budget_bytes + 2 * one_page) << "on-screen and current pages aside";
  EXPECT_TRUE(v.page_texts.contains(0)) << "on screen";
  EXPECT_TRUE(v.page_texts.contains(v.find->matches[*v.find->current].page));
  EXPECT_EQ(v.find->matches.size(), matches) << "dropped pages keep their matches";
  // At least one page must have been dropped, or the loop at the end would check nothing.
  // find_done holds only pages whose text is gone, so the searched count is made of these and the
  // cached ones without counting a page twice.
  EXPECT_FALSE(v.find_done.empty());
  EXPECT_EQ(pages_searched(v), 400u) << "dropped pages count as searched";
  for (const std::size_t p : v.find_done) EXPECT_FALSE(v.page_texts.contains(p));
}

TEST(CanvasFind, CountsWhatPdftotextCounts) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  const auto path = dir.path() / "words.pdf";
  folvex_testing::write_file(path, text_pdf({{"the fox and the hound", "a fox, foxes"},
                                             {"no match here"},
                                             {"Fox in caps", "the end fox"}}));
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  // The find only looks at cached texts, so they have to be there before rerun_find or the counts
  // would fall short.
  ASSERT_TRUE(fetch_texts(app, 0));
  DocView& v = app.views[0];
  v.find.emplace().query = "fox";
  v.find->whole_words = true;
  v.rerun_find();
  // grep -o prints each occurrence on its own line, so wc counts matches, not lines of text. The
  // file gives 4 whole words in any case, 3 once "Fox" is out, and 4 again when "foxes" counts as
  // a part match.
  const auto count = [&](std::string_view flags) {
    const auto r = folvex_testing::run_tool(
        {"sh", "-c", "pdftotext -q '" + path.string() + "' - | grep -o " + std::string(flags) + " fox | wc -l"});
    return std::stoul(r.output);
  };
  EXPECT_EQ(v.find->matches.size(), count("-w -i")) << "whole words, any case";
  v.find->match_case = true;
  v.rerun_find();
  EXPECT_EQ(v.find->matches.size(), count("-w")) << "Fox is not fox";
  v.find->whole_words = false;
  v.rerun_find();
  EXPECT_EQ(v.find->matches.size(), count("")) << "foxes counts";
}

}  // namespace
}  // namespace folvex_ui_tests
